// Inside the multimedia library: the shared audio device, and hooks for tests.
#pragma once

#include <string>

#include "platform/winapi.h"

// Error codes of mciSendStringA (0 is success).
constexpr MCIERROR MCIERR_UNRECOGNIZED_KEYWORD = 259;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = 273;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
constexpr MCIERROR MCIERR_DEVICE_NOT_READY = 276;
constexpr MCIERROR MCIERR_OUTOFRANGE = 282;
constexpr MCIERROR MCIERR_DUPLICATE_ALIAS = 289;
constexpr MCIERROR MCIERR_INVALID_FILE = 296;

namespace vt::mm {

// Opens the audio device on first use; false for the whole run when there is none
// (until Shutdown). Everything else answers "cannot play" then.
bool AudioOpen();

// Closes the device and forgets every sound and the sequencer, so that the next call opens
// the device afresh (with the SDL_AUDIODRIVER of that moment). Also run at exit.
void Shutdown();

// A path as the program writes it, as a file-system path: a backslash separates folders.
std::string FilePath(const char* path);

// State for tests.
bool EffectPlaying();
std::string EffectFile();       // the file of the effect on the channel, as given
int EffectStarts();             // effects started since the device opened
bool MusicSounding();           // playing and not paused
double MusicSecondsPlayed();    // since the last start from the beginning
int MusicDeviceId();            // 0 when no sequencer is open

// Used between the parts of the library.
// quietly: no notice for a pending play (the process is ending, windows may be gone).
void CloseSequencer(bool quietly);
void CloseEffect();
void ResetEffects();
void RestartMusicClock();
// The tune's playing time (0: unknown, its end is the synthesizer's); the audio thread calls
// MusicEndReached once it has mixed that much, and MusicLengthPlayed tells it afterwards.
void SetMusicLength(double seconds);
void MusicEndReached();
bool MusicLengthPlayed();
// The playing time of a standard MIDI file, 0 when it has none (Format 2), or -1 when the
// bytes are no complete MIDI file.
double MidiLength(const unsigned char* data, size_t size);
// Queues fn(arg) for the UI thread's event loop; any thread may call it. False when there
// is no Qt application to run it.
bool RunOnUiThread(void (*fn)(unsigned), unsigned arg);

}  // namespace vt::mm
