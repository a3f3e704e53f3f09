/*
 * Fills the box with the processor mode, the free memory and the free resources, taking the
 * wording from the string table.
 */
#include <cstdio>

#include "dialogs/about.h"
#include "dialogs/dialogs.h"
#include "state/appstate.h"
#include "state/strings.h"

namespace {

void SetString(HWND dialog, int id, UINT textId)
{
    char text[STRING_SIZE];
    LoadStringA(app.hInstance, textId, text, sizeof text);
    SetDlgItemTextA(dialog, id, text);
}

// Free memory in KB while the figure fits its field, else in MB, GB or TB.
void SetFreeSpace(HWND dialog, uint64_t bytes)
{
    uint64_t figure = bytes >> 10;
    UINT unit = IDS_FREE_KB;
    // Stepping the unit needs the string ids from KB to TB to be consecutive. 1073741824 KB is
    // over the maximum and becomes 1048576 MB.
    while (figure > ABOUT_FIGURE_MAX && unit < IDS_FREE_TB) {
        figure >>= 10;
        unit++;
    }
    SetFigure(dialog, ID_ABOUT_FREE_SPACE, figure, unit);
}

}  // namespace

void ShowAboutFigures(HWND dialog)
{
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
    // The loaded string is itself the printf format and must take one unsigned number.
    snprintf(text, sizeof text, format, (unsigned)GetFreeSystemResources(GFSR_SYSTEMRESOURCES));
    SetDlgItemTextA(dialog, ID_ABOUT_RESOURCES, text);
}
