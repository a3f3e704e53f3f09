// The callable instances of the dialog procedures, made at the frame's creation.
#include "state/appstate.h"
#include "state/dialogbox.h"

namespace {

// A dialog procedure as the generic procedure type the instance calls take.
FARPROC AsFarProc(DLGPROC proc) { return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(proc)); }

}  // namespace

void MakeDialogInstances(DLGPROC hiscore, DLGPROC help, DLGPROC version)
{
    app.procHiscore = MakeProcInstance(AsFarProc(hiscore), app.hInstance);
    app.procHelp = MakeProcInstance(AsFarProc(help), app.hInstance);
    app.procVersion = MakeProcInstance(AsFarProc(version), app.hInstance);
}

void FreeDialogInstances()
{
    FreeProcInstance(app.procHiscore);
    FreeProcInstance(app.procHelp);
    FreeProcInstance(app.procVersion);
}
