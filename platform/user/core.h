// Between the parts of the USER core (windows and the message queue) and GDI.
#pragma once

#include <QRect>
#include <vector>

#include "platform/user/internal.h"

struct VtClass {
    std::string name;  // as registered
    WORD atom = 0;
    WNDCLASSA wc{};
};

namespace vt {

// Calls a window's procedure (or DefWindowProcA) and keeps count of the depth, so that
// destroyed windows are freed only when no procedure is running.
LRESULT CallProc(VtWindow* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
int CallDepth();
// Where the mouse was at the last input event, in screen pixels (asking the display server
// for every message would cost a round trip each).
QPoint CursorPos();

// Every live window, in creation order.
const std::vector<HWND>& AllWindows();
// Frees destroyed windows once nothing can refer to them any more.
void FlushDestroyed();

// Posts a message from a Qt event (input and window-manager events): dropped while input
// to the window is off. Mouse moves replace a queued move of the same window.
void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Drawing reached the surface: shows it at the next turn of the event loop.
void SurfaceChanged(VtWindow* w, const QRect& rect);
// Paint bookkeeping.
void Invalidate(VtWindow* w, const QRect& rect, bool erase);
void Validate(VtWindow* w);
// Keeps the surface at the client area's size; a new size asks for a full repaint.
void SyncSurface(VtWindow* w);

// Timers of a destroyed window die with it.
void KillWindowTimers(HWND hwnd);

// The colour a class brush paints (a system colour index + 1, or a brush of GDI).
QRgb BrushColour(HBRUSH brush);

}  // namespace vt
