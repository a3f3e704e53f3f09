// For the program's entry (platform/user/entry.cpp), carried by the sound library
// (platform/mm/audio.cpp): whether SDL will find an audio device is told at the start,
// without loading any sound library, and the device is opened once the first frame is on
// screen, so that nothing the first frame needs waits for it.
#pragma once

namespace vt::mm {

// Once, before the application is made. The program's first use of the device takes what it
// found (internal.h, AudioCanPlay, AudioOpen).
void StartAudioDevice();

}  // namespace vt::mm
