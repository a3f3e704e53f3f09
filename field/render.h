// The tile renderer: every square of the field window is a tile of the pattern bitmap.
#pragma once

#include "core/native.h"
#include "platform/winapi.h"

constexpr int TILE_SIZE = 32;
constexpr int PATTERN_WIDTH = 288;
constexpr int PATTERN_HEIGHT = 64;

// The pattern bitmap the tiles are copied from; none until the first successful load.
extern HBITMAP hPattern;

void BlitTile(HDC hdc, NativeInt code, int left, int top, int right, int bottom);
void DrawCell(HDC hdc, int col, int row, NativeInt code);
void DrawFrame(HDC hdc);
void DrawCornerLamps(HDC hdc);
void DrawField(HDC hdc);
void DrawGroup(HDC hdc, NativeInt code, BOOL lit);
void DrawBlink(HDC hdc, int phase);
