// The frame's menu commands.
#pragma once

#include "platform/winapi.h"

// Carries out the command of a WM_COMMAND; 0 when it is none of the frame's.
int OnFrameCommand(UINT msg, WPARAM wParam);
// Makes the level current in both menus and in the store (the level table is not applied).
void SelectLevel(int level);
