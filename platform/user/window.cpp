// Window classes and windows on Qt widgets: creation, destruction, geometry, texts, extra
// data, metrics, and the Qt events that become the program's messages.
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/host.h"
#include "platform/user/core.h"
#include "platform/user/resource.h"

namespace vt {
namespace {

std::vector<std::unique_ptr<VtClass>>& Classes()
{
    static std::vector<std::unique_ptr<VtClass>> classes;
    return classes;
}

std::unordered_set<HWND>& Live()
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
// (a field window that closes its frame during the frame's own WM_CREATE).
struct Grave {
    std::vector<VtWindow*> windows;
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
// > 0 while the layer itself moves or sizes widgets: the caller reports what changed, so
// the Qt events this causes report nothing.
int placing = 0;
QPoint cursorPos;
int callDepth = 0;

bool EqualNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

const VtClass* FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    for (auto& c : Classes()) {
        if (IS_INTRESOURCE(name) ? c->atom == static_cast<WORD>(reinterpret_cast<UINT_PTR>(name))
                                 : EqualNoCase(c->name, name))
            return c.get();
    }
    return nullptr;
}

bool IsDefaultCoord(int v)
{
    return v == static_cast<int>(0x80000000) || v == static_cast<int>(static_cast<short>(0x8000));
}

// Virtual-key code of a Qt key, 0 for keys the program has no code for.
UINT VirtualKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<UINT>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<UINT>(0x70 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
    }
}

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WPARAM k = 0;
    if (buttons & Qt::LeftButton)
        k |= 0x0001;
    if (buttons & Qt::RightButton)
        k |= 0x0002;
    if (mods & Qt::ShiftModifier)
        k |= 0x0004;
    if (mods & Qt::ControlModifier)
        k |= 0x0008;
    if (buttons & Qt::MiddleButton)
        k |= 0x0010;
    return k;
}

LPARAM PointParam(const QMouseEvent* e)
{
    cursorPos = e->globalPosition().toPoint();
    QPoint q = e->position().toPoint();
    return MAKELPARAM(static_cast<short>(q.x()), static_cast<short>(q.y()));
}

// The decoration a top-level window wears. The window manager's real frame once it has
// told Qt; before that (and under the offscreen platform, which has none) a title bar of
// the height GetSystemMetrics reports, so that MoveWindow, GetWindowRect and
// AdjustWindowRect always agree.
// Widgets need a QApplication; without one (a test of the program's logic alone) there are
// no windows, and the metrics are the classic ones.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Once the window manager has framed one window, its frame is taken for all of them.
QMargins knownMargins;
bool marginsKnown = false;

QMargins DefaultMargins()
{
    if (marginsKnown)
        return knownMargins;
    static int caption = [] {
        int v = HaveWidgets() && QApplication::style()
                    ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight)
                    : 0;
        return v > 0 ? v : 19;
    }();
    return QMargins(0, caption, 0, 0);
}

QMargins FrameMargins(const QWidget* top)
{
    QRect fg = top->frameGeometry(), g = top->geometry();
    QMargins real(g.left() - fg.left(), g.top() - fg.top(), fg.right() - g.right(),
                  fg.bottom() - g.bottom());
    if (top->isVisible() && !real.isNull() && real.top() >= 0 && real.left() >= 0) {
        knownMargins = real;
        marginsKnown = true;
        return real;
    }
    return DefaultMargins();
}

void SendMoveSize(VtWindow* w, HWND hwnd, bool post);

}  // namespace

// The client area of a window: shows the surface, turns input into queued messages.
class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::ArrowCursor);
    }
    HWND hwnd() const { return hwnd_; }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        VtWindow* w = Win(hwnd_);
        if (!w || w->surface.isNull())
            return;
        QPainter p(this);
        p.drawImage(e->rect(), w->surface, e->rect());
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (VtWindow* w = Win(hwnd_)) {
            SyncSurface(w);
            if (!w->creating && !placing)
                SendMoveSize(w, hwnd_, true);
        }
    }
    void moveEvent(QMoveEvent*) override
    {
        VtWindow* w = Win(hwnd_);
        if (w && (w->style & WS_CHILD) && !w->creating && !placing)
            SendMoveSize(w, hwnd_, true);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        PostInput(hwnd_, WM_MOUSEMOVE, MouseKeys(e->buttons(), e->modifiers()),
                  PointParam(e));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        UINT msg = e->button() == Qt::LeftButton ? WM_LBUTTONDOWN
                   : e->button() == Qt::RightButton ? WM_RBUTTONDOWN : 0;
        if (msg)
            PostInput(hwnd_, msg, MouseKeys(e->buttons(), e->modifiers()),
                      PointParam(e));
    }
    // Without a double-click class style the second press is a press like the first.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        UINT msg = e->button() == Qt::LeftButton ? WM_LBUTTONUP
                   : e->button() == Qt::RightButton ? WM_RBUTTONUP : 0;
        if (msg)
            PostInput(hwnd_, msg, MouseKeys(e->buttons(), e->modifiers()),
                      PointParam(e));
    }
    void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }
    bool focusNextPrevChild(bool) override { return false; }  // Tab is a key like others

    void Key(QKeyEvent* e, bool down)
    {
        UINT vk = VirtualKey(e->key());
        if (!vk) {
            e->ignore();
            return;
        }
        if (!down && e->isAutoRepeat())
            return;  // a held key repeats its press only
        bool alt = e->modifiers() & Qt::AltModifier;
        UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        LPARAM lp = 1;
        if (e->isAutoRepeat() || !down)
            lp |= LPARAM(1) << 30;
        if (!down)
            lp |= LPARAM(1) << 31;
        PostInput(hwnd_, msg, vk, static_cast<LPARAM>(static_cast<DWORD>(lp)));
    }

private:
    HWND hwnd_;
};

// A top-level window: the menu bar slot and the client area below it.
class FrameWindow : public QWidget {
public:
    FrameWindow(HWND hwnd, QWidget* owner, Qt::WindowFlags flags)
        : QWidget(owner, flags), hwnd_(hwnd)
    {
        setFocusPolicy(Qt::NoFocus);
    }
    void Layout()
    {
        VtWindow* w = Win(hwnd_);
        if (!w || !w->client)
            return;
        int bar = 0;
        if (w->menuBar) {
            int hfw = w->menuBar->heightForWidth(width());
            bar = hfw > 0 ? hfw : w->menuBar->sizeHint().height();
            w->menuBar->setGeometry(0, 0, width(), bar);
        }
        w->client->setGeometry(0, bar, width(), std::max(0, height() - bar));
    }

protected:
    void resizeEvent(QResizeEvent*) override { Layout(); }
    void moveEvent(QMoveEvent*) override
    {
        VtWindow* w = Win(hwnd_);
        if (w && !w->creating && !placing)
            SendMoveSize(w, hwnd_, true);
    }
    void closeEvent(QCloseEvent* e) override
    {
        // The program decides: its WM_CLOSE handler destroys the window or not.
        e->ignore();
        PostInput(hwnd_, WM_CLOSE, 0, 0);
    }
    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        VtWindow* w = Win(hwnd_);
        if (!w || w->creating)
            return;
        if (e->type() == QEvent::WindowStateChange) {
            SendMoveSize(w, hwnd_, true);
        } else if (e->type() == QEvent::ActivationChange) {
            WORD state = isActiveWindow() ? WA_ACTIVE : WA_INACTIVE;
            WORD minimised = isMinimized() ? 1 : 0;
#ifdef VT_BUILD16
            PostMessageA(hwnd_, WM_ACTIVATE, state, MAKELPARAM(0, minimised));
#else
            PostMessageA(hwnd_, WM_ACTIVATE, MAKEWPARAM(state, minimised), 0);
#endif
        }
    }

private:
    HWND hwnd_;
};

namespace {

int ClientWidth(VtWindow* w) { return w->client ? w->client->width() : 0; }
int ClientHeight(VtWindow* w) { return w->client ? w->client->height() : 0; }

bool Minimised(VtWindow* w)
{
    return !(w->style & WS_CHILD) && w->widget && w->widget->isMinimized();
}

// The window's position as its WM_MOVE reports changes: top-level windows by their window
// rectangle on the screen, children by their place in the parent's client area.
QPoint ReportPos(VtWindow* w)
{
    if (!w->widget)
        return {};
    return w->widget->pos();
}

QPoint ClientOrigin(VtWindow* w)
{
    if (!w->client)
        return {};
    if (w->style & WS_CHILD)
        return w->widget->pos();
    return w->client->mapToGlobal(QPoint(0, 0));
}

// WM_MOVE and WM_SIZE for what changed since the last report: sent at once for MoveWindow
// and the like, posted for Qt's own events.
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
    QSize size(ClientWidth(w), ClientHeight(w));
    bool moved = pos != w->reportedPos && type != SIZE_MINIMIZED;
    bool sized = type != w->reportedSizeType || (type != SIZE_MINIMIZED && size != w->reportedSize);
    if (moved) {
        w->reportedPos = pos;
        QPoint o = ClientOrigin(w);
        deliver(WM_MOVE, 0, MAKELPARAM(static_cast<short>(o.x()), static_cast<short>(o.y())));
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

// Sets a window's rectangle (top-level: outer rectangle on the screen; child: in the
// parent's client area) without sending anything.
void Place(VtWindow* w, int x, int y, int width, int height)
{
    struct Placing {
        Placing() { placing++; }
        ~Placing() { placing--; }
    } guard;
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (w->style & WS_CHILD) {
        w->widget->setGeometry(x, y, width, height);
    } else if (w->wrapped) {
        QMargins m = FrameMargins(w->widget);
        w->widget->resize(std::max(0, width - m.left() - m.right()),
                          std::max(0, height - m.top() - m.bottom()));
        w->widget->move(x, y);
    } else {
        QMargins m = FrameMargins(w->widget);
        int iw = std::max(0, width - m.left() - m.right());
        int ih = std::max(0, height - m.top() - m.bottom());
        if (w->style & WS_THICKFRAME)
            w->widget->resize(iw, ih);
        else
            w->widget->setFixedSize(iw, ih);
        w->widget->move(x, y);
        static_cast<FrameWindow*>(w->widget.data())->Layout();
    }
    SyncSurface(w);
}

// The watch on a wrapped widget's end, dropped once its window is gone (so that a later
// window at the same address is never taken for it).
std::unordered_map<HWND, QMetaObject::Connection>& WrapWatches()
{
    static std::unordered_map<HWND, QMetaObject::Connection> m;
    return m;
}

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
    Live().erase(hwnd);
    auto& order = Order();
    order.erase(std::remove(order.begin(), order.end(), hwnd), order.end());
    if (VtWindow* p = Win(w->parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
    Graveyard().windows.push_back(w);
    if (!w->wrapped && w->widget)
        Graveyard().widgets.push_back(w->widget);
}

// WM_DESTROY to the window, then to its children, each still a window while it hears it;
// then all of them are gone.
void DestroyTree(HWND hwnd)
{
    VtWindow* w = Win(hwnd);
    if (!w || w->destroying)
        return;
    w->destroying = true;
    CallProc(w, hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        DestroyTree(c);
    if (Win(hwnd))
        Bury(w, hwnd);
}

}  // namespace

VtWindow* Win(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    return Live().count(hwnd) ? reinterpret_cast<VtWindow*>(hwnd) : nullptr;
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
        bar->show();
    }
    RelayoutFrame(frame);
}

void RelayoutFrame(HWND frame)
{
    VtWindow* w = Win(frame);
    if (!w || (w->style & WS_CHILD) || w->wrapped)
        return;
    static_cast<FrameWindow*>(w->widget.data())->Layout();
    SyncSurface(w);
    if (!w->creating)
        SendMoveSize(w, frame, true);
}

void AddDestroyListener(std::function<void(HWND)> listener)
{
    DestroyListeners().push_back(std::move(listener));
}

HWND WrapWidget(QWidget* widget, HWND parent, int id, WNDPROC proc, bool topLevel)
{
    if (!widget)
        return nullptr;
    auto* w = new VtWindow;
    HWND hwnd = reinterpret_cast<HWND>(w);
    w->proc = proc;
    w->style = topLevel ? WS_POPUP : WS_CHILD;
    w->parent = Win(parent) ? parent : nullptr;
    w->id = id;
    w->widget = widget;
    w->client = widget;
    w->wrapped = true;
    w->text = ToCp932(topLevel ? widget->windowTitle() : QString());
    Live().insert(hwnd);
    Order().push_back(hwnd);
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

QFont JapaneseFont(int pixelSize)
{
    static const QString family = [] {
        const QStringList wanted = {"IPAGothic", "IPAPGothic"};
        for (const QString& f : wanted)
            if (QFontDatabase::families().contains(f))
                return f;
        // fontconfig may not know it yet: load the packaged file itself.
        const char* files[] = {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                               "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"};
        for (const char* file : files) {
            int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
            if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
                return QFontDatabase::applicationFontFamilies(id).first();
        }
        std::fprintf(stderr,
                     "vitrel: the Japanese font IPAGothic is missing (Debian package "
                     "fonts-ipafont-gothic); Japanese text may not show.\n");
        return QString();
    }();
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void InitFonts() { QApplication::setFont(JapaneseFont()); }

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

QPoint CursorPos() { return cursorPos; }

const std::vector<HWND>& AllWindows() { return Order(); }

void FlushDestroyed()
{
    if (callDepth > 0)
        return;
    Grave g;
    std::swap(g, Graveyard());
    for (auto& widget : g.widgets)
        delete widget.data();  // a child's widget may have gone with its parent's
    for (VtWindow* w : g.windows)
        delete w;
}

QRgb BrushColour(HBRUSH brush)
{
    UINT_PTR v = reinterpret_cast<UINT_PTR>(brush);
    switch (v) {
    case 0: return qRgb(0, 0, 0);
    case 1: return qRgb(0xC0, 0xC0, 0xC0);   // scroll bar
    case 2: return qRgb(0, 0x80, 0x80);      // desktop
    case 6: return qRgb(0xFF, 0xFF, 0xFF);   // window
    case 7: return qRgb(0, 0, 0);            // window frame
    case 16: return qRgb(0xC0, 0xC0, 0xC0);  // button face
    default: return qRgb(0xFF, 0xFF, 0xFF);  // the other system colours are light too
    }
}

}  // namespace vt

using vt::Win;

WORD RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) ||
        vt::FindClass(wc->lpszClassName) || wc->cbWndExtra < 0 || wc->cbWndExtra > 4096)
        return 0;
    auto c = std::make_unique<VtClass>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    c->wc.lpszClassName = nullptr;  // the caller's text need not outlive the call
    c->wc.lpszMenuName = nullptr;
    c->atom = static_cast<WORD>(0xC000 + vt::Classes().size());
    WORD atom = c->atom;
    vt::Classes().push_back(std::move(c));
    return atom;
}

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

    auto* w = new VtWindow;
    HWND hwnd = reinterpret_cast<HWND>(w);
    w->className = cls->name;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->style = style;
    w->exStyle = exStyle;
    w->parent = pw ? parent : nullptr;
    w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
    if (cls->wc.cbWndExtra > 0)
        w->extra.assign(std::max<size_t>(cls->wc.cbWndExtra, sizeof(LONG_PTR)), 0);
    w->creating = true;
    vt::Live().insert(hwnd);
    vt::Order().push_back(hwnd);

    if (child) {
        w->id = static_cast<int>(reinterpret_cast<INT_PTR>(menu));
        auto* c = new vt::SurfaceWidget(hwnd, pw->client);
        w->widget = c;
        w->client = c;
        pw->children.push_back(hwnd);
        if (vt::IsDefaultCoord(x))
            x = y = 0;
        if (vt::IsDefaultCoord(width))
            width = height = 0;
    } else {
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint;
        if (style & WS_SYSMENU)
            flags |= Qt::WindowSystemMenuHint;
        if (style & WS_MINIMIZEBOX)
            flags |= Qt::WindowMinimizeButtonHint;
        if (style & WS_MAXIMIZEBOX)
            flags |= Qt::WindowMaximizeButtonHint;
        auto* f = new vt::FrameWindow(hwnd, pw ? pw->widget.data() : nullptr, flags);
        w->widget = f;
        w->client = new vt::SurfaceWidget(hwnd, f);
        w->menu = menu;
        f->setWindowTitle(vt::FromCp932(w->text.c_str()));
        if (cls->wc.hIcon && !IS_INTRESOURCE(cls->wc.hIcon) && !cls->wc.hIcon->image.isNull())
            f->setWindowIcon(QIcon(QPixmap::fromImage(cls->wc.hIcon->image)));
        if (vt::IsDefaultCoord(x))
            x = y = 0;
        if (vt::IsDefaultCoord(width)) {
            width = 640;
            height = 480;
        }
        if (menu && vt::attachMenu)
            vt::attachMenu(hwnd, menu);
    }
    vt::Place(w, x, y, width, height);
    w->reportedPos = vt::ReportPos(w);
    w->reportedSize = QSize(vt::ClientWidth(w), vt::ClientHeight(w));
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

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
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
        if (w && w->cls && w->cls->wc.hbrBackground && !w->surface.isNull()) {
            w->surface.fill(vt::BrushColour(w->cls->wc.hbrBackground));
            vt::SurfaceChanged(w, w->surface.rect());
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
    vt::DestroyTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Win(hwnd) ? TRUE : FALSE; }

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    VtWindow* w = Win(hwnd);
    if (!w)
        return FALSE;
    w->text = text ? text : "";
    QString shown = vt::FromCp932(w->text.c_str());
    if (w->textSink)
        w->textSink(shown);
    else if (!(w->style & WS_CHILD) && w->widget)
        w->widget->setWindowTitle(shown);
    return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount)
{
    VtWindow* w = Win(hwnd);
    if (!text || maxCount <= 0)
        return 0;
    if (!w) {
        text[0] = 0;
        return 0;
    }
    size_t n = std::min(w->text.size(), static_cast<size_t>(maxCount - 1));
    // Never split a double-byte character.
    size_t i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(w->text[i]);
        size_t len = vt::IsCp932Lead(c) ? 2 : 1;
        if (i + len > n)
            break;
        i += len;
    }
    std::memcpy(text, w->text.data(), i);
    text[i] = 0;
    return static_cast<int>(i);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    VtWindow* w = Win(hwnd);
    if (!w || !w->widget)
        return FALSE;
    vt::Place(w, x, y, width, height);
    vt::SendMoveSize(w, hwnd, false);
    if (Win(hwnd) && repaint)
        vt::Invalidate(w, QRect(), true);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    VtWindow* w = Win(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, vt::ClientWidth(w), vt::ClientHeight(w)};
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
        QMargins m = vt::FrameMargins(w->widget);
        *rect = RECT{p.x(), p.y(), p.x() + w->widget->width() + m.left() + m.right(),
                     p.y() + w->widget->height() + m.top() + m.bottom()};
    }
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    VtWindow* w = Win(hwnd);
    if (!w || !w->widget)
        return FALSE;
    if (!(flags & SWP_NOZORDER) && !(w->style & WS_CHILD) &&
        (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) {
        bool top = insertAfter == HWND_TOPMOST;
        if (w->widget->testAttribute(Qt::WA_WState_Created) &&
            w->widget->windowHandle()) {
            // Changing the flags of a shown window would hide it: let the window manager know
            // directly instead.
            QWindow* qw = w->widget->windowHandle();
            qw->setFlag(Qt::WindowStaysOnTopHint, top);
            w->widget->overrideWindowFlags(qw->flags());
        } else {
            w->widget->setWindowFlag(Qt::WindowStaysOnTopHint, top);
        }
        if (VtWindow* again = Win(hwnd); !again)
            return FALSE;
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        RECT r;
        GetWindowRect(hwnd, &r);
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

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu)
{
    if (!rect)
        return FALSE;
    if ((style & WS_CAPTION) == WS_CAPTION) {
        // The frame MoveWindow and GetWindowRect count with.
        QMargins m = vt::DefaultMargins();
        rect->left -= m.left();
        rect->top -= m.top();
        rect->right += m.right();
        rect->bottom += m.bottom();
    }
    if (menu)
        rect->top -= GetSystemMetrics(SM_CYMENU);
    return TRUE;
}

BOOL IsIconic(HWND hwnd)
{
    VtWindow* w = Win(hwnd);
    return w && vt::Minimised(w) ? TRUE : FALSE;
}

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

HWND GetParent(HWND hwnd)
{
    VtWindow* w = Win(hwnd);
    return w ? w->parent : nullptr;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s)
            return index == SM_CXSCREEN ? 640 : 480;
        QRect r = s->availableGeometry();
        return index == SM_CXSCREEN ? r.width() : r.height();
    }
    case SM_CYCAPTION:
        return vt::DefaultMargins().top();
    case SM_CYMENU: {
        // The height of a one-line menu bar in the layer's font.
        if (!vt::HaveWidgets())
            return 19;
        static int h = [] {
            QMenuBar probe;
            probe.setFont(vt::JapaneseFont());
            probe.addAction(QString::fromUtf8("ゲーム(G)"));
            int v = probe.sizeHint().height();
            return v > 0 ? v : 19;
        }();
        return h;
    }
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    VtWindow* w = Win(hwnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    if (index == GWLP_USERDATA) {
        old = w->userData;
        w->userData = value;
    } else if (index == -4) {  // GWLP_WNDPROC
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
    } else if (index >= 0 && static_cast<size_t>(index) + sizeof value <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
    }
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    VtWindow* w = Win(hwnd);
    if (!w)
        return 0;
    if (index == GWLP_USERDATA)
        return w->userData;
    if (index == -4)
        return reinterpret_cast<LONG_PTR>(w->proc);
    if (index == -16)  // GWL_STYLE
        return static_cast<LONG_PTR>(w->style);
    LONG_PTR v = 0;
    if (index >= 0 && static_cast<size_t>(index) + sizeof v <= w->extra.size())
        std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value)
{
    VtWindow* w = Win(hwnd);
    WORD old = 0;
    if (w && index >= 0 && static_cast<size_t>(index) + sizeof value <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
    }
    return old;
}

WORD GetWindowWord(HWND hwnd, int index)
{
    VtWindow* w = Win(hwnd);
    WORD v = 0;
    if (w && index >= 0 && static_cast<size_t>(index) + sizeof v <= w->extra.size())
        std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // Only the system arrow exists; the handle stands for it.
    static VtCursor* arrow = reinterpret_cast<VtCursor*>(static_cast<UINT_PTR>(32512));
    return !instance && name == IDC_ARROW ? arrow : nullptr;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }
void FreeProcInstance(FARPROC) {}
