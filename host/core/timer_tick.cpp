#include "host/core/timer_tick.h"

#include <chrono>

#include "host/core/host.h"
#include "host/core/serial_link.h"

#include "display/main_display.h"
#include "display/screen.h"
#include "unitdata/air_data.h"
#include "unitdata/alt_output.h"
#include "unitdata/engine.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

namespace {

constexpr uint8_t BLINK_TICKS = 10;      // the count runs 0..10: a toggle every 11 ticks
constexpr uint8_t FLASH_ON_TICKS = 4;    // slow ticks 1..3 of each 8
constexpr uint8_t FLASH_CYCLE = 8;
constexpr uint8_t SCAN_DWELL = 4;        // a graph without scanning stays 5 slow ticks
constexpr uint8_t HOBBS_TICKS = 35;      // 36 slow ticks a hundredth of an hour
constexpr uint8_t MINUTE_TICKS = 59;     // 60 slow ticks a minute
constexpr uint16_t HOBBS_MAX_HOURS = 10000;
constexpr uint8_t ALT_OUT_SLOW_TICKS = 2;   // a sentence every 2 s, with one-second slow ticks

TickClock s_tick_clock;
uint8_t s_alt_out_count;   // slow ticks since the last altitude sentence
int64_t s_next_tick_ms;

int64_t tick_clock_now()
{
    if (s_tick_clock)
        return s_tick_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Pages whose engine strip alternates between the EGT and the CHT graph, and the engine page.
constexpr uint8_t PAGE_STRIP_A = 1, PAGE_STRIP_B = 4, PAGE_ENGINE = 5;

uint8_t scan_delay(uint8_t scan_time)
{
    return g_scan_delay_ticks[scan_time < SCAN_TIMES ? scan_time : SCAN_TIMES - 1];
}

// Channel counts as the scan may use them: never more than the thermocouple inputs, whatever
// the settings hold, so the indices always name an input.
struct ScanChannels {
    uint8_t egt, cht;
};

ScanChannels scan_channels()
{
    uint8_t egt = g_settings.egt_channels < TC_CHANNELS ? g_settings.egt_channels : TC_CHANNELS;
    uint8_t cht_room = uint8_t(TC_CHANNELS - egt);
    uint8_t cht = g_settings.cht_channels < cht_room ? g_settings.cht_channels : cht_room;
    return {egt, cht};
}

// First CHT index; with every input an EGT channel there is no CHT channel to name.
uint8_t cht_first(ScanChannels ch)
{
    return ch.egt < TC_CHANNELS ? ch.egt : TC_CHANNELS - 1;
}

// One slow tick of the EGT highlight; true when it has passed the last channel.
bool egt_scan_step(ScanChannels ch)
{
    if (++g_egt_scan_count < scan_delay(g_settings.egt_scan_time))
        return false;
    g_egt_scan_count = 0;
    g_egt_scan_index++;
    if (g_egt_scan_index < ch.egt)
        return false;
    g_egt_scan_index = 0;
    return true;
}

bool cht_scan_step(ScanChannels ch)
{
    uint8_t first = cht_first(ch);
    if (g_cht_scan_index < first)
        g_cht_scan_index = first;
    if (++g_cht_scan_count < scan_delay(g_settings.cht_scan_time))
        return false;
    g_cht_scan_count = 0;
    g_cht_scan_index++;
    if (g_cht_scan_index < ch.egt + ch.cht && g_cht_scan_index < TC_CHANNELS)
        return false;
    g_cht_scan_index = first;
    return true;
}

bool dwell_done()
{
    if (++g_scan_dwell_count <= SCAN_DWELL)
        return false;
    g_scan_dwell_count = 0;
    return true;
}

void scan_strip(ScanChannels ch)
{
    if (!g_strip_shows_cht) {
        bool done = g_settings.egt_mode == 1 ? egt_scan_step(ch) : dwell_done();
        if (done) {
            g_cht_scan_index = cht_first(ch);
            g_strip_shows_cht = 1;
        }
    } else {
        bool done = g_settings.cht_mode == 1 ? cht_scan_step(ch) : dwell_done();
        if (done)
            g_strip_shows_cht = 0;
    }
}

void scan_engine_page(ScanChannels ch)
{
    if (g_settings.egt_mode == 1)
        egt_scan_step(ch);
    if (g_settings.cht_mode == 1)
        cht_scan_step(ch);
}

void scan_step()
{
    ScanChannels ch = scan_channels();
    if (g_main_page_index == PAGE_STRIP_A || g_main_page_index == PAGE_STRIP_B)
        scan_strip(ch);
    else if (g_main_page_index == PAGE_ENGINE)
        scan_engine_page(ch);
}

void flash_step()
{
    g_flash_count++;
    if (g_flash_count < FLASH_ON_TICKS) {
        g_flash = 1;
    } else {
        g_flash = 0;
        if (g_flash_count >= FLASH_CYCLE)
            g_flash_count = 0;
    }
}

void stopwatch_step()
{
    if (!g_timer_on || !g_timer_running)
        return;
    if (g_timer_up)
        g_timer_seconds++;
    else if (g_timer_seconds > 0)
        g_timer_seconds--;
}

bool expired(uint16_t hours, uint8_t minutes)
{
    return hours == 0 && minutes == 0;
}

// A minute off a count-down timer; an expired timer stays at 0 h 0 min.
void take_minute(uint16_t &hours, uint8_t &minutes)
{
    if (expired(hours, minutes))
        return;
    if (minutes > 0) {
        minutes--;
    } else {
        hours--;
        minutes = 59;
    }
}

void slow_tick()
{
    if (g_popup2_timeout)
        g_popup2_timeout--;
    if (g_popup_timeout)
        g_popup_timeout--;
    scan_step();
    flash_step();
    // The sentence built last time goes to the communications window as the next one is built.
    const bool alt_out = g_settings.alt_out_enabled == 1 && ++s_alt_out_count >= ALT_OUT_SLOW_TICKS;
    if (alt_out) {
        s_alt_out_count = 0;
        host_memo_add(g_alt_out_text);
    }
    stopwatch_step();
    if (g_compass_timeout == 0)
        g_compass_present = 0;
    else
        g_compass_timeout--;
    if (g_alarm_holdoff)
        g_alarm_holdoff--;
    if (alt_out)
        ser_alt_output();
    host_unit_timers_tick(g_rpm, g_ias);
}

} // namespace

void host_unit_timers_tick(int32_t rpm, uint16_t ias)
{
    // The engine timers run with the engine master on and the engine turning.
    if (g_kova_on == 1 && uint32_t(rpm) >= g_settings.hobbs_min_rpm) {
        if (++g_hobbs_ticks > HOBBS_TICKS) {
            g_hobbs_ticks = 0;
            if (++g_hobbs_hundredths > 99) {
                g_hobbs_hundredths = 0;
                if (g_hobbs_time < HOBBS_MAX_HOURS)
                    g_hobbs_time++;
            }
        }
        if (++g_maint_ticks > MINUTE_TICKS) {
            g_maint_ticks = 0;
            take_minute(g_maint_timer, g_maint_minutes);
        }
    }
    // The airframe timer runs while flying.
    if (ias >= g_settings.flight_detect_asi) {
        if (++g_airframe_ticks > MINUTE_TICKS) {
            g_airframe_ticks = 0;
            take_minute(g_airframe_timer, g_airframe_minutes);
            hal_timers_tick();
        }
    }
}

void host_timer_tick()
{
    g_ahrs_wait_ticks++;
    g_tick_count++;
    host_serial_rx_tick();
    if (g_blink_count >= BLINK_TICKS) {
        g_blink_count = 0;
        g_blink ^= 1;
    } else {
        g_blink_count++;
    }
    if (g_slow_tick_count < SLOW_TICK_TICKS - 1) {
        g_slow_tick_count++;
        return;
    }
    g_slow_tick_count = 0;
    slow_tick();
}

void host_tick_clock_set(TickClock clock)
{
    s_tick_clock = clock;
}

void host_ticks_restart()
{
    s_next_tick_ms = tick_clock_now() + TIMER_TICK_MS;
}

int host_ticks_run_due()
{
    const int64_t now = tick_clock_now();
    int ran = 0;
    while (now >= s_next_tick_ms && ran < TICK_CATCH_UP_MAX) {
        host_timer_tick();
        s_next_tick_ms += TIMER_TICK_MS;
        ran++;
    }
    if (now >= s_next_tick_ms)
        s_next_tick_ms = now + TIMER_TICK_MS;
    return ran;
}
