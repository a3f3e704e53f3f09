// The high-score dialog's procedure, of the template VT_HISCORE. The dialog is opened by
// ShowHiscoreDialog (core/outside.h).
#pragma once

#include "platform/winapi.h"

INT_PTR HISCOREWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
