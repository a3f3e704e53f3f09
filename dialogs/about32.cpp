#include "dialogs/about.h"
#include "dialogs/dialogs.h"
#include "state/strings.h"

void ShowAboutFigures(HWND dialog)
{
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
}
