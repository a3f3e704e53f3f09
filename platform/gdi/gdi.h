// Inside GDI: what the handles stand for.
#pragma once

#include <QImage>

#include "platform/layer.h"
#include "platform/winapi.h"

struct VtGdiObject {
    QImage image;      // a device bitmap: Format_RGB32
    int selected = 0;  // memory contexts holding it
    bool stock = false;
};

struct VtDC {
    enum Kind { Window, Memory, Screen };
    Kind kind = Window;
    HWND hwnd = nullptr;            // Window: whose client surface
    VtGdiObject* bitmap = nullptr;  // Memory: the selected bitmap
    bool live = false;              // false once released or deleted (its slot waits for reuse)
};

namespace vt {

// The image a context draws on (its window's surface or its bitmap), and for a window
// context the window; null for unknown contexts and the screen.
QImage* Target(HDC hdc, HWND* window);
bool IsGdiObject(HGDIOBJ obj);

}  // namespace vt
