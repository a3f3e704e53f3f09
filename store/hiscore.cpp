// The five best scores of each mode and level, and the high-score dialog VT_HISCORE.
#include "core/outside.h"

#include "core/field.h"
#include "state/appstate.h"
#include "state/strings.h"
#include "store/names.h"
#include "store/settings.h"

namespace {

constexpr int ID_FIRST_PLACE = 201;  // 201 + 5 * level + place
constexpr int ID_LAST_SCORE = 216;
constexpr int ID_RESET = 217;
// The white star of the Japanese code page and a space mark the entry just made.
constexpr const char* NEW_ENTRY_MARK = "\x81\x99 ";
// Holds the mark and the longest unsigned 32-bit number.
constexpr int TEXT_SIZE = 16;

// An entry beats a score when it is strictly lower, compared as scores: signed numbers in
// the 32-bit build, unsigned 16-bit numbers in the 16-bit build.
bool IsBelow(HiscoreInt entry, ScoreInt score) { return static_cast<ScoreInt>(entry) < score; }

void ShowEntry(HWND dialog, int mode, int level, int place)
{
    char text[TEXT_SIZE];
    UINT value = app.hiscore[mode][level][place];
    if (level == app.level && place == app.newRank)
        wsprintf(text, "%s%u", NEW_ENTRY_MARK, value);
    else
        wsprintf(text, "%u", value);
    SetDlgItemTextA(dialog, ID_FIRST_PLACE + HISCORE_PLACES * level + place, text);
}

}  // namespace

void RecordHiscore()
{
    if (!currentField || currentField->level < 0 || currentField->level >= LEVEL_COUNT)
        return;
    const int mode = CurrentMode();
    const int level = currentField->level;
    const ScoreInt score = currentField->score;
    HiscoreInt* table = app.hiscore[mode][level];
    // Another copy of the program may have recorded scores since this one started: slot the
    // score into the table as stored now, so that neither copy overwrites the other's.
    for (int p = 0; p < HISCORE_PLACES; p++)
        table[p] = StoredHiscore(mode, level, p, table[p]);
    int place = 0;
    while (place < HISCORE_PLACES && !IsBelow(table[place], score))
        place++;
    if (place == HISCORE_PLACES)
        return;
    for (int i = HISCORE_PLACES - 1; i > place; i--) {
        table[i] = table[i - 1];
        StoreHiscore(mode, level, i);
    }
    table[place] = static_cast<HiscoreInt>(score);
    StoreHiscore(mode, level, place);
    app.newRank = static_cast<NativeInt>(place);
}

INT_PTR HISCOREWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const int mode = CurrentMode();
    switch (msg) {
    case WM_INITDIALOG: {
        char title[STRING_SIZE];
        LoadStringA(app.hInstance, mode ? IDS_HISCORE_CHALLENGE : IDS_HISCORE_NORMAL, title,
                    sizeof title);
        SetWindowTextA(dialog, title);
        for (int level = 0; level < LEVEL_COUNT; level++)
            for (int place = 0; place < HISCORE_PLACES; place++)
                ShowEntry(dialog, mode, level, place);
        char text[TEXT_SIZE];
        wsprintf(text, "%u", static_cast<UINT>(app.lastScore));
        SetDlgItemTextA(dialog, ID_LAST_SCORE, text);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            app.newRank = -1;
            app.lastScore = 0;
            EndDialog(dialog, 0);
            return TRUE;
        case ID_RESET:
            if (ShowMessage(dialog, IDS_RESET_SCORES, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
                return TRUE;
            for (int level = 0; level < LEVEL_COUNT; level++)
                for (int place = 0; place < HISCORE_PLACES; place++) {
                    app.hiscore[mode][level][place] = 0;
                    char text[TEXT_SIZE];
                    wsprintf(text, "%u", 0u);
                    SetDlgItemTextA(dialog, ID_FIRST_PLACE + HISCORE_PLACES * level + place, text);
                    StoreHiscore(mode, level, place);
                }
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
