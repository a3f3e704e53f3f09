// The tile renderer, read back from the field window's screen image at 32 and 64 pixels:
// the square of each position, the tile of each code, the hint rule, the lamps, the blink,
// groups, and that nothing beyond a shrunk field is ever drawn.
#include "field/render.h"

#include "state/appstate.h"
#include "state/commands.h"
#include "tests/field/window_fixture.h"

using namespace fieldtest;

namespace {

class RenderTest : public FieldWindowTest, public ::testing::WithParamInterface<int> {
protected:
    int s = 32;
    void SetUp() override
    {
        FieldWindowTest::SetUp();
        s = GetParam();
    }
    // Draws with a window device context, as the field's handlers do.
    template <typename F>
    void Draw(F f)
    {
        Rec();
        HDC hdc = GetDC(field);
        f(hdc);
        ReleaseDC(field, hdc);
    }
    // The picture of the whole window: walls, corners, and the field from its cells as
    // DrawField shows them with the hint display on.
    std::vector<std::vector<int>> Picture(NativeInt corner)
    {
        const FieldState* f = Rec();
        std::vector<std::vector<int>> out(f->rows + 1, std::vector<int>(f->cols + 2, TileOf(CELL_WALL)));
        out[0][0] = out[0][f->cols + 1] = TileOf(corner);
        for (int row = 0; row < f->rows; row++)
            for (int col = 0; col < f->cols; col++)
                out[row][col + 1] = TileOf(Cell(col, row));
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(CellSizes, RenderTest, ::testing::Values(32, 64),
                         [](const auto& info) { return "px" + std::to_string(info.param); });

// The first paint shows the idle picture: closed lid with its gate lamps, blank interior,
// walls all round and the corner lamps out; at 64 pixels every tile at twice its size.
TEST_P(RenderTest, FirstPaintShowsIdleField)
{
    for (int level = 0; level < 3; level++) {
        SCOPED_TRACE(level);
        Configure(level, s, false);
        ASSERT_NE(Create(), nullptr);
        std::vector<std::vector<int>> want = Picture(CELL_WALL);
        const int g = (app.levelCols - 2) / 2;
        EXPECT_EQ(want[0][g + 1], TileOf(CELL_GATE));
        EXPECT_EQ(want[0][app.levelCols - g], TileOf(CELL_GATE));
        EXPECT_EQ(Mismatches(want), std::vector<std::string>{});
        DestroyWindow(frame);
        Pump(0);
    }
}

TEST_P(RenderTest, EachPositionHasItsSquare)
{
    Configure(2, s, true);
    ASSERT_NE(Create(), nullptr);
    std::vector<std::vector<int>> want = Picture(CELL_WALL);
    const struct {
        int col, row;
        NativeInt code;
    } cells[] = {{-1, 0, 3}, {0, 0, 105}, {19, 14, 2}, {20, 15, 104}, {-1, 15, 7}, {20, 0, 100},
                 {9, 7, 106}};
    for (const auto& c : cells) {
        Draw([&](HDC hdc) { DrawCell(hdc, c.col, c.row, c.code); });
        want[c.row][c.col + 1] = TileOf(c.code);
    }
    EXPECT_EQ(Mismatches(want), std::vector<std::string>{});
}

TEST_P(RenderTest, TileRule)
{
    Configure(0, s, true);
    ASSERT_NE(Create(), nullptr);
    for (NativeInt code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 100, 101, 102, 103, 104, 105, 106, 107, 108}) {
        Draw([&](HDC hdc) { DrawCell(hdc, 3, 2, code); });
        EXPECT_EQ(Shown(3, 2), code < 100 ? code : 9 + code - 100) << "code " << code;
    }
    // An erasing cell is the blank of the closed field, not the hole.
    Draw([&](HDC hdc) { DrawCell(hdc, 3, 2, CELL_ERASING); });
    EXPECT_EQ(Shown(3, 2), 0);
    Draw([&](HDC hdc) { BlitTile(hdc, 104, 0, 0, s - 1, s - 1); });
    EXPECT_EQ(Shown(-1, 0), 13);
}

// Hint display on: every marked block lit. Off: only litGroup's, and the lamps always.
TEST_P(RenderTest, HintRule)
{
    Configure(1, s, true);
    ASSERT_NE(Create(), nullptr);
    Playing({{0, 0, 101}, {1, 0, 101}, {2, 0, 102}, {3, 0, 3}, {4, 0, CELL_HOLE},
             {5, 0, CELL_GATE}, {6, 5, 102}, {7, 5, CELL_ERASING}, {8, 5, CELL_WALL}});
    const struct {
        bool hint;
        NativeInt litGroup;
        int a, b;  // tiles of the 101 and the 102 cells
    } cases[] = {{true, 0, 10, 11}, {true, 102, 10, 11}, {false, 0, 1, 2},
                 {false, 101, 10, 2}, {false, 102, 1, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hint ? "hint on" : "hint off") + ", litGroup " +
                     std::to_string(c.litGroup));
        Configure(1, s, c.hint);
        Rec()->litGroup = c.litGroup;
        SendMessageA(field, FM_REPAINT, 0, 0);
        EXPECT_EQ(Shown(0, 0), c.a);
        EXPECT_EQ(Shown(1, 0), c.a);
        EXPECT_EQ(Shown(2, 0), c.b);
        EXPECT_EQ(Shown(6, 5), c.b);
        EXPECT_EQ(Shown(3, 0), 3);
        EXPECT_EQ(Shown(4, 0), TileOf(CELL_HOLE));
        EXPECT_EQ(Shown(5, 0), TileOf(CELL_GATE));
        EXPECT_EQ(Shown(7, 5), 0);
        EXPECT_EQ(Shown(8, 5), TileOf(CELL_WALL));
        EXPECT_EQ(Shown(9, 5), 1);
        EXPECT_EQ(Shown(-1, 0), TileOf(CELL_GATE));  // a stage is on: the corners are lit
    }
}

TEST_P(RenderTest, GateLampsLitWithHintsOnAndOff)
{
    for (bool hint : {true, false}) {
        SCOPED_TRACE(hint);
        Configure(2, s, hint);
        ASSERT_NE(Create(), nullptr);
        SendMessageA(field, FM_REPAINT, 0, 0);
        EXPECT_EQ(Shown(9, 0), TileOf(CELL_GATE));
        EXPECT_EQ(Shown(10, 0), TileOf(CELL_GATE));
        EXPECT_EQ(Shown(8, 0), TileOf(CELL_WALL));
        EXPECT_EQ(Shown(11, 0), TileOf(CELL_WALL));
        DestroyWindow(frame);
        Pump(0);
    }
}

TEST_P(RenderTest, CornerLampsFollowPlaying)
{
    Configure(0, s, true);
    ASSERT_NE(Create(), nullptr);
    FieldState* f = Rec();
    for (bool playing : {true, false, true}) {
        if (playing)
            f->flags |= FS_PLAYING;
        else
            f->flags &= ~FS_PLAYING;
        Draw([](HDC hdc) { DrawCornerLamps(hdc); });
        const int want = TileOf(playing ? CELL_GATE : CELL_WALL);
        EXPECT_EQ(Shown(-1, 0), want);
        EXPECT_EQ(Shown(12, 0), want);
        EXPECT_EQ(Shown(-1, 1), TileOf(CELL_WALL));  // the side walls stay as they are
    }
}

TEST_P(RenderTest, BlinkShowsHolesThenTheGroup)
{
    Configure(0, s, false);
    ASSERT_NE(Create(), nullptr);
    Playing({{0, 0, CELL_ERASING}, {4, 6, CELL_ERASING}, {5, 6, 103}, {11, 8, CELL_ERASING}});
    FieldState* f = Rec();
    const struct {
        NativeInt litGroup;
        int phase;
        int erased;
    } cases[] = {{103, 0, TileOf(CELL_HOLE)}, {103, 1, TileOf(103)}, {103, 0, TileOf(CELL_HOLE)},
                 {0, 1, TileOf(CELL_BLANK)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.litGroup) + " phase " + std::to_string(c.phase));
        f->litGroup = c.litGroup;
        Draw([&](HDC hdc) { DrawBlink(hdc, c.phase); });
        EXPECT_EQ(Shown(0, 0), c.erased);
        EXPECT_EQ(Shown(4, 6), c.erased);
        EXPECT_EQ(Shown(11, 8), c.erased);
        EXPECT_EQ(Shown(5, 6), 3);  // drawn plain by the repaint, not touched by the blink
        EXPECT_EQ(Shown(1, 0), 1);
        EXPECT_EQ(Rec()->cells[0], CELL_ERASING);  // the store stays as it is
    }
}

TEST_P(RenderTest, DrawGroupDrawsOnlyMarkedGroups)
{
    Configure(0, s, true);
    ASSERT_NE(Create(), nullptr);
    Playing({{2, 2, 103}, {9, 8, 103}, {3, 3, CELL_HOLE}, {4, 4, CELL_BLANK}});
    // Something else on screen over each cell, to see whether it is drawn again.
    Draw([](HDC hdc) {
        for (auto [col, row] : {std::pair{2, 2}, {9, 8}, {3, 3}, {4, 4}})
            DrawCell(hdc, col, row, 6);
    });
    for (NativeInt code : {0, 1, 100}) {
        Draw([&](HDC hdc) {
            DrawGroup(hdc, code, TRUE);
            DrawGroup(hdc, code, FALSE);
        });
        EXPECT_EQ(Shown(3, 3), 6) << code;
        EXPECT_EQ(Shown(4, 4), 6) << code;
    }
    Draw([](HDC hdc) { DrawGroup(hdc, 103, FALSE); });
    EXPECT_EQ(Shown(2, 2), 3);
    EXPECT_EQ(Shown(9, 8), 3);
    Draw([](HDC hdc) { DrawGroup(hdc, 103, TRUE); });
    EXPECT_EQ(Shown(2, 2), TileOf(103));
    EXPECT_EQ(Shown(9, 8), TileOf(103));
    EXPECT_EQ(Shown(3, 3), 6);
}

TEST_P(RenderTest, FrameLeavesTheCornersToTheLamps)
{
    Configure(0, s, true);
    ASSERT_NE(Create(), nullptr);
    Draw([](HDC hdc) {
        DrawCell(hdc, -1, 0, 5);
        DrawCell(hdc, 12, 0, 5);
        for (int row = 1; row <= 9; row++) {
            DrawCell(hdc, -1, row, 2);
            DrawCell(hdc, 12, row, 2);
        }
        for (int col = 0; col < 12; col++)
            DrawCell(hdc, col, 9, 2);
        DrawFrame(hdc);
    });
    EXPECT_EQ(Shown(-1, 0), 5);
    EXPECT_EQ(Shown(12, 0), 5);
    for (int row = 1; row <= 9; row++) {
        EXPECT_EQ(Shown(-1, row), TileOf(CELL_WALL)) << row;
        EXPECT_EQ(Shown(12, row), TileOf(CELL_WALL)) << row;
    }
    for (int col = 0; col < 12; col++)
        EXPECT_EQ(Shown(col, 9), TileOf(CELL_WALL)) << col;
}

// After the level shrinks, the old cells in the store are never drawn, whatever they hold.
TEST_P(RenderTest, NothingBeyondAShrunkField)
{
    Configure(2, s, true);
    ASSERT_NE(Create(), nullptr);
    Playing({});
    Configure(0, s, true);
    SendMessageA(field, FM_RELAYOUT, 0, 0);  // the window keeps its expert size here
    FieldState* f = Rec();
    ASSERT_EQ(f->cols, 12);
    for (int col = 0; col < MAX_COLS; col++)
        for (int row = 0; row < MAX_ROWS; row++)
            if (col >= 12 || row >= 9)
                f->cells[col * MAX_ROWS + row] = (col + row) % 2 ? CELL_ERASING : 104;
    f->litGroup = 104;
    Draw([](HDC hdc) {
        DrawFrame(hdc);
        DrawField(hdc);
        DrawGroup(hdc, 104, TRUE);
        DrawBlink(hdc, 1);
        DrawBlink(hdc, 0);
    });
    SendMessageA(field, FM_REPAINT, 0, 0);
    for (int col = -1; col <= 20; col++) {
        for (int row = 0; row <= 15; row++) {
            if (col <= 12 && row <= 9)
                continue;
            const int want = col == 20 && row == 0                        ? TileOf(CELL_GATE)  // lit corner
                             : col == -1 || col == 20 || row == 15 ? TileOf(CELL_WALL)
                                                                   : 1;
            EXPECT_EQ(Shown(col, row), want) << col << "," << row;
        }
    }
}

}  // namespace
