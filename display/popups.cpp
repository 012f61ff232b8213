/*
 * Pop-up windows drawn over the main display, and the one-shot actions behind quick-menu rows.
 * Each window function runs once a frame while it is g_popup_screen: it draws itself, acts on the
 * pending g_key_event and clears it, so no key is acted on twice. A window closes by zeroing
 * g_popup_timeout, and most windows put OPEN_TIME back on each frame they draw. The squawk and
 * timer windows edit g_code_digits one digit a byte. Their _open functions fill the digits from
 * the stored value and set the cursor before installing the window, and the value is rebuilt from
 * the digits.
 */
#include "display/popups.h"

#include "display/alarm_banner.h"
#include "display/heading_tape.h"
#include "display/horizon.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "display/tapes.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "nav/waypoint_screens.h"
#include "nav/waypoints.h"
#include "unitdata/air_data.h"
#include "unitdata/ahrs_link.h"
#include "unitdata/autopilot.h"
#include "unitdata/elec_link.h"
#include "unitdata/engine.h"
#include "unitdata/hal.h"
#include "unitdata/flight_log.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/transponder.h"
#include "unitdata/unit_state.h"

// pop_timer rebuilds it from the five digits on each rotary step, and RESET copies it into
// g_timer_seconds.
uint32_t g_timer_preset;
// Shared by the squawk window (first four digits) and the timer window (first five); each _open
// function refills the digits it uses, so what the other window left is overwritten.
uint8_t g_code_digits[CODE_DIGITS];

namespace {

// Slow ticks put into g_popup_timeout by a window on each frame it draws.
constexpr uint8_t OPEN_TIME = 10;
constexpr int16_t DIGIT_Y = 150;

const char *const kStateText[2] = {"OFF", "ON"};    // by flag: what is
const char *const kActionText[2] = {"ON", "OFF"};   // by flag: what the key will do

// Any nonzero flag reads as set, so only entries 0 and 1 of the tables are ever read.
const char *state_text(uint8_t flag) { return kStateText[flag ? 1 : 0]; }
const char *action_text(uint8_t flag) { return kActionText[flag ? 1 : 0]; }

// Zeroing the timeout is all it takes, since the main display overlays g_popup_screen only while
// the timeout is above zero.
void close_popup()
{
    g_popup_timeout = 0;
}

// The frame of the windows turned with the rotary: a box with three lines of instructions.
void rotary_frame(const char *third_line)
{
    gfx_fill_rect(150, 80, 330, 190, BLACK);
    gfx_draw_rect(150, 80, 330, 190, WHITE);
    gfx_text(240, 85, "USE THE ROTARY", 0, 8, 0, WHITE);
    gfx_text(240, 105, "CONTROL TO ADJUST", 0, 8, 0, WHITE);
    gfx_text(240, 125, third_line, 0, 8, 0, WHITE);
}

void draw_digit_text(int16_t x, const char *text, uint8_t align, bool selected)
{
    gfx_text(x, DIGIT_Y, text, 0, 16, align, selected ? RED : WHITE);
}

void draw_digit(int16_t x, uint8_t digit, uint8_t align, bool selected)
{
    // digit % 10 keeps any value to one character: 12 draws '2'.
    char text[2] = {char('0' + digit % 10), 0};
    draw_digit_text(x, text, align, selected);
}

int16_t present_heading()
{
    // heading_mode 1 gives g_heading; any other value gives g_heading_mag. CURRENT copies this
    // into the bug.
    return g_settings.heading_mode == 1 ? g_heading : g_heading_mag;
}

// One decimal digit of v counted from the right (0 = units).
uint8_t digit_of(uint32_t v, int place)
{
    // Example: digit_of(275, 1) divides once to 27 and returns 7; a place beyond the number's
    // length gives 0.
    while (place-- > 0)
        v /= 10;
    return uint8_t(v % 10);
}

void xpdr_changed()
{
    // Every change of mode, ident or code passes through here, setting the send count to 20 before
    // sending.
    g_xpdr_send_count = 20;
    xpdr_send();
}

} // namespace

// Cursor 0 edits the hundreds and tens together in steps of 10, cursor 1 the units in steps of 1,
// both wrapped by nav_wrap_degrees. Only EXIT passes the result on through ap_targets_changed.
void pop_heading_bug()
{
    g_popup_timeout = OPEN_TIME;
    rotary_frame("THE HEADING BUG");
    uint32_t bug = uint32_t(nav_wrap_degrees(g_heading_bug));
    // The hundreds and tens form one two-character field: a bug of 275 shows "27" at x 214 and "5"
    // at 248.
    char tens[3] = {char('0' + digit_of(bug, 2)), char('0' + digit_of(bug, 1)), 0};
    draw_digit_text(214, tens, 1, g_menu_pos == 0);
    draw_digit(248, digit_of(bug, 0), 1, g_menu_pos == 1);
    menu_softkeys5("HEADING BUG", "EXIT", "CURRENT", state_text(g_settings.heading_bug_on), "", "");

    switch (g_key_event) {
    case KEY_SOFT1:
        close_popup();
        ap_targets_changed();
        break;
    case KEY_SOFT2:
        g_heading_bug = present_heading();
        break;
    case KEY_SOFT3:
        g_settings.heading_bug_on = menu_toggle(g_settings.heading_bug_on);
        // The on flag lives in g_settings, so it is passed on at once; the bug value is not a
        // setting.
        hal_settings_changed();
        break;
    case KEY_PUSH:
        g_menu_pos = menu_toggle(g_menu_pos);
        break;
    case KEY_PLUS:
    case KEY_MINUS: {
        int32_t step = g_menu_pos == 0 ? 10 : 1;
        g_heading_bug = nav_wrap_degrees(g_heading_bug + (g_key_event == KEY_PLUS ? step : -step));
        break;
    }
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void pop_altitude_bug()
{
    g_popup_timeout = OPEN_TIME;
    rotary_frame("THE ALTITUDE BUG");
    // The value drawn is clamped to 0..ALTITUDE_BUG_MAX, so digit_of never sees a negative or
    // six-digit number; g_altitude_bug itself is left as it is here.
    uint32_t bug = uint32_t(g_altitude_bug < 0 ? 0 : g_altitude_bug > ALTITUDE_BUG_MAX ? ALTITUDE_BUG_MAX : g_altitude_bug);
    draw_digit(196, digit_of(bug, 4), 1, g_menu_pos == 0);
    draw_digit(214, digit_of(bug, 3), 1, g_menu_pos == 0);
    draw_digit(240, digit_of(bug, 2), 0, g_menu_pos == 0);
    draw_digit(250, digit_of(bug, 1), 1, g_menu_pos == 1);
    draw_digit(268, digit_of(bug, 0), 1, g_menu_pos == 1);
    menu_softkeys5("ALTITUDE BUG", "EXIT", "CURRENT", state_text(g_settings.altitude_bug_on), "", "");

    int32_t step = g_menu_pos == 0 ? 500 : 50;
    switch (g_key_event) {
    case KEY_SOFT1:
        close_popup();
        ap_targets_changed();
        break;
    case KEY_SOFT2: {
        // The bug stays within what the window can show, whatever the altitude.
        int32_t alt = g_baro_alt_disp / 10 * 10;
        // The /10*10 truncates towards zero: 1237 becomes 1230, and -15 becomes -10 and then 0.
        g_altitude_bug = alt < 0 ? 0 : alt > ALTITUDE_BUG_MAX ? ALTITUDE_BUG_MAX : alt;
        break;
    }
    case KEY_SOFT3:
        g_settings.altitude_bug_on = menu_toggle(g_settings.altitude_bug_on);
        hal_settings_changed();
        break;
    case KEY_PUSH:
        g_menu_pos = menu_toggle(g_menu_pos);
        break;
    case KEY_PLUS:
        // A '+' that would pass ALTITUDE_BUG_MAX is refused outright: at 39800 with step 500 the
        // bug stays at 39800.
        if (g_altitude_bug + step <= ALTITUDE_BUG_MAX)
            g_altitude_bug += step;
        break;
    case KEY_MINUS:
        // '-' first drops the units: 1237 with step 50 gives 1230 - 50 = 1180. Below zero it stops
        // at 0.
        g_altitude_bug = g_altitude_bug / 10 * 10 - step;
        if (g_altitude_bug < 0)
            g_altitude_bug = 0;
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

// The stored code is reduced to four digits and split most significant first: 7000 gives 7, 0, 0,
// 0. The timeout is left alone, because the quick menu sets it before calling its actions.
void pop_xpdr_squawk_open()
{
    uint32_t squawk = g_settings.squawk % 10000u;
    for (int i = 0; i < 4; i++)
        g_code_digits[i] = digit_of(squawk, 3 - i);
    g_menu_pos = 0;
    g_popup_screen = pop_xpdr_squawk;
}

void pop_xpdr_squawk()
{
    g_popup_timeout = OPEN_TIME;
    // A cursor left beyond the four digits by another window falls back to the first digit.
    if (g_menu_pos > 3)
        g_menu_pos = 0;
    rotary_frame("THE SQUAWK CODE");
    for (int i = 0; i < 4; i++)
        draw_digit(int16_t(210 + 20 * i), g_code_digits[i], 0, g_menu_pos == i);
    menu_softkeys5("TRANSPONDER", "EXIT", "MODE", "IDENT", "VFR", "ACCEPT");

    switch (g_key_event) {
    case KEY_SOFT1:
        close_popup();
        break;
    case KEY_SOFT2:
        // MODE cycles 0..XPDR_MODES-1; with xpdr_type 2, mode 1 steps straight to 3.
        g_xpdr_mode = g_xpdr_mode + 1 >= XPDR_MODES ? 0 : uint8_t(g_xpdr_mode + 1);
        if (g_settings.xpdr_type == 2 && g_xpdr_mode == 2)   // this type has no ground mode
            g_xpdr_mode = 3;
        xpdr_changed();
        break;
    case KEY_SOFT3:
        g_xpdr_ident = 1;
        close_popup();
        xpdr_changed();
        break;
    case KEY_SOFT4:
        // VFR replaces the stored code and closes, leaving the digits being edited unused.
        g_settings.squawk = g_settings.vfr_squawk;
        close_popup();
        xpdr_changed();
        hal_settings_changed();
        break;
    case KEY_SOFT5:
        // ACCEPT rebuilds the code from the digits: 1, 2, 0, 0 gives 1200. The code is then both
        // sent and saved.
        g_settings.squawk = uint16_t(1000 * g_code_digits[0] + 100 * g_code_digits[1] + 10 * g_code_digits[2] +
                                     g_code_digits[3]);
        close_popup();
        xpdr_changed();
        hal_settings_changed();
        break;
    case KEY_PUSH:
        g_menu_pos = menu_cycle(g_menu_pos, 4, true);
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        // Each digit cycles over a count of 8, the 0..7 of a transponder code digit.
        g_code_digits[g_menu_pos] = menu_cycle(g_code_digits[g_menu_pos], 8, g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

// Splits the preset into h:mm:ss digits: 3725 seconds gives 1, 0, 2, 0, 5 for 1:02:05.
void pop_timer_open()
{
    // One digit of hours is all the window has.
    uint32_t preset = g_timer_preset > 35999 ? 35999 : g_timer_preset;
    uint32_t minutes = preset % 3600 / 60, seconds = preset % 60;
    g_code_digits[0] = uint8_t(preset / 3600);
    g_code_digits[1] = uint8_t(minutes / 10);
    g_code_digits[2] = uint8_t(minutes % 10);
    g_code_digits[3] = uint8_t(seconds / 10);
    g_code_digits[4] = uint8_t(seconds % 10);
    g_menu_pos = 0;
    g_popup_screen = pop_timer;
}

void pop_timer()
{
    g_popup_timeout = OPEN_TIME;
    // A cursor left beyond the five digits by another window restarts on the hours.
    if (g_menu_pos > 4)
        g_menu_pos = 0;
    menu_softkeys5("TIMER", "EXIT", state_text(g_timer_on), g_timer_up == 1 ? "UP" : "DOWN",
                   g_timer_running == 1 ? "START" : "STOP", "RESET");
    rotary_frame("THE TIMER");
    // Digit columns leave gaps at x 197 and 247 for the two colons.
    static const int16_t kDigitX[5] = {180, 210, 230, 260, 280};
    for (int i = 0; i < 5; i++)
        draw_digit(kDigitX[i], g_code_digits[i], 1, g_menu_pos == i);
    gfx_text(197, DIGIT_Y, ":", 0, 16, 1, WHITE);
    gfx_text(247, DIGIT_Y, ":", 0, 16, 1, WHITE);

    switch (g_key_event) {
    case KEY_SOFT1:
        close_popup();
        break;
    case KEY_SOFT2:
        g_timer_on = menu_toggle(g_timer_on);
        break;
    case KEY_SOFT3:
        g_timer_up = menu_toggle(g_timer_up);
        break;
    case KEY_SOFT4:
        g_timer_running = menu_toggle(g_timer_running);
        break;
    case KEY_SOFT5:
        // RESET loads the preset into the running count; editing the digits alone leaves
        // g_timer_seconds as it was.
        g_timer_seconds = int32_t(g_timer_preset);
        break;
    case KEY_PUSH:
        g_menu_pos = menu_cycle(g_menu_pos, 5, true);
        break;
    case KEY_PLUS:
    case KEY_MINUS: {
        // Tens of minutes and of seconds run 0..5, the others 0..9.
        uint8_t count = g_menu_pos == 1 || g_menu_pos == 3 ? 6 : 10;
        uint8_t *d = g_code_digits;
        d[g_menu_pos] = menu_cycle(d[g_menu_pos], count, g_key_event == KEY_PLUS);
        // Rebuilt from all five digits on each step: 1, 0, 2, 0, 5 gives 3600 + 120 + 5 = 3725.
        g_timer_preset = 3600u * d[0] + 600u * d[1] + 60u * d[2] + 10u * d[3] + d[4];
        break;
    }
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

// The rotary changes the level in steps of 2 between BACKLIGHT_BOTTOM and BACKLIGHT_TOP. EXIT or a
// push closes the window and passes on the setting once.
void pop_backlight()
{
    g_popup_timeout = OPEN_TIME;
    rotary_frame("THE BACKLIGHT");
    uint8_t level = g_settings.backlight > BACKLIGHT_TOP ? BACKLIGHT_TOP : g_settings.backlight;
    // The bar is 5 pixels a level from x 162, so level 10 fills to x 212.
    gfx_fill_rect(162, 155, int16_t(162 + 5 * level), 170, RED);
    gfx_draw_rect(162, 155, 317, 170, WHITE);

    switch (g_key_event) {
    case KEY_SOFT1:
    case KEY_PUSH:
        close_popup();
        hal_settings_changed();
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        g_settings.backlight = uint8_t(
            menu_step_clamp(g_settings.backlight, g_key_event == KEY_PLUS ? 2 : -2, BACKLIGHT_BOTTOM, BACKLIGHT_TOP));
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

namespace {

// The second soft key shows what pressing it will do, and toggles the mode. With no key the window
// stays open. SOFT1, SOFT2 or a push closes it, and any other key is used up without closing the
// window or renewing the timeout.
void engine_mode_window(const char *title, uint8_t mode, void (*toggle)())
{
    menu_softkeys5(title, "EXIT", action_text(mode), "", "", "");
    if (g_key_event == KEY_NONE) {
        g_popup_timeout = OPEN_TIME;
        return;
    }
    if (g_key_event == KEY_SOFT2)
        toggle();
    if (g_key_event == KEY_SOFT1 || g_key_event == KEY_SOFT2 || g_key_event == KEY_PUSH)
        close_popup();
    g_key_event = KEY_NONE;
}

// Both modes measure every channel against its temperature at the moment they start.
void take_egt_reference()
{
    // Each channel's reference becomes its present temperature, and its delta restarts from 0.
    for (int i = 0; i < TC_CHANNELS; i++) {
        g_egt_reference[i] = g_tc_temp[i];
        g_egt_delta[i] = 0;
    }
}

// Turning lean mode on turns cruise mode off, takes a new reference and clears the peak order,
// with g_egt_peak_next back at 1. Turning it off changes nothing else.
void toggle_lean_mode()
{
    if (g_lean_mode) {
        g_lean_mode = 0;
        return;
    }
    g_lean_mode = 1;
    g_cruise_mode = 0;
    take_egt_reference();
    for (int i = 0; i < TC_CHANNELS; i++)
        g_egt_peak_order[i] = 0;
    g_egt_peak_next = 1;
}

// Turning cruise mode on turns lean mode off and takes a new reference. Turning it off leaves the
// references as they were.
void toggle_cruise_mode()
{
    if (g_cruise_mode) {
        g_cruise_mode = 0;
        return;
    }
    g_cruise_mode = 1;
    g_lean_mode = 0;
    take_egt_reference();
}

} // namespace

void pop_lean_mode()
{
    engine_mode_window("LEAN MODE", g_lean_mode, toggle_lean_mode);
}

void pop_cruise_mode()
{
    engine_mode_window("CRUISE MODE", g_cruise_mode, toggle_cruise_mode);
}

// Cursor 0 is AUTO and cursor 1 is STEADY, and the rotary swaps them.
void pop_wigwag()
{
    g_popup_timeout = OPEN_TIME;
    gfx_fill_rect(150, 80, 330, 190, BLACK);
    gfx_draw_rect(150, 80, 330, 190, WHITE);
    gfx_text(240, 85, "WIG-WAG MODE", 0, 8, 0, WHITE);
    gfx_text(240, 120, "STEADY", 0, 16, 0, g_menu_pos == 1 ? RED : WHITE);
    gfx_text(240, 150, "AUTO", 0, 16, 0, g_menu_pos == 0 ? RED : WHITE);

    if (g_key_event == KEY_PLUS || g_key_event == KEY_MINUS) {
        g_menu_pos = menu_toggle(g_menu_pos);
    } else if (g_key_event == KEY_PUSH) {
        close_popup();
        // The choice is sent only while the electrical unit link is up and the unit running;
        // otherwise the push just closes the window.
        if (g_elec_link_ok == 1 && g_elec_unit_status == ELEC_UNIT_RUNNING)
            ser_elec_cmd_19_3(g_menu_pos);
    }
    g_key_event = KEY_NONE;
}

void ahrs_level_pitch()
{
    // Folds the present pitch into the offset so that the attitude reads level: pitch 3 with
    // offset -1 gives offset 2 and pitch 0. Zeroing the timeout closes the quick menu that called
    // it.
    g_pitch_offset = int16_t(g_sim_pitch + g_pitch_offset);
    g_sim_pitch = 0;
    g_popup_timeout = 0;
}

void ahrs_realign()
{
    // Realign is sent only when g_gforce_source is 0, but the menu and the exceeded flag are
    // cleared either way.
    if (g_gforce_source == 0) {
        // Sent every tenth of a second for up to a second, until the attitude unit answers.
        ahrs_command_wait_ticks(16, 0, 0, SLOW_TICK_TICKS);
    }
    g_popup_timeout = 0;
    g_attitude_exceeded = 0;
}

void nav_mark_waypoint()
{
    // Without a mounted card, the message screen appears and returns to the main display, and the
    // quick menu closes. With a card, nav_wpt_edit_here takes over in mark mode.
    if (g_sd_card_mounted != 1) {
        g_return_screen = scr_main_display;
        g_current_screen = scr_msg_insert_sd_card;
        g_popup_timeout = 0;
        return;
    }
    nav_wpt_edit_here(WPT_MODE_MARK);
}

void log_start_stop_flight()
{
    // With no flight running, a new flight starts. Otherwise any recording stops first, and then
    // the flight is marked ended.
    if (!g_flight_running) {
        log_flight_start();
        return;
    }
    if (g_recording == 1)
        hal_flight_record_stop();
    g_flight_running = 0;
}
