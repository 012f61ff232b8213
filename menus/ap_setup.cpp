/*
 * Runs the autopilot setup screens: a top page for the fitted servos with links to the bank and
 * pitch pages, those pages editing values in g_settings, and identify and test screens for the
 * servo chosen in g_ap_servo_sel. Each screen function runs once per pass: it draws itself, acts
 * on g_key_event, then clears it. The shared g_menu_pos, g_menu_top and g_menu_edit decide whether
 * plus/minus moves the cursor or changes the row under it. Most of the step helpers wrap from one
 * end of their range to the other. Limit rows and the identify/test links appear only while
 * on_ground() is true.
 */
#include "menus/ap_setup.h"

#include <cstdio>

#include "display/screen.h"
#include "display/tapes.h"
#include "gfx/colours.h"
#include "gfx/mif.h"
#include "gfx/text.h"
#include "menus/efis_setup.h"
#include "menus/menu_framework.h"
#include "menus/menu_images.h"
#include "unitdata/autopilot.h"
#include "unitdata/settings.h"

namespace {

const char *const kPresence[] = {"NOT INSTALLED", "INSTALLED"};
constexpr uint8_t CONTROL_SPEEDS = 3;
const char *const kControlSpeeds[CONTROL_SPEEDS] = {"SLOW", "MEDIUM", "FAST"};

// AUTOPILOT SETUP rows.
enum : uint8_t { AP_ROW_BANK_SERVO, AP_ROW_PITCH_SERVO, AP_ROW_BANK_PAGE, AP_ROW_PITCH_PAGE, AP_ROWS };

// BANK CONTROL SETUP rows; those from BANK_ROW_LEFT_LIMIT on exist only on the ground.
enum : uint8_t { BANK_ROW_TURN_RATE, BANK_ROW_TORQUE, BANK_ROW_MAGNITUDE, BANK_ROW_HEADING,
                 BANK_ROW_LEFT_LIMIT, BANK_ROW_RIGHT_LIMIT, BANK_ROW_IDENTIFY, BANK_ROW_TEST, BANK_ROWS };
// In flight only the rows before the left limit are shown, so the in-flight count equals that enum
// value (4).
constexpr uint8_t BANK_ROWS_IN_FLIGHT = BANK_ROW_LEFT_LIMIT;

// PITCH CONTROL SETUP rows; those from PITCH_ROW_DOWN_LIMIT on exist only on the ground.
enum : uint8_t { PITCH_ROW_LOW_ASI, PITCH_ROW_HIGH_ASI, PITCH_ROW_VSI_ASCENT, PITCH_ROW_VSI_DESCENT,
                 PITCH_ROW_TORQUE, PITCH_ROW_ALTITUDE, PITCH_ROW_MAGNITUDE, PITCH_ROW_VSI_REACTION,
                 PITCH_ROW_DOWN_LIMIT, PITCH_ROW_UP_LIMIT, PITCH_ROW_IDENTIFY, PITCH_ROW_TEST, PITCH_ROWS };
// Likewise the in-flight pitch page shows the eight rows before the down limit.
constexpr uint8_t PITCH_ROWS_IN_FLIGHT = PITCH_ROW_DOWN_LIMIT;

constexpr uint8_t TEST_ROWS = 5;

// The stored bank magnitude moves by this step, and the page divides by it for display.
constexpr int32_t BANK_MAGNITUDE_STEP = 3;

constexpr int16_t SERVO_POS_Y = 230;

// True exactly when ap_preflight_hidden() returns false.
bool on_ground()
{
    return !ap_preflight_hidden();
}

// Wraps within 0..AP_TORQUE_MAX, one percent per press.
uint8_t percent_step(uint8_t value, bool up)
{
    return uint8_t(menu_step_wrap(value, up ? 1 : -1, 0, AP_TORQUE_MAX));
}

// The magnitude goes in steps of 3 and shows a third of the stored value; from the top it
// starts again at the bottom and from the bottom at the top.
uint8_t bank_magnitude_step(uint8_t value, bool up)
{
    int32_t v = value;
    // An up step is kept only if its result stays strictly below the maximum, so a value within 3
    // of it goes to the minimum. The maximum itself is reached only by stepping down from the
    // minimum.
    if (up)
        return uint8_t(v + BANK_MAGNITUDE_STEP < AP_BANK_MAGNITUDE_MAX ? v + BANK_MAGNITUDE_STEP : AP_BANK_MAGNITUDE_MIN);
    return uint8_t(v - BANK_MAGNITUDE_STEP >= AP_BANK_MAGNITUDE_MIN ? v - BANK_MAGNITUDE_STEP : AP_BANK_MAGNITUDE_MAX);
}

// The speeds that force the nose down or up: past 450 they start again at 10, below 11 at 450.
uint16_t limit_asi_step(uint16_t value, bool up)
{
    // menu_step_delta gives the signed knob step. The sum is held in int32_t, so a result below
    // zero stays negative for the compare.
    int32_t v = value + menu_step_delta(up);
    if (up)
        return uint16_t(v < ASI_SPEED_MAX ? v : ASI_SPEED_MIN);
    return uint16_t(v < ASI_SPEED_MIN + 1 ? ASI_SPEED_MAX : v);
}

// Target climb and descent rates: past 2000 they start again at 0, and 0 steps down to 2000.
uint16_t target_vsi_step(uint16_t value, bool up)
{
    int32_t v = value + menu_step_delta(up);
    if (up)
        return uint16_t(v < AP_VSI_MAX ? v : 0);
    return uint16_t(value == g_menu_step || v < 0 ? AP_VSI_MAX : v);
}

// The servo pages from their first row; the knob keeps its step for the way back.
void open_servo_screen(uint8_t servo, ScreenFn screen)
{
    // The identify and test screens read this to choose their titles and the page they return to.
    g_ap_servo_sel = servo;
    g_menu_top = 0;
    menu_show(screen, 0);
}

// Back to the bank or pitch page of the servo under test, cursor on `bank_row` / `pitch_row`.
void back_to_servo_page(uint8_t bank_row, uint8_t pitch_row)
{
    bool pitch = g_ap_servo_sel == SERVO_PITCH;
    menu_show(pitch ? menu_ap_pitch_setup : menu_ap_bank_setup, pitch ? pitch_row : bank_row);
}

void back_to_ap_setup(uint8_t row)
{
    // Scrolling from a longer sub-page is reset; the top page has only four rows.
    g_menu_top = 0;
    menu_show(menu_ap_setup, row);
}

void servo_position_text(const char *label, int32_t position)
{
    char text[40];
    snprintf(text, sizeof text, "%s%d", label, int(position));
    gfx_text(0, SERVO_POS_Y, text, 0, 8, GFX_ALIGN_LEFT, WHITE);
}

// Applies one plus/minus press in edit mode to the row under the cursor. The ground-only rows are
// not edited here; they fall to the default case.
void bank_edit(bool up)
{
    SettingsRecord &s = g_settings;
    switch (g_menu_pos) {
    case BANK_ROW_TURN_RATE:
        // The turn rate is kept in tenths (the page shows it times 0.1) and wraps between its
        // limits one tenth at a time.
        s.ap_turn_rate = uint16_t(menu_step_wrap(s.ap_turn_rate, up ? 1 : -1, AP_TURN_RATE_MIN, AP_TURN_RATE_MAX));
        break;
    case BANK_ROW_TORQUE: s.ap_bank_torque = percent_step(s.ap_bank_torque, up); break;
    case BANK_ROW_MAGNITUDE: s.ap_bank_magnitude = bank_magnitude_step(s.ap_bank_magnitude, up); break;
    case BANK_ROW_HEADING: s.ap_heading_control = menu_cycle(s.ap_heading_control, CONTROL_SPEEDS, up); break;
    default: break;
    }
}

// Same as bank_edit for the pitch rows; the limit and link rows take no plus/minus edits.
void pitch_edit(bool up)
{
    SettingsRecord &s = g_settings;
    switch (g_menu_pos) {
    case PITCH_ROW_LOW_ASI: s.ap_low_asi = limit_asi_step(s.ap_low_asi, up); break;
    case PITCH_ROW_HIGH_ASI: s.ap_high_asi = limit_asi_step(s.ap_high_asi, up); break;
    case PITCH_ROW_VSI_ASCENT: s.ap_vsi_ascent = target_vsi_step(s.ap_vsi_ascent, up); break;
    case PITCH_ROW_VSI_DESCENT: s.ap_vsi_descent = target_vsi_step(s.ap_vsi_descent, up); break;
    case PITCH_ROW_TORQUE: s.ap_pitch_torque = percent_step(s.ap_pitch_torque, up); break;
    case PITCH_ROW_ALTITUDE: s.ap_altitude_control = menu_cycle(s.ap_altitude_control, CONTROL_SPEEDS, up); break;
    case PITCH_ROW_MAGNITUDE:
        s.ap_pitch_magnitude =
            uint8_t(menu_step_wrap(s.ap_pitch_magnitude, up ? 1 : -1, AP_PITCH_MAGNITUDE_MIN, AP_PITCH_MAGNITUDE_MAX));
        break;
    case PITCH_ROW_VSI_REACTION:
        s.ap_pitch_vsi_reaction = menu_cycle(s.ap_pitch_vsi_reaction, CONTROL_SPEEDS, up);
        break;
    default: break;
    }
}

} // namespace

void menu_ap_setup()
{
    SettingsRecord &s = g_settings;
    // A cursor carried over from a longer page is reset to the first row.
    if (g_menu_pos >= AP_ROWS)
        g_menu_pos = 0;
    menu_header("", "AUTOPILOT SETUP");
    menu_scrollbar(g_menu_pos, AP_ROWS);
    menu_line(AP_ROW_BANK_SERVO, "BANK SERVO: ", menu_choice(kPresence, s.ap_bank_servo));
    menu_line(AP_ROW_PITCH_SERVO, "PITCH SERVO: ", menu_choice(kPresence, s.ap_pitch_servo));
    menu_action_line(AP_ROW_BANK_PAGE, "BANK CONTROL SETUP");
    menu_action_line(AP_ROW_PITCH_PAGE, "PITCH CONTROL SETUP");
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        menu_enter(MAIN_MENU_AP_ENTRY);
        break;
    case KEY_PUSH:
        // Push on a link row opens that page. On a servo row it flips edit mode, after which
        // plus/minus flip the fitted flag instead of moving the cursor.
        if (g_menu_pos == AP_ROW_BANK_PAGE || g_menu_pos == AP_ROW_PITCH_PAGE) {
            menu_open(g_menu_pos == AP_ROW_BANK_PAGE ? menu_ap_bank_setup : menu_ap_pitch_setup);
        } else {
            g_menu_edit = menu_toggle(g_menu_edit);
        }
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        if (!g_menu_edit)
            g_menu_pos = menu_cycle(g_menu_pos, AP_ROWS, g_key_event == KEY_PLUS);
        else if (g_menu_pos == AP_ROW_BANK_SERVO)
            s.ap_bank_servo = menu_toggle(s.ap_bank_servo);
        else if (g_menu_pos == AP_ROW_PITCH_SERVO)
            s.ap_pitch_servo = menu_toggle(s.ap_pitch_servo);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_ap_bank_setup()
{
    SettingsRecord &s = g_settings;
    bool ground = on_ground();
    // After the row count shrinks in flight, a cursor left on a ground-only row (for example the
    // test row, 7, with 4 rows) goes back to 0.
    uint8_t rows = ground ? uint8_t(BANK_ROWS) : BANK_ROWS_IN_FLIGHT;
    if (g_menu_pos >= rows)
        g_menu_pos = 0;
    // All eight rows fit on one screen, so the page never scrolls.
    g_menu_top = 0;
    menu_header("AUTOPILOT SETUP", "BANK CONTROL SETUP");
    menu_scrollbar(g_menu_pos, rows);

    char text[48];
    // The turn rate is kept in tenths: a stored 30 shows as 3.0.
    snprintf(text, sizeof text, "%.1f\260/SECOND", s.ap_turn_rate * 0.1);
    menu_line(BANK_ROW_TURN_RATE, "TARGET RATE OF TURN: ", text);
    snprintf(text, sizeof text, "%d%%", s.ap_bank_torque);
    menu_line(BANK_ROW_TORQUE, "BANK SERVO TORQUE: ", text);
    // Integer division: stored values 9, 10 and 11 all show as 3.
    snprintf(text, sizeof text, "%d", s.ap_bank_magnitude / BANK_MAGNITUDE_STEP);
    menu_line(BANK_ROW_MAGNITUDE, "BANK SERVO MAGNITUDE: ", text);
    menu_line(BANK_ROW_HEADING, "HEADING CONTROL: ", menu_choice(kControlSpeeds, s.ap_heading_control));
    if (ground) {
        snprintf(text, sizeof text, "BANK LEFT LIMIT: %d  POSITION: %d", s.ap_bank_left_limit, g_bank_servo_pos);
        menu_action_line(BANK_ROW_LEFT_LIMIT, text);
        snprintf(text, sizeof text, "BANK RIGHT LIMIT: %d  POSITION: %d", s.ap_bank_right_limit, g_bank_servo_pos);
        menu_action_line(BANK_ROW_RIGHT_LIMIT, text);
        menu_action_line(BANK_ROW_IDENTIFY, "IDENTIFY BANK SERVO");
        menu_action_line(BANK_ROW_TEST, "BANK SERVO TEST&CHECKS");
    }
    // The servo position is drawn on this page both on the ground and in flight.
    servo_position_text("BANK POSITION FROM SERVO: ", g_bank_servo_pos);
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        back_to_ap_setup(AP_ROW_BANK_PAGE);
        break;
    case KEY_PUSH:
        // Push flips edit mode on value rows, and on every row in flight. On the ground, the limit
        // rows store the servo's present position and then call ap_servo_directions with the new
        // limit in place.
        if (!ground || g_menu_pos < BANK_ROW_LEFT_LIMIT) {
            g_menu_edit = menu_toggle(g_menu_edit);
        } else if (g_menu_pos == BANK_ROW_LEFT_LIMIT) {
            s.ap_bank_left_limit = g_bank_servo_pos;
            ap_servo_directions();
        } else if (g_menu_pos == BANK_ROW_RIGHT_LIMIT) {
            s.ap_bank_right_limit = g_bank_servo_pos;
            ap_servo_directions();
        } else {
            open_servo_screen(SERVO_BANK, g_menu_pos == BANK_ROW_IDENTIFY ? menu_ap_identify_servo : menu_ap_servo_test);
        }
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        if (g_menu_edit)
            bank_edit(g_key_event == KEY_PLUS);
        else
            g_menu_pos = menu_cycle(g_menu_pos, rows, g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_ap_pitch_setup()
{
    SettingsRecord &s = g_settings;
    bool ground = on_ground();
    uint8_t rows = ground ? uint8_t(PITCH_ROWS) : PITCH_ROWS_IN_FLIGHT;
    if (g_menu_pos >= rows)
        g_menu_pos = 0;
    // Twelve ground rows can run past the screen, so the view is scrolled to keep the cursor
    // visible, and each row is drawn at its index minus top.
    menu_scroll_to_cursor();
    // Read after the scroll, so every line on this pass uses the same offset.
    const int8_t top = int8_t(g_menu_top);
    menu_header("AUTOPILOT SETUP", "PITCH CONTROL SETUP");
    menu_scrollbar(g_menu_pos, rows);

    char text[40];
    // Unit suffixes follow the speed and VSI unit settings.
    const char *speed_unit = menu_choice(SPEED_UNIT_TEXTS, s.speed_unit);
    const char *vsi_unit = menu_choice(EFIS_VSI_UNITS, s.vsi_unit);
    snprintf(text, sizeof text, "%d%s", s.ap_low_asi, speed_unit);
    menu_line(int8_t(PITCH_ROW_LOW_ASI - top), "LOW ASI,FORCE NOSE LOWER: ", text);
    snprintf(text, sizeof text, "%d%s", s.ap_high_asi, speed_unit);
    menu_line(int8_t(PITCH_ROW_HIGH_ASI - top), "HIGH ASI,FORCE NOSE UP: ", text);
    snprintf(text, sizeof text, "%d%s", s.ap_vsi_ascent, vsi_unit);
    menu_line(int8_t(PITCH_ROW_VSI_ASCENT - top), "TARGET VSI FOR ASCENT: ", text);
    snprintf(text, sizeof text, "%d%s", s.ap_vsi_descent, vsi_unit);
    menu_line(int8_t(PITCH_ROW_VSI_DESCENT - top), "TARGET VSI FOR DESCENT: ", text);
    snprintf(text, sizeof text, "%d%%", s.ap_pitch_torque);
    menu_line(int8_t(PITCH_ROW_TORQUE - top), "PITCH SERVO TORQUE: ", text);
    menu_line(int8_t(PITCH_ROW_ALTITUDE - top), "ALTITUDE CONTROL: ",
              menu_choice(kControlSpeeds, s.ap_altitude_control));
    snprintf(text, sizeof text, "%d", s.ap_pitch_magnitude);
    menu_line(int8_t(PITCH_ROW_MAGNITUDE - top), "PITCH ANGLE CONTROL MAGNITUDE: ", text);
    menu_line(int8_t(PITCH_ROW_VSI_REACTION - top), "PITCH CHANGE TO VSI REACTION: ",
              menu_choice(kControlSpeeds, s.ap_pitch_vsi_reaction));
    if (ground) {
        snprintf(text, sizeof text, "%d  POSITION: %d", s.ap_pitch_down_limit, g_pitch_servo_pos);
        menu_line(int8_t(PITCH_ROW_DOWN_LIMIT - top), "PITCH PITCH DOWN LIMIT: ", text);
        snprintf(text, sizeof text, "%d  POSITION: %d", s.ap_pitch_up_limit, g_pitch_servo_pos);
        menu_line(int8_t(PITCH_ROW_UP_LIMIT - top), "PITCH PITCH UP LIMIT: ", text);
        menu_action_line(int8_t(PITCH_ROW_IDENTIFY - top), "IDENTIFY PITCH SERVO");
        // The test row (index 11) is drawn only once the page has scrolled down by at least one
        // row.
        if (top > 0)
            menu_action_line(int8_t(PITCH_ROW_TEST - top), "PITCH SERVO TEST&CHECKS");
    } else {
        // Unlike the bank page, the servo position is drawn here only in flight.
        servo_position_text("PITCH POSITION FROM SERVO: ", g_pitch_servo_pos);
    }
    menu_softkeys(MENU_KEYS_BACK);
    // Only the four speed and VSI target rows use the step multiplier, and only they let soft key
    // 3 cycle it with menu_step_next(100).
    bool step_row = g_menu_pos <= PITCH_ROW_VSI_DESCENT;
    if (step_row)
        menu_step_multiplier();

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        back_to_ap_setup(AP_ROW_PITCH_PAGE);
        break;
    case KEY_SOFT3:
        if (step_row)
            menu_step_next(100);
        break;
    case KEY_PUSH:
        // Same push handling as the bank page: edit mode on value rows, taught limits on the limit
        // rows, links to identify or test.
        if (!ground || g_menu_pos < PITCH_ROW_DOWN_LIMIT) {
            g_menu_edit = menu_toggle(g_menu_edit);
        } else if (g_menu_pos == PITCH_ROW_DOWN_LIMIT) {
            s.ap_pitch_down_limit = g_pitch_servo_pos;
            ap_servo_directions();
        } else if (g_menu_pos == PITCH_ROW_UP_LIMIT) {
            s.ap_pitch_up_limit = g_pitch_servo_pos;
            ap_servo_directions();
        } else {
            open_servo_screen(SERVO_PITCH,
                              g_menu_pos == PITCH_ROW_IDENTIFY ? menu_ap_identify_servo : menu_ap_servo_test);
        }
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        if (g_menu_edit)
            pitch_edit(g_key_event == KEY_PLUS);
        else
            g_menu_pos = menu_cycle(g_menu_pos, rows, g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_ap_identify_servo()
{
    bool pitch = g_ap_servo_sel == SERVO_PITCH;
    // Two choices: 0 is CANCEL and 1 is YES.
    if (g_menu_pos > 1)
        g_menu_pos = 0;
    menu_header(pitch ? "PITCH CONTROL SETUP" : "BANK CONTROL SETUP", "IDENTIFY SERVO");
    gfx_text(260, 90, pitch ? "ENSURE THAT YOUR PITCH" : "ENSURE THAT YOUR BANK", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(260, 110, "SERVO IS THE ONLY SERVO", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(260, 130, "ON THE CAN BUS THAT IS", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(260, 150, "POWERED AND READY", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_draw_mif(45, 95, g_confirm_icon_mif);
    gfx_text(170, 200, "CANCEL", 0, 10, GFX_ALIGN_CENTRE, g_menu_pos == 0 ? RED : WHITE);
    gfx_text(310, 200, "YES", 0, 10, GFX_ALIGN_CENTRE, g_menu_pos == 1 ? RED : WHITE);

    switch (g_key_event) {
    case KEY_PLUS:
    case KEY_MINUS:
        g_menu_pos = menu_toggle(g_menu_pos);
        break;
    case KEY_PUSH: {
        g_return_screen = menu_ap_identify_servo;
        // The answer is read before back_to_servo_page, which is given a cursor row and may change
        // g_menu_pos.
        bool yes = g_menu_pos == 1;
        back_to_servo_page(BANK_ROW_IDENTIFY, PITCH_ROW_IDENTIFY);
        if (yes) {
            // The identify request goes out on the bus and only the servo's answer would set
            // the reply flag; no servo answers in this unit.
            g_return_screen = g_current_screen;
            g_servo_bus_reply = 0;
            // g_current_screen was set to the servo page by back_to_servo_page just above, so the
            // message returns there.
            g_current_screen = scr_msg_comm_error;
        }
        break;
    }
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_ap_servo_test()
{
    bool pitch = g_ap_servo_sel == SERVO_PITCH;
    // A cursor past the five test rows is reset, which keeps the kDrive index in range below.
    if (g_menu_pos >= TEST_ROWS)
        g_menu_pos = 0;
    // Five rows always fit, so any scroll is reset.
    g_menu_top = 0;
    menu_header(pitch ? "PITCH CONTROL SETUP" : "BANK CONTROL SETUP",
                pitch ? "PITCH SERVO TEST&CHECKS" : "BANK SERVO TEST&CHECKS");
    menu_scrollbar(g_menu_pos, TEST_ROWS);
    static const char *const kRows[TEST_ROWS] = {"SET SERVO TO POS 1 FULL", "SET SERVO TO POS 1 HALF",
                                                 "SET SERVO TO CENTER", "SET SERVO TO POS 2 HALF",
                                                 "SET SERVO TO POS 2 FULL"};
    for (uint8_t r = 0; r < TEST_ROWS; r++)
        menu_action_line(int8_t(r), kRows[r]);
    menu_softkeys(MENU_KEYS_BACK);

    // The rows count their positions from the far limit.
    static void (*const kDrive[TEST_ROWS])() = {ap_servo_test_pos2_full, ap_servo_test_pos2_half,
                                                ap_servo_test_center, ap_servo_test_pos1_half,
                                                ap_servo_test_pos1_full};
    switch (g_key_event) {
    case KEY_SOFT1:
        // Both ways out of this screen stop the test drive before moving on.
        ap_servo_test_stop();
        menu_leave();
        break;
    case KEY_SOFT2:
        ap_servo_test_stop();
        back_to_servo_page(BANK_ROW_TEST, PITCH_ROW_TEST);
        break;
    case KEY_PUSH:
        // g_menu_pos is within 0..4 after the clamp at the top, so the table read stays in bounds.
        kDrive[g_menu_pos]();
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        g_menu_pos = menu_cycle(g_menu_pos, TEST_ROWS, g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}
