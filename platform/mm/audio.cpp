// The one audio device shared by the effects and the music, opened on first use.

#include <atomic>
#include <cstdlib>

#include "platform/host.h"
#include "platform/mm/internal.h"
#include "platform/mm/libs.h"

namespace vt::mm {

namespace {

constexpr int DEVICE_FRAMES = 2048;

enum class Device { Untried, Open, Missing };
Device device = Device::Untried;
bool exitHookSet = false;

// The device runs only while something sounds. Once nothing has sounded for a few seconds,
// the UI thread takes the device's lock and keeps it: the audio thread then waits for it
// instead of mixing silence, and nothing runs at all. The next play lets it go before it
// starts, so the first samples mixed after the pause are that play's first. The wait keeps
// the stream going through the pauses of a game between its effects, and the output of a
// sound's end continuous for a while after it.
constexpr int QUIET_MS = 5000;
int quietMs = QUIET_MS;
SDL_AudioDeviceID deviceId = 0;
bool held = false;
std::atomic<unsigned> quietSignals{0};  // bumped by every end of a sound

// On the UI thread, the quiet time after an end: holds the device if nothing sounded since.
void QuietCheck(unsigned signal)
{
    if (signal != quietSignals.load() || device != Device::Open || held || deviceId == 0)
        return;
    if (Lib().Mix_Playing(-1) != 0 || MusicSounding())
        return;
    Lib().SDL_LockAudioDevice(deviceId);
    held = true;
}

// On the audio thread, or on the UI thread when an effect is cut short.
void SDLCALL EffectFinished(int) { SoundMayHaveEnded(); }

// The device Mix_OpenAudio has just opened: the one playback device of the process.
SDL_AudioDeviceID OpenedDevice()
{
    for (SDL_AudioDeviceID id = 1; id <= 16; id++)
        if (Lib().SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING)
            return id;
    return 0;
}

void AtExit() { Shutdown(); }

}  // namespace

void SoundMayHaveEnded() { RunOnUiThreadAfter(quietMs, QuietCheck, ++quietSignals); }

void SetQuietTime(int ms) { quietMs = ms > 0 ? ms : QUIET_MS; }

void AudioResume()
{
    ++quietSignals;
    if (held) {
        held = false;
        Lib().SDL_UnlockAudioDevice(deviceId);
    }
}

bool AudioPaused() { return held; }

bool AudioOpen()
{
    if (device != Device::Untried)
        return device == Device::Open;
    device = Device::Missing;
    if (!LoadSoundLibs())
        return false;
    // Qt owns the process's signals.
    Lib().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (Lib().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // 2048 frames a buffer (46 ms): half the wake-ups of 1024 while the music plays, which
    // is most of what the audio thread costs beside the synthesizer.
    if (Lib().Mix_OpenAudio(44100, AUDIO_S16SYS, 2, DEVICE_FRAMES) != 0) {
        Lib().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int freq = 0, chans = 0;
    Uint16 format = 0;
    if (!Lib().Mix_QuerySpec(&freq, &format, &chans) || format != AUDIO_S16SYS || chans < 1) {
        Lib().Mix_CloseAudio();
        Lib().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // One channel for the effects: a new effect replaces the one that plays.
    Lib().Mix_AllocateChannels(1);
    Lib().Mix_ChannelFinished(EffectFinished);
    deviceId = OpenedDevice();
    StartSynthOutput(freq, chans);
    if (!exitHookSet) {
        exitHookSet = true;
        std::atexit(AtExit);
    }
    device = Device::Open;
    SoundMayHaveEnded();  // nothing sounds yet
    return true;
}

void Shutdown()
{
    if (device == Device::Open) {
        AudioResume();  // closing waits for the audio thread
        CloseSequencer(true);
        ResetEffects();
        StopSynth();
        Lib().Mix_CloseAudio();
        Lib().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    device = Device::Untried;
    deviceId = 0;
}

std::string FilePath(const char* path)
{
    return HostPath(path);
}

}  // namespace vt::mm
