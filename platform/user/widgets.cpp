// The client-area and frame widgets of the program's windows: painting the surface, Qt's
// geometry, close and activation events as the program's messages.
#include "platform/user/widgets.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/user/core.h"

namespace vt {

// Turns Qt events into the window's messages and paints its surface. Both widgets keep just the
// handle and look it up with Win at each event, since a destroyed window's widget can outlast it
// until FlushDestroyed. Moves and sizes are reported through SendMoveSize, but not while the
// window is being created or Placing() holds; CreateWindowExA reports the first ones itself. A
// frame and the client area inside it share one handle.
SurfaceWidget::SurfaceWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd)
{
    // Qt then clears nothing before paintEvent, which has to cover the exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
}

void SurfaceWidget::paintEvent(QPaintEvent* e)
{
    VtWindow* w = Win(hwnd_);
    if (!w || w->surfaceSize.isEmpty())
        return;
    QPainter p(this);
    // A window nothing has drawn on has no surface yet, so the background colour stands in for it.
    if (w->surface.isNull())
        p.fillRect(e->rect(), QColor::fromRgb(BackgroundColour(w)));
    else if (const QImage* surface = DrawingSurface(w))
        p.drawImage(e->rect(), *surface, e->rect());
}

void SurfaceWidget::resizeEvent(QResizeEvent*)
{
    if (VtWindow* w = Win(hwnd_)) {
        // The surface follows the widget's size even during creation and placing; only the message
        // is held back.
        SyncSurface(w);
        if (!w->creating && !Placing())
            SendMoveSize(w, hwnd_, true);
    }
}

void SurfaceWidget::moveEvent(QMoveEvent*)
{
    VtWindow* w = Win(hwnd_);
    // A top-level window's client area moves when Layout shifts it inside the frame, which is no
    // move of the window; FrameWindow::moveEvent reports those.
    if (w && (w->style & WS_CHILD) && !w->creating && !Placing())
        SendMoveSize(w, hwnd_, true);
}

void SurfaceWidget::mouseMoveEvent(QMouseEvent* e) { PostMouseMove(hwnd_, e); }

void SurfaceWidget::mousePressEvent(QMouseEvent* e) { PostMouseButton(hwnd_, e, true); }

void SurfaceWidget::mouseReleaseEvent(QMouseEvent* e) { PostMouseButton(hwnd_, e, false); }

void SurfaceWidget::keyPressEvent(QKeyEvent* e)
{
    // An ignored key goes on to the parent widget.
    if (!PostKey(hwnd_, e, true))
        e->ignore();
}

void SurfaceWidget::keyReleaseEvent(QKeyEvent* e)
{
    if (!PostKey(hwnd_, e, false))
        e->ignore();
}

FrameWindow::FrameWindow(HWND hwnd, QWidget* owner, Qt::WindowFlags flags)
    : QWidget(owner, flags), hwnd_(hwnd)
{
    setFocusPolicy(Qt::NoFocus);
}

void FrameWindow::Layout()
{
    VtWindow* w = Win(hwnd_);
    if (!w || !w->client)
        return;
    int bar = 0;
    if (w->menuBar) {
        int hfw = w->menuBar->heightForWidth(width());
        // A menu bar without a height for this width gives -1, and its size hint is used instead.
        bar = hfw > 0 ? hfw : w->menuBar->sizeHint().height();
        w->menuBar->setGeometry(0, 0, width(), bar);
    }
    // With a height of 400 and a bar of 25 the client gets 375, and never less than 0. A changed
    // size raises SurfaceWidget::resizeEvent, which reports it.
    w->client->setGeometry(0, bar, width(), std::max(0, height() - bar));
}

void FrameWindow::moveEvent(QMoveEvent*)
{
    VtWindow* w = Win(hwnd_);
    if (w && !w->creating && !Placing())
        SendMoveSize(w, hwnd_, true);
}

void FrameWindow::closeEvent(QCloseEvent* e)
{
    // The program decides: its WM_CLOSE handler destroys the window or not.
    e->ignore();
    PostInput(hwnd_, WM_CLOSE, 0, 0);
}

void FrameWindow::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    VtWindow* w = Win(hwnd_);
    if (!w || w->creating)
        return;
    if (e->type() == QEvent::WindowStateChange) {
        SendMoveSize(w, hwnd_, true);
    } else if (e->type() == QEvent::ActivationChange) {
        // The builds pack the same two values differently. For an inactive, minimised window the
        // 16-bit build sends wParam 0 and lParam 0x10000, the 32-bit build wParam 0x10000 and
        // lParam 0.
        WORD state = isActiveWindow() ? WA_ACTIVE : WA_INACTIVE;
        WORD minimised = isMinimized() ? 1 : 0;
#ifdef VT_BUILD16
        PostMessageA(hwnd_, WM_ACTIVATE, state, MAKELPARAM(0, minimised));
#else
        PostMessageA(hwnd_, WM_ACTIVATE, MAKEWPARAM(state, minimised), 0);
#endif
    }
}

}  // namespace vt
