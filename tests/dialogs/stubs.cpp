// The dialog calls the grouping test never makes; the linker wants them all the same.
#include "platform/winapi.h"

BOOL SetDlgItemTextA(HWND, int, LPCSTR) { return FALSE; }
BOOL EndDialog(HWND, INT_PTR) { return FALSE; }
