// The high-score table's persistence (scores.cpp), for the store's own files. Recording a
// finished game's score is the core's call (core/outside.h).
#pragma once

// All entries of both modes from the store into app.hiscore; 0 for an entry it lacks.
void LoadHiscores();
// Every stored entry of both modes set to 0 (a fresh store).
void ResetHiscores();
// Writes app.hiscore[mode][level][place] to the store at once.
void StoreHiscore(int mode, int level, int place);
