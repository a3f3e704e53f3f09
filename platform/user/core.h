// Between the parts of the USER windows core: the window table, classes, the widgets a window
// is made of, geometry, metrics, input and the message queue. Nothing outside
// platform/user includes it (the layer's other libraries use platform/layer.h).
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <vector>

#include "platform/user/internal.h"

class QKeyEvent;
class QMouseEvent;

struct VtClass {
    std::string name;  // as registered
    WORD atom = 0;
    WNDCLASSA wc{};
};

namespace vt {

// ---- The window table (window.cpp) ---------------------------------------------------------
// Calls a window's procedure (or DefWindowProcA) and keeps count of the depth, so that
// destroyed windows are freed only when no procedure is running.
LRESULT CallProc(VtWindow* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
int CallDepth();
// Every live window, in creation order.
const std::vector<HWND>& AllWindows();
// Frees destroyed windows once nothing can refer to them any more.
void FlushDestroyed();

// ---- Window classes (classes.cpp) ----------------------------------------------------------
// The class registered under that name (compared without regard to case) or atom; null if none.
const VtClass* FindClass(LPCSTR name);

// ---- Metrics (metrics.cpp) -----------------------------------------------------------------
// Widgets need a QApplication; without one (a test of the program's logic alone) there are
// no windows, and the metrics are the classic ones.
bool HaveWidgets();
// The decoration a top-level window wears. The window manager's real frame once it has told
// Qt (taken for every window from then on); before that (and under the offscreen platform,
// which has none) a title bar of the height GetSystemMetrics reports, so that MoveWindow,
// GetWindowRect and AdjustWindowRect always agree.
QMargins DefaultMargins();
QMargins FrameMargins(const QWidget* top);
// The colour a class brush paints (a system colour index + 1, or a brush of GDI).
QRgb BrushColour(HBRUSH brush);

// ---- Geometry (geometry.cpp) ---------------------------------------------------------------
// True while the layer itself moves or sizes widgets: the caller reports what changed, so
// the Qt events this causes report nothing.
bool Placing();
// Sets a window's rectangle (top-level: outer rectangle on the screen; child: in the
// parent's client area) without sending anything.
void Place(VtWindow* w, int x, int y, int width, int height);
// WM_MOVE and WM_SIZE for what changed since the last report: sent at once (post false) for
// MoveWindow and the like, posted for Qt's own events.
void SendMoveSize(VtWindow* w, HWND hwnd, bool post);
// The window's position as its WM_MOVE reports changes: top-level windows by their window
// rectangle on the screen, children by their place in the parent's client area.
QPoint ReportPos(VtWindow* w);
QSize ClientSize(VtWindow* w);
bool Minimised(VtWindow* w);
// Lays a frame's menu bar and client area out at its present size.
void LayoutFrame(VtWindow* w);

// ---- Input (input.cpp) ---------------------------------------------------------------------
// Qt's mouse and key events as the program's messages, queued for hwnd.
void PostMouseMove(HWND hwnd, const QMouseEvent* e);
void PostMouseButton(HWND hwnd, const QMouseEvent* e, bool down);
// False for a key the program has no virtual-key code for (the event is left to Qt).
bool PostKey(HWND hwnd, const QKeyEvent* e, bool down);
// Where the mouse was at the last input event, in screen pixels (asking the display server
// for every message would cost a round trip each).
QPoint CursorPos();

// ---- The queue and painting (queue.cpp) ----------------------------------------------------
// Posts a message from a Qt event (input and window-manager events): dropped while input
// to the window is off. At most one mouse move waits in the queue after the last button or
// key message: a new one replaces it and joins the queue at its end.
void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Paint bookkeeping.
void Invalidate(VtWindow* w, const QRect& rect, bool erase);
void Validate(VtWindow* w);
// Keeps the surface at the client area's size; a new size asks for a full repaint.
void SyncSurface(VtWindow* w);
// The surface to draw on, made or brought to the client area's size (what was drawn stays, the
// rest is the class background); null when the client area is empty.
QImage* DrawingSurface(VtWindow* w);
// The colour of a window that has not been drawn on.
QRgb BackgroundColour(const VtWindow* w);
// Timers of a destroyed window die with it.
void KillWindowTimers(HWND hwnd);

}  // namespace vt
