// sndPlaySoundA: WAV files on the one effect channel.

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/mm/internal.h"
#include "platform/mm/libs.h"

namespace vt::mm {

namespace {
constexpr int EFFECT_CHANNEL = 0;
Mix_Chunk* effect = nullptr;  // the sound on the channel, freed when the next one comes
std::string effectFile;
int effectStarts = 0;

// Only RIFF WAVE files are effects, whatever else the mixer could decode. The mixer reads
// the file through the descriptor opened here, so nothing opens the path a second time.
Mix_Chunk* LoadWave(const char* path)
{
    const SoundFile file = OpenSoundFile(path);
    if (file.fd < 0)
        return nullptr;
    std::FILE* stream = fdopen(file.fd, "rb");
    if (!stream) {
        close(file.fd);
        return nullptr;
    }
    SDL_RWops* rw = Lib().SDL_RWFromFP(stream, SDL_TRUE);
    if (!rw) {
        std::fclose(stream);
        return nullptr;
    }
    char head[12] = {};
    const bool wave = Lib().SDL_RWread(rw, head, 1, sizeof head) == sizeof head &&
                      std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    if (!wave || Lib().SDL_RWseek(rw, 0, RW_SEEK_SET) != 0) {
        Lib().SDL_RWclose(rw);
        return nullptr;
    }
    return Lib().Mix_LoadWAV_RW(rw, 1);
}
}  // namespace

void CloseEffect()
{
    if (effect) {
        Lib().Mix_HaltChannel(EFFECT_CHANNEL);
        Lib().Mix_FreeChunk(effect);
        effect = nullptr;
    }
    effectFile.clear();
}

void ResetEffects()
{
    CloseEffect();
    effectStarts = 0;
}

bool EffectPlaying() { return AudioOpen() && Lib().Mix_Playing(EFFECT_CHANNEL) != 0; }

std::string EffectFile() { return EffectPlaying() ? effectFile : std::string(); }

int EffectStarts() { return effectStarts; }



}  // namespace vt::mm

using namespace vt::mm;

BOOL sndPlaySoundA(LPCSTR sound, UINT flags)
{
    if (!AudioOpen())
        return FALSE;
    if (!sound) {
        CloseEffect();
        return TRUE;
    }
    if ((flags & SND_NOSTOP) && Lib().Mix_Playing(EFFECT_CHANNEL))
        return FALSE;
    // There is no system default sound: without SND_NODEFAULT an unplayable file plays
    // nothing either, and the call fails in both cases.
    Mix_Chunk* chunk = LoadWave(sound);
    if (!chunk)
        return FALSE;
    CloseEffect();
    effect = chunk;
    AudioResume();
    if (Lib().Mix_PlayChannel(EFFECT_CHANNEL, chunk, 0) < 0) {
        CloseEffect();
        return FALSE;
    }
    effectFile = sound;
    effectStarts++;
    if (!(flags & SND_ASYNC))
        while (Lib().Mix_Playing(EFFECT_CHANNEL))
            Lib().SDL_Delay(5);
    return TRUE;
}
