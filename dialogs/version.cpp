#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dialogs/about.h"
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

INT_PTR VERSIONWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        ShowAboutFigures(dialog);
        return TRUE;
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
