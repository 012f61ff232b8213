// Cost of the unit's frame work without a window: one main-loop pass, and expanding a frame
// through the palette as the panel does before it uploads its texture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/power_on.h"
#include "gfx/draw.h"
#include "host/core/host.h"
#include "host/core/palette.h"

namespace {

void BM_MainLoopPass(benchmark::State &state)
{
    bench_power_on();
    for (auto _ : state)
        host_main_loop_pass();
}
BENCHMARK(BM_MainLoopPass);

void BM_PaletteExpand(benchmark::State &state)
{
    std::vector<uint8_t> frame(GFX_PIXELS);
    for (int i = 0; i < GFX_PIXELS; i++)
        frame[size_t(i)] = uint8_t(i * 7);
    std::vector<uint32_t> rgba(GFX_PIXELS);
    for (auto _ : state) {
        for (int i = 0; i < GFX_PIXELS; i++)
            rgba[size_t(i)] = g_palette_rgba[frame[size_t(i)]];
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_PaletteExpand);

} // namespace
