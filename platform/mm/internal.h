// Inside the multimedia library: the shared audio device, and hooks for tests.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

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

// Opens the audio device on first use, taking the one StartAudioDevice
// (platform/audiodevice.h) found; false for the whole run when there is none (until
// Shutdown). Everything else answers "cannot play" then. A device that went away (its sound
// server stopped) is noticed here and opened again on the driver it had: false while that
// fails.
bool AudioOpen();
// Whether there is a device to play on, without opening it when StartAudioDevice has
// promised one (it opens after the first frame).
bool AudioCanPlay();
// Once the program's first frame is on screen (notify.cpp): a promised device starts opening.
void AfterFirstFrame();

// Whether SDL will find a device to play on, told without loading it (look.cpp): Unsure
// where only SDL can tell (a driver not looked into, a server or device named elsewhere).
enum class DeviceLook { Yes, No, Unsure };
DeviceLook LookForDevice();
// When the sound libraries load, as StartAudioDevice found: with the device it opens now,
// beside the application's start; after the first frame, the device being promised; never,
// there being none; or soon after the application starts, in a program that did not call it.
enum class LibsLoad { WithDevice, AfterFirstFrame, Never, Soon };
LibsLoad WhenLibsLoad();

// Closes the device and forgets every sound and the sequencer, so that the next call opens
// the device afresh (with the SDL_AUDIODRIVER of that moment). Also run at exit.
void Shutdown();

// The device is paused while nothing sounds: SoundMayHaveEnded (any thread) after an effect
// or the music has ended, paused or stopped; AudioResume (UI thread) before anything starts to
// sound. AudioPaused is for tests.
void SoundMayHaveEnded();
void AudioResume();
bool AudioPaused();
// For tests: how long the device waits with nothing sounding before it pauses (0: as usual).
void SetQuietTime(int ms);

// Starts loading the sound libraries on a thread of their own (libs.cpp), for a program
// that will soon ask for its audio device; the device is still opened only when asked for.
void PreloadSoundLibs();

// A path as the program writes it, as a file-system path: a backslash separates folders.
std::string FilePath(const char* path);

// A sound file opened for reading (file.cpp). The open never blocks, and only a regular file
// is kept: a FIFO, a device, a directory or a socket is Unusable, as is a file that cannot be
// opened for another reason than its absence. fd is -1 unless kind is Regular; the caller
// closes it.
struct SoundFile {
    int fd;
    enum Kind { Regular, Missing, Unusable } kind;
};
SoundFile OpenSoundFile(const char* path);
// Reads the whole file behind fd, from where it stands, when it holds at most limit bytes.
bool ReadSoundFile(int fd, size_t limit, std::vector<unsigned char>& data);
// Reads a RIFF WAVE file as ReadSoundFile does, with every size in it (the RIFF chunk's and
// each chunk's) cut to the bytes the file holds after it; data is the file's size. False for
// anything but a RIFF WAVE file.
bool ReadWave(int fd, size_t limit, std::vector<unsigned char>& data);

// State for tests.
bool EffectPlaying();
std::string EffectFile();       // the file of the effect on the channel, as given
int EffectStarts();             // effects started since the device opened
bool MusicSounding();           // playing and not paused
double MusicSecondsPlayed();    // of the open tune, from its start
int MusicDeviceId();            // 0 when no sequencer is open
int MusicChannelProgram(int channel);  // of the preset the channel plays; -1: none

// Used between the parts of the library.
void CloseSequencer(bool quietly);  // quietly: no notice for a pending play (at exit)
void CloseEffect();
void ResetEffects();
// Queues fn(arg) for the UI thread's event loop; any thread may call it. False when there
// is no Qt application to run it.
bool RunOnUiThread(void (*fn)(unsigned), unsigned arg);
// The same, ms milliseconds later.
bool RunOnUiThreadAfter(int ms, void (*fn)(unsigned), unsigned arg);
// The contents of a SoundFont 2's pdta list (its nine record chunks) with only the presets a
// tune selecting these program numbers can reach, and the instruments they play; empty when
// the records' indices do not hold together.
std::vector<unsigned char> KeepPresets(const unsigned char* pdta, size_t size,
                                       const std::set<int>& programs);
// The playing time of a standard MIDI file, 0 when it has none (Format 2), or -1 when the
// bytes are no complete MIDI file; programs, if given, receives each (channel, program).
double MidiLength(const unsigned char* data, size_t size,
                  std::vector<std::pair<int, int>>* programs = nullptr);
// For a file MidiLength accepts: whether the synthesizer can keep its time (it counts ticks
// a quarter note, not SMPTE frames), and where the standard MIDI file it reads starts (past
// a RIFF RMID wrapper).
bool SynthKeepsTime(const unsigned char* data, size_t size, size_t& start);

// The synthesizer behind the sequencer (synth.cpp). SynthOpen takes a tune (seconds: its
// length, 0 when unknown) and leaves it at its start, false when the soundfont cannot be
// used; SynthRun plays or holds it (false when the synthesizer could not be made for its
// first play); SynthRewind goes back to the start and holds. SynthUsable is false once the
// soundfont has failed to load. The audio thread calls MusicEndReached once the tune has
// ended.
void StartSynthOutput(int rate, int channels);
void StopSynth();
bool SynthOpen(const unsigned char* data, size_t size, double seconds,
               const std::vector<std::pair<int, int>>& programs);
void SynthClose();
void SynthRewind();
bool SynthRun(bool on);
bool SynthUsable();
bool SynthEnded();
void MusicEndReached();
// The first of the paths that is a file (a link is followed), else the last: the soundfont
// the music is played with.
std::string FindSoundFont(const std::vector<std::string>& paths);
// For tests: the soundfont of synthesizers made after the next Shutdown.
void SetSoundFont(const std::string& path);

}  // namespace vt::mm
