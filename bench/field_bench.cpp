// The field's two redraws that matter for speed, at 64 pixels on the expert field, drawn
// through the layer onto a window: the hover redraw (one group goes dark, another lights
// up) and a full DrawField. Times are per redraw, in microseconds.
//
// BM_PointerMoveNoChange: the whole path of a pointer move that changes nothing on screen
// (the pointer stays on the lit group), from Qt's mouse event on the field window through
// the program's message loop (GetMessageA, TranslateAccelerator, TranslateMessage,
// DispatchMessageA) to the field's procedure. Its CPU time is the cost per move.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QTest>
#include <cstring>

#include "core/field.h"
#include "core/rules.h"
#include "field/fieldwnd.h"
#include "field/pattern.h"
#include "field/render.h"
#include "platform/user/internal.h"
#include "state/appstate.h"

namespace {

FieldState field;
HWND window;

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// An expert field as after a fill, its exposed groups marked, hint display off.
bool Setup()
{
    std::memset(&app, 0, sizeof app);
    std::strcpy(app.appTitle, "Vitrel");
    std::strcpy(app.patternPath, VT_SOURCE_DIR "/data/BLOCK.BMP");
    app.level = LEVEL_EXPERT;
    app.levelColours = levelTable[2].colours;
    app.levelRows = levelTable[2].rows;
    app.levelCols = levelTable[2].cols;
    app.cellSize = 64;
    app.randomSeed = 12345;
    field = FieldState{};
    field.rows = app.levelRows;
    field.cols = app.levelCols;
    field.colours = app.levelColours;
    field.flags = FS_PLAYING;
    currentField = &field;
    for (int col = 0; col < field.cols; col++)
        for (int row = 0; row < field.rows; row++)
            Cell(col, row) = NextColour();
    MarkExposed();

    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "VT_BENCH";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "VT_BENCH", "bench", WS_OVERLAPPED, 0, 0, 22 * 64, 16 * 64 + 40,
                             nullptr, nullptr, nullptr, nullptr);
    app.hFrameWnd = window;
    HDC hdc = GetDC(window);
    const int loaded = LoadPattern(hdc);
    ReleaseDC(window, hdc);
    return window != nullptr && loaded;
}

// The top-row cells of two different lit groups, as pointer positions.
bool TwoGroups(POINT* a, POINT* b)
{
    NativeInt first = 0;
    for (int col = 0; col < field.cols; col++) {
        const NativeInt code = Cell(col, 0);
        if (code <= LIT_OFFSET)
            continue;
        const POINT p{(col + 1) * 64 + 10, 10};
        if (first == 0) {
            first = code;
            *a = p;
        } else if (code != first) {
            *b = p;
            return true;
        }
    }
    return false;
}

void BM_HoverRedraw(benchmark::State& state)
{
    POINT a{}, b{};
    if (!TwoGroups(&a, &b)) {
        state.SkipWithError("no two lit groups");
        return;
    }
    HDC hdc = GetDC(window);
    OnFieldHover(hdc, a.x, a.y);
    bool toB = true;
    for (auto _ : state) {
        const POINT& p = toB ? b : a;
        OnFieldHover(hdc, p.x, p.y);  // one group dark, the other lit
        toB = !toB;
    }
    ReleaseDC(window, hdc);
    // Cells redrawn per move: the group going dark and the one lighting up.
    int cells = 0;
    const NativeInt codeA = Cell(a.x / 64 - 1, 0), codeB = Cell(b.x / 64 - 1, 0);
    for (int i = 0; i < CELL_COUNT; i++)
        cells += field.cells[i] == codeA || field.cells[i] == codeB;
    state.counters["cells"] = cells;
}
BENCHMARK(BM_HoverRedraw)->Unit(benchmark::kMicrosecond);

void BM_DrawField(benchmark::State& state)
{
    HDC hdc = GetDC(window);
    for (auto _ : state)
        DrawField(hdc);
    ReleaseDC(window, hdc);
}
BENCHMARK(BM_DrawField)->Unit(benchmark::kMicrosecond);

// A field window of the game's own class inside a plain frame, holding the bench's field.
HWND FieldWindow()
{
    static HWND fieldWnd = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = FIELDWNDPROC;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.lpszClassName = "VT_BENCH_FIELD";
        RegisterClassA(&wc);
        HWND frame = CreateWindowExA(0, "VT_BENCH", "bench", WS_OVERLAPPED, 0, 0, 23 * 64,
                                     17 * 64 + 40, nullptr, nullptr, nullptr, nullptr);
        app.hFrameWnd = frame;
        HWND f = CreateWindowExA(0, "VT_BENCH_FIELD", nullptr, WS_CHILD | WS_VISIBLE, 0, 0,
                                 22 * 64, 16 * 64, frame, nullptr, nullptr, nullptr);
        ShowWindow(frame, SW_SHOW);
        if (auto* own = reinterpret_cast<FieldState*>(GetWindowLongPtrA(f, GWLP_USERDATA)))
            *own = field;
        return f;
    }();
    return fieldWnd;
}

// Takes what the program's loop would take now, as it would (GetMessageA without its wait).
void RunLoopTurns(HWND frame)
{
    MSG msg;
    while (vt::PeekNext(&msg)) {
        if (!TranslateAccelerator(frame, nullptr, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

void BM_PointerMoveNoChange(benchmark::State& state)
{
    POINT a{}, b{};
    HWND f = FieldWindow();
    if (!f || !TwoGroups(&a, &b)) {
        state.SkipWithError("no field window");
        return;
    }
    QWidget* client = vt::ClientWidget(f);
    HWND frame = GetParent(f);
    RunLoopTurns(frame);
    QTest::mouseMove(client, QPoint(a.x, a.y));  // lights the group under the pointer
    RunLoopTurns(frame);
    int step = 0;
    for (auto _ : state) {
        // Within the lit cell: nothing changes on screen.
        const int d = (step++ & 1) ? 20 : 10;
        QTest::mouseMove(client, QPoint(a.x - 10 + d, a.y - 10 + d));
        RunLoopTurns(frame);
    }
}
BENCHMARK(BM_PointerMoveNoChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication qt(qtArgc, qtArgv);
    if (!Setup())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
