// The frame (main) window: its procedure and its creation.
#pragma once

#include "platform/winapi.h"

LRESULT FRAMEWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void OnFrameCreate(HWND hwnd);
