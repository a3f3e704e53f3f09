// For the program's entry (platform/user/entry.cpp), carried by the sound library
// (platform/mm/audio.cpp): the audio device opened on a thread of its own from the start,
// before the application is made, so that nothing the first frame needs waits for it.
#pragma once

namespace vt::mm {

// Once; the program's first use of the device takes what it found (internal.h, AudioOpen).
void StartAudioDevice();

}  // namespace vt::mm
