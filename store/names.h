// Shared by the settings loader and the high-score table: writing and reading one entry.
#pragma once

#include "state/appstate.h"

// Writes app.hiscore[mode][level][place] to the store at once.
void StoreHiscore(int mode, int level, int place);
// The entry as the store holds it now (another running copy may have written it since the
// start), or current when the store has none. Nothing is written.
HiscoreInt StoredHiscore(int mode, int level, int place, HiscoreInt current);
