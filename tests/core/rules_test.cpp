/*
 * Checks the rules that change cells: marking exposed blocks, unmarking a colour, erasing a group
 * with its score, and dropping blocks into the gaps. Most tests paint a small field from strings,
 * call one rule and compare the picture. The rules are linked through the cell codes: erasing
 * takes a lit code and leaves erasing cells, and the drop turns these into holes, which can expose
 * other blocks.
 */
#include <gtest/gtest.h>

#include "core/rules.h"
#include "tests/core/fixture.h"

using RulesTest = FieldFixture;

// A colour is marked when at least two of its blocks are exposed, and then only the exposed ones
// are lit. In the second case three 1s are exposed and become 'a'. The 4 in the top row is exposed
// too, but the other 4 lies under a 1 and beside a 3, so both stay plain. The result is 1 when
// something was marked, otherwise 0.
TEST_F(RulesTest, ExposureRule)
{
    const struct {
        const char* name;
        int levelColours;
        std::vector<std::string> before;
        std::vector<std::string> after;
        int result;
    } cases[] = {
        {"top row is always exposed",
         5, {"1221", "3333"}, {"abba", "3333"}, 1},
        {"a hole above exposes",
         5, {"1.41", "3134"}, {"a.4a", "3a34"}, 1},
        {"only a hole opens a side: marks, blocks and erasing do not",
         5, {"4224", "1x31", "5a65"}, {"dbbd", "1x31", "5165"}, 1},
        {"a hole beside exposes, the cell below does not",
         5, {"3443", "1215", "2.22"}, {"cddc", "1215", "b.b2"}, 1},
        {"field edges are no holes",
         5, {"4554", "1.14", "3..3"}, {"deed", "a.a4", "c..c"}, 1},
        {"a lone exposed block stays unmarked whatever else there is",
         5, {"1234", "5111", "1111"}, {"1234", "5111", "1111"}, 0},
        {"two exposed blocks at opposite ends are both marked",
         5, {"2342", "5555", "2345"}, {"b34b", "5555", "2345"}, 1},
        {"colours above levelColours are never marked",
         5, {"6677", "1111"}, {"6677", "1111"}, 0},
        {"old marks are renewed, not kept",
         5, {"ab..", "c4d4"}, {"12..", "34dd"}, 1},
        {"a field of holes has no move",
         5, {"....", "...."}, {"....", "...."}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.levelColours = static_cast<NativeInt>(c.levelColours);
        Paint(c.before);
        EXPECT_EQ(MarkExposed(), c.result);
        EXPECT_EQ(Picture(), c.after);
    }
}

// After a change to a smaller level the cells beyond the field keep what they held: a
// hole there does not open the side of a block in the field's last column.
TEST_F(RulesTest, HolesBeyondAShrunkFieldExposeNothing)
{
    for (NativeInt& cell : field.cells) cell = CELL_HOLE;
    app.levelColours = 5;
    // The two 4s in the last column border holes outside the field. Counted as exposed, they would
    // make a pair and turn into 'd'.
    Paint({"2332", "1554", "1554"});
    EXPECT_EQ(MarkExposed(), 1);
    EXPECT_EQ(Picture(), (std::vector<std::string>{"bccb", "1554", "1554"}));
}

TEST_F(RulesTest, UnmarkColourTouchesOnlyItsColourAndZeroDoesNothing)
{
    Paint({"abab", "a.b."});
    UnmarkColour(0);
    EXPECT_EQ(Picture(), (std::vector<std::string>{"abab", "a.b."}));
    UnmarkColour(2);
    EXPECT_EQ(Picture(), (std::vector<std::string>{"a2a2", "a.2."}));
}

TEST_F(RulesTest, EraseGroupTakesEveryCellOfTheCodeAndScoresSquares)
{
    // The score is the square of the block count less one: two blocks give 1, three give 4, six
    // give 25.
    const struct {
        std::vector<std::string> before;
        char code;
        int score;
        std::vector<std::string> after;
    } cases[] = {
        {{"a..a", "2222"}, 'a', 1, {"x..x", "2222"}},
        {{"aaa.", "1b1b"}, 'a', 4, {"xxx.", "1b1b"}},
        {{"abab", "abab", "abab"}, 'b', 25, {"axax", "axax", "axax"}},
        // One block still turns into erasing, but scores nothing.
        {{"a1..", "2222"}, 'a', 0, {"x1..", "2222"}},
    };
    for (const auto& c : cases) {
        Paint(c.before);
        field.score = 0;
        EraseGroup(Code(c.code));
        EXPECT_EQ(field.score, c.score);
        EXPECT_EQ(Picture(), c.after);
    }
}

TEST_F(RulesTest, ScoreSaturatesAt65535)
{
    Paint({"aaaa", "bbbb"});
    // Five points are left below the cap and the group is worth nine; 65539 would wrap to 3 in 16
    // bits.
    field.score = 65535 - 5;
    EraseGroup(Code('a'));  // 4 blocks, 9 points
    EXPECT_EQ(field.score, 65535);
    EraseGroup(Code('b'));
    EXPECT_EQ(field.score, 65535);
}

TEST_F(RulesTest, ScoresBelowTheCapAreKeptExactly)
{
    // Covers both sides of the cap: 65533 + 1 and 65530 + 4 stay below it, 65534 + 1 just reaches
    // it, and 65534 + 4 = 65538 is cut to it.
    const struct {
        int before;
        std::vector<std::string> group;  // the blocks of 'a' erased
        int after;
    } cases[] = {
        {65533, {"aa.."}, 65534},
        {65530, {"aaa."}, 65534},
        {65534, {"aa.."}, 65535},
        {65534, {"aaa."}, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        Paint(c.group);
        field.score = static_cast<ScoreInt>(c.before);
        EraseGroup(Code('a'));
        EXPECT_EQ(field.score, c.after);
    }
}

TEST_F(RulesTest, ScoreSaturatesAlsoFromBigGroups)
{
    SetLevel(2);
    field.rows = 15;
    field.cols = 20;
    for (int col = 0; col < 20; col++)
        for (int row = 0; row < 15; row++) Cell(col, row) = Code('c');
    // Here the points alone pass the cap: 299 squared is 89401, whose low 16 bits are only 23865,
    // so the points must not be cut to 16 bits before they are limited.
    field.score = 60000;
    EraseGroup(Code('c'));  // 300 blocks, 89401 points
    EXPECT_EQ(field.score, 65535);
}

TEST_F(RulesTest, DropBlocksKeepsOrderAndPutsHolesOnTop)
{
    // The column from the top: hole, 3, erasing, 5, erasing, 2.
    Paint({".4", "3a", "x5", "5x", "xx", "2b"});
    // Blocks keep their codes as they fall, lit ones included: the right column 4 a 5 x x b
    // becomes . . 4 a 5 b.
    DropBlocks();
    EXPECT_EQ(Picture(), (std::vector<std::string>{"..", "..", ".4", "3a", "55", "2b"}));
}

TEST_F(RulesTest, DropBlocksOnlyTouchesTheField)
{
    SetLevel(0);
    field.rows = 9;
    field.cols = 12;
    for (auto& v : field.cells) v = 7;
    // One cell goes from the bottom of each column, so the eight 7s above move down a row and only
    // row 0 becomes a hole.
    for (int col = 0; col < 12; col++) Cell(col, 8) = CELL_ERASING;
    DropBlocks();
    for (int col = 0; col < MAX_COLS; col++)
        for (int row = 0; row < MAX_ROWS; row++) {
            const NativeInt v = field.cells[col * MAX_ROWS + row];
            if (col < 12 && row == 0)
                EXPECT_EQ(v, CELL_HOLE);
            else
                EXPECT_EQ(v, 7) << col << "," << row;
        }
}
