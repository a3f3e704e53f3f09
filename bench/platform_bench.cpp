// A whole field drawn as the game draws it, beside a plain copy of as many pixels.
//
// BM_FieldDraw: the expert field at the enlarged cell size, 302 tiles (two corner lamps and
// 20 x 15 cells) of 64 pixels from 32-pixel tiles of the pattern, each through its own
// memory context (CreateCompatibleDC, SelectObject, StretchBlt, SelectObject, DeleteDC) onto
// a 22 x 16-cell window. BM_PlainCopy: one QPainter drawImage of 302 x 64 x 64 pixels onto
// a surface of the same size. BM_DrawOverCopy: the two interleaved, one of each per round,
// and the median of the per-round ratios of their CPU times (counter "ratio"): the figure
// that matters, and one that load on the machine moves far less than either time alone.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <vector>

#include "platform/winapi.h"

namespace {

constexpr int kCell = 64;
constexpr int kCols = 20, kRows = 15;
constexpr int kWidth = (kCols + 2) * kCell, kHeight = (kRows + 1) * kCell;

HWND window = nullptr;
HBITMAP pattern = nullptr;

void Setup()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "VT_BENCH";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "VT_BENCH", "", 0x02CA0000, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    RECT c, w;
    GetClientRect(window, &c);
    GetWindowRect(window, &w);
    MoveWindow(window, 0, 0, (w.right - w.left) + kWidth - c.right,
               (w.bottom - w.top) + kHeight - c.bottom, FALSE);
    // A 288 x 64 pattern of 24 bits, bottom-up, as the game loads it.
    std::vector<uint8_t> bits(288 * 3 * 64);
    for (size_t i = 0; i < bits.size(); i++)
        bits[i] = uint8_t(i * 31);
    BITMAPINFOHEADER h{40, 288, 64, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    pattern = CreateDIBitmap(nullptr, &h, CBM_INIT, bits.data(), reinterpret_cast<BITMAPINFO*>(&h),
                             DIB_RGB_COLORS);
}

void Tile(HDC hdc, int col, int row, int code)
{
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, pattern);
    StretchBlt(hdc, col * kCell, row * kCell, kCell, kCell, mem, (code % 9) * 32,
               (code / 9) * 32, 32, 32, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void DrawField()
{
    HDC hdc = GetDC(window);
    Tile(hdc, 0, 0, 8);
    Tile(hdc, kCols + 1, 0, 8);
    for (int row = 0; row < kRows; row++)
        for (int col = 0; col < kCols; col++)
            Tile(hdc, col + 1, row, (col * 7 + row) % 18);
    ReleaseDC(window, hdc);
    benchmark::DoNotOptimize(GetPixel(hdc, 0, 0));
}

void BM_FieldDraw(benchmark::State& state)
{
    for (auto _ : state) {
        DrawField();
        state.PauseTiming();
        QCoreApplication::processEvents();  // shows it, as the next loop turn would
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 302);
}
BENCHMARK(BM_FieldDraw)->Unit(benchmark::kMicrosecond);

// 302 x 64 x 64 pixels = 1208 x 1024.
struct PlainCopy {
    QImage source{1208, 1024, QImage::Format_RGB32};
    QImage target{kWidth, kHeight, QImage::Format_RGB32};
    PlainCopy() { source.fill(qRgb(1, 2, 3)); }
    void Run()
    {
        QPainter p(&target);
        p.drawImage(0, 0, source);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
};

void BM_PlainCopy(benchmark::State& state)
{
    PlainCopy copy;
    for (auto _ : state)
        copy.Run();
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_DrawOverCopy(benchmark::State& state)
{
    PlainCopy copy;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double t0 = ThreadCpuSeconds();
        DrawField();
        const double t1 = ThreadCpuSeconds();
        copy.Run();
        const double t2 = ThreadCpuSeconds();
        if (t2 > t1)
            ratios.push_back((t1 - t0) / (t2 - t1));
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (!ratios.empty()) {
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        state.counters["ratio"] = ratios[ratios.size() / 2];
    }
}
BENCHMARK(BM_DrawOverCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Setup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
