// The dialog calls the grouping test never makes; the linker wants them all the same.
#include "platform/winapi.h"

BOOL SetDlgItemTextA(HWND, int, LPCSTR) { return FALSE; }
BOOL EndDialog(HWND, INT_PTR) { return FALSE; }
#ifdef VT_BUILD16
DWORD GetWinFlags() { return 0; }
DWORD GetFreeSpace(UINT) { return 0; }
UINT GetFreeSystemResources(UINT) { return 0; }
int wsprintfA(LPSTR out, LPCSTR, ...)
{
    *out = 0;
    return 0;
}
#endif
