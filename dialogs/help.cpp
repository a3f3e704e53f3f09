/*
 * Runs a dialog that only waits to be closed: OK or Cancel ends it, and other commands go
 * unhandled.
 */
#include "dialogs/dialogs.h"

INT_PTR HELPWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;  // the OK button gets the focus
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
