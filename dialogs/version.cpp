#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dialogs/dialogs.h"
#include "state/appstate.h"
#include "state/strings.h"

int GroupThousands(char* text, int n)
{
    if (n <= 3)
        return n;
    // Only the first byte of the separator is used.
    char sep[2];
    if (GetProfileStringA("intl", "sThousand", ",", sep, sizeof sep) == 0)
        return n;
    if (n > 20)  // more digits than any 64-bit figure: leave the text alone
        return n;

    char work[GROUPED_MAX];
    int out = 0, in = 0;
    int lead = n % 3;
    if (lead) {
        memcpy(work, text, lead);
        out = in = lead;
        work[out++] = sep[0];
    }
    while (in < n) {
        memcpy(work + out, text + in, 3);
        out += 3;
        in += 3;
        if (in < n)
            work[out++] = sep[0];
    }
    memcpy(text, work, out);
    return out;
}

namespace {

// A figure, grouped, then its unit from the string table; the buffer has room for 20 digits,
// their separators and the longest unit of either language.
void SetFigure(HWND dialog, int id, uint64_t figure, UINT unitId)
{
    char text[GROUPED_MAX + STRING_SIZE];
    int n = snprintf(text, sizeof text, "%" PRIu64, figure);
    n = GroupThousands(text, n);
    LoadStringA(app.hInstance, unitId, text + n, (int)sizeof text - n);
    SetDlgItemTextA(dialog, id, text);
}

void SetString(HWND dialog, int id, UINT textId)
{
    char text[STRING_SIZE];
    LoadStringA(app.hInstance, textId, text, sizeof text);
    SetDlgItemTextA(dialog, id, text);
}

#ifdef VT_BUILD16
// Free memory in KB while the figure fits its field, else in MB, GB or TB.
void SetFreeSpace(HWND dialog, uint64_t bytes)
{
    uint64_t figure = bytes >> 10;
    UINT unit = IDS_FREE_KB;
    while (figure > ABOUT_FIGURE_MAX && unit < IDS_FREE_TB) {
        figure >>= 10;
        unit++;
    }
    SetFigure(dialog, ID_ABOUT_FREE_SPACE, figure, unit);
}
#endif

}  // namespace

INT_PTR VERSIONWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (msg) {
    case WM_INITDIALOG: {
#ifdef VT_BUILD16
        DWORD flags = GetWinFlags();
        UINT mode = IDS_MODE_UNKNOWN;
        if (flags & WF_STANDARD)
            mode = IDS_MODE_REAL;
        else if (flags & WF_ENHANCED)
            mode = IDS_MODE_ENHANCED;
        SetString(dialog, ID_ABOUT_MODE, mode);
        SetFreeSpace(dialog, GetFreeSpace(0));
        char format[STRING_SIZE], text[STRING_SIZE + 8];
        LoadStringA(app.hInstance, IDS_RESOURCES_FREE, format, sizeof format);
        snprintf(text, sizeof text, format, (unsigned)GetFreeSystemResources(GFSR_SYSTEMRESOURCES));
        SetDlgItemTextA(dialog, ID_ABOUT_RESOURCES, text);
#else
        MEMORYSTATUS ms = {};
        ms.dwLength = sizeof ms;
        GlobalMemoryStatus(&ms);
        uint64_t total = ms.dwTotalPhys, avail = ms.dwAvailPhys;
        SetFigure(dialog, ID_ABOUT_TOTAL_MEMORY, total >> 10, IDS_UNIT_KB);
        SetFigure(dialog, ID_ABOUT_FREE_MEMORY, avail >> 10, IDS_UNIT_KB);
        // The product is formed wider than the figures, so it is exact for any of them; a
        // record without a total shows 0 rather than dividing by it.
        uint64_t used = 0;
        if (total && avail <= total)
            used = (uint64_t)((unsigned __int128)(total - avail) * 100 / total);
        SetFigure(dialog, ID_ABOUT_MEMORY_LOAD, used, IDS_UNIT_PERCENT);
#endif
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
