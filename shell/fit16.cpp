// The 16-bit build's frame sizing: the frame's rectangle from the client area it needs; the
// field window follows each size the frame gets.
#include "core/outside.h"
#include "shell/placement.h"
#include "state/appstate.h"

// Counted in the build's 16-bit integers, without the menu bar.
int EnlargedFrameHeight()
{
    return (int16_t)(GetSystemMetrics(SM_CYCAPTION) + (app.levelRows + 1) * app.expandSize);
}

void SizeFrame()
{
    RECT r = {0, 0, WantWidth(), WantHeight()};
    AdjustWindowRect(&r, FRAME_STYLE, TRUE);
    KeepOnScreen(r.right - r.left);
    MoveWindow(app.hFrameWnd, app.windowX, app.windowY, r.right - r.left, r.bottom - r.top, TRUE);
    ShowIdleTitle();
}

bool FollowFrameSize()
{
    // Null while the frame is being created; the field sizes itself then.
    if (app.hFieldWnd)
        MoveWindow(app.hFieldWnd, 0, 0, WantWidth(), WantHeight(), TRUE);
    return true;
}
