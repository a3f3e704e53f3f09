/*
 * Runs a modal dialog through the callable instance that app holds for the chosen procedure, so
 * MakeDialogInstances must run first; the procedure argument is ignored.
 */
#include "state/appstate.h"
#include "state/dialogbox.h"

namespace {

FARPROC InstanceOf(Procedure which)
{
    switch (which) {
    case Procedure::Hiscore: return app.procHiscore;
    case Procedure::Help: return app.procHelp;
    case Procedure::Version: return app.procVersion;
    }
    return nullptr;
}

}  // namespace

void OpenDialog(LPCSTR name, HWND owner, Procedure which, DLGPROC)
{
    DialogBox(app.hInstance, name, owner, InstanceOf(which));
}
