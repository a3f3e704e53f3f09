// The 32-bit build calls the dialog procedures themselves: no instances to make.
#include "state/dialogbox.h"

void MakeDialogInstances(DLGPROC, DLGPROC, DLGPROC) {}

void FreeDialogInstances() {}
