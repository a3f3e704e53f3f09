/*
 * Paints the field window from 32-pixel tiles of hPattern, stretched to app.cellSize. Walls,
 * lamps, cells, group highlights and blinks all go through DrawCell, which turns a cell position
 * into pixels, and on to BlitTile, which turns a code into a tile. Field size, flags and litGroup
 * come from currentField, which must be set first.
 */
#include "field/render.h"

#include "core/field.h"
#include "state/appstate.h"

HBITMAP hPattern;

void BlitTile(HDC hdc, NativeInt code, int left, int top, int right, int bottom)
{
    if (code == CELL_ERASING)
        code = CELL_BLANK;
    int sx;
    int sy;
    // Lit tiles lie in the pattern's second row: code LIT_OFFSET + 2 is copied from (64, 32),
    // plain code 2 from (64, 0).
    if (code >= LIT_OFFSET) {
        sx = (code - LIT_OFFSET) * TILE_SIZE;
        sy = TILE_SIZE;
    } else {
        sx = code * TILE_SIZE;
        sy = 0;
    }
    // A memory context per tile: nothing is cached between copies.
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, hPattern);
    StretchBlt(hdc, left, top, right - left + 1, bottom - top + 1, mem, sx, sy, TILE_SIZE,
               TILE_SIZE, SRCCOPY);
    // The pattern must leave the context: a bitmap still selected into one cannot be deleted when
    // another is loaded.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void DrawCell(HDC hdc, int col, int row, NativeInt code)
{
    const int size = app.cellSize;
    // Column -1 is the left wall at x = 0; with 20-pixel cells, column 0 covers x 20 to 39, both
    // ends included.
    const int left = (col + 1) * size;
    const int top = row * size;
    BlitTile(hdc, code, left, top, left + size - 1, top + size - 1);
}

void DrawFrame(HDC hdc)
{
    const FieldState& f = *currentField;
    // Row 0 of both walls is left to DrawCornerLamps.
    for (int row = 1; row <= f.rows; row++) {
        DrawCell(hdc, -1, row, CELL_WALL);
        DrawCell(hdc, f.cols, row, CELL_WALL);
    }
    for (int col = 0; col <= f.cols; col++)
        DrawCell(hdc, col, f.rows, CELL_WALL);
}

void DrawCornerLamps(HDC hdc)
{
    const NativeInt code = (currentField->flags & FS_PLAYING) ? CELL_GATE : CELL_WALL;
    DrawCell(hdc, -1, 0, code);
    DrawCell(hdc, currentField->cols, 0, code);
}

void DrawField(HDC hdc)
{
    const FieldState& f = *currentField;
    DrawCornerLamps(hdc);
    const bool hint = (app.appFlags & AF_HINT) != 0;
    for (int row = 0; row < f.rows; row++) {
        for (int col = 0; col < f.cols; col++) {
            NativeInt v = Cell(col, row);
            // Without hints only the group under the pointer shows lit; lamps always do.
            if (!hint && v > LIT_OFFSET && v != CELL_GATE && v != f.litGroup)
                v = static_cast<NativeInt>(v - LIT_OFFSET);
            DrawCell(hdc, col, row, v);
        }
    }
}

void DrawGroup(HDC hdc, NativeInt code, BOOL lit)
{
    // A litGroup of 0 means no group is lit, so hover code may pass it here.
    if (code <= LIT_OFFSET)
        return;
    const FieldState& f = *currentField;
    const NativeInt shown = lit ? code : static_cast<NativeInt>(code - LIT_OFFSET);
    for (int col = 0; col < f.cols; col++)
        for (int row = 0; row < f.rows; row++)
            if (Cell(col, row) == code)
                DrawCell(hdc, col, row, shown);
}

void DrawBlink(HDC hdc, int phase)
{
    const FieldState& f = *currentField;
    // The cells hold CELL_ERASING by now, so their picture has to come from litGroup.
    const NativeInt shown = phase ? f.litGroup : CELL_HOLE;
    for (int row = 0; row < f.rows; row++)
        for (int col = 0; col < f.cols; col++)
            if (Cell(col, row) == CELL_ERASING)
                DrawCell(hdc, col, row, shown);
}
