// The tile renderer: every square of the field window is a tile of the pattern bitmap.
#pragma once

#include "core/outside.h"
#include "platform/winapi.h"
#include "state/native.h"

constexpr int TILE_SIZE = 32;
constexpr int PATTERN_WIDTH = 288;
constexpr int PATTERN_HEIGHT = 64;

// The pattern bitmap the tiles are copied from; none until the first successful load.
extern HBITMAP hPattern;

// DrawCell, DrawField, DrawBlink and DrawCornerLamps are the core's calls (core/outside.h).
void BlitTile(HDC hdc, NativeInt code, int left, int top, int right, int bottom);
void DrawFrame(HDC hdc);
void DrawGroup(HDC hdc, NativeInt code, BOOL lit);
