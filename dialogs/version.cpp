#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dialogs/dialogs.h"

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

// "%lu" of a figure in KB, grouped, then the unit; the buffer holds 64 bytes, room for 20
// digits, their separators and the longest unit.
void SetKilobytes(HWND dialog, int id, uint64_t bytes, const char* unit)
{
    char text[64];
    int n = snprintf(text, sizeof text, "%" PRIu64, bytes >> 10);
    n = GroupThousands(text, n);
    strcpy(text + n, unit);
    SetDlgItemTextA(dialog, id, text);
}

}  // namespace

INT_PTR VERSIONWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (msg) {
    case WM_INITDIALOG: {
#ifdef VT_BUILD16
        DWORD flags = GetWinFlags();
        const char* mode = "？ モード";
        if (flags & WF_STANDARD)
            mode = "リアル モード";
        else if (flags & WF_ENHANCED)
            mode = "エンハンスド モード";
        SetDlgItemTextA(dialog, 223, mode);
        SetKilobytes(dialog, 224, GetFreeSpace(0), " KB 使用可能");
        char text[64];
        wsprintfA(text, "%u%% 使用可能", GetFreeSystemResources(GFSR_SYSTEMRESOURCES));
        SetDlgItemTextA(dialog, 225, text);
#else
        MEMORYSTATUS ms = {};
        ms.dwLength = sizeof ms;
        GlobalMemoryStatus(&ms);
        uint64_t total = ms.dwTotalPhys, avail = ms.dwAvailPhys;
        SetKilobytes(dialog, 223, total, " KB");
        SetKilobytes(dialog, 224, avail, " KB");
        // The product is formed wider than the figures, so it is exact for any of them; a
        // record without a total shows 0 rather than dividing by it.
        uint64_t used = 0;
        if (total && avail <= total)
            used = (uint64_t)((unsigned __int128)(total - avail) * 100 / total);
        char text[64];
        snprintf(text, sizeof text, "%" PRIu64 " %%", used);
        SetDlgItemTextA(dialog, 225, text);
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
