// A recording double for everything the game core calls out to: drawing, sound, titles,
// high scores, timers, message boxes and the high-score dialog. Each call is appended to
// one log, so a test can check the order of draws, sounds, titles, timers and records.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "core/field.h"
#include "platform/winapi.h"

struct Recorder {
    std::vector<std::string> log;
    std::set<UINT_PTR> activeTimers;
    int timerFailures = 0;          // the next SetTimer calls that fail
    std::deque<int> messageAnswers;  // answers of the next message boxes (IDCANCEL if none)
    bool logCells = true;           // DrawCell entries can be left out of long logs

    void clear() { log.clear(); }
    // Entries of the log that start with the prefix.
    std::vector<std::string> only(const std::string& prefix) const;
    bool contains(const std::string& entry) const;
};

extern Recorder rec;

// The field window this double pretends to be.
HWND FakeFieldWindow();
HDC FakeFieldDC();
