// Metrics: the frame a top-level window wears, GetSystemMetrics, AdjustWindowRect, and the
// colours of the class brushes.
#include <QApplication>
#include <QHash>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>

#include "platform/user/core.h"

namespace vt {
namespace {

// Once the window manager has framed one window, its frame is taken for all of them.
QMargins knownMargins;
bool marginsKnown = false;

// The classic heights, where there is no style to ask.
constexpr int kClassicCaption = 19;
constexpr int kClassicMenuBar = 19;

}  // namespace

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QMargins DefaultMargins()
{
    if (marginsKnown)
        return knownMargins;
    static int caption = [] {
        int v = HaveWidgets() && QApplication::style()
                    ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight)
                    : 0;
        return v > 0 ? v : kClassicCaption;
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
        // The height of a one-line menu bar in the layer's font, measured with a title in the
        // interface's own script: a character of another script would load (and count) a
        // font of that script too.
        if (!vt::HaveWidgets())
            return vt::kClassicMenuBar;
        static QHash<QString, int> heights;
        const QString sample = vt::InterfaceSample();
        auto known = heights.constFind(sample);
        if (known != heights.constEnd())
            return *known;
        QMenuBar probe;
        probe.setFont(vt::InterfaceFont(12, 12));
        probe.addAction(sample);
        int v = probe.sizeHint().height();
        return heights[sample] = v > 0 ? v : vt::kClassicMenuBar;
    }
    default:
        return 0;
    }
}
