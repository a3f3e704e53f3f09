// The frame's size and place: the client area is the field of the level at the cell size,
// enlarged when that fits the screen; and the frame's top-most state.
#include "shell/placement.h"

#include "core/outside.h"
#include "state/appstate.h"
#include "state/commands.h"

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
    MoveWindow(app.hFrameWnd, app.windowX, app.windowY, ww + WantWidth() - cw,
               wh + WantHeight() - ch, TRUE);
}
#endif

void FitWindow()
{
    UINT expandState;
#ifdef VT_BUILD16
    int16_t need = (int16_t)(GetSystemMetrics(SM_CYCAPTION) + (app.levelRows + 1) * app.expandSize);
#else
    int32_t need = (app.levelRows + 1) * app.expandSize + GetSystemMetrics(SM_CYCAPTION) +
                   app.menuHeight;
#endif
    // A frame exactly as tall as the screen does not fit.
    if (need >= GetSystemMetrics(SM_CYSCREEN)) {
        app.appFlags &= ~AF_EXPAND_FITS;
        expandState = MF_BYCOMMAND | MF_GRAYED;
    } else {
        app.appFlags |= AF_EXPAND_FITS;
        expandState = MF_BYCOMMAND | MF_ENABLED;
    }
    EnableMenuItem(app.hMainMenu, IDM_EXPAND, expandState);
    EnableMenuItem(app.hPopupMenu, IDM_EXPAND, expandState);

    bool expanded = (app.appFlags & AF_EXPAND) && (app.appFlags & AF_EXPAND_FITS);
    app.cellSize = expanded ? app.expandSize : CELL_SIZE;

#ifdef VT_BUILD16
    RECT r = {app.windowX, app.windowY, app.windowX + WantWidth(), app.windowY + WantHeight()};
    AdjustWindowRect(&r, FRAME_STYLE, TRUE);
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
