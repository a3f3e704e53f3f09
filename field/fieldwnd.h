// The field window (class VT_FIELD): paints the field, turns mouse input, dropped files and
// the frame's forwarded commands into game actions, and loads the pattern at creation.
#pragma once

#include "platform/winapi.h"
#include "state/native.h"

LRESULT FIELDWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The extra bytes of the class's windows: one integer of the build's width, the room the
// platform gives a record's local handle (16-bit) or address (32-bit); field/record.h.
constexpr int FIELD_EXTRA_BYTES = sizeof(NativeUint);

// The field cell under the client pixel (x, y); FALSE on the walls and beyond the window.
BOOL HitTestCell(int x, int y, int* col, int* row);
void OnFieldHover(HDC hdc, int x, int y);
void OnFieldClick(HWND hwnd, HDC hdc, int x, int y);
void ShowPopupMenu(HWND hwnd, int x, int y);
