// Apart from the strings, so that code that never shows a box needs no message boxes.
#include "state/appstate.h"
#include "state/strings.h"

int ShowMessage(HWND owner, UINT textId, UINT type)
{
    char text[STRING_SIZE];
    LoadStringA(app.hInstance, textId, text, sizeof text);
    return MessageBoxA(owner, text, app.appTitle, type);
}
