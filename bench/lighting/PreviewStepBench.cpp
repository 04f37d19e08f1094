// One preview step (what every 50 ms tick of the main window costs) for each
// mode, with multicolour off and on. The target is well under 20 us a step.
#include <benchmark/benchmark.h>

#include "lighting/PreviewEngine.h"

namespace {

using qm::lighting::ClockHueSource;
using qm::lighting::LightingState;
using qm::lighting::PreviewEngine;

void PreviewStep(benchmark::State& bench) {
    ClockHueSource hues;
    PreviewEngine engine(hues);
    LightingState state;
    state.panelActive = true;
    state.mode = static_cast<int>(bench.range(0));
    state.multicolour = bench.range(1) != 0;
    state.colour = qm::lighting::rgb(200, 100, 50);
    state.direction = qm::lighting::kDirectionFirst;
    size_t tinted = 0;
    for (auto _ : bench) {
        const auto& frame = engine.tick(state);
        benchmark::DoNotOptimize(&frame);
        tinted += frame.tinted[0];
    }
    benchmark::DoNotOptimize(tinted);
}

BENCHMARK(PreviewStep)
    ->ArgNames({"mode", "multi"})
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20}, {0, 1}});

}  // namespace
