// One main-loop pass on the full-width flight display with the horizon banked and pitched: the
// unit's most common frame.
#include <benchmark/benchmark.h>

#include "display/main_display.h"
#include "display/screen.h"
#include "host/core/host.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/unit_state.h"

namespace {

// Every notice of power-on ends at its first frame.
void press_a_key(bool)
{
    host_key_click(KEY_SOFT1);
}

const HostFrontEnd kKeyPresser = {nullptr, press_a_key};
const HostFrontEnd kQuiet = {nullptr, nullptr};

void BM_FlightDisplayPassBankedAndPitched(benchmark::State &state)
{
    host_create(&kKeyPresser);
    host_power_on();
    host_create(&kQuiet);
    g_key_event = 0;
    g_current_screen = scr_main_display;
    g_main_page_index = 0;
    g_sim_pitch = g_pitch = 8;
    g_sim_bank = g_bank = 25;
    for (auto _ : state)
        host_main_loop_pass();
}
BENCHMARK(BM_FlightDisplayPassBankedAndPitched);

} // namespace
