// The About box's figures: the memory of the 32-bit build's box (about32.cpp), the mode,
// free memory and resources of the 16-bit build's box (about16.cpp).
#pragma once

#include <cstdint>

#include "platform/winapi.h"

// Sets the box's figures at its start.
void ShowAboutFigures(HWND dialog);
// A figure of the control, grouped, followed by the string's unit.
void SetFigure(HWND dialog, int id, uint64_t figure, UINT unitId);
