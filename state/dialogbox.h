// The program's modal dialogs: the 16-bit build calls each procedure through the callable
// instance MakeProcInstance made of it (app.procHiscore, procHelp, procVersion), the 32-bit
// build calls the procedure itself (dialogbox16.cpp, dialogbox32.cpp).
#pragma once

#include "platform/winapi.h"

// The procedures that have instances.
enum class Procedure { Hiscore, Help, Version };

// At the frame's creation and at its end.
void MakeDialogInstances(DLGPROC hiscore, DLGPROC help, DLGPROC version);
void FreeDialogInstances();
// Runs the template's dialog with the procedure (named twice, for the two builds) until it
// ends.
void OpenDialog(LPCSTR name, HWND owner, Procedure which, DLGPROC proc);
