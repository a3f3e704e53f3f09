// How to play, tips and the About box.
#pragma once

#include <cstdint>

#include "platform/winapi.h"

INT_PTR HELPWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR VERSIONWNDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The About box's figures, controls of its template VT_VERSION.
#ifdef VT_BUILD16
constexpr WORD ID_ABOUT_MODE = 223;       // the processor mode
constexpr WORD ID_ABOUT_FREE_SPACE = 224; // free memory
constexpr WORD ID_ABOUT_RESOURCES = 225;  // free system resources
// The free-memory field holds 23 half-width characters: a figure of at most nine digits
// with its separators, the unit and "使用可能". A larger figure is given in a larger unit.
constexpr uint64_t ABOUT_FIGURE_MAX = 999999999;
#else
constexpr WORD ID_ABOUT_TOTAL_MEMORY = 223; // physical memory
constexpr WORD ID_ABOUT_FREE_MEMORY = 224;  // free physical memory
constexpr WORD ID_ABOUT_MEMORY_LOAD = 225;  // the share of it in use
#endif

// Inserts the locale's thousands separator into n digits in place and returns the new
// length (no terminator is written). The buffer must hold GROUPED_MAX bytes.
constexpr int GROUPED_MAX = 20 + 6 + 1;  // 20 digits, 6 one-byte separators, spare
int GroupThousands(char* text, int n);
