// The frame's size and place for the level and the cell size, and its top-most state.
#pragma once

#include "platform/winapi.h"

// The frame's style: a caption with the system menu and the minimise box, no sizing border.
constexpr DWORD FRAME_STYLE = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The client area the field window needs: the field with its side walls and bottom wall.
int WantWidth();
int WantHeight();
#ifndef VT_BUILD16
// Moves the frame so that its client area is exactly WantWidth() by WantHeight().
void FitFrame();
#endif
// Chooses the cell size (enlarged only when that fits the screen), greys or enables the
// enlarge command, and sizes the frame and the field window.
void FitWindow();
void ApplyTopMost();
