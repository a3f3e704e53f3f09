// The one audio device shared by the effects and the music, opened on first use.
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdlib>

#include "platform/mm/internal.h"

namespace vt::mm {

namespace {

enum class Device { Untried, Open, Missing };
Device device = Device::Untried;
bool exitHookSet = false;

// Frames of music mixed since the last start from the beginning, counted on the audio
// thread; it tells a paused tune from a restarted one.
std::atomic<unsigned long long> musicFrames{0};
std::atomic<bool> musicRestart{false};
std::atomic<unsigned long long> musicEndFrames{0};  // 0: the synthesizer says when
std::atomic<bool> musicEndSent{false};
int deviceChannels = 2;
int deviceRate = 44100;

void SDLCALL PostMix(void*, Uint8*, int len)
{
    if (musicRestart.exchange(false)) {
        musicFrames = 0;
        musicEndSent = false;
    }
    if (Mix_PlayingMusic() && !Mix_PausedMusic()) {
        musicFrames += static_cast<unsigned>(len) / (2u * deviceChannels);
        const unsigned long long end = musicEndFrames;
        if (end && musicFrames >= end && !musicEndSent.exchange(true))
            MusicEndReached();
    }
}

void AtExit() { Shutdown(); }

}  // namespace

void RestartMusicClock() { musicRestart = true; }

void SetMusicLength(double seconds)
{
    musicEndFrames = seconds > 0 ? static_cast<unsigned long long>(seconds * deviceRate) : 0;
}

bool MusicLengthPlayed()
{
    const unsigned long long end = musicEndFrames;
    return end && !musicRestart && musicFrames >= end;
}

bool AudioOpen()
{
    if (device != Device::Untried)
        return device == Device::Open;
    device = Device::Missing;
    // Qt owns the process's signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int freq = 0, chans = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &chans)) {
        deviceRate = freq;
        deviceChannels = chans > 0 ? chans : 2;
    }
    // One channel for the effects: a new effect replaces the one that plays.
    Mix_AllocateChannels(1);
    if (SDL_RWops* rw = SDL_RWFromFile(VT_SOUNDFONT, "rb")) {
        SDL_RWclose(rw);
        Mix_SetSoundFonts(VT_SOUNDFONT);
    }
    Mix_SetPostMix(PostMix, nullptr);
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
        Mix_SetPostMix(nullptr, nullptr);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    device = Device::Untried;
    musicFrames = 0;
}

std::string FilePath(const char* path)
{
    std::string out(path ? path : "");
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

bool MusicSounding() { return device == Device::Open && Mix_PlayingMusic() && !Mix_PausedMusic(); }

double MusicSecondsPlayed()
{
    if (musicRestart)
        return 0;
    return static_cast<double>(musicFrames.load()) / deviceRate;
}

}  // namespace vt::mm
