/*
 * Draws COMPASS SETUP and its deviation and alignment screens, and turns key presses into settings
 * changes and commands to the remote compass. menu_compass_rows rebuilds the list of present row
 * kinds from the settings on every call, so the page, its cursor range and menu_compass_row_of
 * follow any settings change at once. Each page function draws its screen, acts on the pending
 * g_key_event and then clears it. Commands that expect an answer set g_return_screen before
 * show_answer picks the done or communication-error message.
 */
#include "menus/compass_setup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "display/alarm_banner.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/mif.h"
#include "gfx/text.h"
#include "menus/efis_setup.h"
#include "menus/menu_framework.h"
#include "menus/menu_images.h"
#include "unitdata/ahrs_link.h"
#include "unitdata/ahrs_replies.h"
#include "unitdata/gps.h"
#include "unitdata/settings.h"

namespace {

// Commands to the compass.
constexpr uint8_t CMD_DEVIATION_CLEAR = 0;
constexpr uint8_t CMD_DEVIATION_START = 1;
constexpr uint8_t CMD_DEVIATION_DONE = 2;
constexpr uint8_t CMD_DEVIATION_CANCEL = 3;
constexpr uint8_t CMD_TILT_MODE = 6;
constexpr uint8_t CMD_ALIGN_NORTH = 7;   // then south, east, west, clear
// In-flight calibration is started and ended by separate commands; g_compass_cal_active decides
// which one the row sends next.
constexpr uint8_t CMD_IN_FLIGHT_START = 19;
constexpr uint8_t CMD_IN_FLIGHT_END = 20;

// Where COMPASS SETUP's cursor comes back to from each of its screens.
constexpr uint8_t ROW_BACK_FROM_DEVIATION = 4;
// These are row positions, not kinds. The screens are reached only with a magnetic sensor on
// ground calibration, where the list runs DISPLAY, TYPE, TAPE, TILT, so deviation start is at 4,
// clear at 5 and alignment at 6.
constexpr uint8_t ROW_BACK_FROM_CLEAR = 5;
constexpr uint8_t ROW_BACK_FROM_ALIGNMENT = 6;

// Setting values also index the label tables: DISPLAY_MAGNETIC is kDisplay[1], TYPE_GROUND is
// kType[0], HEADING_TRUE is kHeading[1] and the variation values index kVariation.
constexpr uint8_t DISPLAY_OFF = 0;
constexpr uint8_t DISPLAY_MAGNETIC = 1;
constexpr uint8_t TYPE_GROUND = 0;
constexpr uint8_t TYPE_IN_FLIGHT = 1;
constexpr uint8_t HEADING_TRUE = 1;
constexpr uint8_t VARIATION_AUTO = 0;
constexpr uint8_t VARIATION_MANUAL = 1;

// TILT_MODE_LAST is the highest tilt mode; item_step wraps between 1 and it and never steps to 0.
constexpr uint8_t ALIGNMENT_ROWS = 5;
constexpr uint8_t TILT_MODE_LAST = 3;

const char *const kDisplay[] = {"OFF", "MAGNETIC SENSOR", "GPS TRACK"};
const char *const kType[] = {"GROUND CALIBRATION", "IN-FLIGHT CALIBRATION"};
const char *const kTape[] = {"NUMERIC", "MIXED", "CARDINAL"};
// A tilt state of 0 shows blank; stepping the row moves it to 1 or 3.
const char *const kTilt[] = {"", "2D", "3D A", "3D G"};
const char *const kFilter[] = {"NONE", "LOW", "MEDIUM", "HIGH"};
const char *const kHeading[] = {"MAGNETIC", "TRUE"};
const char *const kVariation[] = {"AUTO", "MANUAL"};
// Order matters: the cursor position is added to CMD_ALIGN_NORTH, so SET EAST at 2 sends 9 and
// CLEAR ALIGNMENT at 4 sends 11.
const char *const kAlignment[ALIGNMENT_ROWS] = {"SET NORTH", "SET SOUTH", "SET EAST", "SET WEST",
                                                "CLEAR ALIGNMENT"};

// Chooses the message screen after a command that expects an answer; callers set g_return_screen
// first.
void show_answer(uint8_t answered)
{
    g_current_screen = answered ? scr_msg_done : scr_msg_comm_error;
}

void back_to_setup(uint8_t row)
{
    menu_show(menu_compass_setup, row);
}

// Passes 0 as the row, so the deviation screen starts on CANCEL and the alignment list on SET
// NORTH.
void open_screen(ScreenFn screen)
{
    menu_show(screen, 0);
}

// Draws one row by its kind at screen row `row`; an unknown kind draws nothing.
void draw_row(uint8_t kind, uint8_t row)
{
    const SettingsRecord &s = g_settings;
    char text[32];
    switch (kind) {
    case COMPASS_ROW_DISPLAY:
        menu_line(int8_t(row), "COMPASS DISPLAY: ", menu_choice(kDisplay, s.compass_display));
        break;
    case COMPASS_ROW_TYPE: menu_line(int8_t(row), "COMPASS TYPE: ", menu_choice(kType, s.compass_type)); break;
    case COMPASS_ROW_TAPE: menu_line(int8_t(row), "COMPASS TAPE: ", menu_choice(kTape, s.compass_tape)); break;
    case COMPASS_ROW_TILT:
        menu_line(int8_t(row), "TILT COMPENSATION MODE: ", menu_choice(kTilt, g_compass_cal_state));
        break;
    case COMPASS_ROW_DEVIATION_START: menu_action_line(int8_t(row), "START DEVIATION CALIBRATION"); break;
    case COMPASS_ROW_DEVIATION_CLEAR: menu_action_line(int8_t(row), "CLEAR DEVIATION CALIBRATION"); break;
    case COMPASS_ROW_ALIGNMENT: menu_action_line(int8_t(row), "SET ALIGNMENT"); break;
    case COMPASS_ROW_IN_FLIGHT_CAL:
        menu_action_line(int8_t(row), g_compass_cal_active == 1 ? "END IN-FLIGHT CALIBRATION"
                                                                 : "START IN-FLIGHT CALIBRATION");
        break;
    case COMPASS_ROW_FILTER: menu_line(int8_t(row), "COMPASS FILTER: ", menu_choice(kFilter, s.compass_filter)); break;
    case COMPASS_ROW_HEADING_MODE:
        menu_line(int8_t(row), "HEADING MODE: ", menu_choice(kHeading, s.heading_mode));
        break;
    case COMPASS_ROW_VARIATION:
        menu_line(int8_t(row), "LOCAL VARIATION: ", menu_choice(kVariation, s.variation_mode));
        break;
    case COMPASS_ROW_MANUAL_VARIATION:
        // Stored as signed whole degrees with west negative: -7 prints 7°W, and 0 prints with E.
        std::snprintf(text, sizeof text, "%d\xB0%s", std::abs(s.variation_manual), s.variation_manual < 0 ? "W" : "E");
        menu_line(int8_t(row), "MANUAL LOCAL VARIATION: ", text);
        break;
    default: break;
    }
}

// The GPS's own variation, for reading only: whole minutes, so that 3.999 degrees reads 4°0
// rather than 3°60.
void draw_auto_variation(uint8_t row)
{
    // A non-finite GPS value reads as 0, and the magnitude is capped at VARIATION_LIMIT before
    // rounding: -12.5 becomes 750 minutes, shown as 12°30W.
    float variation = std::isfinite(g_gps_variation) ? g_gps_variation : 0.0f;
    long minutes = std::lround(std::fmin(std::fabs(variation), float(VARIATION_LIMIT)) * 60.0f);
    char text[48];
    std::snprintf(text, sizeof text, "AUTO LOCAL VARIATION: %ld\xB0%ld%s", minutes / 60, minutes % 60,
                  variation >= 0 ? "E" : "W");
    gfx_text(MENU_LABEL_X, menu_row_y(row), text, 0, 8, GFX_ALIGN_LEFT, WHITE);
}

void in_flight_calibration()
{
    g_return_screen = menu_compass_setup;
    // The active flag is cleared only when the compass answers the end command, so after a lost
    // reply the row still offers END.
    if (g_compass_cal_active == 1) {
        uint8_t answered = ahrs_command_wait(CMD_IN_FLIGHT_END, 0, 0);
        if (answered)
            g_compass_cal_active = 0;
        show_answer(answered);
        return;
    }
    // A successful start shows no message and leaves the menu; a failed start shows the
    // communication-error screen.
    if (ahrs_command_wait(CMD_IN_FLIGHT_START, 0, 0)) {
        g_compass_cal_active = 1;
        menu_leave();   // the main display shows the calibration while it runs
    } else {
        g_current_screen = scr_msg_comm_error;
    }
}

// PUSH on an action row opens its screen or runs its command; on any other row it switches edit
// mode.
void item_push(uint8_t kind)
{
    switch (kind) {
    case COMPASS_ROW_DEVIATION_START: open_screen(menu_compass_deviation_start_confirm); break;
    case COMPASS_ROW_DEVIATION_CLEAR: open_screen(menu_compass_deviation_clear_confirm); break;
    case COMPASS_ROW_ALIGNMENT: open_screen(menu_compass_alignment); break;
    case COMPASS_ROW_IN_FLIGHT_CAL: in_flight_calibration(); break;
    default: g_menu_edit = menu_toggle(g_menu_edit); break;
    }
}

// Steps a setting by one choice. The count given to menu_cycle is the size of the matching label
// table (3 displays, 3 tapes, 4 filters), and two-choice settings toggle.
void item_step(uint8_t kind, bool up)
{
    SettingsRecord &s = g_settings;
    switch (kind) {
    case COMPASS_ROW_DISPLAY: s.compass_display = menu_cycle(s.compass_display, 3, up); break;
    case COMPASS_ROW_TAPE: s.compass_tape = menu_cycle(s.compass_tape, 3, up); break;
    case COMPASS_ROW_FILTER: s.compass_filter = menu_cycle(s.compass_filter, 4, up); break;
    case COMPASS_ROW_HEADING_MODE: s.heading_mode = menu_toggle(s.heading_mode); break;
    case COMPASS_ROW_VARIATION: s.variation_mode = menu_toggle(s.variation_mode); break;
    case COMPASS_ROW_TYPE: s.compass_type = menu_toggle(s.compass_type); break;
    case COMPASS_ROW_MANUAL_VARIATION:
        // Manual variation moves one degree per press, kept between -VARIATION_LIMIT and
        // VARIATION_LIMIT, and only in manual mode.
        if (s.variation_mode == VARIATION_MANUAL)
            s.variation_manual = int16_t(menu_step_clamp(s.variation_manual, up ? 1 : -1, -VARIATION_LIMIT, VARIATION_LIMIT));
        break;
    // Tilt wraps within 1..3: up from 3 gives 1, down from 1 gives 3, and a state of 0 goes up to
    // 1 or down to 3. The new mode is sent without waiting for a reply.
    case COMPASS_ROW_TILT:
        // The compass takes the new mode at once; its next heading frame reports it back.
        if (up)
            g_compass_cal_state = g_compass_cal_state >= TILT_MODE_LAST ? 1 : uint8_t(g_compass_cal_state + 1);
        else
            g_compass_cal_state = g_compass_cal_state < 2 ? TILT_MODE_LAST : uint8_t(g_compass_cal_state - 1);
        ahrs_send_command(CMD_TILT_MODE, g_compass_cal_state, 0);
        break;
    default: break;
    }
}

// Waits for the compass frame that confirms a deviation command; true when it came.
bool deviation_wait(uint8_t &reply, uint8_t command)
{
    return ahrs_reply_wait(reply, command, 0, 0, AHRS_WAIT_TICKS) != 0;
}

// Formats a single value with the given format and draws it left-aligned in white.
void draw_reading(int16_t x, int16_t y, const char *format, int16_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, format, value);
    gfx_text(x, y, text, 0, 10, GFX_ALIGN_LEFT, WHITE);
}

} // namespace

// Walks a fixed top-to-bottom table and copies each kind whose condition holds. DISPLAY and
// HEADING MODE are always present, so the count is at least 2. For example, a GPS-track display
// with magnetic heading gives DISPLAY, TYPE, TAPE and HEADING MODE.
uint8_t menu_compass_rows(uint8_t (&kinds)[COMPASS_MAX_ROWS])
{
    const SettingsRecord &s = g_settings;
    const bool shown = s.compass_display != DISPLAY_OFF;
    const bool magnetic = s.compass_display == DISPLAY_MAGNETIC;
    // Ground-calibration rows need both a magnetic sensor and ground type. A GPS-track display
    // keeps TYPE and TAPE but drops every sensor row.
    const bool ground = magnetic && s.compass_type == TYPE_GROUND;
    const bool true_heading = s.heading_mode == HEADING_TRUE;
    const struct {
        uint8_t kind;
        bool present;
    } rows[] = {
        {COMPASS_ROW_DISPLAY, true},
        {COMPASS_ROW_TYPE, shown},
        {COMPASS_ROW_TAPE, shown},
        {COMPASS_ROW_TILT, ground},
        {COMPASS_ROW_DEVIATION_START, ground},
        {COMPASS_ROW_DEVIATION_CLEAR, ground},
        {COMPASS_ROW_ALIGNMENT, ground},
        {COMPASS_ROW_IN_FLIGHT_CAL, magnetic && s.compass_type == TYPE_IN_FLIGHT},
        {COMPASS_ROW_FILTER, magnetic},
        {COMPASS_ROW_HEADING_MODE, true},
        {COMPASS_ROW_VARIATION, true_heading},
        {COMPASS_ROW_MANUAL_VARIATION, true_heading && s.variation_mode == VARIATION_MANUAL},
    };
    uint8_t count = 0;
    // The count check keeps the copy inside kinds even for a table longer than COMPASS_MAX_ROWS.
    for (const auto &r : rows)
        if (r.present && count < COMPASS_MAX_ROWS)
            kinds[count++] = r.kind;
    return count;
}

// Rebuilds the row list from the current settings. An absent kind returns 0, the same answer as
// DISPLAY on the top row.
uint8_t menu_compass_row_of(uint8_t kind)
{
    uint8_t kinds[COMPASS_MAX_ROWS];
    const uint8_t count = menu_compass_rows(kinds);
    for (uint8_t r = 0; r < count; r++)
        if (kinds[r] == kind)
            return r;
    return 0;
}

void menu_compass_setup()
{
    uint8_t kinds[COMPASS_MAX_ROWS];
    const uint8_t count = menu_compass_rows(kinds);
    // A cursor left below the rows (settings changed under it) starts again at the top.
    if (g_menu_pos >= count)
        g_menu_pos = 0;
    // The list is always drawn from row 0 with no scroll offset.
    g_menu_top = 0;
    menu_header("", "COMPASS SETUP");
    for (uint8_t r = 0; r < count; r++)
        draw_row(kinds[r], r);
    // Auto variation is an extra line under the last row. It is not counted in the scrollbar or
    // the cursor range, so it cannot be selected.
    if (g_settings.heading_mode == HEADING_TRUE && g_settings.variation_mode == VARIATION_AUTO)
        draw_auto_variation(count);
    menu_scrollbar(g_menu_pos, count);
    menu_softkeys(MENU_KEYS_BACK);

    // The row handler runs first and clears the key when it uses it, so the page keys below see
    // only what the row left. kinds[g_menu_pos] is valid because the cursor was brought under
    // count, which is never 0.
    menu_compass_setup_item(kinds[g_menu_pos], g_menu_pos);
    switch (g_key_event) {
    case KEY_SOFT1: menu_leave(); break;
    case KEY_SOFT2: menu_enter(MAIN_MENU_COMPASS_ENTRY); break;
    case KEY_PLUS:
    case KEY_MINUS:
        // While editing, PLUS and MINUS belong to the row, so the cursor stays put.
        if (!g_menu_edit)
            g_menu_pos = menu_cycle(g_menu_pos, count, g_key_event == KEY_PLUS);
        break;
    default: break;
    }
    // Every key is consumed here, handled or not, so it cannot act again on the next call.
    g_key_event = KEY_NONE;
}

// Acts only when a key is pending and the cursor is on this row.
void menu_compass_setup_item(uint8_t kind, uint8_t row)
{
    if (g_key_event == KEY_NONE || g_menu_pos != row)
        return;
    if (g_key_event == KEY_PUSH) {
        item_push(kind);
        g_key_event = KEY_NONE;
    } else if (menu_value_key()) {
        item_step(kind, g_key_event == KEY_PLUS);
        g_key_event = KEY_NONE;
    }
}

void menu_compass_deviation_start_confirm()
{
    switch (menu_confirm("COMPASS SETUP", "START DEVIATION CALIBRATE", "PROCEED WITH COMPASS",
                         "DEVIATION CALIBRATION")) {
    // On a timeout the page goes to the communication-error screen, set to return to COMPASS SETUP
    // at the deviation row.
    case MENU_CONFIRM_YES:
        // The compass confirms the start with its first magnetometer frame.
        if (deviation_wait(g_compass_mag_frame, CMD_DEVIATION_START)) {
            open_screen(menu_compass_deviation_calibrate);
        } else {
            g_menu_pos = ROW_BACK_FROM_DEVIATION;
            g_return_screen = menu_compass_setup;
            g_current_screen = scr_msg_comm_error;
        }
        break;
    case MENU_CONFIRM_NO: back_to_setup(ROW_BACK_FROM_DEVIATION); break;
    // Any other answer does nothing on this call.
    default: break;
    }
}

// Cursor 0 is CANCEL and 1 is DONE, highlighted in red. The live readings and their minimum and
// maximum are redrawn on every call.
void menu_compass_deviation_calibrate()
{
    menu_header("COMPASS SETUP", "DEVIATION CALIBRATE");
    gfx_text(260, 90, "TURN COMPASS THROUGH", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(260, 110, "360\xB0 TWICE", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(170, 160, "CANCEL", 0, 10, GFX_ALIGN_CENTRE, g_menu_pos == 0 ? RED : WHITE);
    gfx_text(310, 160, "DONE", 0, 10, GFX_ALIGN_CENTRE, g_menu_pos == 1 ? RED : WHITE);
    gfx_draw_mif(45, 85, g_confirm_icon_mif);
    gfx_text(240, 200, "COMPASS DATA", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    draw_reading(30, 220, "NS: %d", g_compass_ns);
    draw_reading(30, 235, "EW: %d", g_compass_ew);
    draw_reading(30, 250, "Z: %d", g_compass_z);
    draw_reading(150, 220, "NS MIN: %d", g_compass_ns_min);
    draw_reading(150, 235, "NS MAX: %d", g_compass_ns_max);
    draw_reading(150, 250, "EW MIN: %d", g_compass_ew_min);
    draw_reading(300, 220, "EW MAX: %d", g_compass_ew_max);
    draw_reading(300, 235, "Z MIN: %d", g_compass_z_min);
    draw_reading(300, 250, "Z MAX: %d", g_compass_z_max);

    switch (g_key_event) {
    case KEY_PLUS:
    case KEY_MINUS: g_menu_pos = menu_toggle(g_menu_pos); break;
    // PUSH sends DONE or CANCEL by the cursor. Either way, an answer shows the done message and a
    // timeout shows the error, both returning to COMPASS SETUP at the deviation row.
    case KEY_PUSH: {
        // The compass ends the calibration with a heading frame.
        bool answered = deviation_wait(g_compass_heading_frame,
                                       g_menu_pos == 1 ? CMD_DEVIATION_DONE : CMD_DEVIATION_CANCEL);
        g_menu_pos = ROW_BACK_FROM_DEVIATION;
        g_return_screen = menu_compass_setup;
        show_answer(answered);
        break;
    }
    default: break;
    }
    g_key_event = KEY_NONE;
}

void menu_compass_deviation_clear_confirm()
{
    MenuConfirm answer = menu_confirm("COMPASS SETUP", "CLEAR DEVIATION", "ARE YOU SURE YOU WANT",
                                      "TO CLEAR THE COMPASS");
    // Adds the last word of the question under the two lines menu_confirm draws.
    gfx_text(260, 140, "DEVIATION", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    if (answer == MENU_CONFIRM_YES) {
        g_return_screen = menu_compass_setup;
        show_answer(ahrs_command_wait(CMD_DEVIATION_CLEAR, 0, 0));
        // The cursor is set after the command, so COMPASS SETUP reopens on the clear row whatever
        // the answer.
        g_menu_pos = ROW_BACK_FROM_CLEAR;
    } else if (answer == MENU_CONFIRM_NO) {
        back_to_setup(ROW_BACK_FROM_CLEAR);
    }
}

void menu_compass_alignment()
{
    if (g_menu_pos >= ALIGNMENT_ROWS)
        g_menu_pos = 0;
    menu_header("COMPASS SETUP", "SET COMPASS ALIGNMENT");
    for (uint8_t r = 0; r < ALIGNMENT_ROWS; r++)
        menu_action_line(int8_t(r), kAlignment[r]);
    menu_scrollbar(g_menu_pos, ALIGNMENT_ROWS);
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1: menu_leave(); break;
    // SOFT1 calls menu_leave; SOFT2 goes back to COMPASS SETUP at the alignment row.
    case KEY_SOFT2: back_to_setup(ROW_BACK_FROM_ALIGNMENT); break;
    case KEY_PUSH:
        // The message returns to this list, so several directions can be set one after another.
        g_return_screen = menu_compass_alignment;
        show_answer(ahrs_command_wait(uint8_t(CMD_ALIGN_NORTH + g_menu_pos), 0, 0));
        break;
    case KEY_PLUS:
    case KEY_MINUS: g_menu_pos = menu_cycle(g_menu_pos, ALIGNMENT_ROWS, g_key_event == KEY_PLUS); break;
    default: break;
    }
    g_key_event = KEY_NONE;
}
