// One whole click cycle on a filled expert field: erase a lit group, let the blocks fall,
// mark the field anew. A field with no move left is filled again outside the timing.
#include <benchmark/benchmark.h>

#include "core/field.h"
#include "core/rules.h"
#include "state/appstate.h"

namespace {

FieldState field;

void Fill()
{
    for (int col = 0; col < field.cols; col++)
        for (int row = 0; row < field.rows; row++) Cell(col, row) = NextColour();
    MarkExposed();
}

NativeInt FirstLitCode()
{
    for (int col = 0; col < field.cols; col++)
        for (int row = 0; row < field.rows; row++)
            if (Cell(col, row) > LIT_OFFSET) return Cell(col, row);
    return 0;
}

void BM_ClickCycle(benchmark::State& state)
{
    app.level = 2;
    app.levelColours = 7;
    app.randomSeed = 1;
    field = FieldState{};
    field.rows = 15;
    field.cols = 20;
    field.colours = 7;
    currentField = &field;
    Fill();
    for (auto _ : state) {
        NativeInt code = FirstLitCode();
        if (code == 0) {
            state.PauseTiming();
            Fill();
            code = FirstLitCode();
            state.ResumeTiming();
        }
        EraseGroup(code);
        DropBlocks();
        benchmark::DoNotOptimize(MarkExposed());
    }
}
BENCHMARK(BM_ClickCycle);

}  // namespace

BENCHMARK_MAIN();
