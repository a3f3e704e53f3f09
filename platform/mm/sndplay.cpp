// sndPlaySoundA: WAV files on the one effect channel.

#include <unistd.h>

#include <vector>

#include "platform/mm/internal.h"
#include "platform/mm/libs.h"

namespace vt::mm {

namespace {
constexpr int EFFECT_CHANNEL = 0;
Mix_Chunk* effect = nullptr;  // the sound on the channel, freed when the next one comes
std::string effectFile;
int effectStarts = 0;

// The largest effect read: some six minutes of CD sound.
constexpr size_t MAX_EFFECT_BYTES = 64 << 20;

// Only RIFF WAVE files are effects, whatever else the mixer could decode. The mixer decodes
// the file from memory, read once with its sizes cut to what it holds, so that no header
// makes it reserve more than the file.
Mix_Chunk* LoadWave(const char* path)
{
    const SoundFile file = OpenSoundFile(path);
    if (file.fd < 0)
        return nullptr;
    std::vector<unsigned char> data;
    const bool wave = ReadWave(file.fd, MAX_EFFECT_BYTES, data);
    close(file.fd);
    if (!wave)
        return nullptr;
    SDL_RWops* rw = Lib().SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    return rw ? Lib().Mix_LoadWAV_RW(rw, 1) : nullptr;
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
