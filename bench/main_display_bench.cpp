// One main-loop pass on the full-width flight display with the horizon banked and pitched: the
// unit's most common frame.
#include <benchmark/benchmark.h>

#include "bench/power_on.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "host/core/host.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/unit_state.h"

namespace {

void BM_FlightDisplayPassBankedAndPitched(benchmark::State &state)
{
    bench_power_on();
    g_current_screen = scr_main_display;
    g_main_page_index = 0;
    g_sim_pitch = g_pitch = 8;
    g_sim_bank = g_bank = 25;
    for (auto _ : state)
        host_main_loop_pass();
}
BENCHMARK(BM_FlightDisplayPassBankedAndPitched);

} // namespace
