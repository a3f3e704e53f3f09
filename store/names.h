// Shared by the settings loader and the high-score table: where each high score is stored.
#pragma once

#include "state/appstate.h"

// Value names (registry) or keys (VITR.INI) of the 15 entries of a mode, by level, then place.
extern const char* const hiscoreNames[LEVEL_COUNT * HISCORE_PLACES];

inline const char* HiscoreName(int level, int place)
{
    return hiscoreNames[level * HISCORE_PLACES + place];
}

// Writes app.hiscore[mode][level][place] to the store at once.
void StoreHiscore(int mode, int level, int place);
// The entry as the store holds it now (another running copy may have written it since the
// start), or current when the store has none. Nothing is written.
HiscoreInt StoredHiscore(int mode, int level, int place, HiscoreInt current);
