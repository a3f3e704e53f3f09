// The window table: creating, wrapping and destroying windows, the default procedure, and
// calling a window's procedure.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/user/core.h"
#include "platform/user/resource.h"
#include "platform/user/widgets.h"

namespace vt {
namespace {

std::unordered_set<HWND>& LiveWindows()
{
    static std::unordered_set<HWND> live;
    return live;
}

std::vector<HWND>& Order()
{
    static std::vector<HWND> order;
    return order;
}

// Destroyed windows wait here until no procedure runs: a handler may still hold the handle
// (a field window that closes its frame during the frame's own WM_CREATE). Whatever still
// waits when the program ends is freed with it.
struct Grave {
    std::vector<std::unique_ptr<VtWindow>> windows;
    std::vector<QPointer<QWidget>> widgets;
};
Grave& Graveyard()
{
    static Grave g;
    return g;
}

std::vector<std::function<void(HWND)>>& DestroyListeners()
{
    static std::vector<std::function<void(HWND)>> l;
    return l;
}

AttachMenuHook attachMenu = nullptr;
int callDepth = 0;

// CW_USEDEFAULT, in either build's width.
bool IsDefaultCoord(int v)
{
    return v == static_cast<int>(0x80000000) || v == static_cast<int>(static_cast<short>(0x8000));
}

// The default size of a top-level window created with CW_USEDEFAULT.
constexpr int kDefaultWidth = 640, kDefaultHeight = 480;

// The watch on a wrapped widget's end, dropped once its window is gone (so that a later
// window at the same address is never taken for it).
std::unordered_map<HWND, QMetaObject::Connection>& WrapWatches()
{
    static std::unordered_map<HWND, QMetaObject::Connection> m;
    return m;
}

// Enters a new window in the table.
void Enter(VtWindow* w)
{
    HWND hwnd = w;
    LiveWindows().insert(hwnd);
    Order().push_back(hwnd);
}

// Takes a destroyed window out of the table and lays it in the graveyard.
void Bury(VtWindow* w, HWND hwnd)
{
    if (auto it = WrapWatches().find(hwnd); it != WrapWatches().end()) {
        QObject::disconnect(it->second);
        WrapWatches().erase(it);
    }
    for (auto& l : DestroyListeners())
        l(hwnd);
    KillWindowTimers(hwnd);
    w->alive = false;
    LiveWindows().erase(hwnd);
    auto& order = Order();
    order.erase(std::remove(order.begin(), order.end(), hwnd), order.end());
    if (VtWindow* p = Win(w->parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
    Graveyard().windows.emplace_back(w);
    if (!w->wrapped && w->widget)
        Graveyard().widgets.push_back(w->widget);
}

// WM_DESTROY to the window, then to its children, each still a window while it hears it;
// then all of them are gone.
void DestroyWithChildren(HWND hwnd)
{
    VtWindow* w = Win(hwnd);
    if (!w || w->destroying)
        return;
    w->destroying = true;
    CallProc(w, hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        DestroyWithChildren(c);
    if (Win(hwnd))
        Bury(w, hwnd);
}

// The window as the class and the creation call describe it, entered in the table but with
// no widgets yet.
VtWindow* NewWindow(const VtClass* cls, DWORD exStyle, LPCSTR windowName, DWORD style,
                    HWND parent)
{
    auto* w = new VtWindow;
    w->className = cls->name;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->style = style;
    w->exStyle = exStyle;
    w->parent = parent;
    w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
    if (cls->wc.cbWndExtra > 0)
        w->extra.assign(std::max<size_t>(cls->wc.cbWndExtra, sizeof(LONG_PTR)), 0);
    w->creating = true;
    Enter(w);
    return w;
}

// A child window: its own client area inside its parent's.
void MakeChildWidgets(VtWindow* w, VtWindow* parent, HMENU menu, int* x, int* y, int* width,
                      int* height)
{
    HWND hwnd = w;
    w->id = static_cast<int>(reinterpret_cast<INT_PTR>(menu));
    auto* c = new SurfaceWidget(hwnd, parent->client);
    w->widget = c;
    w->client = c;
    parent->children.push_back(hwnd);
    if (IsDefaultCoord(*x))
        *x = *y = 0;
    if (IsDefaultCoord(*width))
        *width = *height = 0;
}

// A top-level window: the frame with its title, icon, buttons and menu bar, the client area
// inside.
void MakeFrameWidgets(VtWindow* w, VtWindow* owner, HMENU menu, int* x, int* y, int* width,
                      int* height)
{
    HWND hwnd = w;
    Qt::WindowFlags flags =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (w->style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint;
    if (w->style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (w->style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    auto* f = new FrameWindow(hwnd, owner ? owner->widget.data() : nullptr, flags);
    w->widget = f;
    w->client = new SurfaceWidget(hwnd, f);
    w->menu = menu;
    f->setWindowTitle(FromAnsi(w->text.c_str()));
    const HICON icon = w->cls->wc.hIcon;
    if (icon && !IS_INTRESOURCE(icon) && !icon->image.isNull())
        f->setWindowIcon(QIcon(QPixmap::fromImage(icon->image)));
    if (IsDefaultCoord(*x))
        *x = *y = 0;
    if (IsDefaultCoord(*width)) {
        *width = kDefaultWidth;
        *height = kDefaultHeight;
    }
    if (menu && attachMenu)
        attachMenu(hwnd, menu);
}

}  // namespace

VtWindow* Win(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    return LiveWindows().count(hwnd) ? hwnd : nullptr;
}

HWND WindowFromWidget(const QWidget* widget)
{
    for (const QWidget* p = widget; p; p = p->parentWidget()) {
        for (HWND h : Order()) {
            VtWindow* w = Win(h);
            if (w && (w->client == p || w->widget == p))
                return h;
        }
    }
    return nullptr;
}

QWidget* WindowWidget(HWND hwnd)
{
    VtWindow* w = Win(hwnd);
    return w ? w->widget.data() : nullptr;
}

QWidget* ClientWidget(HWND hwnd)
{
    VtWindow* w = Win(hwnd);
    return w ? w->client.data() : nullptr;
}

void SetAttachMenuHook(AttachMenuHook hook) { attachMenu = hook; }

void AddDestroyListener(std::function<void(HWND)> listener)
{
    DestroyListeners().push_back(std::move(listener));
}

HWND WrapWidget(QWidget* widget, HWND parent, int id, WNDPROC proc, bool topLevel)
{
    if (!widget)
        return nullptr;
    auto* w = new VtWindow;
    HWND hwnd = w;
    w->proc = proc;
    w->style = topLevel ? WS_POPUP : WS_CHILD;
    w->parent = Win(parent) ? parent : nullptr;
    w->id = id;
    w->widget = widget;
    w->client = widget;
    w->wrapped = true;
    w->text = ToAnsi(topLevel ? widget->windowTitle() : QString());
    Enter(w);
    if (VtWindow* p = Win(w->parent); p && !topLevel)
        p->children.push_back(hwnd);
    WrapWatches()[hwnd] = QObject::connect(widget, &QObject::destroyed, [hwnd] {
        if (VtWindow* dead = Win(hwnd)) {
            dead->widget = nullptr;
            dead->client = nullptr;
            Bury(dead, hwnd);
        }
    });
    return hwnd;
}

HWND FindChild(HWND parent, int id)
{
    VtWindow* p = Win(parent);
    if (!p)
        return nullptr;
    for (HWND c : p->children) {
        VtWindow* w = Win(c);
        if (w && w->id == id)
            return c;
    }
    return nullptr;
}

void EnableInput(HWND hwnd, bool enable)
{
    if (VtWindow* w = Win(hwnd))
        w->disabled = std::max(0, w->disabled + (enable ? -1 : 1));
}

bool InputEnabled(HWND hwnd)
{
    for (VtWindow* w = Win(hwnd); w; w = (w->style & WS_CHILD) ? Win(w->parent) : nullptr) {
        if (w->disabled > 0 || !w->alive)
            return false;
    }
    return Win(hwnd) != nullptr;
}

LRESULT CallProc(VtWindow* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = w->proc ? w->proc : DefWindowProcA;
    struct Depth {
        Depth() { callDepth++; }
        ~Depth() { callDepth--; }
    } depth;
    return proc(hwnd, msg, wParam, lParam);
}

int CallDepth() { return callDepth; }

const std::vector<HWND>& AllWindows() { return Order(); }

void FlushDestroyed()
{
    if (callDepth > 0)
        return;
    Grave g;
    std::swap(g, Graveyard());
    for (auto& widget : g.widgets)
        delete widget.data();  // a child's widget may have gone with its parent's
}

}  // namespace vt

using vt::Win;

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param)
{
    const VtClass* cls = vt::FindClass(className);
    if (!cls || !vt::HaveWidgets())
        return nullptr;
    VtWindow* pw = Win(parent);
    bool child = style & WS_CHILD;
    if (child && (!pw || !pw->client))
        return nullptr;

    VtWindow* w = vt::NewWindow(cls, exStyle, windowName, style, pw ? parent : nullptr);
    HWND hwnd = w;
    if (child)
        vt::MakeChildWidgets(w, pw, menu, &x, &y, &width, &height);
    else
        vt::MakeFrameWidgets(w, pw, menu, &x, &y, &width, &height);
    vt::Place(w, x, y, width, height);
    w->reportedPos = vt::ReportPos(w);
    w->reportedSize = vt::ClientSize(w);
    w->reportedSizeType = SIZE_RESTORED;
    vt::Invalidate(w, QRect(), true);

    // The procedure may do anything here, even destroy this window or its parent.
    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x,
                     static_cast<LONG>(style), windowName, className, exStyle};
    LRESULT r = vt::CallProc(w, hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (!Win(hwnd))
        return nullptr;
    w->creating = false;
    if (r == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!w->sizedDuringCreate) {
        // A window not sized during its creation hears its first size and place now.
        w->reportedSizeType = -1;
        w->reportedPos = QPoint(INT32_MIN, INT32_MIN);
        vt::SendMoveSize(w, hwnd, false);
        if (!Win(hwnd))
            return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return Win(hwnd) ? hwnd : nullptr;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM, LPARAM)
{
    VtWindow* w = Win(hwnd);
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_PAINT:
        // A procedure that leaves painting to us still validates the window.
        if (w) {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
        }
        return 0;
    case WM_ERASEBKGND:
        // A surface nothing has drawn on is all background already.
        if (w && w->cls && w->cls->wc.hbrBackground && !w->surfaceSize.isEmpty()) {
            if (QImage* surface = w->surface.isNull() ? nullptr : vt::DrawingSurface(w))
                surface->fill(vt::BackgroundColour(w));
            vt::SurfaceChanged(w, QRect(QPoint(0, 0), w->surfaceSize));
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

BOOL DestroyWindow(HWND hwnd)
{
    VtWindow* w = Win(hwnd);
    if (!w || w->destroying)
        return FALSE;
    // Windows it owns go first.
    if (!(w->style & WS_CHILD)) {
        std::vector<HWND> owned;
        for (HWND h : vt::Order()) {
            VtWindow* o = Win(h);
            if (o && o->parent == hwnd && !(o->style & WS_CHILD))
                owned.push_back(h);
        }
        for (HWND h : owned)
            DestroyWindow(h);
    }
    if (w->widget)
        w->widget->hide();
    vt::DestroyWithChildren(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Win(hwnd) ? TRUE : FALSE; }

HWND GetParent(HWND hwnd)
{
    VtWindow* w = Win(hwnd);
    return w ? w->parent : nullptr;
}
