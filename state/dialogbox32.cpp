/*
 * Runs a modal dialog on the procedure passed in, ignoring the enumerator.
 */
#include "state/appstate.h"
#include "state/dialogbox.h"

void OpenDialog(LPCSTR name, HWND owner, Procedure, DLGPROC proc)
{
    DialogBoxParamA(app.hInstance, name, owner, proc, 0);
}
