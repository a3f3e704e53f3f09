// A frame and the real field window on the layer (offscreen), a pattern whose tiles are
// solid colours, and the means to read back which tile each square of the window shows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/field.h"
#include "platform/testhook.h"
#include "platform/winapi.h"
#include "tests/field/doubles.h"

namespace fieldtest {

// Pattern tile index of a cell code: 0..8 upper row, 9..17 lower row.
int TileOf(NativeInt code);

class FieldWindowTest : public ::testing::Test {
protected:
    std::string home;
    std::string patternFile;  // the solid-colour pattern, 24 bits
    HWND frame = nullptr;
    HWND field = nullptr;

    void SetUp() override;
    void TearDown() override;

    // Level, cell size and hint display, as the settings would have set them.
    void Configure(int level, int cellSize, bool hint);
    // The frame and, in it, the field window (its creation loads app.patternPath); pumps
    // until the first paint is done. Returns the field window, null if it closed the program.
    HWND Create();
    // The field window's record, made current.
    FieldState* Rec();

    // Which tile the square of position (col, row) shows: its index, -1 when the square is
    // not one tile throughout, -2 for a colour that is no tile's.
    int Shown(int col, int row);
    // Positions of the window that show a tile other than expected, as "(col,row)=tile".
    std::vector<std::string> Mismatches(const std::vector<std::vector<int>>& expected);

    void Pump(int ms = 50);
    // Dispatches until pred holds or ms have passed; whether it holds.
    bool PumpUntil(const std::function<bool()>& pred, int ms = 5000);
    LRESULT Mouse(UINT msg, int x, int y);
    // A stage in progress: every field cell plain colour 1, then the given cells.
    struct Put {
        int col, row;
        NativeInt code;
    };
    void Playing(const std::vector<Put>& cells);
    std::string Path(const std::string& name) const { return home + "/" + name; }
};

}  // namespace fieldtest
