/*
 * Checks how a field is reset and how colours are drawn from the random seed. The fixture makes
 * its own record the current field, so ResetField and NextColour act on it while the tests read it
 * directly. Both depend on values set beforehand: the reset on the field's rows and columns, the
 * draw on field.colours and app.randomSeed, which it advances.
 */
#include <gtest/gtest.h>

#include "core/field.h"
#include "tests/core/fixture.h"

using FieldTest = FieldFixture;

TEST_F(FieldTest, ResetDrawsTheClosedLidAtEveryLevel)
{
    const struct {
        int level;
        std::string lid;
    } cases[] = {
        {0, "#####**#####"},
        {1, "#######**#######"},
        {2, "#########**#########"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        SetLevel(c.level);
        field.rows = app.levelRows;
        field.cols = app.levelCols;
        // Both flags are set and the cells hold 3, so the checks show that the reset writes the
        // whole field and clears FS_PLAYING but keeps FS_LOADED.
        field.flags = FS_PLAYING | FS_LOADED;
        for (auto& v : field.cells) v = 3;
        ResetField();
        const auto pic = Picture();
        EXPECT_EQ(pic[0], c.lid);
        for (int row = 1; row < field.rows; row++)
            EXPECT_EQ(pic[row], std::string(field.cols, '0')) << "row " << row;
        EXPECT_EQ(field.flags, FS_LOADED);
    }
}

TEST_F(FieldTest, ResetLeavesCellsOutsideTheFieldAndTheGameFieldsAlone)
{
    SetLevel(2);
    field.rows = 15;
    field.cols = 20;
    // The whole array holds 6 before the field shrinks to 9 rows by 12 columns, so a reset that
    // ran past the new size would overwrite a 6.
    for (auto& v : field.cells) v = 6;
    field.rows = 9;
    field.cols = 12;
    field.flags = FS_PLAYING;
    field.score = 1234;
    field.timerId = 2;
    field.litGroup = 104;
    field.blinkFrame = 3;
    field.level = 2;
    field.colours = 7;
    ResetField();
    EXPECT_EQ(field.score, 1234);
    EXPECT_EQ(field.timerId, 2);
    EXPECT_EQ(field.litGroup, 104);
    EXPECT_EQ(field.blinkFrame, 3);
    EXPECT_EQ(field.level, 2);
    EXPECT_EQ(field.colours, 7);
    EXPECT_EQ(field.flags & FS_PLAYING, 0);
    // The old expert cells beyond the beginner field are untouched.
    for (int col = 0; col < MAX_COLS; col++)
        for (int row = 0; row < MAX_ROWS; row++)
            if (col >= 12 || row >= 9) {
                // Cells are stored column by column, with MAX_ROWS cells to a column whatever the
                // field's current row count.
                EXPECT_EQ(field.cells[col * MAX_ROWS + row], 6) << col << "," << row;
            }
}

TEST_F(FieldTest, SeedZeroGivesTheKnownSequence)
{
    app.randomSeed = 0;
    field.colours = 5;
    std::vector<int> got;
    for (int i = 0; i < 12; i++) got.push_back(NextColour());
#ifdef VT_BUILD16
    const std::vector<int> want = {2, 2, 5, 2, 5, 2, 4, 5, 2, 3, 5, 2};
#else
    const std::vector<int> want = {2, 2, 5, 5, 3, 3, 1, 1, 4, 4, 5, 5};
#endif
    EXPECT_EQ(got, want);
}

TEST_F(FieldTest, NextColourUsesTheFieldsColoursNotTheLevels)
{
    // The two counts differ on purpose: a draw that took the level's 7 would soon give a colour
    // above 2.
    app.levelColours = 7;
    field.colours = 2;
    app.randomSeed = 12345;
    for (int i = 0; i < 2000; i++) {
        const int k = NextColour();
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 2);
    }
}

TEST_F(FieldTest, NextColourStaysInRangeForEveryColourCount)
{
    for (int colours = 5; colours <= 7; colours++) {
        field.colours = static_cast<NativeInt>(colours);
        app.randomSeed = 0xDEADBEEF;
        std::vector<int> seen(8, 0);
        for (int i = 0; i < 20000; i++) {
            const int k = NextColour();
            ASSERT_GE(k, 1);
            ASSERT_LE(k, colours);
            seen[k]++;
        }
        for (int k = 1; k <= colours; k++) EXPECT_GT(seen[k], 0) << colours << ":" << k;
    }
}

TEST_F(FieldTest, TheSeedStepIsThe32BitLinearCongruence)
{
    // seed * 214013 + 2531011 modulo 2^32, worked out once by hand.
    const struct {
        uint32_t seed;
        uint32_t next;
    } steps[] = {
        {0x00000000u, 0x00269EC3u},
        {0x00000001u, 0x0029E2C0u},
        {0x80000000u, 0x80269EC3u},
        {0xFFFFFFFFu, 0x00235AC6u},
    };
    field.colours = 5;
    // Seed 0xFFFFFFFF acts as -1, so its step is 2531011 - 214013 = 2316998, or 0x00235AC6. Seed
    // 0x80000000 keeps its top bit because the multiplier is odd.
    for (const auto& step : steps) {
        app.randomSeed = step.seed;
        NextColour();
        EXPECT_EQ(app.randomSeed, step.next) << std::hex << step.seed;
    }
}

#ifdef VT_BUILD16
TEST_F(FieldTest, Bits8To23Of0x8000GiveColourOne)
{
    // The seed 0x5A8A6E3B steps to 0x00800012, whose bits 8..23 are 0x8000.
    const uint32_t next = 0x00800012u;
    // As an unsigned number 0x8000 is 32768, with remainders 3, 2 and 1 for 5, 6 and 7 colours; as
    // a signed 16-bit number it is -32768, whose positive counterpart does not fit. Colour 1 is
    // expected for all three counts.
    for (int colours = 5; colours <= 7; colours++) {
        app.randomSeed = 0x5A8A6E3Bu;
        field.colours = static_cast<NativeInt>(colours);
        EXPECT_EQ(NextColour(), 1) << colours;
        EXPECT_EQ(app.randomSeed, next);
    }
}
#endif
