// The key map and input translation: Qt's key and mouse events become the program's
// WM_KEYDOWN / WM_SYSKEYDOWN, button and WM_MOUSEMOVE messages, with their key state,
// repeat flags and client-area point.
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/user/core.h"

namespace vt {
namespace {

QPoint cursorPos;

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

// The key state a mouse message carries in wParam (MK_LBUTTON, MK_RBUTTON, MK_SHIFT,
// MK_CONTROL, MK_MBUTTON).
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

// The event's point in the client area as lParam; remembers its place on the screen.
LPARAM PointParam(const QMouseEvent* e)
{
    cursorPos = e->globalPosition().toPoint();
    QPoint q = e->position().toPoint();
    return MAKELPARAM(static_cast<short>(q.x()), static_cast<short>(q.y()));
}

// The button message of a press or release; 0 for buttons the program hears nothing of.
UINT ButtonMessage(Qt::MouseButton button, bool down)
{
    if (button == Qt::LeftButton)
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    if (button == Qt::RightButton)
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    return 0;
}

}  // namespace

void PostMouseMove(HWND hwnd, const QMouseEvent* e)
{
    PostInput(hwnd, WM_MOUSEMOVE, MouseKeys(e->buttons(), e->modifiers()), PointParam(e));
}

void PostMouseButton(HWND hwnd, const QMouseEvent* e, bool down)
{
    UINT msg = ButtonMessage(e->button(), down);
    if (msg)
        PostInput(hwnd, msg, MouseKeys(e->buttons(), e->modifiers()), PointParam(e));
}

bool PostKey(HWND hwnd, const QKeyEvent* e, bool down)
{
    UINT vk = VirtualKey(e->key());
    if (!vk)
        return false;
    if (!down && e->isAutoRepeat())
        return true;  // a held key repeats its press only
    bool alt = e->modifiers() & Qt::AltModifier;
    UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    // lParam: repeat count 1; bit 30 the previous state (down), bit 31 the transition (up).
    LPARAM lp = 1;
    if (e->isAutoRepeat() || !down)
        lp |= LPARAM(1) << 30;
    if (!down)
        lp |= LPARAM(1) << 31;
    PostInput(hwnd, msg, vk, static_cast<LPARAM>(static_cast<DWORD>(lp)));
    return true;
}

QPoint CursorPos() { return cursorPos; }

}  // namespace vt
