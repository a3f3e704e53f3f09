/*
 * Works out play on the codes in the current record's cells. MarkExposed lights blocks by adding
 * LIT_OFFSET, EraseGroup turns one lit code into CELL_ERASING and scores it, and DropBlocks
 * replaces those cells with the blocks above. Exposure must then be marked afresh.
 */
#include "core/rules.h"

#include "core/field.h"
#include "state/appstate.h"

NativeInt MarkExposed()
{
    FieldState& f = *currentField;
    // Strictly greater, so a hole, exactly 100, stays a hole while a lit 103 goes back to 3.
    for (int col = 0; col < f.cols; col++)
        for (int row = 0; row < f.rows; row++)
            if (Cell(col, row) > LIT_OFFSET)
                Cell(col, row) -= LIT_OFFSET;

    NativeInt result = 0;
    for (NativeInt k = 1; k <= app.levelColours; k++) {
        int count = 0;
        for (int col = 0; col < f.cols; col++) {
            for (int row = 0; row < f.rows; row++) {
                if (Cell(col, row) != k)
                    continue;
                // Only a hole opens a side; the field's edges count as walls.
                const bool exposed = row == 0 || Cell(col, row - 1) == CELL_HOLE ||
                                     (col > 0 && Cell(col - 1, row) == CELL_HOLE) ||
                                     (col < f.cols - 1 && Cell(col + 1, row) == CELL_HOLE);
                if (exposed) {
                    Cell(col, row) += LIT_OFFSET;
                    count++;
                }
            }
        }
        // A single exposed cell is no move, so it loses its light again.
        if (count < 2)
            UnmarkColour(k);
        else
            result = 1;
    }
    return result;
}

void UnmarkColour(NativeInt k)
{
    // 0 + LIT_OFFSET is the code of a hole, so unmarking 0 would turn holes into blanks.
    if (k == 0)
        return;
    FieldState& f = *currentField;
    for (int col = 0; col < f.cols; col++)
        for (int row = 0; row < f.rows; row++)
            if (Cell(col, row) == k + LIT_OFFSET)
                Cell(col, row) -= LIT_OFFSET;
}

void EraseGroup(NativeInt code)
{
    FieldState& f = *currentField;
    int32_t n = 0;
    for (int col = 0; col < f.cols; col++) {
        for (int row = 0; row < f.rows; row++) {
            if (Cell(col, row) == code) {
                Cell(col, row) = CELL_ERASING;
                n++;
            }
        }
    }
    // Four cells score 3 * 3 = 9. The sum is formed in 32 bits and capped before it is narrowed.
    if (n >= 2) {
        const int32_t sum = static_cast<int32_t>(f.score) + (n - 1) * (n - 1);
        f.score = static_cast<ScoreInt>(sum < MAX_SCORE ? sum : MAX_SCORE);
    }
}

void DropBlocks()
{
    FieldState& f = *currentField;
    for (int col = 0; col < f.cols; col++) {
        for (int row = 0; row < f.rows; row++) {
            if (Cell(col, row) != CELL_ERASING)
                continue;
            // Rows are scanned downwards, so no erasing cell is left above this one to be shifted
            // down.
            for (int r = row; r >= 1; r--)
                Cell(col, r) = Cell(col, r - 1);
            Cell(col, 0) = CELL_HOLE;
        }
    }
}
