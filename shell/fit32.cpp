// The 32-bit build's frame sizing: the frame keeps the border, title and menu-bar sizes the
// platform reports, and is fitted once more at the next size it gets (AF_REFIT), when the
// menu bar may have wrapped.
#include "core/outside.h"
#include "shell/placement.h"
#include "state/appstate.h"

namespace {

// True while the re-fit's own move runs, whose WM_SIZE must neither re-fit once more nor
// resume the music.
bool refitting;

// Moves the frame so that its client area is exactly WantWidth() by WantHeight().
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

}  // namespace

int EnlargedFrameHeight()
{
    return (app.levelRows + 1) * app.expandSize + GetSystemMetrics(SM_CYCAPTION) + app.menuHeight;
}

void SizeFrame()
{
    FitFrame();
    // Null while the frame is being created; the field sizes itself then.
    if (app.hFieldWnd)
        MoveWindow(app.hFieldWnd, 0, 0, WantWidth(), WantHeight(), TRUE);
    ShowIdleTitle();
    app.appFlags |= AF_REFIT;
}

bool FollowFrameSize()
{
    if (refitting)
        return false;
    if (app.appFlags & AF_REFIT) {
        refitting = true;
        FitFrame();
        refitting = false;
        app.appFlags &= ~AF_REFIT;
        return false;
    }
    return true;
}
