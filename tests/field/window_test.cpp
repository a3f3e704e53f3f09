#include <sys/stat.h>
// The field window: the click and hover zones of the three levels at 32 and 64 pixels, the
// pending-timer rule, the popup menu, dropped files, the quit question, the start-up loop
// and the forwarded commands.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cstring>

#include "core/sequencer.h"
#include "field/fieldwnd.h"
#include "field/render.h"
#include "platform/user/internal.h"
#include "state/appstate.h"
#include "state/commands.h"
#include "tests/field/bmp.h"
#include "tests/field/window_fixture.h"

using namespace fieldtest;
using vt::test::Modal;
using vt::test::ModalKind;

namespace {

std::vector<std::string> ModalTexts()
{
    std::vector<std::string> out;
    for (const auto& r : vt::test::ModalLog())
        out.push_back(r.kind == ModalKind::FileChooser ? "[chooser]"
                      : r.kind == ModalKind::PopupMenu ? "[popup]"
                                                       : r.text);
    return out;
}

void Drop(HWND hwnd, const std::vector<std::string>& files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& f : files)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
    mime.setUrls(urls);
    QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // As a drag would: the drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vt::ClientWidget(hwnd), &enter);
    QApplication::sendEvent(vt::ClientWidget(hwnd), &drop);
}

// ------------------------------------------------------------------------------------------
// Zones of the top row, and the cells below it, by level and cell size.

struct Geometry {
    int level;
    int size;
};
class ZoneTest : public FieldWindowTest, public ::testing::WithParamInterface<Geometry> {
protected:
    int s = 32;
    int cols = 12;
    void SetUp() override
    {
        FieldWindowTest::SetUp();
        s = GetParam().size;
        Configure(GetParam().level, s, true);
        cols = app.levelCols;
        ASSERT_NE(Create(), nullptr);
    }
    // A click on an idle field; true if it started a game. The field is idle again after.
    bool StartsFromIdle(int x, int y)
    {
        FieldState* f = Rec();
        calls.log.clear();
        Mouse(WM_LBUTTONDOWN, x, y);
        const bool started = Rec()->timerId == TIMER_FILL && calls.Count("PlayEffect(0)") == 1;
        if (f->timerId)
            KillTimer(field, static_cast<UINT_PTR>(f->timerId));
        f->timerId = 0;
        ResetField();
        return started;
    }
    // A click during a stage; "restart", "erase" or "nothing".
    std::string DuringGame(int x, int y)
    {
        Playing({{0, 0, 101}, {cols - 1, 0, 101}, {0, 1, 101}});
        calls.log.clear();
        Mouse(WM_LBUTTONDOWN, x, y);
        FieldState* f = Rec();
        std::string what = "nothing";
        if (calls.Count("PlayEffect(0)") == 1 && !(f->flags & FS_PLAYING))
            what = "restart";
        else if (calls.Count("PlayEffect(1)") == 1 && f->timerId == TIMER_BLINK)
            what = "erase";
        if (f->timerId)
            KillTimer(field, static_cast<UINT_PTR>(f->timerId));
        f->timerId = 0;
        return what;
    }
};

INSTANTIATE_TEST_SUITE_P(Levels, ZoneTest,
                         ::testing::Values(Geometry{0, 32}, Geometry{1, 32}, Geometry{2, 32},
                                           Geometry{0, 64}, Geometry{1, 64}, Geometry{2, 64}),
                         [](const auto& info) {
                             return "level" + std::to_string(info.param.level) + "_px" +
                                    std::to_string(info.param.size);
                         });

TEST_P(ZoneTest, GateStartsOnlyWithinItsBounds)
{
    const int left = cols / 2 * s;        // 192 at beginner and 32 pixels
    const int right = (cols / 2 + 2) * s;  // first pixel past the gate
    EXPECT_TRUE(StartsFromIdle(left, 0));
    EXPECT_TRUE(StartsFromIdle(right - 1, s - 1));
    EXPECT_TRUE(StartsFromIdle(left + s, s / 2));
    EXPECT_FALSE(StartsFromIdle(left - 1, 0));
    EXPECT_FALSE(StartsFromIdle(right, 0));
    EXPECT_FALSE(StartsFromIdle(left + 8, s));  // the row below the lid
    // No game on: the corners do nothing.
    EXPECT_FALSE(StartsFromIdle(0, 0));
    EXPECT_FALSE(StartsFromIdle((cols + 2) * s - 1, 0));
}

TEST_P(ZoneTest, CornersRestartDuringAGame)
{
    for (auto [x, y] : {std::pair{0, 0}, {s - 1, s - 1}, {(cols + 1) * s, 0},
                        {(cols + 2) * s - 1, s - 1}, {0, s / 2}})
        EXPECT_EQ(DuringGame(x, y), "restart") << x << "," << y;
    // Column 0 starts at x = cellSize: the top cell there is a lit block.
    EXPECT_EQ(DuringGame(s, 0), "erase");
    EXPECT_EQ(DuringGame((cols + 1) * s - 1, s - 1), "erase");  // the last column's top cell
    EXPECT_EQ(DuringGame(s, s), "erase");                       // row 1 of column 0
    // Below the top row the wall columns are no corners; the gate is a plain block now.
    EXPECT_EQ(DuringGame(s - 1, s), "nothing");
    EXPECT_EQ(DuringGame(cols / 2 * s, 0), "nothing");
    EXPECT_EQ(DuringGame(s, app.levelRows * s), "nothing");  // the bottom wall
}

TEST_P(ZoneTest, HitTestMapsPixelsToCells)
{
    Rec();
    int col = -9, row = -9;
    EXPECT_TRUE(HitTestCell(s, 0, &col, &row));
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 0);
    EXPECT_TRUE(HitTestCell((cols + 1) * s - 1, app.levelRows * s - 1, &col, &row));
    EXPECT_EQ(col, cols - 1);
    EXPECT_EQ(row, app.levelRows - 1);
    EXPECT_FALSE(HitTestCell(s - 1, 0, &col, &row));
    EXPECT_FALSE(HitTestCell((cols + 1) * s, 0, &col, &row));
    EXPECT_FALSE(HitTestCell(s, app.levelRows * s, &col, &row));
}

// ------------------------------------------------------------------------------------------
// Hover highlight

class HoverTest : public FieldWindowTest, public ::testing::WithParamInterface<Geometry> {
protected:
    int s = 32;
    void SetUp() override
    {
        FieldWindowTest::SetUp();
        s = GetParam().size;
        Configure(GetParam().level, s, false);
        ASSERT_NE(Create(), nullptr);
        // Group a: 101 at (0,0) and (5,3); group d: 104 at (2,0) and (7,7); a hole at (3,0).
        Playing({{0, 0, 101}, {5, 3, 101}, {2, 0, 104}, {7, 7, 104}, {3, 0, CELL_HOLE}});
    }
    void MoveTo(int col, int row) { Mouse(WM_MOUSEMOVE, (col + 1) * s + s / 3, row * s + s / 2); }
    // The tiles the two groups show now.
    std::pair<int, int> Groups()
    {
        const int a0 = Shown(0, 0), a1 = Shown(5, 3), d0 = Shown(2, 0), d1 = Shown(7, 7);
        return {a0 == a1 ? a0 : -1, d0 == d1 ? d0 : -1};
    }
};

INSTANTIATE_TEST_SUITE_P(Sizes, HoverTest, ::testing::Values(Geometry{0, 32}, Geometry{2, 64}),
                         [](const auto& info) {
                             return "level" + std::to_string(info.param.level) + "_px" +
                                    std::to_string(info.param.size);
                         });

TEST_P(HoverTest, LightsExactlyTheGroupUnderThePointer)
{
    EXPECT_EQ(Groups(), std::make_pair(1, 4));
    MoveTo(0, 0);
    EXPECT_EQ(Rec()->litGroup, 101);
    EXPECT_EQ(Groups(), std::make_pair(10, 4));
    MoveTo(5, 3);  // another block of the same group
    EXPECT_EQ(Rec()->litGroup, 101);
    EXPECT_EQ(Groups(), std::make_pair(10, 4));
    MoveTo(7, 7);
    EXPECT_EQ(Rec()->litGroup, 104);
    EXPECT_EQ(Groups(), std::make_pair(1, 13));
    EXPECT_EQ(Shown(1, 0), 1);  // plain blocks stay plain
    EXPECT_EQ(Shown(3, 0), TileOf(CELL_HOLE));
}

TEST_P(HoverTest, MovingOffALitBlockDarkensIt)
{
    const int rows = app.levelRows;
    const int cols = app.levelCols;
    // A wall column, the bottom wall, a plain block, a hole, a corner, past the window.
    const struct {
        const char* what;
        int x, y;
    } places[] = {{"left wall", s / 2, 3 * s}, {"right wall", (cols + 1) * s + 1, 2 * s},
                  {"bottom wall", 3 * s, rows * s + 2}, {"plain block", 2 * s, s},
                  {"hole", 4 * s + 3, 0}, {"corner", 0, 0}, {"beyond", (cols + 2) * s + 40, 10}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.what);
        MoveTo(2, 0);
        ASSERT_EQ(Groups(), std::make_pair(1, 13));
        Mouse(WM_MOUSEMOVE, p.x, p.y);
        EXPECT_EQ(Rec()->litGroup, 0);
        EXPECT_EQ(Groups(), std::make_pair(1, 4));
    }
}

TEST_P(HoverTest, HintDisplayOnMakesMovesDoNothing)
{
    Configure(GetParam().level, s, true);
    Rec()->litGroup = 0;
    Mouse(WM_MOUSEMOVE, (0 + 1) * s + 2, 2);
    EXPECT_EQ(Rec()->litGroup, 0);
    EXPECT_EQ(Groups(), std::make_pair(1, 4));  // still as last drawn: nothing redrawn
    Rec()->litGroup = 104;
    Mouse(WM_MOUSEMOVE, s / 2, s / 2);  // onto the wall: still nothing
    EXPECT_EQ(Rec()->litGroup, 104);
}

TEST_P(HoverTest, NoHighlightWhileIdle)
{
    Rec()->flags &= ~FS_PLAYING;
    MoveTo(0, 0);
    EXPECT_EQ(Rec()->litGroup, 0);
    EXPECT_EQ(Groups(), std::make_pair(1, 4));
}

// Hint display off: the group the pointer lit is the one the blink shows lit; without a
// move since the last blink, the erased cells blink as blanks. Timer messages come as
// WM_TIMER, as the platform's timer sends them.
TEST_P(HoverTest, BlinkShowsTheGroupTheHoverLit)
{
    for (bool moved : {true, false}) {
        SCOPED_TRACE(moved ? "moved onto the group" : "no move");
        Playing({{0, 0, 101}, {5, 3, 101}, {2, 0, 104}, {7, 7, 104}});
        if (moved)
            MoveTo(2, 0);
        Mouse(WM_LBUTTONDOWN, (2 + 1) * s + 1, 1);
        FieldState* f = Rec();
        ASSERT_EQ(f->timerId, TIMER_BLINK);
        EXPECT_EQ(Cell(7, 7), CELL_ERASING);
        const int lit = moved ? TileOf(104) : TileOf(CELL_BLANK);
        const int frames[] = {TileOf(CELL_HOLE), lit, TileOf(CELL_HOLE), lit};
        for (int frame = 0; frame < 3; frame++) {
            SendMessageA(field, WM_TIMER, TIMER_BLINK, 0);
            EXPECT_EQ(Shown(2, 0), frames[frame]) << frame;
            EXPECT_EQ(Shown(7, 7), frames[frame]) << frame;
            EXPECT_EQ(Shown(0, 0), 1);  // the other group stays dark
        }
        SendMessageA(field, WM_TIMER, TIMER_BLINK, 0);  // the fourth frame, then the collapse
        EXPECT_EQ(f->litGroup, 0);
        EXPECT_NE(Cell(7, 7), CELL_ERASING);
        if (f->timerId)
            KillTimer(field, static_cast<UINT_PTR>(f->timerId));
        f->timerId = 0;
    }
}

// ------------------------------------------------------------------------------------------
// While a game timer is pending

class WindowTest : public FieldWindowTest {};

TEST_F(WindowTest, PendingTimerStopsClicksAndMovesButNotThePopupMenu)
{
    Configure(0, 32, false);
    ASSERT_NE(Create(), nullptr);
    Playing({{0, 0, 101}, {1, 0, 101}});
    for (NativeInt timer : {TIMER_FILL, TIMER_BLINK, TIMER_CLOSE, TIMER_RESULT}) {
        SCOPED_TRACE(timer);
        FieldState* f = Rec();
        f->timerId = timer;  // recorded, as after a timer that could not be made
        calls.log.clear();
        Mouse(WM_MOUSEMOVE, 40, 10);  // onto a lit block
        Mouse(WM_LBUTTONDOWN, 40, 10);
        Mouse(WM_LBUTTONDOWN, 5, 5);  // a corner
        EXPECT_EQ(f->litGroup, 0);
        EXPECT_EQ(Cell(0, 0), 101);
        EXPECT_EQ(f->timerId, timer);
        EXPECT_TRUE(f->flags & FS_PLAYING);
        EXPECT_EQ(calls.log, std::vector<std::string>{});
        EXPECT_EQ(Shown(0, 0), 1);

        bool opened = false;
        vt::test::OnNextModal([&](const Modal& m) {
            opened = m.Kind() == ModalKind::PopupMenu;
            EXPECT_EQ(m.Type() & TPM_RIGHTBUTTON, static_cast<UINT>(TPM_RIGHTBUTTON));
            m.ChooseCommand(IDM_START);
        });
        Mouse(WM_RBUTTONUP, 100, 100);
        EXPECT_TRUE(opened);
        Pump();
        // The chosen command goes to the frame, the popup menu's owner.
        EXPECT_EQ(calls.Count("frame:command(1)"), 1);
    }
    Rec()->timerId = 0;
}

// ------------------------------------------------------------------------------------------
// Dropped files

TEST_F(WindowTest, OnlyTheFirstDroppedFileLoads)
{
    ASSERT_NE(Create(), nullptr);
    const std::string second = Path("second.bmp");
    const std::string bad = Path("wide.bmp");
    WriteFile(second, MakePattern(8).bytes);
    WriteFile(bad, MakePattern(24, false, 289, 64).bytes);

    Drop(field, {second, bad});
    Pump();
    EXPECT_STREQ(app.patternPath, second.c_str());
    EXPECT_EQ(calls.settings, std::vector<std::string>{"BitmapFile1=" + second});
    EXPECT_EQ(ModalTexts(), std::vector<std::string>{});
    EXPECT_EQ(Shown(0, 1), 0);  // repainted from the new pattern

    calls.settings.clear();
    HBITMAP before = hPattern;
    Drop(field, {bad, second, patternFile});
    Pump();
    EXPECT_STREQ(app.patternPath, bad.c_str());
    EXPECT_EQ(ModalTexts(),
              (std::vector<std::string>{"ファイルの形式が違います。", "模様を変更できません。"}));
    EXPECT_EQ(calls.settings, std::vector<std::string>{});
    EXPECT_EQ(hPattern, before);
    SendMessageA(field, FM_REPAINT, 0, 0);
    EXPECT_EQ(Shown(0, 1), 0);  // the old tiles are still there to draw with
}

// A dropped path that patternPath cannot hold is refused whole, never cut into another name.
TEST_F(WindowTest, ADroppedPathTooLongIsRefused)
{
    ASSERT_NE(Create(), nullptr);
    std::string dir = Path("");
    while (dir.size() < 300) dir += "d";
    ::mkdir(dir.c_str(), 0700);
    const std::string longPath = dir + "/p.bmp";
    WriteFile(longPath, MakePattern(8).bytes);
    const std::string before = app.patternPath;
    HBITMAP old = hPattern;
    Drop(field, {longPath});
    Pump();
    EXPECT_EQ(app.patternPath, before);
    EXPECT_EQ(hPattern, old);
    EXPECT_EQ(ModalTexts(),
              (std::vector<std::string>{"ファイルがオープンできません。", "模様を変更できません。"}));
    EXPECT_EQ(calls.settings, std::vector<std::string>{});
}

// Through the real layer: each refused file gives the loader's message and then the change
// message, and leaves the pattern on screen and the stored setting as they were.
TEST_F(WindowTest, RefusedPatternsLeavePatternAndSetting)
{
    ASSERT_NE(Create(), nullptr);
    std::vector<uint8_t> tiny = MakePattern(24).bytes;
    tiny.resize(13);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // empty: no such file
        const char* message;
    };
    std::vector<Case> cases = {
        {"missing.bmp", {}, "ファイルがオープンできません。"},
        {"tiny.bmp", tiny, "ファイルを読み込みできません。"},
        {"wide.bmp", MakePattern(8, false, 289, 64).bytes, "ファイルの形式が違います。"},
        {"tall.bmp", MakePattern(8, false, 288, 128).bytes, "ファイルの形式が違います。"},
        {"topdown.bmp", MakePattern(24, false, 288, -64).bytes, "ファイルの形式が違います。"},
    };
#ifdef VT_BUILD16
    BmpFile big = MakePattern(24);
    big.Set32(OFF_FILE_SIZE, 0x10000);
    cases.push_back({"big.bmp", big.bytes, "メモリが足りません。"});
#endif
    const HBITMAP before = hPattern;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::test::ClearModalLog();
        if (!c.bytes.empty())
            WriteFile(Path(c.name), c.bytes);
        Drop(field, {Path(c.name)});
        Pump();
        EXPECT_EQ(ModalTexts(), (std::vector<std::string>{c.message, "模様を変更できません。"}));
        EXPECT_EQ(hPattern, before);
        EXPECT_EQ(calls.settings, std::vector<std::string>{});
        SendMessageA(field, FM_REPAINT, 0, 0);
        EXPECT_EQ(Shown(0, 1), 0);
        EXPECT_EQ(Shown(5, 0), TileOf(CELL_GATE));
    }
}

// Through the real layer: the depths and the compression a pattern may have all load, and
// their tiles are drawn.
TEST_F(WindowTest, PatternsOfEachDepthLoadAndDraw)
{
    ASSERT_NE(Create(), nullptr);
    const struct {
        const char* name;
        int bits;
        bool rle;
    } cases[] = {{"p1.bmp", 1, false}, {"p4.bmp", 4, false}, {"p8.bmp", 8, false},
                 {"rle8.bmp", 8, true}, {"p24.bmp", 24, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.settings.clear();
        vt::test::ClearModalLog();
        WriteFile(Path(c.name), MakePattern(c.bits, c.rle).bytes);
        Drop(field, {Path(c.name)});
        Pump();
        EXPECT_EQ(ModalTexts(), std::vector<std::string>{});
        EXPECT_EQ(calls.settings, std::vector<std::string>{"BitmapFile1=" + Path(c.name)});
        if (c.bits == 1) {
            // Two colours only: the wall tile (8, even) black, the gate tile (17, odd) white.
            HDC hdc = GetDC(field);
            EXPECT_EQ(GetPixel(hdc, 2, 2) & 0xFFFFFF, 0u);
            EXPECT_EQ(GetPixel(hdc, 6 * 32 + 2, 2) & 0xFFFFFF, 0xFFFFFFu);
            ReleaseDC(field, hdc);
        } else {
            EXPECT_EQ(Shown(0, 1), 0);
            EXPECT_EQ(Shown(-1, 1), TileOf(CELL_WALL));
            EXPECT_EQ(Shown(5, 0), c.bits == 4 ? 1 : TileOf(CELL_GATE));  // 4 bits: tile 17 as 1
        }
    }
}

// ------------------------------------------------------------------------------------------
// The quit question

TEST_F(WindowTest, NoQuestionWithoutAGame)
{
    ASSERT_NE(Create(), nullptr);
    for (NativeInt timer : {0, 1, 4}) {  // idle, lid opening, result pending
        Rec()->timerId = timer;
        EXPECT_NE(SendMessageA(field, WM_QUERYENDSESSION, 0, 0), 0);
    }
    Rec()->timerId = 0;
    EXPECT_EQ(ModalTexts(), std::vector<std::string>{});
}

TEST_F(WindowTest, QuestionDuringAGameAndCancelKeepsIt)
{
    ASSERT_NE(Create(), nullptr);
    Playing({{0, 0, 101}, {3, 3, 102}});
    Rec()->score = 42;
    Rec()->litGroup = 102;
    const FieldState before = *Rec();
    vt::test::OnNextModal([&](const Modal& m) {
        EXPECT_EQ(m.Text(), "プレイ中ですが、終了してもよろしいですか？");
        EXPECT_EQ(m.Caption(), "Vitrel");
        EXPECT_EQ(m.Type(), static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
        m.Press(IDCANCEL);
    });
    EXPECT_EQ(SendMessageA(field, WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_EQ(std::memcmp(&before, Rec(), sizeof before), 0);

    // The frame's close asks the same; Cancel keeps both windows.
    vt::test::OnNextModal([](const Modal& m) { m.Press(IDCANCEL); });
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_TRUE(IsWindow(field));

    vt::test::OnNextModal([](const Modal& m) { m.Press(IDOK); });
    EXPECT_NE(SendMessageA(field, WM_QUERYENDSESSION, 0, 0), 0);
}

// ------------------------------------------------------------------------------------------
// Start-up

TEST_F(WindowTest, CommandLinePatternThatLoadsIsStored)
{
    app.commandLine = app.patternPath;
    ASSERT_NE(Create(), nullptr);
    EXPECT_TRUE(Rec()->flags & FS_LOADED);
    EXPECT_EQ(calls.settings, std::vector<std::string>{"BitmapFile1=" + patternFile});
    EXPECT_EQ(ModalTexts(), std::vector<std::string>{});
    EXPECT_EQ(app.hFieldWnd, field);
}

TEST_F(WindowTest, StoredPatternThatLoadsWritesNothing)
{
    ASSERT_NE(Create(), nullptr);
    EXPECT_TRUE(Rec()->flags & FS_LOADED);
    EXPECT_EQ(calls.settings, std::vector<std::string>{});
    // The record starts as the idle field of the level.
    FieldState* f = Rec();
    EXPECT_EQ(f->rows, 9);
    EXPECT_EQ(f->cols, 12);
    EXPECT_EQ(f->timerId, 0);
    EXPECT_FALSE(f->flags & FS_PLAYING);
    EXPECT_EQ(Cell(5, 0), CELL_GATE);
}

TEST_F(WindowTest, NothingLoadsAndTheDialogIsCancelled)
{
    std::strcpy(app.patternPath, Path("missing.bmp").c_str());
    vt::test::OnNextModal([](const Modal& m) { m.Press(IDOK); });  // cannot be opened
    vt::test::OnNextModal([](const Modal& m) {                      // choose one, please
        EXPECT_EQ(m.Type(), static_cast<UINT>(MB_OK));
        m.Press(IDOK);
    });
    vt::test::OnNextModal([](const Modal& m) {
        EXPECT_EQ(m.Kind(), ModalKind::FileChooser);
        m.Cancel();
    });
    vt::test::OnNextModal([](const Modal& m) {
        EXPECT_EQ(m.Type(), static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        m.Press(IDOK);
    });
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(ModalTexts(), (std::vector<std::string>{
                                "ファイルがオープンできません。",
                                "起動時に読み込む模様を選択してください。", "[chooser]",
                                "模様を読み込めません。終了します。"}));
    EXPECT_EQ(calls.Count("frame:WM_CLOSE"), 1);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(calls.settings, std::vector<std::string>{});
}

TEST_F(WindowTest, StartUpDialogTriesAgainUntilAPatternLoads)
{
    const std::string bad = Path("tall.bmp");
    WriteFile(bad, MakePattern(8, false, 288, 128).bytes);
    std::strcpy(app.patternPath, bad.c_str());
    vt::test::SetUnanswered(vt::test::Unanswered::Cancel);  // the message boxes
    vt::test::OnNextModal([](const Modal& m) { m.Press(IDOK); });
    vt::test::OnNextModal([](const Modal& m) { m.Press(IDOK); });
    vt::test::OnNextModal([&](const Modal& m) {
        EXPECT_EQ(m.Caption(), "模様の選択");
        m.ChooseFile(bad);
    });
    vt::test::OnNextModal([](const Modal& m) { m.Press(IDOK); });
    vt::test::OnNextModal([&](const Modal& m) { m.ChooseFile(patternFile); });
    ASSERT_NE(Create(), nullptr);
    EXPECT_EQ(ModalTexts(), (std::vector<std::string>{
                                "ファイルの形式が違います。",
                                "起動時に読み込む模様を選択してください。", "[chooser]",
                                "ファイルの形式が違います。", "[chooser]"}));
    EXPECT_TRUE(Rec()->flags & FS_LOADED);
    EXPECT_EQ(calls.settings, std::vector<std::string>{"BitmapFile1=" + patternFile});
    EXPECT_EQ(Shown(0, 1), 0);
}

#ifdef VT_BUILD16
// With no room in the local heap for the record, the program says so and closes.
TEST_F(WindowTest, NoRoomForTheRecordClosesTheProgram)
{
    std::vector<HLOCAL> taken;
    for (HLOCAL h; (h = LocalAlloc(LHND, 1)) != 0;)
        taken.push_back(h);
    vt::test::OnNextModal([](const Modal& m) {
        EXPECT_EQ(m.Type(), static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        m.Press(IDOK);
    });
    const HWND created = Create();
    for (HLOCAL h : taken)
        LocalFree(h);
    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(ModalTexts(), std::vector<std::string>{"メモリが足りません。"});
    EXPECT_EQ(calls.Count("frame:WM_CLOSE"), 1);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(calls.settings, std::vector<std::string>{});
}
#endif

// ------------------------------------------------------------------------------------------
// Commands forwarded by the frame, and the private messages

TEST_F(WindowTest, PatternCommand)
{
    ASSERT_NE(Create(), nullptr);
    const std::string bad = Path("tall.bmp");
    WriteFile(bad, MakePattern(8, false, 288, 128).bytes);
    const std::string other = Path("other.bmp");
    WriteFile(other, MakePattern(4).bytes);

    vt::test::OnNextModal([](const Modal& m) {
        EXPECT_EQ(m.Caption(), "模様の変更");
        m.Cancel();
    });
    SendMessageA(field, WM_COMMAND, IDM_PATTERN, 0);
    EXPECT_EQ(ModalTexts(), std::vector<std::string>{"[chooser]"});

    vt::test::ClearModalLog();
    vt::test::OnNextModal([&](const Modal& m) { m.ChooseFile(bad); });
    vt::test::OnNextModal([](const Modal& m) { m.Press(IDOK); });
    vt::test::OnNextModal([](const Modal& m) {
        EXPECT_EQ(m.Type(), static_cast<UINT>(MB_OK));
        m.Press(IDOK);
    });
    SendMessageA(field, WM_COMMAND, IDM_PATTERN, 0);
    EXPECT_EQ(ModalTexts(), (std::vector<std::string>{"[chooser]", "ファイルの形式が違います。",
                                                      "模様を変更できません。"}));
    EXPECT_EQ(calls.settings, std::vector<std::string>{});
    EXPECT_STREQ(app.patternPath, bad.c_str());  // offered again by the next dialog

    vt::test::OnNextModal([&](const Modal& m) {
        EXPECT_EQ(m.Text(), bad);
        m.ChooseFile(other);
    });
    SendMessageA(field, WM_COMMAND, IDM_PATTERN, 0);
    EXPECT_EQ(calls.settings, std::vector<std::string>{"BitmapFile1=" + other});
    Pump();
    EXPECT_EQ(Shown(0, 1), 0);
}

TEST_F(WindowTest, MusicCommandsOnlyDuringAGame)
{
    ASSERT_NE(Create(), nullptr);
    const struct {
        bool playing;
        bool midi;
        UINT command;
        std::vector<std::string> calls;
    } cases[] = {
        {false, true, IDM_MUSIC, {}},
        {false, true, IDM_MUSICFILE, {}},
        {true, true, IDM_MUSIC, {"StartMusic", "PauseMusic(0)"}},
        {true, false, IDM_MUSIC, {"StopMusic"}},
        {true, true, IDM_MUSICFILE, {"StartMusic", "PauseMusic(0)"}},
        {true, false, IDM_MUSICFILE, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + (c.playing ? " playing" : " idle") +
                     (c.midi ? " music on" : " music off"));
        FieldState* f = Rec();
        f->flags = c.playing ? (f->flags | FS_PLAYING) : (f->flags & ~FS_PLAYING);
        app.appFlags = c.midi ? (app.appFlags | AF_MIDI_ON) : (app.appFlags & ~AF_MIDI_ON);
        calls.log.clear();
        SendMessageA(field, WM_COMMAND, c.command, 0);
        EXPECT_EQ(calls.log, c.calls);
    }
}

TEST_F(WindowTest, StartCommandStartsAndRelayoutKeepsThePendingTimer)
{
    Configure(2, 32, true);
    ASSERT_NE(Create(), nullptr);
    SendMessageA(field, WM_COMMAND, IDM_START, 0);
    FieldState* f = Rec();
    EXPECT_EQ(f->timerId, TIMER_FILL);
    EXPECT_EQ(Cell(9, 0), CELL_BLANK);  // the lid opened

    Configure(0, 32, true);
    SendMessageA(field, FM_RELAYOUT, 0, 0);
    EXPECT_EQ(f->rows, 9);
    EXPECT_EQ(f->cols, 12);
    EXPECT_EQ(f->timerId, TIMER_FILL);
    EXPECT_EQ(Cell(5, 0), CELL_GATE);
    EXPECT_EQ(Shown(5, 0), TileOf(CELL_GATE));
    EXPECT_EQ(Shown(4, 0), TileOf(CELL_WALL));

    // The pending fill then fills the new field, through WM_TIMER.
    EXPECT_TRUE(PumpUntil([&] { return (f->flags & FS_PLAYING) != 0; }));
    EXPECT_EQ(f->timerId, 0);
    EXPECT_EQ(calls.Count("StartMusic"), 1);
    EXPECT_GE(Shown(11, 8), 1);
    EXPECT_LE(Shown(11, 8), 16);
}

TEST_F(WindowTest, UnknownCommandGoesToTheDefault)
{
    ASSERT_NE(Create(), nullptr);
    calls.log.clear();
    EXPECT_EQ(SendMessageA(field, WM_COMMAND, IDM_HISCORE, 0), 0);
    EXPECT_EQ(calls.log, std::vector<std::string>{});
}

TEST_F(WindowTest, DestroyFreesPatternAndTimer)
{
    ASSERT_NE(Create(), nullptr);
    SendMessageA(field, WM_COMMAND, IDM_START, 0);
    ASSERT_EQ(Rec()->timerId, TIMER_FILL);
    DestroyWindow(frame);
    EXPECT_EQ(hPattern, nullptr);
    EXPECT_EQ(currentField, nullptr);
    calls.log.clear();
    Pump(700);  // no fill can come
    EXPECT_EQ(calls.log, std::vector<std::string>{});
}

}  // namespace
