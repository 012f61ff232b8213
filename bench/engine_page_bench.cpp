// One main-loop pass on the engine page with twelve thermocouple channels, and the engine
// page's drawing alone.
#include <benchmark/benchmark.h>

#include "bench/power_on.h"
#include "display/engine_page.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "host/core/host.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

void engine_page_twelve_channels()
{
    bench_power_on();
    g_main_page_index = 5;
    g_kova_on = 1;
    g_settings.egt_channels = 6;
    g_settings.cht_channels = 6;
    // The first six channels read 650 to 700 in steps of 10 (650 + 10 × 5 = 700); the other six
    // read 120 to 145 in steps of 5 (90 + 5 × 6 = 120, 90 + 5 × 11 = 145).
    for (int i = 0; i < 12; i++)
        g_sensor_tc[i] = int16_t(i < 6 ? 650 + 10 * i : 90 + 5 * i);
    g_sensor_rpm = 600;
    g_sensor_map = 1450;
    g_sensor_flow1 = 100;
}

void BM_EnginePagePass(benchmark::State &state)
{
    engine_page_twelve_channels();
    // Each iteration times one whole main-loop pass with the engine page set up above.
    for (auto _ : state)
        host_main_loop_pass();
}
BENCHMARK(BM_EnginePagePass);

void BM_EnginePageDraw(benchmark::State &state)
{
    engine_page_twelve_channels();
    // Times only the engine page's drawing, without the rest of the main-loop pass.
    for (auto _ : state)
        scr_engine_page();
}
BENCHMARK(BM_EnginePageDraw);

} // namespace
