// For the program's entry (platform/user/entry.cpp), carried by the sound library
// (platform/mm/audio.cpp): the audio device searched for in a child process from the start,
// before the application is made, and opened once the first frame is on screen, so that
// nothing the first frame needs waits for it.
#pragma once

namespace vt::mm {

// Once, while the program has no thread but its own: it forks. The program's first use
// of the device takes what the search found (internal.h, AudioCanPlay, AudioOpen).
void StartAudioDevice();

}  // namespace vt::mm
