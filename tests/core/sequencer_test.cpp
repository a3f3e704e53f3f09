/*
 * Drives whole games against the recording doubles: a start opens the lid, the fill follows, a
 * click erases a lit group, and four blink frames lead to the collapse. When no move is left the
 * lid closes, and then comes the result or, after a cleared challenge stage, the next fill. A step
 * that has to wait arms a timer and notes it in field.timerId; the tests play the clock by handing
 * that timer to OnGameTimer. They then compare the log, the cells and the field's members.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/rules.h"
#include "core/sequencer.h"
#include "tests/core/fixture.h"

namespace {

// Compared byte for byte inside the MessageBox entry, so this file's character encoding has to
// agree with that of the sequencer's text.
const std::string kTimerMessage = "タイマーを使用できません";

// Adds the steps of a game to the fixture: starting, firing the pending timer, clicking, and
// cutting a filled field down to a known last move. The helpers are public because the lambdas of
// StartInEveryState call them through a SequencerTest reference, which protected members would not
// allow.
class SequencerTest : public FieldFixture {
public:
    HWND hwnd = FakeFieldWindow();
    HDC hdc = FakeFieldDC();

    void SetUp() override
    {
        // Must come first: it zeroes app, which would wipe the flags and the seed set below.
        FieldFixture::SetUp();
        app.appFlags = AF_HINT;
        app.randomSeed = 42;
    }

    // Fires the one pending game timer, as the platform would.
    void Fire()
    {
        ASSERT_EQ(rec.activeTimers.size(), 1u) << "exactly one game timer must be pending";
        // Copied out of the set first, because handling the timer kills it and so erases the
        // element.
        const UINT_PTR id = *rec.activeTimers.begin();
        OnGameTimer(hwnd, hdc, id);
    }
    void Start() { StartGame(hwnd, hdc); }
    void StartAndFill()
    {
        Start();
        Fire();
    }
    // A position holding a lit block, or (-1, -1).
    std::pair<int, int> LitCell() const
    {
        for (int col = 0; col < field.cols; col++)
            for (int row = 0; row < field.rows; row++)
                if (field.cells[col * MAX_ROWS + row] > LIT_OFFSET) return {col, row};
        return {-1, -1};
    }
    void ClickLit()
    {
        const auto [col, row] = LitCell();
        ASSERT_GE(col, 0);
        ClickCell(hwnd, hdc, col, row);
    }
    // Empties the filled field but for two lit blocks of colour 1, so one click clears it.
    void LeaveOnePair()
    {
        for (int col = 0; col < field.cols; col++)
            for (int row = 0; row < field.rows; row++) Cell(col, row) = CELL_HOLE;
        // Both blocks lie in the top row and so are exposed. They are written as plain 1s, and
        // only lit blocks can be clicked, so MarkExposed has to run afterwards.
        Cell(0, 0) = 1;
        Cell(field.cols - 1, 0) = 1;
        MarkExposed();
    }
    // Leaves a field with one move that does not clear it: a pair and a stray block.
    void LeaveOnePairAndAStray()
    {
        LeaveOnePair();
        // Alone in its colour, so it is never lit: clicking the pair scores 1 and leaves a field
        // without a move.
        Cell(3, field.rows - 1) = 2;
    }
    std::vector<std::string> WithoutCells() const
    {
        std::vector<std::string> out;
        for (const auto& e : rec.log)
            if (e.rfind("DrawCell", 0) != 0) out.push_back(e);
        return out;
    }
};

using Events = std::vector<std::string>;

TEST_F(SequencerTest, StartOpensTheLidAndTheFillComesLater)
{
    Start();
    // The gate lamps stood at columns 5 and 6. Those cells turn blank and the lamps move out to 4
    // and 7; play itself begins only with the fill, 500 ms later.
    EXPECT_EQ(rec.log, (Events{"DrawCell(5,0)=0", "DrawCell(6,0)=0", "DrawCell(4,0)=108",
                               "DrawCell(7,0)=108", "ShowPlayTitle(0)", "SetTimer(1,500)",
                               "PlayEffect(0)"}));
    EXPECT_EQ(Picture()[0], "####*00*####");
    EXPECT_EQ(field.timerId, TIMER_FILL);
    EXPECT_EQ(field.flags & FS_PLAYING, 0);
}

TEST_F(SequencerTest, FillDrawsFromTheMiddleOutwardWithTheGateLampsAhead)
{
    Start();
    rec.clear();
    Fire();

    // The colours the fill leaves from seed 42 with 5 colours, rows from the top, worked out
    // once apart from the program. The fill draws them column pairs from the middle outward,
    // each pair row by row, the left cell before the right one.
#ifdef VT_BUILD16
    const std::vector<std::string> colours = {
        "131224415313", "443215341442", "355113251224", "514131124423", "554122354423",
        "343333511331", "545412145141", "251312311515", "134451511111"};
#else
    const std::vector<std::string> colours = {
        "112424525113", "524212532234", "212322353151", "242252422134", "121452442132",
        "545111112211", "323342435413", "221544513124", "432234432123"};
#endif
    auto draw = [&](int col, int row) {
        return "DrawCell(" + std::to_string(col) + "," + std::to_string(row) + ")=" +
               colours[row][col];
    };
    Events want = {"KillTimer(1)", "ShowPlayTitle(0)", "StartMusic"};
    const int cols = 12, rows = 9;
    for (int j = 5; j >= 0; j--) {
        for (int row = 0; row < rows; row++) {
            want.push_back(draw(j, row));
            want.push_back(draw(cols - 1 - j, row));
        }
        if (j > 0) {
            // The lamps run one column ahead of the pair just drawn: j = 5 fills columns 5 and 6
            // and puts the lamps at 4 and 7.
            want.push_back("DrawCell(" + std::to_string(j - 1) + ",0)=108");
            want.push_back("DrawCell(" + std::to_string(cols - j) + ",0)=108");
        } else {
            // The last step puts the lamps beyond the field's edges. They can only be drawn: a
            // cell index for column -1 would lie before the array.
            want.push_back("DrawCell(-1,0)=108");
            want.push_back("DrawCell(12,0)=108");
        }
    }
    // The draws above use plain colour codes, while the finished field also holds lit blocks; this
    // last full draw shows them.
    want.push_back("DrawField");
    EXPECT_EQ(rec.log, want);

    EXPECT_TRUE(field.flags & FS_PLAYING);
    EXPECT_EQ(field.timerId, 0);
    EXPECT_EQ(field.litGroup, 0);
    EXPECT_EQ(field.level, 0);
    EXPECT_EQ(field.colours, 5);
    // Every cell holds a block, plain or lit; the corner lamps are not stored.
    for (const auto& line : Picture())
        for (char c : line) EXPECT_TRUE((c >= '1' && c <= '5') || (c >= 'a' && c <= 'e')) << c;
}

TEST_F(SequencerTest, ClickErasesBlinksFourTimesAndCollapses)
{
    StartAndFill();
    rec.clear();
    const auto [col, row] = LitCell();
    // Taken before the click, which replaces the cells of this code with erasing ones; n below is
    // the size of that group.
    const NativeInt code = Cell(col, row);
    int n = 0;
    for (int c = 0; c < field.cols; c++)
        for (int r = 0; r < field.rows; r++) n += Cell(c, r) == code;

    ClickCell(hwnd, hdc, col, row);
    EXPECT_EQ(rec.log, (Events{"SetTimer(2,100)", "PlayEffect(1)"}));
    EXPECT_EQ(field.score, (n - 1) * (n - 1));
    EXPECT_EQ(field.litGroup, code);  // hint display on

    rec.clear();
    // The frames alternate between phases 0 and 1. The first three arm the timer again, and the
    // fourth goes on to the collapse.
    for (int i = 0; i < 3; i++) Fire();
    EXPECT_EQ(rec.log, (Events{"KillTimer(2)", "DrawBlink(0)", "SetTimer(2,100)",
                               "KillTimer(2)", "DrawBlink(1)", "SetTimer(2,100)",
                               "KillTimer(2)", "DrawBlink(0)", "SetTimer(2,100)"}));
    rec.clear();
    Fire();
    // Only the first four entries are compared, since a collapse that leaves no move also arms the
    // closing timer.
    ASSERT_GE(rec.log.size(), 4u);
    EXPECT_EQ(Events(rec.log.begin(), rec.log.begin() + 4),
              (Events{"KillTimer(2)", "DrawBlink(1)", "DrawField",
                      "ShowPlayTitle(" + std::to_string(field.score) + ")"}));
    EXPECT_EQ(field.blinkFrame, 0);
    EXPECT_EQ(field.litGroup, 0);
    for (const auto& line : Picture()) EXPECT_EQ(line.find('x'), std::string::npos);
}

TEST_F(SequencerTest, WithHintsOffTheClickKeepsTheHoverGroup)
{
    app.appFlags = 0;
    StartAndFill();
    // The pointer has not moved since the fill: the blink shows holes and blanks.
    ClickLit();
    EXPECT_EQ(field.litGroup, 0);
    // The blink has to run out first, because a click is ignored while a timer is pending.
    for (int i = 0; i < 4; i++) Fire();

    // The hover highlight lit a group before the click: it stays the blinking group.
    const auto [col, row] = LitCell();
    ASSERT_GE(col, 0);
    const NativeInt hovered = Cell(col, row);
    // Set by hand, in place of the pointer moving over the group.
    field.litGroup = hovered;
    ClickCell(hwnd, hdc, col, row);
    EXPECT_EQ(field.litGroup, hovered);
}

TEST_F(SequencerTest, ClicksDoNothingWhileATimerIsPendingOrOnUnlitCells)
{
    Start();
    rec.clear();
    ClickCell(hwnd, hdc, 4, 0);  // the gate lamp during the opening
    EXPECT_TRUE(rec.log.empty());
    Fire();
    rec.clear();
    // An unlit block.
    for (int col = 0; col < field.cols; col++)
        for (int row = 0; row < field.rows; row++)
            if (Cell(col, row) < LIT_OFFSET) {
                ClickCell(hwnd, hdc, col, row);
                EXPECT_TRUE(rec.log.empty());
                // Ends the outer loop as well, so just one unlit block is tried.
                col = field.cols;
                break;
            }
    ClickLit();
    rec.clear();
    const ScoreInt score = field.score;
    ClickLit();  // during the blink
    EXPECT_TRUE(rec.log.empty());
    EXPECT_EQ(field.score, score);
}

TEST_F(SequencerTest, TheLidClosesFromTheCornersAndLeavesTheIdlePicture)
{
    StartAndFill();
    LeaveOnePairAndAStray();
    ClickLit();
    // Four blink frames; the last one finds the stray block without a partner and arms
    // TIMER_CLOSE.
    for (int i = 0; i < 4; i++) Fire();
    ASSERT_EQ(field.timerId, TIMER_CLOSE);
    rec.clear();
    Fire();

    Events want = {"KillTimer(3)", "DrawCornerLamps(out)"};
    // The lamps move inward from columns 0 and 11 to 5 and 6, one pair a step. Each step turns the
    // previous lamps into wall, code 8, and blanks the rows under the new ones: at k = 1 columns 0
    // and 11 become wall and the lamps stand at 1 and 10.
    for (int k = 0; k <= 5; k++) {
        if (k > 0) {
            want.push_back("DrawCell(" + std::to_string(k - 1) + ",0)=8");
            want.push_back("DrawCell(" + std::to_string(12 - k) + ",0)=8");
        }
        want.push_back("DrawCell(" + std::to_string(k) + ",0)=108");
        want.push_back("DrawCell(" + std::to_string(11 - k) + ",0)=108");
        for (int row = 1; row < 9; row++) {
            want.push_back("DrawCell(" + std::to_string(k) + "," + std::to_string(row) + ")=0");
            want.push_back("DrawCell(" + std::to_string(11 - k) + "," + std::to_string(row) +
                           ")=0");
        }
    }
    want.insert(want.end(), {"StopMusic", "SetTimer(4,500)", "PlayEffect(2)"});
    EXPECT_EQ(rec.log, want);

    // Resetting a copy gives the idle picture to compare with. ResetField works on currentField,
    // so the pointer is switched for the call and then put back.
    FieldState idle = field;
    currentField = &idle;
    ResetField();
    currentField = &field;
    EXPECT_EQ(std::memcmp(idle.cells, field.cells, sizeof field.cells), 0);
    EXPECT_EQ(field.flags & FS_PLAYING, 0);
}

TEST_F(SequencerTest, TheResultRecordsAndOpensTheDialogOwnedByTheField)
{
    StartAndFill();
    LeaveOnePairAndAStray();
    ClickLit();
    for (int i = 0; i < 5; i++) Fire();
    ASSERT_EQ(field.timerId, TIMER_RESULT);
    rec.clear();
    Fire();
    // The score is recorded before the dialog opens, and the idle title comes back after it.
    EXPECT_EQ(rec.log, (Events{"KillTimer(4)", "RecordHiscore(level=0,score=1,mode=0)",
                               "Dialog(VT_HISCORE,field,HISCOREWNDPROC)", "ShowIdleTitle"}));
    EXPECT_EQ(app.lastScore, 1u);
    EXPECT_EQ(field.score, 1);  // kept until the next start
    EXPECT_EQ(field.timerId, 0);
}

// The transitions of a field's states under the start command, as a table.
TEST_F(SequencerTest, StartInEveryState)
{
    struct Case {
        const char* state;
        std::function<void(SequencerTest&)> reach;
        bool resets;        // ResetField, DrawField, StopMusic, ShowIdleTitle
        UINT_PTR killed;    // the pending timer killed, 0 for none
    };
    const Case cases[] = {
        {"idle", [](SequencerTest&) {}, false, 0},
        {"opening", [](SequencerTest& t) { t.Start(); }, false, TIMER_FILL},
        {"playing", [](SequencerTest& t) { t.StartAndFill(); }, true, 0},
        {"blinking",
         [](SequencerTest& t) {
             t.StartAndFill();
             t.ClickLit();
             t.Fire();
         },
         true, TIMER_BLINK},
        {"ending",
         [](SequencerTest& t) {
             t.StartAndFill();
             t.LeaveOnePairAndAStray();
             t.ClickLit();
             for (int i = 0; i < 4; i++) t.Fire();
         },
         true, TIMER_CLOSE},
        {"next stage",
         [](SequencerTest& t) {
             app.appFlags |= AF_CHALLENGE;
             t.StartAndFill();
             t.LeaveOnePair();
             t.ClickLit();
             for (int i = 0; i < 5; i++) t.Fire();
         },
         false, TIMER_FILL},
        {"game over",
         [](SequencerTest& t) {
             t.StartAndFill();
             t.LeaveOnePairAndAStray();
             t.ClickLit();
             for (int i = 0; i < 5; i++) t.Fire();
         },
         false, TIMER_RESULT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // Each case starts afresh; without this the challenge flag, the timers and the field of
        // one state would carry over into the next.
        SetUp();
        c.reach(*this);
        rec.clear();
        Start();
        Events want;
        if (c.killed) want.push_back("KillTimer(" + std::to_string(c.killed) + ")");
        // The states that expect a reset are those where FS_PLAYING is still set: playing,
        // blinking and ending. While the lid opens the flag is not yet set, and once it has closed
        // the flag is clear again, so nothing has to be stopped there.
        if (c.resets) want.insert(want.end(), {"DrawField", "StopMusic", "ShowIdleTitle"});
        want.insert(want.end(), {"ShowPlayTitle(0)", "SetTimer(1,500)", "PlayEffect(0)"});
        EXPECT_EQ(WithoutCells(), want);
        EXPECT_EQ(Picture()[0], "####*00*####");
        for (int row = 1; row < field.rows; row++) EXPECT_EQ(Picture()[row], "000000000000");
        EXPECT_EQ(field.score, 0);
        EXPECT_EQ(field.blinkFrame, 0);
        EXPECT_EQ(field.timerId, TIMER_FILL);
        EXPECT_EQ(rec.activeTimers, (std::set<UINT_PTR>{TIMER_FILL}));

        // The new game fills and plays; nothing of the old one is recorded.
        rec.clear();
        Fire();
        EXPECT_TRUE(rec.contains("StartMusic"));
        EXPECT_TRUE(field.flags & FS_PLAYING);
        LeaveOnePairAndAStray();
        ClickLit();
        while (field.timerId != 0) Fire();
        // The pair is worth 1, so score=1 also shows that the points of the earlier game were
        // dropped. The mode is asked for because the "next stage" case leaves AF_CHALLENGE set.
        EXPECT_EQ(rec.only("RecordHiscore"),
                  Events{"RecordHiscore(level=0,score=1,mode=" + std::to_string(CurrentMode()) +
                         ")"});
    }
}

TEST_F(SequencerTest, StartDuringTheBlinkDropsTheErase)
{
    StartAndFill();
    ClickLit();
    ASSERT_GT(field.score, 0);
    // One of the four frames has run, so the clicked group is still erasing when the start comes.
    Fire();
    Start();
    EXPECT_EQ(field.score, 0);
    Fire();  // the fill of the new game
    // The log has not been cleared in this test, so a second frame of the old blink would have
    // left this entry.
    EXPECT_FALSE(rec.contains("DrawBlink(1)"));
    for (const auto& line : Picture()) EXPECT_EQ(line.find('x'), std::string::npos);
}

TEST_F(SequencerTest, StartBeforeTheResultSkipsTheRecordAndTheDialog)
{
    StartAndFill();
    LeaveOnePairAndAStray();
    ClickLit();
    for (int i = 0; i < 5; i++) Fire();
    ASSERT_TRUE(rec.contains("PlayEffect(2)"));
    ASSERT_EQ(field.timerId, TIMER_RESULT);
    rec.clear();
    Start();
    // The pending timer is now the fill's: the start has killed the result timer, and with it the
    // record and the dialog.
    Fire();
    EXPECT_TRUE(rec.only("RecordHiscore").empty());
    EXPECT_TRUE(rec.only("Dialog").empty());
    // The fill of the new game starts the music again from its beginning.
    EXPECT_TRUE(rec.contains("StartMusic"));
}

TEST_F(SequencerTest, AClearedChallengeStageGoesOnWithScoreAndMusic)
{
    app.appFlags |= AF_CHALLENGE;
    StartAndFill();
    LeaveOnePair();
    ClickLit();
    const ScoreInt score = field.score;
    for (int i = 0; i < 4; i++) Fire();
    ASSERT_EQ(field.timerId, TIMER_CLOSE);
    rec.clear();
    Fire();
    // The last entry tells the two endings apart: the next stage arms the fill timer, where a
    // finished game would arm TIMER_RESULT.
    const Events tail(rec.log.end() - 1, rec.log.end());
    EXPECT_EQ(tail, (Events{"SetTimer(1,500)"}));
    EXPECT_TRUE(rec.only("StopMusic").empty());
    EXPECT_TRUE(rec.only("PlayEffect").empty());

    rec.clear();
    Fire();  // the next stage, 500 ms after the lid closed
    EXPECT_EQ(field.score, score);
    // The fill of a first stage logs both StartMusic and ShowPlayTitle; the fill of a following
    // stage leaves music and title as they are.
    EXPECT_TRUE(rec.only("StartMusic").empty());
    EXPECT_TRUE(rec.only("ShowPlayTitle").empty());
    EXPECT_TRUE(field.flags & FS_PLAYING);
}

TEST_F(SequencerTest, AChallengeStageWithABlockLeftEndsTheGame)
{
    app.appFlags |= AF_CHALLENGE;
    StartAndFill();
    // The next stage needs an empty field, so one stray block leads to the result as in a normal
    // game.
    LeaveOnePairAndAStray();
    ClickLit();
    for (int i = 0; i < 5; i++) Fire();
    EXPECT_TRUE(rec.contains("PlayEffect(2)"));
    EXPECT_EQ(field.timerId, TIMER_RESULT);
    Fire();
    EXPECT_TRUE(rec.contains("RecordHiscore(level=0,score=1,mode=1)"));
}

TEST_F(SequencerTest, ANormalGameEmptiedCompletelyStillEnds)
{
    StartAndFill();
    // The field is emptied just as in a cleared challenge stage, but without AF_CHALLENGE the lid
    // leads to the result.
    LeaveOnePair();
    ClickLit();
    for (int i = 0; i < 5; i++) Fire();
    EXPECT_TRUE(rec.contains("StopMusic"));
    EXPECT_TRUE(rec.contains("PlayEffect(2)"));
    EXPECT_EQ(field.timerId, TIMER_RESULT);
}

// A level change reaches the field as a new size and a reset, without cancelling the
// pending step; the field window does exactly this.
void Relayout(FieldState& field, int level)
{
    FieldFixture::SetLevel(level);
    field.rows = app.levelRows;
    field.cols = app.levelCols;
    // Acts on currentField, which must be the field passed in. It also clears FS_PLAYING, while
    // field.level and field.colours keep the values of the running game.
    ResetField();
}

TEST_F(SequencerTest, ALevelChangeDuringTheBlinkEndsTheGameAtItsOwnLevel)
{
    StartAndFill();
    ClickLit();
    const ScoreInt score = field.score;
    Fire();
    // The reset leaves only blanks and the lid on the larger field, so the collapse finds no move
    // and the game ends with the points it had.
    Relayout(field, 2);
    rec.clear();
    // The remaining blink frames, the collapse (no move), the lid, the result.
    while (field.timerId != 0) Fire();
    EXPECT_TRUE(rec.contains("PlayEffect(2)"));
    // The field's level was fixed at the fill, so the record goes to level 0 although app.level is
    // 2 by now.
    EXPECT_TRUE(rec.contains("RecordHiscore(level=0,score=" + std::to_string(score) +
                             ",mode=0)"));
    EXPECT_EQ(rec.only("Dialog").size(), 1u);
    // The lid closed over the expert field.
    EXPECT_EQ(Picture()[0], "#########**#########");
}

TEST_F(SequencerTest, ALevelChangeDuringTheOpeningStartsTheGameAtTheNewLevel)
{
    Start();
    Relayout(field, 2);
    // Level and colour count are taken over here, at the first fill and not at the start, so both
    // come from the new level.
    Fire();
    EXPECT_EQ(field.level, 2);
    EXPECT_EQ(field.colours, 7);
    EXPECT_TRUE(rec.contains("DrawCell(-1,0)=108"));
    EXPECT_TRUE(rec.contains("DrawCell(20,0)=108"));
    for (const auto& line : Picture()) EXPECT_EQ(line.size(), 20u);
}

TEST_F(SequencerTest, ALevelChangeBeforeTheNextStageKeepsTheLatchedColours)
{
    app.appFlags |= AF_CHALLENGE;
    StartAndFill();
    LeaveOnePair();
    ClickLit();
    for (int i = 0; i < 5; i++) Fire();
    ASSERT_EQ(field.timerId, TIMER_FILL);
    Relayout(field, 1);
    // This fill continues a running game, so it takes the new width of 16 columns but keeps level
    // 0 and its 5 colours.
    Fire();
    EXPECT_EQ(field.cols, 16);
    EXPECT_EQ(field.colours, 5);
    EXPECT_EQ(field.level, 0);
    for (const auto& line : Picture())
        for (char c : line) EXPECT_TRUE((c >= '1' && c <= '5') || (c >= 'a' && c <= 'e')) << c;
}

TEST_F(SequencerTest, ATimerThatCannotBeCreatedAsksRetryThenFreezesOnCancel)
{
    rec.timerFailures = 2;
    rec.messageAnswers = {IDRETRY, IDCANCEL};
    Start();
    const std::string box = "MessageBox(" + kTimerMessage + "|Vitrel|" +
                            std::to_string(MB_RETRYCANCEL | MB_ICONEXCLAMATION) + ")";
    EXPECT_EQ(WithoutCells(), (Events{"ShowPlayTitle(0)", "SetTimer(1,500)failed", box,
                                      "SetTimer(1,500)failed", box, "PlayEffect(0)"}));
    // timerId is set although no timer is running. That keeps clicks out, and it is why the next
    // start is expected to log KillTimer(1).
    EXPECT_EQ(field.timerId, TIMER_FILL);
    EXPECT_TRUE(rec.activeTimers.empty());

    // Frozen: clicks do nothing until the start command.
    rec.clear();
    ClickCell(hwnd, hdc, 4, 0);
    EXPECT_TRUE(rec.log.empty());
    Start();
    EXPECT_EQ(WithoutCells(), (Events{"KillTimer(1)", "ShowPlayTitle(0)", "SetTimer(1,500)",
                                      "PlayEffect(0)"}));
    Fire();
    EXPECT_TRUE(field.flags & FS_PLAYING);
}

TEST_F(SequencerTest, RetryThatSucceedsGoesOn)
{
    rec.timerFailures = 1;
    rec.messageAnswers = {IDRETRY};
    Start();
    EXPECT_EQ(rec.only("MessageBox").size(), 1u);
    EXPECT_EQ(rec.activeTimers, (std::set<UINT_PTR>{TIMER_FILL}));
}

// Every game timer is armed with its own period: the fill 500 ms after the start, each of
// the four blink frames 100 ms, the close 500 ms, then the result or the next stage 500 ms.
TEST_F(SequencerTest, EveryGameTimerHasItsPeriod)
{
    const struct {
        const char* name;
        NativeUint flags;
        Events timers;
    } cases[] = {
        {"a game to its result", AF_HINT,
         {"SetTimer(1,500)", "SetTimer(2,100)", "SetTimer(2,100)", "SetTimer(2,100)",
          "SetTimer(2,100)", "SetTimer(3,500)", "SetTimer(4,500)"}},
        {"a cleared challenge stage to the next", AF_HINT | AF_CHALLENGE,
         {"SetTimer(1,500)", "SetTimer(2,100)", "SetTimer(2,100)", "SetTimer(2,100)",
          "SetTimer(2,100)", "SetTimer(3,500)", "SetTimer(1,500)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        app.appFlags = c.flags;
        StartAndFill();
        LeaveOnePair();
        ClickLit();
        for (int step = 0; step < 5; step++) Fire();  // four blink frames, then the close
        // SetUp cleared the log, so these are the timers of the whole game. Both runs empty the
        // field, and AF_CHALLENGE alone decides whether the last timer is 4 or 1.
        EXPECT_EQ(rec.only("SetTimer"), c.timers);
    }
}

TEST_F(SequencerTest, UnknownTimerIdsAreIgnored)
{
    StartAndFill();
    rec.clear();
    const FieldState before = field;
    // The game's own timers have the ids 1 to 4, so these are the nearest ones outside.
    OnGameTimer(hwnd, hdc, 0);
    OnGameTimer(hwnd, hdc, 5);
    EXPECT_TRUE(rec.log.empty());
    EXPECT_EQ(std::memcmp(&before, &field, sizeof field), 0);
}

// The same seed and the same clicks give the same fields and scores.
TEST_F(SequencerTest, ReplayIsDeterministic)
{
    auto play = [this](uint32_t seed) {
        SetUp();
        SetLevel(2);
        field.rows = 15;
        field.cols = 20;
        ResetField();
        // Set after SetUp, which puts the seed back to 42.
        app.randomSeed = seed;
        std::vector<std::vector<std::string>> fields;
        std::vector<int> scores;
        StartAndFill();
        // When no timer is pending a move is left, so the next lit group is clicked; then the
        // pending timer is fired. The closing lid clears FS_PLAYING and ends the loop, with the
        // result timer still waiting and nothing recorded.
        while (field.flags & FS_PLAYING) {
            if (field.timerId == 0) {
                ClickLit();
                fields.push_back(Picture());
                scores.push_back(field.score);
            }
            Fire();
        }
        return std::make_pair(fields, scores);
    };
    const auto a = play(7);
    const auto b = play(7);
    const auto c = play(8);
    // Without this, two games that ended at once would also count as equal.
    EXPECT_GT(a.second.size(), 3u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a.first, c.first);
}

}  // namespace
