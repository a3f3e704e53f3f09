// The frame's size and place: the client area is the field of the level at the cell size,
// enlarged when that fits the screen; and the frame's top-most state.
#include "shell/placement.h"

#include <algorithm>
#include <cstdint>

#include "state/appstate.h"
#include "state/menus.h"

namespace {

// How much of the frame stays on the screen whatever position is stored: enough of its
// caption to take hold of.
constexpr int MIN_ON_SCREEN = 32;

}  // namespace

// A stored position that would leave the frame out of sight (a screen no longer there, a
// value set by hand) is brought back just far enough that the frame's top edge is on the
// screen and MIN_ON_SCREEN pixels of its width are; every other position is kept.
void KeepOnScreen(int width)
{
    const int64_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int64_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int64_t left = std::min<int64_t>(MIN_ON_SCREEN - width, 0);
    const int64_t right = std::max<int64_t>(screenWidth - MIN_ON_SCREEN, 0);
    const int64_t bottom = std::max<int64_t>(screenHeight - MIN_ON_SCREEN, 0);
    app.windowX = static_cast<NativeInt>(std::clamp<int64_t>(app.windowX, left, right));
    app.windowY = static_cast<NativeInt>(std::clamp<int64_t>(app.windowY, 0, bottom));
}

int WantWidth() { return (app.levelCols + 2) * app.cellSize; }
int WantHeight() { return (app.levelRows + 1) * app.cellSize; }

void FitWindow()
{
    const int need = EnlargedFrameHeight();
    // A frame exactly as tall as the screen does not fit.
    const bool fits = need < GetSystemMetrics(SM_CYSCREEN);
    SetAppFlag(AF_EXPAND_FITS, fits);
    ShowExpandFitInMenus();

    bool expanded = (app.appFlags & AF_EXPAND) && (app.appFlags & AF_EXPAND_FITS);
    app.cellSize = expanded ? app.expandSize : CELL_SIZE;

    SizeFrame();
}

void ApplyTopMost()
{
    SetWindowPos(app.hFrameWnd, (app.appFlags & AF_TOPMOST) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0,
                 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}
