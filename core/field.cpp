/*
 * Puts the current record into its idle state, walls and two gates over a blank field, and draws
 * block colours from the seed kept in app. Both functions work through currentField, which must be
 * set first.
 */
#include "core/field.h"

#include "state/appstate.h"

const LevelInfo levelTable[3] = {
    {5, 9, 12},
    {6, 12, 16},
    {7, 15, 20},
};

FieldState* currentField;

void ResetField()
{
    FieldState& f = *currentField;
    // With 12 columns g is 5: walls fill 0 to 4 and 7 to 11, gates stand at 5 and 6.
    const int g = GateColumn();
    for (int i = 0; i < g; i++) {
        Cell(i, 0) = CELL_WALL;
        Cell(f.cols - 1 - i, 0) = CELL_WALL;
    }
    Cell(g, 0) = CELL_GATE;
    Cell(f.cols - 1 - g, 0) = CELL_GATE;
    for (int col = 0; col < f.cols; col++)
        for (int row = 1; row < f.rows; row++)
            Cell(col, row) = CELL_BLANK;
    f.flags &= ~FS_PLAYING;
}

NativeInt NextColour()
{
    app.randomSeed = app.randomSeed * 214013u + 2531011u;
    const int32_t shifted = static_cast<int32_t>(app.randomSeed) >> 8;
    const NativeInt colours = currentField->colours;
    // In the 16-bit build bits 8..23 as a signed 16-bit number, whose |-32768| stays -32768.
    NativeInt v = static_cast<NativeInt>(shifted);
    v = static_cast<NativeInt>(v < 0 ? -v : v);
    NativeInt k = static_cast<NativeInt>(v % colours + 1);
    // -32768 % 5 is -3, which would give colour -2; the clamp makes it 1.
    if (k < 1)
        k = 1;
    return static_cast<NativeInt>(k);
}
