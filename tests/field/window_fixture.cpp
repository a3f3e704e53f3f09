/*
 * Runs the field window in a live frame under Qt and reads its picture back as tile numbers. SetUp
 * resets the shared `app` and writes a pattern with one colour per tile; Configure picks level and
 * cell size, and Create then builds frame and field from them. Playing puts known cells in the
 * field's record and has them painted, while Shown and Mismatches turn screen pixels back into
 * tiles. Messages and Qt events move only when a test pumps them.
 */
#include "tests/field/window_fixture.h"
#include "tests/support/strings.h"

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstring>
#include <filesystem>
#include <map>

#include "field/fieldwnd.h"
#include "field/render.h"
#include "platform/user/internal.h"
#include "state/appstate.h"
#include "state/commands.h"
#include "tests/field/bmp.h"
#include "tests/support/qtapp.h"

// The popup menu the field opens: one drop-down with the start command.
namespace {
#ifdef VT_BUILD16
#define T(s) s
#else
#define T(s) u##s
#endif
// MF_END closes each level of the template: the popup is the last entry of the bar, the start
// command the last of its drop-down.
const VtMenuEntry kPopup[] = {
    {MF_POPUP | MF_END, 0, T("Popup")},
    {MF_END, IDM_START, T("Start")},
};
// With the program's strings, for the messages the window shows.
const VtResource kResources[] = {{VT_RT_MENU, "VT_POPUP", kPopup, 2}, vtProgramStrings};
}  // namespace
const VtResourceTable vtResources = {kResources, 2};

namespace fieldtest {

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { StartTestQt(); }
};
// Registered during static initialisation, so Qt is up before the first test; googletest owns and
// deletes the object.
[[maybe_unused]] ::testing::Environment* const env =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A frame as the program's own behaves towards the field: its close asks the field first.
LRESULT TestFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOSE:
        calls.log.push_back("frame:WM_CLOSE");
        // A zero answer from the field keeps the frame open; with the field already gone, nothing
        // is asked.
        if (!IsWindow(app.hFieldWnd) || SendMessageA(app.hFieldWnd, WM_QUERYENDSESSION, 0, 0))
            DestroyWindow(hwnd);
        return 0;
    case WM_COMMAND:
        calls.log.push_back("frame:command(" + std::to_string(LOWORD(wParam)) + ")");
        return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void RegisterClasses()
{
    // Window classes last for the whole process, while SetUp runs for each test; registering a
    // name twice would fail.
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TestFrameProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "VT_TESTFRAME";
    RegisterClassA(&wc);
    wc.lpfnWndProc = FIELDWNDPROC;
    // With no class brush the default erase paints nothing, so a square the field leaves undrawn
    // is not covered up.
    wc.hbrBackground = nullptr;
#ifdef VT_BUILD16
    // Room for the local handle that Rec reads back with GetWindowWord at offset 0.
    wc.cbWndExtra = 2;
#else
    wc.cbWndExtra = 4;
#endif
    wc.lpszClassName = "VT_FIELD";
    RegisterClassA(&wc);
}

// Inverse of TileColour, built on first use. The 18 tiles lie nine to a row, so tile 13 is column
// 4 of row 1.
std::map<uint32_t, int>& ColourToTile()
{
    static std::map<uint32_t, int> m;
    if (m.empty())
        for (int t = 0; t < 18; t++)
            m[TileColour(t % 9, t / 9)] = t;
    return m;
}

}  // namespace

int TileOf(NativeInt code)
{
    // Tested before the arithmetic, because an erasing cell shows the blank tile whatever its
    // code.
    if (code == CELL_ERASING)
        return 0;
    return code >= LIT_OFFSET ? 9 + (code - LIT_OFFSET) : code;
}

void FieldWindowTest::SetUp()
{
    char tmpl[] = "/tmp/vt-field-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home = tmpl;
    setenv("VT_HOME", home.c_str(), 1);
    RegisterClasses();
    // Also clears the menu handle, so Create loads a new menu for each test.
    std::memset(&app, 0, sizeof app);
    std::strcpy(app.appTitle, "Vitrel");
    app.commandLine = const_cast<LPSTR>("");
    calls = Calls{};
    vt::test::ClearModalHandlers();
    vt::test::ClearModalLog();
    vt::test::SetUnanswered(vt::test::Unanswered::Cancel);
    patternFile = Path("tiles.bmp");
    WriteFile(patternFile, MakePattern(24).bytes);
    std::strcpy(app.patternPath, patternFile.c_str());
    Configure(0, 32, true);
}

void FieldWindowTest::TearDown()
{
    // Some tests destroy the frame themselves. Otherwise this takes the child field with it, and
    // the pump delivers what is still queued before the menu goes.
    if (IsWindow(frame))
        DestroyWindow(frame);
    Pump(0);
    if (app.hPopupMenu)
        DestroyMenu(app.hPopupMenu);
    vt::test::ClearModalHandlers();
    vt::test::SetUnanswered(vt::test::Unanswered::Default);
    currentField = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

// Changes `app` only: a field that already exists keeps its layout until it gets FM_RELAYOUT. The
// level must be a valid index into levelTable.
void FieldWindowTest::Configure(int level, int cellSize, bool hint)
{
    app.level = static_cast<NativeInt>(level);
    app.levelColours = levelTable[level].colours;
    app.levelRows = levelTable[level].rows;
    app.levelCols = levelTable[level].cols;
    app.cellSize = static_cast<NativeInt>(cellSize);
    if (hint)
        app.appFlags |= AF_HINT;
    else
        app.appFlags &= ~AF_HINT;
}

HWND FieldWindowTest::Create()
{
    if (!app.hPopupMenu)
        app.hPopupMenu = LoadMenuA(nullptr, "VT_POPUP");
    // Large enough for the expert field at 64 pixels.
    frame = CreateWindowExA(0, "VT_TESTFRAME", "Vitrel", WS_OVERLAPPEDWINDOW, 0, 0, 1500, 1200,
                            nullptr, nullptr, nullptr, nullptr);
    if (!frame)
        return nullptr;
    app.hFrameWnd = frame;
    // A wall column on each side and one wall row below, none above: 12 x 9 cells at 32 pixels
    // make 448 x 320.
    const int w = (app.levelCols + 2) * app.cellSize;
    const int h = (app.levelRows + 1) * app.cellSize;
    field = CreateWindowExA(0, "VT_FIELD", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, w, h, frame,
                            nullptr, nullptr, nullptr);
    // Creating the field can bring the frame down; the caller then gets null instead of a dead
    // handle.
    if (!IsWindow(frame))
        return field = nullptr;
    ShowWindow(frame, SW_SHOW);
    UpdateWindow(frame);
    Pump();
    return field;
}

// Leaves currentField pointing at the record as well as returning it; Playing relies on this call
// before it touches cells.
FieldState* FieldWindowTest::Rec()
{
#ifdef VT_BUILD16
    const HLOCAL h = GetWindowWord(field, 0);
    currentField = static_cast<FieldState*>(LocalLock(h));
    LocalUnlock(h);
#else
    currentField = reinterpret_cast<FieldState*>(GetWindowLongPtrA(field, GWLP_USERDATA));
#endif
    return currentField;
}

// Returns the tile number, -1 if the sampled points disagree, or -2 if they all show no known tile
// colour. Column -1 is the left wall, so cell (3,2) at 32 pixels starts at x 128, y 64.
int FieldWindowTest::Shown(int col, int row)
{
    const int s = app.cellSize;
    const int left = (col + 1) * s;
    const int top = row * s;
    HDC hdc = GetDC(field);
    int tile = -3;
    // Four extreme corners and the centre, so a tile drawn a pixel off or at the wrong size shows
    // up.
    const POINT points[] = {{left, top},
                            {left + s - 1, top},
                            {left, top + s - 1},
                            {left + s - 1, top + s - 1},
                            {left + s / 2, top + s / 2}};
    for (const POINT& p : points) {
        const COLORREF c = GetPixel(hdc, p.x, p.y);
        // COLORREF keeps red in the low byte; the map's keys have it in the high one.
        const uint32_t rgb = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
        auto it = ColourToTile().find(rgb);
        const int t = (c == CLR_INVALID || it == ColourToTile().end()) ? -2 : it->second;
        if (tile == -3)
            tile = t;
        else if (t != tile)
            tile = -1;
    }
    ReleaseDC(field, hdc);
    return tile;
}

std::vector<std::string> FieldWindowTest::Mismatches(const std::vector<std::vector<int>>& expected)
{
    std::vector<std::string> out;
    for (size_t r = 0; r < expected.size(); r++)
        for (size_t c = 0; c < expected[r].size(); c++) {
            // Index 0 of an expected row is the left wall, hence the shift by one.
            const int col = static_cast<int>(c) - 1;
            const int row = static_cast<int>(r);
            const int shown = Shown(col, row);
            if (shown != expected[r][c])
                out.push_back("(" + std::to_string(col) + "," + std::to_string(row) + ")=" +
                              std::to_string(shown) + " want " + std::to_string(expected[r][c]));
        }
    return out;
}

void FieldWindowTest::Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    MSG m;
    // The body runs at least once, so Pump(0) still makes one full pass. WM_QUIT is dropped and
    // does not end the loop.
    do {
        while (vt::PeekNext(&m))
            if (m.message != WM_QUIT)
                DispatchMessageA(&m);
        QApplication::processEvents();
        if (ms > 0)
            usleep(1000);
    } while (clock.elapsed() < ms);
}

bool FieldWindowTest::PumpUntil(const std::function<bool()>& pred, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds without
    // pumping.
    while (!pred()) {
        if (clock.elapsed() > ms)
            return false;
        Pump(0);
        usleep(1000);
    }
    return true;
}

LRESULT FieldWindowTest::Mouse(UINT msg, int x, int y)
{
    // Sent directly, past the queue, with no button or key flags in wParam; x and y are client
    // pixels.
    return SendMessageA(field, msg, 0, MAKELPARAM(x, y));
}

// Needs a created field. Cells outside the current level stay untouched, and a later entry for the
// same cell wins.
void FieldWindowTest::Playing(const std::vector<Put>& cells)
{
    FieldState* f = Rec();
    for (int col = 0; col < f->cols; col++)
        for (int row = 0; row < f->rows; row++)
            Cell(col, row) = 1;
    for (const Put& p : cells)
        Cell(p.col, p.row) = p.code;
    f->flags |= FS_PLAYING;
    f->timerId = 0;
    f->litGroup = 0;
    SendMessageA(field, FM_REPAINT, 0, 0);
}

}  // namespace fieldtest
