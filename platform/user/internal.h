// Inside the USER library: what the windows core offers to the menus, dialogs and message
// boxes beside it (and to the layer's tests). The layer's other libraries use
// platform/layer.h only. Not for the program.
//
// Every call here runs on the user-interface thread, except PostMessageA, which any thread
// may call (the sound thread posts MM_MCINOTIFY). Sources that include this header include
// Qt: see platform/layer.h for their narrow literals.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/layer.h"
#include "platform/winapi.h"

struct VtClass;

// One window of the program. A top-level window (no WS_CHILD) is a Qt top-level widget that
// holds an optional menu bar and the client-area widget below it; a child window is a widget
// inside its parent's client area, and is its own client area. A wrapped window stands for a
// widget made elsewhere in the layer (a dialog or one of its controls): it paints itself, has
// no surface and never gets WM_PAINT.
struct VtWindow {
    std::string className;           // as registered (empty for a wrapped window)
    const VtClass* cls = nullptr;    // null for a wrapped window
    WNDPROC proc = nullptr;          // null: DefWindowProcA
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;           // child: its parent; top-level: its owner (may be null)
    int id = 0;                      // child identifier (the hMenu argument of a child)
    HMENU menu = nullptr;            // top-level: the menu bar's menu
    QPointer<QWidget> widget;        // top-level: the window; child: same as client
    QPointer<QWidget> client;        // receives input; shows the surface
    QPointer<QWidget> menuBar;       // top-level: above the client area, or null
    bool wrapped = false;
    bool alive = true;               // false once the window is gone
    bool destroying = false;         // DestroyWindow has begun (WM_DESTROY may be running)
    int disabled = 0;                // > 0: input is dropped (nested modal loops count)
    std::string text;                // window text, CP932
    std::function<void(const QString&)> textSink;  // shows a new text (wrapped controls)
    std::vector<HWND> children;      // in creation order
    std::vector<uint8_t> extra;      // window extra bytes
    LONG_PTR userData = 0;           // GWLP_USERDATA
    void* layerData = nullptr;       // free for the layer part that made the window

    // Drawing: the client surface in logical pixels, what needs WM_PAINT, and what was drawn
    // but not yet shown. The image is made when something first draws on it: until then the
    // window shows its class background all over (a frame hidden behind its child never
    // needs one, and the sizes a window passes through while it is made cost nothing).
    QSize surfaceSize;               // the client area's
    QImage surface;                  // null until first drawn on
    bool paintPending = false;
    bool erasePending = false;
    QRect invalid;
    QRect dirty;
    bool updateQueued = false;

    // The geometry last reported by WM_MOVE / WM_SIZE, so Qt's own events repeat nothing.
    QPoint reportedPos{INT32_MIN, INT32_MIN};
    QSize reportedSize{-1, -1};
    int reportedSizeType = -1;
    bool sizedDuringCreate = false;
    bool creating = false;
};

namespace vt {

// The live window behind a handle, or null for null, destroyed or unknown handles.
VtWindow* Win(HWND hwnd);
// The window a widget belongs to (the widget itself or its nearest ancestor that is one).
HWND WindowFromWidget(const QWidget* widget);
QWidget* WindowWidget(HWND hwnd);

// Menu bars. CreateWindowExA calls the hook (if one is set) for a top-level window created
// with a menu, before WM_CREATE, so that GetClientRect already leaves the bar out. The hook
// builds the bar and hands it to SetFrameMenuBar, which makes it a child of the frame and lays
// it out above the client area (height: its heightForWidth at the frame's width).
using AttachMenuHook = void (*)(HWND frame, HMENU menu);
void SetAttachMenuHook(AttachMenuHook hook);
void SetFrameMenuBar(HWND frame, QWidget* bar);
// Lays the frame out again, e.g. after the bar's contents changed its height. Sends nothing;
// a changed client size arrives as a queued WM_SIZE.
void RelayoutFrame(HWND frame);

// A window handle for a widget made elsewhere in the layer. topLevel: a dialog (parent is its
// owner); else a control inside parent with child identifier id. proc may be null
// (DefWindowProcA). The caller keeps owning the widget; DestroyWindow only hides it, and the
// handle dies by itself when the widget is deleted.
HWND WrapWidget(QWidget* widget, HWND parent, int id, WNDPROC proc, bool topLevel);
// The first child of parent with that identifier, or null.
HWND FindChild(HWND parent, int id);

// Input (mouse, keys, close box) to a disabled window or to anything inside it is dropped,
// never queued (InputEnabled tells). Calls nest: each false needs its true.
void EnableInput(HWND hwnd, bool enable);

// The next message without waiting: processes pending Qt events once, then takes a posted
// message, the quit message, a paint or a timer. False when there is none. For loops that
// must not block (tests, drains).
bool PeekNext(MSG* msg);

}  // namespace vt
