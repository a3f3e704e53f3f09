// The frame's size and place for the level and the cell size, and its top-most state.
#pragma once

#include "platform/winapi.h"

// The frame's style: a caption with the system menu and the minimise box, no sizing border.
constexpr DWORD FRAME_STYLE = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The client area the field window needs: the field with its side walls and bottom wall.
int WantWidth();
int WantHeight();
// Chooses the cell size (enlarged only when that fits the screen), greys or enables the
// enlarge command, and sizes the frame and the field window.
void FitWindow();
void ApplyTopMost();
// The frame has a new size, not minimised: the field window follows it, or the frame is
// fitted to the field once more. False when the size is the fitting's own, which resumes
// nothing.
bool FollowFrameSize();

// Each build's own steps (fit16.cpp, fit32.cpp): the height of the frame at the enlarged
// cell size, and the sizing of the frame and the field window for the cell size chosen.
int EnlargedFrameHeight();
void SizeFrame();
// Brings a stored position that would leave a frame this wide out of sight back on the
// screen.
void KeepOnScreen(int width);
