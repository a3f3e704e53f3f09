// The high-score dialog VT_HISCORE: the table of the current mode, the entry just made
// marked, the last score, and the reset of the mode's table.
#include "store/hiscore.h"

#include "core/outside.h"
#include "state/appstate.h"
#include "state/dialogbox.h"
#include "state/strings.h"
#include "store/scores.h"

namespace {

// The mark of the entry just made (a white star and a space), and the mark with the longest
// unsigned 32-bit number; the mark is the string table's, so that it is whole in every code
// page.
constexpr int MARK_SIZE = 8;
constexpr int TEXT_SIZE = MARK_SIZE + 10;

void ShowEntry(HWND dialog, int mode, int level, int place)
{
    char text[TEXT_SIZE];
    UINT value = app.hiscore[mode][level][place];
    if (level == app.level && place == app.newRank) {
        char mark[MARK_SIZE];
        LoadStringA(nullptr, IDS_NEW_ENTRY_MARK, mark, sizeof mark);
        wsprintf(text, "%s%u", mark, value);
    } else {
        wsprintf(text, "%u", value);
    }
    SetDlgItemTextA(dialog, HiscoreEntryId(level, place), text);
}

}  // namespace

INT_PTR HISCOREWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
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
        SetDlgItemTextA(dialog, ID_HISCORE_LAST_SCORE, text);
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
        case ID_HISCORE_RESET:
            if (ShowMessage(dialog, IDS_RESET_SCORES, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
                return TRUE;
            for (int level = 0; level < LEVEL_COUNT; level++)
                for (int place = 0; place < HISCORE_PLACES; place++) {
                    app.hiscore[mode][level][place] = 0;
                    char text[TEXT_SIZE];
                    wsprintf(text, "%u", 0u);
                    SetDlgItemTextA(dialog, HiscoreEntryId(level, place), text);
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

void ShowHiscoreDialog(HWND owner)
{
    OpenDialog("VT_HISCORE", owner, Procedure::Hiscore, HISCOREWNDPROC);
}
