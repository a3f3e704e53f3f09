// A window's longs and words: its user data, procedure and style, and the extra bytes its
// class asked for.
#include <cstring>

#include "platform/user/core.h"

using vt::Win;

namespace {

// The bytes [index, index + size) of the window's extra data, or null when they are not all
// inside it.
uint8_t* ExtraAt(VtWindow* w, int index, size_t size)
{
    if (!w || index < 0 || static_cast<size_t>(index) + size > w->extra.size())
        return nullptr;
    return w->extra.data() + index;
}

}  // namespace

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    VtWindow* w = Win(hwnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    if (index == GWLP_USERDATA) {
        old = w->userData;
        w->userData = value;
    } else if (index == GWLP_WNDPROC) {
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
    } else if (uint8_t* at = ExtraAt(w, index, sizeof value)) {
        std::memcpy(&old, at, sizeof old);
        std::memcpy(at, &value, sizeof value);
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
    if (index == GWLP_WNDPROC)
        return reinterpret_cast<LONG_PTR>(w->proc);
    if (index == GWL_STYLE)
        return static_cast<LONG_PTR>(w->style);
    LONG_PTR v = 0;
    if (const uint8_t* at = ExtraAt(w, index, sizeof v))
        std::memcpy(&v, at, sizeof v);
    return v;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value)
{
    WORD old = 0;
    if (uint8_t* at = ExtraAt(Win(hwnd), index, sizeof value)) {
        std::memcpy(&old, at, sizeof old);
        std::memcpy(at, &value, sizeof value);
    }
    return old;
}

WORD GetWindowWord(HWND hwnd, int index)
{
    WORD v = 0;
    if (const uint8_t* at = ExtraAt(Win(hwnd), index, sizeof v))
        std::memcpy(&v, at, sizeof v);
    return v;
}
