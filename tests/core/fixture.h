// A field record at a chosen level, made current, with AppState set to match.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/field.h"
#include "state/appstate.h"
#include "tests/core/recorder.h"

// Owns the field record the tests work on. The core reaches it through currentField, so that
// pointer must be set before ResetField is called.
class FieldFixture : public ::testing::Test {
public:
    FieldState field{};

    void SetUp() override
    {
        std::memset(&app, 0, sizeof app);
        rec = Recorder{};
        std::strcpy(app.appTitle, "Vitrel");
        // Comes after app is zeroed and before the field copies its size from app; ResetField then
        // draws the lid at that size.
        SetLevel(0);
        field = FieldState{};
        field.level = app.level;
        field.rows = app.levelRows;
        field.cols = app.levelCols;
        currentField = &field;
        ResetField();
    }

    // Changes app only. A test that wants the field to follow copies the rows and columns itself.
    static void SetLevel(int level)
    {
        app.level = static_cast<NativeInt>(level);
        app.levelColours = levelTable[level].colours;
        app.levelRows = levelTable[level].rows;
        app.levelCols = levelTable[level].cols;
    }

    // Writes every field cell: the strings are rows from the top, one character a cell.
    // '.' hole, '#' wall, '0' blank, '1'..'7' block, 'a'..'g' lit block, 'x' erasing.
    void Paint(const std::vector<std::string>& rows)
    {
        // The size comes from the strings: there must be at least one, and none may be shorter
        // than the first.
        field.rows = static_cast<NativeInt>(rows.size());
        field.cols = static_cast<NativeInt>(rows[0].size());
        for (int row = 0; row < field.rows; row++)
            for (int col = 0; col < field.cols; col++)
                Cell(col, row) = Code(rows[row][col]);
    }

    // Reads the fixture's own record, even while currentField points to another one.
    std::vector<std::string> Picture() const
    {
        std::vector<std::string> out;
        for (int row = 0; row < field.rows; row++) {
            std::string line;
            for (int col = 0; col < field.cols; col++)
                line += Char(field.cells[col * MAX_ROWS + row]);
            out.push_back(line);
        }
        return out;
    }

    static NativeInt Code(char c)
    {
        switch (c) {
        case '.': return CELL_HOLE;
        case '#': return CELL_WALL;
        case '*': return CELL_GATE;
        case 'x': return CELL_ERASING;
        default:
            if (c >= '0' && c <= '7')
                return static_cast<NativeInt>(c - '0');
            // Letters count from colour 1, so 'c' gives 3 + LIT_OFFSET. The 'x' has its own case
            // above, or it would be taken for a letter here.
            return static_cast<NativeInt>(c - 'a' + 1 + LIT_OFFSET);
        }
    }
    static char Char(NativeInt v)
    {
        if (v == CELL_HOLE) return '.';
        if (v == CELL_WALL) return '#';
        if (v == CELL_GATE) return '*';
        if (v == CELL_ERASING) return 'x';
        if (v >= 0 && v <= 7) return static_cast<char>('0' + v);
        if (v > LIT_OFFSET && v <= LIT_OFFSET + 7) return static_cast<char>('a' + v - LIT_OFFSET - 1);
        // A code with no character of its own shows as '?', so it fails a comparison instead of
        // passing for another cell.
        return '?';
    }
};
