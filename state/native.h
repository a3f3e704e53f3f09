// Integer widths of the two builds: the 32-bit build works in 32-bit integers, the 16-bit
// build in 16-bit ones (its score and high scores unsigned). Beside them, the messages whose
// parameters each build packs its own way.
#pragma once

#include <cstdint>

#include "platform/winapi.h"

#ifdef VT_BUILD16
using NativeInt = int16_t;
using NativeUint = uint16_t;
using ScoreInt = uint16_t;
using HiscoreInt = uint16_t;

// WM_ACTIVATE: the state in wParam, nonzero in HIWORD(lParam) while minimised.
inline bool DeactivatedBy(WPARAM wParam, LPARAM lParam)
{
    return wParam == WA_INACTIVE || HIWORD(lParam) != 0;
}
// WM_MENUSELECT: flags 0xFFFF and no menu in lParam when the menu has closed.
inline bool MenuClosedBy(WPARAM, LPARAM lParam)
{
    return LOWORD(lParam) == 0xFFFF && HIWORD(lParam) == 0;
}
#else
using NativeInt = int32_t;
using NativeUint = uint32_t;
using ScoreInt = int32_t;
using HiscoreInt = uint32_t;

// WM_ACTIVATE: the state in LOWORD(wParam), nonzero in HIWORD(wParam) while minimised.
inline bool DeactivatedBy(WPARAM wParam, LPARAM)
{
    return LOWORD(wParam) == WA_INACTIVE || HIWORD(wParam) != 0;
}
// WM_MENUSELECT: flags 0xFFFF in HIWORD(wParam) and no menu in lParam when it has closed.
inline bool MenuClosedBy(WPARAM wParam, LPARAM lParam)
{
    return HIWORD(wParam) == 0xFFFF && lParam == 0;
}
#endif

constexpr int MAX_SCORE = 65535;
constexpr int PATH_SIZE = 256;
