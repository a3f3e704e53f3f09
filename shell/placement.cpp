// The frame's size and place: the client area is the field of the level at the cell size,
// enlarged when that fits the screen; and the frame's top-most state.
#include "shell/placement.h"

#include <algorithm>
#include <cstdint>

#include "core/outside.h"
#include "state/appstate.h"
#include "state/commands.h"

namespace {

// How much of the frame stays on the screen whatever position is stored: enough of its
// caption to take hold of.
constexpr int MIN_ON_SCREEN = 32;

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

}  // namespace

int WantWidth() { return (app.levelCols + 2) * app.cellSize; }
int WantHeight() { return (app.levelRows + 1) * app.cellSize; }

#ifndef VT_BUILD16
// Moves the frame so that its client area is exactly the field, keeping the border, title
// and menu-bar sizes the platform reports.
void FitFrame()
{
    RECT client, window;
    GetClientRect(app.hFrameWnd, &client);
    GetWindowRect(app.hFrameWnd, &window);
    int cw = client.right - client.left, ch = client.bottom - client.top;
    int ww = window.right - window.left, wh = window.bottom - window.top;
    KeepOnScreen(ww + WantWidth() - cw);
    MoveWindow(app.hFrameWnd, app.windowX, app.windowY, ww + WantWidth() - cw,
               wh + WantHeight() - ch, TRUE);
}
#endif

void FitWindow()
{
#ifdef VT_BUILD16
    int16_t need = (int16_t)(GetSystemMetrics(SM_CYCAPTION) + (app.levelRows + 1) * app.expandSize);
#else
    int32_t need = (app.levelRows + 1) * app.expandSize + GetSystemMetrics(SM_CYCAPTION) +
                   app.menuHeight;
#endif
    // A frame exactly as tall as the screen does not fit.
    const bool fits = need < GetSystemMetrics(SM_CYSCREEN);
    SetAppFlag(AF_EXPAND_FITS, fits);
    const UINT expandState = MF_BYCOMMAND | (fits ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(app.hMainMenu, IDM_EXPAND, expandState);
    EnableMenuItem(app.hPopupMenu, IDM_EXPAND, expandState);

    bool expanded = (app.appFlags & AF_EXPAND) && (app.appFlags & AF_EXPAND_FITS);
    app.cellSize = expanded ? app.expandSize : CELL_SIZE;

#ifdef VT_BUILD16
    RECT r = {0, 0, WantWidth(), WantHeight()};
    AdjustWindowRect(&r, FRAME_STYLE, TRUE);
    KeepOnScreen(r.right - r.left);
    MoveWindow(app.hFrameWnd, app.windowX, app.windowY, r.right - r.left, r.bottom - r.top, TRUE);
    ShowIdleTitle();
#else
    FitFrame();
    // Null while the frame is being created; the field sizes itself then.
    if (app.hFieldWnd)
        MoveWindow(app.hFieldWnd, 0, 0, WantWidth(), WantHeight(), TRUE);
    ShowIdleTitle();
    app.appFlags |= AF_REFIT;
#endif
}

void ApplyTopMost()
{
    SetWindowPos(app.hFrameWnd, (app.appFlags & AF_TOPMOST) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0,
                 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}
