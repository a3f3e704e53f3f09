// How to play, tips and the About box.
#pragma once

#include "platform/winapi.h"

INT_PTR HELPWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR VERSIONWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Inserts the locale's thousands separator into n digits in place and returns the new
// length (no terminator is written). The buffer must hold GROUPED_MAX bytes.
constexpr int GROUPED_MAX = 20 + 6 + 1;  // 20 digits, 6 one-byte separators, spare
int GroupThousands(char* text, int n);
