// The playing-field record, its cell codes and the level table.
#pragma once

#include "state/native.h"

constexpr int MAX_COLS = 20;
constexpr int MAX_ROWS = 15;
constexpr int CELL_COUNT = MAX_COLS * MAX_ROWS;

// Cell codes
constexpr NativeInt CELL_ERASING = -1;
constexpr NativeInt CELL_BLANK = 0;
constexpr NativeInt CELL_WALL = 8;
constexpr NativeInt LIT_OFFSET = 100;
constexpr NativeInt CELL_HOLE = CELL_BLANK + LIT_OFFSET;
constexpr NativeInt CELL_GATE = CELL_WALL + LIT_OFFSET;

// Bits of FieldState::flags
constexpr NativeInt FS_LOADED = 0x1;
constexpr NativeInt FS_PLAYING = 0x4;

struct FieldState {
    NativeInt flags;
    NativeInt timerId;
    NativeInt blinkFrame;
    NativeInt level;
    NativeInt colours;
    NativeInt rows;
    NativeInt cols;
    ScoreInt score;
    NativeInt litGroup;
    NativeInt cells[CELL_COUNT];  // column after column: (col, row) is col * MAX_ROWS + row
};

struct LevelInfo {
    NativeInt colours;
    NativeInt rows;
    NativeInt cols;
};
extern const LevelInfo levelTable[3];

// The record the game core and the renderer work on; the field window makes its own
// record current before every call.
extern FieldState* currentField;

inline NativeInt& Cell(int col, int row) { return currentField->cells[col * MAX_ROWS + row]; }

// Left gate column; the right one is cols - 1 - GateColumn().
inline int GateColumn() { return (currentField->cols - 2) / 2; }

void ResetField();
NativeInt NextColour();
