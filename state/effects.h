// The sound effects, one row each: the store keeps each one's file under its key and gives
// the default file when it has none; the sound code plays it, and an effect that may not cut
// another is not heard while a different one still plays.
#pragma once

#include "state/appstate.h"

struct Effect {
    int index;            // SOUND_START ...: app.effectPath[index]
    const char* key32;    // the registry value under Files
    const char* key16;    // the VITR.INI key in [FILE]
    const char* file;     // the default file
    bool mayCut;
};

// An erase is heard only when the start or game-over sound does not still play.
constexpr Effect effects[SOUND_COUNT] = {
    {SOUND_START, "WaveFile1", "SOUND1", "VT_START.WAV", true},
    {SOUND_ERASE, "WaveFile2", "SOUND2", "VT_ERASE.WAV", false},
    {SOUND_OVER, "WaveFile3", "SOUND3", "VT_OVER.WAV", true},
};

// The effect's row, or null for an index that is none.
inline const Effect* FindEffect(int index)
{
    for (const Effect& e : effects)
        if (e.index == index)
            return &e;
    return nullptr;
}
