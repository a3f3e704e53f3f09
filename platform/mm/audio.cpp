// The one audio device shared by the effects and the music, opened on first use.

#include <cstdlib>

#include "platform/host.h"
#include "platform/mm/internal.h"
#include "platform/mm/libs.h"

namespace vt::mm {

namespace {

enum class Device { Untried, Open, Missing };
Device device = Device::Untried;
bool exitHookSet = false;

void AtExit() { Shutdown(); }

}  // namespace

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
    if (Lib().Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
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
    StartSynthOutput(freq, chans);
    if (!exitHookSet) {
        exitHookSet = true;
        std::atexit(AtExit);
    }
    device = Device::Open;
    return true;
}

void Shutdown()
{
    if (device == Device::Open) {
        CloseSequencer(true);
        ResetEffects();
        StopSynth();
        Lib().Mix_CloseAudio();
        Lib().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    device = Device::Untried;
}

std::string FilePath(const char* path)
{
    return HostPath(path);
}

}  // namespace vt::mm
