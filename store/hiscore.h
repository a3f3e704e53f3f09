// The high-score dialog's procedure, of the template VT_HISCORE. The dialog is opened by
// ShowHiscoreDialog (core/outside.h).
#pragma once

#include "platform/winapi.h"
#include "state/appstate.h"

// The template's controls: a static per entry, the last score, the reset button.
constexpr WORD ID_HISCORE_FIRST = 201;
constexpr WORD ID_HISCORE_LAST_SCORE = ID_HISCORE_FIRST + LEVEL_COUNT * HISCORE_PLACES;  // 216
constexpr WORD ID_HISCORE_RESET = ID_HISCORE_LAST_SCORE + 1;                             // 217
// The static of a level's entry at a place.
constexpr WORD HiscoreEntryId(int level, int place)
{
    return static_cast<WORD>(ID_HISCORE_FIRST + HISCORE_PLACES * level + place);
}

INT_PTR HISCOREWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
