// Geometry: where windows are and how big, the WM_MOVE / WM_SIZE reports of every change,
// showing, minimising and the frame's layout of menu bar and client area.
#include <QWindow>
#include <algorithm>

#include "platform/user/core.h"
#include "platform/user/widgets.h"

namespace vt {
namespace {

// > 0 while the layer itself moves or sizes widgets.
int placing = 0;

// Child windows answer in their parent's coordinates, top-level ones in screen coordinates. This
// is the point WM_MOVE carries.
QPoint ClientOrigin(VtWindow* w)
{
    if (!w->client)
        return {};
    if (w->style & WS_CHILD)
        return w->widget->pos();
    return w->client->mapToGlobal(QPoint(0, 0));
}

// The size of a top-level widget (inside the frame) whose window rectangle is width x height.
QSize InnerSize(const QWidget* top, int width, int height)
{
    QMargins m = FrameMargins(top);
    // With margins of 4 left, 4 right, 24 top and 4 bottom, a 200 x 100 window leaves 192 x 72. A
    // rectangle smaller than its frame gives 0, not a negative size.
    return QSize(std::max(0, width - m.left() - m.right()),
                 std::max(0, height - m.top() - m.bottom()));
}

}  // namespace

bool Placing() { return placing > 0; }

QSize ClientSize(VtWindow* w)
{
    return w->client ? w->client->size() : QSize(0, 0);
}

bool Minimised(VtWindow* w)
{
    return !(w->style & WS_CHILD) && w->widget && w->widget->isMinimized();
}

QPoint ReportPos(VtWindow* w)
{
    if (!w->widget)
        return {};
    return w->widget->pos();
}

// The cast is unchecked, so the widget must be a FrameWindow: callers rule out child and wrapped
// windows first.
void LayoutFrame(VtWindow* w) { static_cast<FrameWindow*>(w->widget.data())->Layout(); }

// Compares the present state with the last one reported and sends only what differs, so a second
// call without a change sends nothing. With post the messages are queued; without it the window
// procedure runs before this returns.
void SendMoveSize(VtWindow* w, HWND hwnd, bool post)
{
    auto deliver = [&](UINT msg, WPARAM wp, LPARAM lp) {
        if (post)
            PostMessageA(hwnd, msg, wp, lp);
        else
            CallProc(w, hwnd, msg, wp, lp);
    };
    QPoint pos = ReportPos(w);
    int type = Minimised(w) ? SIZE_MINIMIZED : SIZE_RESTORED;
    QSize size = ClientSize(w);
    // A minimised window reports no move and keeps its old reportedPos, so coming back to the same
    // place sends no WM_MOVE.
    bool moved = pos != w->reportedPos && type != SIZE_MINIMIZED;
    // The type counts as well as the size: restoring sends WM_SIZE even when the size is what it
    // was.
    bool sized = type != w->reportedSizeType || (type != SIZE_MINIMIZED && size != w->reportedSize);
    if (moved) {
        // Stored before delivery, so that a handler that moves the window again is compared with
        // this position.
        w->reportedPos = pos;
        QPoint o = ClientOrigin(w);
        // Each coordinate travels as 16 bits: an x of -8 becomes 0xFFF8 in the low word.
        deliver(WM_MOVE, 0, MAKELPARAM(static_cast<short>(o.x()), static_cast<short>(o.y())));
        // The procedure may have destroyed the window while handling WM_MOVE, so w is not touched
        // again until the handle is looked up.
        if (!Win(hwnd))
            return;
    }
    if (sized) {
        w->reportedSizeType = type;
        if (type != SIZE_MINIMIZED)
            w->reportedSize = size;
        if (w->creating)
            w->sizedDuringCreate = true;
        LPARAM lp = type == SIZE_MINIMIZED ? 0 : MAKELPARAM(size.width(), size.height());
        deliver(WM_SIZE, static_cast<WPARAM>(type), lp);
    }
}

// Takes the window rectangle, frame included for a top-level window and in parent coordinates for
// a child. It reports nothing itself: MoveWindow and SetWindowPos call SendMoveSize afterwards.
void Place(VtWindow* w, int x, int y, int width, int height)
{
    // A count, not a flag: the end of a nested call leaves Placing() true for the outer one.
    struct Guard {
        Guard() { placing++; }
        ~Guard() { placing--; }
    } guard;
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (w->style & WS_CHILD) {
        w->widget->setGeometry(x, y, width, height);
    } else if (w->wrapped) {
        w->widget->resize(InnerSize(w->widget, width, height));
        w->widget->move(x, y);
    } else {
        QSize inner = InnerSize(w->widget, width, height);
        // Without WS_THICKFRAME the user may not resize the window, so its minimum and maximum are
        // both pinned to the new size.
        if (w->style & WS_THICKFRAME)
            w->widget->resize(inner);
        else
            w->widget->setFixedSize(inner);
        w->widget->move(x, y);
        LayoutFrame(w);
    }
    SyncSurface(w);
}

// A null bar takes the menu away. The previous bar is hidden, not deleted; the new one becomes a
// child of the frame's widget.
void SetFrameMenuBar(HWND frame, QWidget* bar)
{
    VtWindow* w = Win(frame);
    if (!w || (w->style & WS_CHILD) || w->wrapped)
        return;
    if (w->menuBar && w->menuBar != bar)
        w->menuBar->hide();
    w->menuBar = bar;
    if (bar) {
        bar->setParent(w->widget);
        // setParent hides a widget, so the bar has to be shown again.
        bar->show();
    }
    RelayoutFrame(frame);
}

void RelayoutFrame(HWND frame)
{
    VtWindow* w = Win(frame);
    if (!w || (w->style & WS_CHILD) || w->wrapped)
        return;
    LayoutFrame(w);
    SyncSurface(w);
    // The client area can change while the frame keeps its size. The report is posted, so the
    // window procedure is not entered from inside this call.
    if (!w->creating)
        SendMoveSize(w, frame, true);
}

}  // namespace vt

using vt::Win;

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    VtWindow* w = Win(hwnd);
    if (!w || !w->widget)
        return FALSE;
    vt::Place(w, x, y, width, height);
    vt::SendMoveSize(w, hwnd, false);
    // The reports ran the window procedure, which may have destroyed the window.
    if (Win(hwnd) && repaint)
        vt::Invalidate(w, QRect(), true);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    VtWindow* w = Win(hwnd);
    if (!w || !rect)
        return FALSE;
    QSize size = vt::ClientSize(w);
    *rect = RECT{0, 0, size.width(), size.height()};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    VtWindow* w = Win(hwnd);
    if (!w || !rect || !w->widget)
        return FALSE;
    if (w->style & WS_CHILD) {
        QPoint o = w->widget->mapToGlobal(QPoint(0, 0));
        *rect = RECT{o.x(), o.y(), o.x() + w->widget->width(), o.y() + w->widget->height()};
    } else {
        QPoint p = w->widget->pos();
        // pos() is the frame's corner but width() and height() exclude the frame, so the margins
        // are added back, the reverse of InnerSize.
        QMargins m = vt::FrameMargins(w->widget);
        *rect = RECT{p.x(), p.y(), p.x() + w->widget->width() + m.left() + m.right(),
                     p.y() + w->widget->height() + m.top() + m.bottom()};
    }
    return TRUE;
}

namespace {

// HWND_TOPMOST / HWND_NOTOPMOST for a top-level window.
void SetTopMost(VtWindow* w, bool top)
{
    if (w->widget->testAttribute(Qt::WA_WState_Created) && w->widget->windowHandle()) {
        // Changing the flags of a shown window would hide it: let the window manager know
        // directly instead.
        QWindow* qw = w->widget->windowHandle();
        qw->setFlag(Qt::WindowStaysOnTopHint, top);
        // Brings the widget's own record of its flags into line without touching the native
        // window.
        w->widget->overrideWindowFlags(qw->flags());
    } else {
        w->widget->setWindowFlag(Qt::WindowStaysOnTopHint, top);
    }
}

}  // namespace

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    VtWindow* w = Win(hwnd);
    if (!w || !w->widget)
        return FALSE;
    if (!(flags & SWP_NOZORDER) && !(w->style & WS_CHILD) &&
        (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) {
        SetTopMost(w, insertAfter == HWND_TOPMOST);
        if (!Win(hwnd))
            return FALSE;
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        RECT r;
        GetWindowRect(hwnd, &r);
        // GetWindowRect answers in screen coordinates, but Place wants a child's in its parent's.
        // A child at 10, 20 in a parent at 300, 200 would otherwise jump to 310, 220 under
        // SWP_NOMOVE.
        if (w->style & WS_CHILD) {
            QPoint p = w->widget->pos();
            r = RECT{p.x(), p.y(), p.x() + w->widget->width(), p.y() + w->widget->height()};
        }
        int nx = (flags & SWP_NOMOVE) ? r.left : x;
        int ny = (flags & SWP_NOMOVE) ? r.top : y;
        int nw = (flags & SWP_NOSIZE) ? r.right - r.left : cx;
        int nh = (flags & SWP_NOSIZE) ? r.bottom - r.top : cy;
        vt::Place(w, nx, ny, nw, nh);
        vt::SendMoveSize(w, hwnd, false);
    }
    return TRUE;
}

BOOL IsIconic(HWND hwnd)
{
    VtWindow* w = Win(hwnd);
    return w && vt::Minimised(w) ? TRUE : FALSE;
}

// The result is whether the window was shown before the call, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int cmdShow)
{
    VtWindow* w = Win(hwnd);
    if (!w || !w->widget)
        return FALSE;
    BOOL was = !w->widget->isHidden();
    bool top = !(w->style & WS_CHILD);
    switch (cmdShow) {
    case SW_HIDE:
        w->widget->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        // A child has no minimised state here and is simply shown.
        if (top)
            w->widget->showMinimized();
        else
            w->widget->show();
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (top) {
            w->widget->showNormal();
            w->widget->raise();
            w->widget->activateWindow();
        } else {
            w->widget->show();
        }
        break;
    default:
        w->widget->show();
        if (top) {
            w->widget->raise();
            w->widget->activateWindow();
        }
        break;
    }
    if (Win(hwnd)) {
        // Keyboard focus belongs to the client widget, not to the frame around it.
        if (top && w->client && !w->client->hasFocus() && cmdShow != SW_HIDE)
            w->client->setFocus();
        vt::SendMoveSize(w, hwnd, false);
    }
    return was;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    VtWindow* w = Win(hwnd);
    if (!w || !point || !w->client)
        return FALSE;
    QPoint p = w->client->mapToGlobal(QPoint(point->x, point->y));
    point->x = p.x();
    point->y = p.y();
    return TRUE;
}
