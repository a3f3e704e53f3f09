// The five best scores of each mode and level, and the high-score dialog.
#pragma once

#include "platform/winapi.h"

void RecordHiscore();
INT_PTR HISCOREWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
