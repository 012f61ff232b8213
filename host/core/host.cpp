#include "host/core/host.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "display/alarm_banner.h"
#include "display/heading_tape.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "display/tapes.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/mif.h"
#include "gfx/text.h"
#include "host/core/card.h"
#include "host/core/controls.h"
#include "host/core/serial_link.h"
#include "host/core/timer_tick.h"
#include "menus/menu_framework.h"
#include "menus/settings_file.h"
#include "nav/nav_state.h"
#include "nav/navdb.h"
#include "nav/routes.h"
#include "nav/waypoints.h"
#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/elec_link.h"
#include "unitdata/engine.h"
#include "unitdata/flight_log.h"
#include "unitdata/fuel_system.h"
#include "unitdata/hal.h"
#include "unitdata/minmax.h"
#include "unitdata/rtc.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/transponder.h"
#include "unitdata/unit_identity.h"
#include "unitdata/unit_state.h"

namespace {

const HostFrontEnd *s_front;
bool s_running;
bool s_powering_on;
bool s_closing;
bool s_lamp_red;
std::string s_caption = "Talvex EFIS Generation 1 Simulator";
std::string s_serial_port = "COM1";
std::vector<std::string> s_memo;
uint64_t s_memo_serial;
bool s_clock_fixed;
int64_t s_clock_seconds;

void process_messages(bool waiting)
{
    if (s_front && s_front->process_messages)
        s_front->process_messages(waiting);
}

// A firmware wait of a closing program gets a tick a call, so that it ends at once whatever it
// counts.
void firmware_process_messages()
{
    process_messages(true);
    if (s_closing)
        host_timer_tick();
}

// Present, swap and let the window's events in: the end of every shown frame.
void present_frame()
{
    if (s_front && s_front->present)
        s_front->present();
    process_messages(false);
}

// One notice loop of power-on: frames until a key or the frame limit. The key that ends it
// stays pending (the next loop clears it) and the frame that saw it is not presented. A closing
// program does not wait for either.
void notice_loop(int limit, void (*draw)())
{
    int count = 0;
    g_key_event = 0;
    do {
        draw();
        count++;
        if (g_key_event || s_closing)
            return;
        present_frame();
    } while (count < limit && !s_closing);
}

void draw_splash()
{
    gfx_clear_screen();
    gfx_restore_background();
    char text[32];
    // The registration is drawn from a terminated copy whatever the record holds.
    std::memcpy(text, g_settings.registration, sizeof g_settings.registration);
    text[sizeof g_settings.registration - 1] = 0;
    gfx_text(0, 255, text, 0, 8, GFX_ALIGN_LEFT, WHITE);
    std::snprintf(text, sizeof text, "s/n: %07d", int(g_serial_number));
    gfx_text(479, 240, text, 0, 8, GFX_ALIGN_RIGHT, WHITE);
    std::snprintf(text, sizeof text, "Version %0.2f", UNIT_FIRMWARE_VERSION);
    gfx_text(479, 255, text, 0, 8, GFX_ALIGN_RIGHT, WHITE);
}

void draw_notice_box(int16_t x0, int16_t x1)
{
    gfx_clear_screen();
    gfx_draw_rect(x0, 96, x1, 176, WHITE);
    gfx_fill_rect(int16_t(x0 + 1), 97, int16_t(x1 - 1), 175, RED);
}

void draw_maintenance_notice()
{
    draw_notice_box(69, 411);
    gfx_text(240, 104, "MAINTENANCE TIMER", 0, 16, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 138, "HAS EXPIRED", 0, 16, GFX_ALIGN_CENTRE, WHITE);
}

void draw_airframe_notice()
{
    draw_notice_box(95, 385);
    gfx_text(240, 104, "AIRFRAME TIMER", 0, 16, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 138, "HAS EXPIRED", 0, 16, GFX_ALIGN_CENTRE, WHITE);
}

// Shape1's brush follows the banner: red while an alarm is being shown.
void set_alarm_lamp(bool red)
{
    s_lamp_red = red;
}

// The PC clock, read as UTC, into the unit's date and time.
void read_clock()
{
    time_t now = time_t(host_clock_now());
    struct tm t {};
    if (!gmtime_r(&now, &t))
        return;
    DateTime utc{};
    utc.second = uint8_t(t.tm_sec > 59 ? 59 : t.tm_sec);   // no leap seconds on the unit
    utc.minute = uint8_t(t.tm_min);
    utc.hour = uint8_t(t.tm_hour);
    utc.day = uint8_t(t.tm_mday);
    utc.month = uint8_t(t.tm_mon + 1);
    utc.year = uint16_t(t.tm_year);
    rtc_set_utc(utc);
}

bool timer_expired(uint16_t hours, uint8_t minutes)
{
    return hours == 0 && minutes == 0;
}

} // namespace

void host_create(const HostFrontEnd *front)
{
    s_front = front;
    s_closing = false;
    if (!g_frame_buffer)
        g_frame_buffer = new uint8_t[GFX_PIXELS]();
    g_hal_host.process_messages = firmware_process_messages;
    card_install_hal();
    host_serial_create();
    g_current_screen = scr_main_display;
}

void host_destroy()
{
    host_serial_destroy();
    delete[] g_frame_buffer;
    g_frame_buffer = nullptr;
    s_front = nullptr;
}

void host_power_on()
{
    // 1.
    g_power_off = 0;
    g_pitch = 0;
    g_bank = 0;
    // 2. air-data bars into the raw inputs
    host_controls_power_on_air_data();
    // 3. calibration and settings records from their factory defaults
    hal_power_on_before_calibration();
    cfg_calibration_defaults();
    hal_power_on_before_settings();
    cfg_set_defaults();
    // 4. altimeter setting, bugs, fuel totals, unit timers
    g_qnh = QNH_STANDARD;
    g_heading_bug = 0;
    g_altitude_bug = 1000;
    g_pitch_offset = 0;
    g_fuel_used1 = 0;
    g_fuel_used2 = 0;
    g_fuel_remaining1 = 0;
    g_fuel_remaining2 = 0;
    g_hobbs_time = 0;
    g_hobbs_hundredths = 0;
    g_maint_timer = 0;
    g_maint_minutes = 0;
    g_airframe_timer = 0;
    g_airframe_minutes = 0;
    // 5. after-settings hook
    hal_power_on_after_settings();
    // 6. flight time, main page
    g_flight_hours = 0;
    g_flight_minutes = 0;
    g_main_page_index = 0;
    // 7. MIN/MAX reset
    sens_minmax_reset();
    // 8. horizon point lists; a unit switched on again keeps the lists it has.
    if (!g_horizon_pts_x) {
        g_horizon_pts_x = new int16_t[HORIZON_PTS]();
        g_horizon_pts_y = new int16_t[HORIZON_PTS]();
    }
    // 9. trig tables, electrical circuits
    gfx_init_trig_tables();
    ser_elec_init_circuits();
    // 10. CO detector texts
    std::snprintf(g_co_model, sizeof g_co_model, "---");
    std::snprintf(g_co_serial, sizeof g_co_serial, "------");
    std::snprintf(g_co_version, sizeof g_co_version, "-.--");
    g_co_unit_fault = 1;
    // 11. GPS, menu step, navigation, card, transponder
    g_menu_step = 1;
    g_goto_active = 0;
    g_xpdr_mode = 0;
    g_xpdr_reply = 0;
    g_xpdr_ident = 0;
    g_sd_card_mounted = 1;
    // Files that a power loss under earlier firmware left set aside get their names back.
    cfg_settings_file_restore();
    nav_wpt_file_restore();
    // 12. splash picture into the background layer
    gfx_clear_background();
    gfx_load_mif_background(0, 0, "SDCARD\\SPLASH.MIF");
    // 13.-15. splash and timer notices. The splash shares the maintenance gate: with no stored
    // timers both always hold, and a unit with a running maintenance timer skips the logo too.
    s_powering_on = true;
    if (timer_expired(g_maint_timer, g_maint_minutes)) {
        notice_loop(2500, draw_splash);
        notice_loop(2500, draw_maintenance_notice);
    }
    if (timer_expired(g_airframe_timer, g_airframe_minutes))
        notice_loop(500, draw_airframe_notice);
    s_powering_on = false;
    // 16. alarms start afresh; the key that ended a notice is not passed on
    g_alarm_holdoff = 0;
    g_alarm_flags = 0;
    g_alarm_ack = 0;
    g_key_event = 0;
    // 17. fuel-system type, RPM constant
    ems_fuel_system_type_update();
    ems_rpm_constant_update();
    // 18. RPM bar
    host_controls_power_on_rpm();
    // 19. fuel-flow time base
    ems_fuel_flow_init();
    // 20. navigation state; streams a list screen left open are closed, not dropped
    nav_navdata_close();
    nav_user_close();
    nav_route_close();
    g_route_edit_mode = 0;
    g_goto_active = 0;
    g_route_active = 0;
    // 21. latitude and longitude bars
    host_controls_power_on_position();
}

void host_main_loop_pass()
{
    // 1. alarm lamp
    set_alarm_lamp(g_alarm_led == 1);
    // 2. present-flags from the check boxes
    host_controls_copy_present_flags();
    // 3. attitude from the serial unit or the simulated bars; a GPS on the port brings none
    if (host_serial_connected() && g_gps_mode == 0) {
        host_memo_add("Pitch:" + std::to_string(g_pitch));
        host_memo_add("Bank:" + std::to_string(g_bank));
        host_memo_add("Slip:" + std::to_string(g_slip));
        host_memo_add("Turn:" + std::to_string(g_turn_rate));
        host_memo_add("GF:" + std::to_string(g_gforce_raw));
    } else if (g_settings.attitude_source == 0) {
        g_pitch = g_sim_pitch;
        g_bank = g_sim_bank;
        g_slip = g_sim_slip;
        g_turn_rate = g_sim_turn;
    }
    // 4. sensor processing
    sens_volts();
    sens_oat();
    sens_altitude();
    sens_vsi();
    sens_airspeed();
    ems_map();
    sens_cjc();
    for (int i = 0; i < TC_CHANNELS; i++)
        ems_tc_channel(i);
    sens_gforce();
    ems_tank1_level();
    ems_tank2_level();
    ems_rpm();
    ems_fuel_computer();
    // 5. auxiliary slots
    ems_aux_slots_pass();
    // 6. fuel pressure and main current
    ems_fuel_press_current_pass();
    // 7. the current screen
    g_current_screen();
    // 8. clock
    read_clock();
    // 9. electrical unit receive
    if (g_elec_rx_bus_ready == 1) {
        ser_elec_rx_bus_values();
        g_elec_rx_bus_ready = 0;
    }
    if (g_elec_rx_circuits_ready == 1) {
        ser_elec_rx_circuit_states();
        g_elec_rx_circuits_ready = 0;
    }
    // 10. GPS sentences
    host_serial_parse_sentences();
    // 11. navigation
    nav_pass();
    // 12. alarm pop-up over other screens; the main display runs the banner itself.
    if (g_current_screen != scr_main_display) {
        if (g_alarms_active == 1)
            alarm_banner();
        else
            g_alarm_led = 0;
    }
    // 13.
    present_frame();
}

void host_run()
{
    if (s_running) {
        if (!s_closing)
            g_power_off = 0;
        return;
    }
    s_running = true;
    host_power_on();
    while (!g_power_off)
        host_main_loop_pass();
    s_running = false;
}

bool host_running()
{
    return s_running;
}

bool host_powering_on()
{
    return s_powering_on;
}

void host_request_power_off()
{
    g_power_off = 1;
}

void host_request_quit()
{
    g_power_off = 1;
    s_closing = true;
}

void host_key_click(uint8_t key)
{
    if (g_key_event == 0)
        g_key_event = key;
}

bool host_alarm_lamp_red()
{
    return s_lamp_red;
}

const std::string &host_caption()
{
    return s_caption;
}

void host_set_caption(const std::string &caption)
{
    s_caption = caption;
}

void host_memo_add(const std::string &line)
{
    if (s_memo.size() >= HOST_MEMO_MAX_LINES)
        s_memo.erase(s_memo.begin(), s_memo.begin() + HOST_MEMO_MAX_LINES / 10);
    s_memo.push_back(line);
    s_memo_serial++;
}

void host_memo_clear()
{
    s_memo.clear();
}

const std::vector<std::string> &host_memo_lines()
{
    return s_memo;
}

uint64_t host_memo_serial()
{
    return s_memo_serial;
}

void host_set_serial_port(const std::string &device)
{
    s_serial_port = device;
}

const std::string &host_serial_port()
{
    return s_serial_port;
}

void host_clock_fix(int64_t unix_seconds)
{
    s_clock_fixed = true;
    s_clock_seconds = unix_seconds;
}

int64_t host_clock_now()
{
    return s_clock_fixed ? s_clock_seconds : int64_t(std::time(nullptr));
}
