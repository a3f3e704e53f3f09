// Window texts: the title of a top-level window, the text of a control.
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "platform/host.h"
#include "platform/user/core.h"

using vt::Win;

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    VtWindow* w = Win(hwnd);
    if (!w)
        return FALSE;
    w->text = text ? text : "";
    QString shown = vt::FromAnsi(w->text.c_str());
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
    // Never split a character of the code page.
    size_t i = 0;
    while (i < n) {
        size_t len = vt::NarrowCharLength(w->text.data() + i, w->text.size() - i);
        if (i + len > n)
            break;
        i += len;
    }
    std::memcpy(text, w->text.data(), i);
    text[i] = 0;
    return static_cast<int>(i);
}
