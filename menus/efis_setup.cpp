/*
 * Draws the EFIS SETUP launcher and the ALTITUDE, ASI, VSI and HORIZON set-up pages, each called
 * once per frame. Each page clamps the shared cursor g_menu_pos, draws its rows from g_settings
 * and g_calibration, then acts on the single pending g_key_event and clears it. Pages change by
 * assigning g_current_screen or through menu_show, menu_open, menu_enter and menu_leave. Result
 * boxes get g_return_screen set first, so the done or error box knows where to go back. Pages that
 * edit g_calibration call hal_calibration_changed when they are left by EXIT or BACK.
 */
#include "menus/efis_setup.h"

#include <cstdio>

#include "display/screen.h"
#include "display/tapes.h"
#include "gfx/colours.h"
#include "gfx/mif.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "menus/menu_images.h"
#include "menus/volts_oat_setup.h"
#include "unitdata/ahrs_link.h"
#include "unitdata/air_data.h"
#include "unitdata/alt_output.h"
#include "unitdata/hal.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

// Indexed by SettingsRecord.vsi_unit; index 0 also selects the ft/min scale texts on the VSI page.
const char *const EFIS_VSI_UNITS[2] = {"ft/min", "m/s"};

// menu_alt_encoder_test steps through these in order, and the warning page starts the test at the
// first, -1000ft.
const int32_t ENCODER_TEST_ALTITUDES[ENCODER_TEST_STEPS] = {-1000, -900, -700, -400, -200,
                                                            800, 2800, 6800, 14800, 30800};

namespace {

// The VSI and ASI calibration percentages are both held between these bounds by menu_step_clamp,
// one percent per key.
constexpr uint8_t CAL_MIN = 50;    // percent calibration factors
constexpr uint8_t CAL_MAX = 150;
// The altitude calibration offset is clamped to plus or minus this value, one unit per key.
constexpr int8_t ALTITUDE_CAL_LIMIT = 126;
// horizon_action sends this command number to the attitude unit for the resolution row; whether it
// is answered selects the done box or the comm error box.
constexpr uint8_t AHRS_RESOLUTION_COMMAND = 17;

// Indexed by SettingsRecord.vsi_scale, with three choices per unit. The unit decides which table
// is shown, and the index is kept when the unit changes.
const char *const kVsiScalesFtMin[] = {"1000ft/min", "2000ft/min", "4000ft/min"};
const char *const kVsiScalesMs[] = {"5m/s", "10m/s", "20m/s"};
const char *const kAsiFilters[] = {"NONE", "FAST", "SLOW"};
const char *const kPressureUnits[] = {"mb", "\"Hg"};
const char *const kResolutions[] = {"1ft", "10ft", "25ft", "100ft"};
const char *const kSlipSensitivities[] = {"LOW", "HIGH"};
const char *const kBankTypes[] = {"FIXED", "MOVING"};
const char *const kGroundColours[] = {"BROWN", "GREEN"};
// Three entries, matching the menu_cycle count of 3 in horizon_edit.
const char *const kAttitudeSources[] = {"ATTITUDE SENSOR", "GPS FLIGHT PATH", "NONE"};

} // namespace

void menu_efis_setup_return(uint8_t entry)
{
    menu_show(menu_efis_setup, entry);
}

namespace {

// EXIT and BACK of the pages that edit the calibration record.
bool calibration_page_leaves(uint8_t entry)
{
    // EXIT calls menu_leave first and then reports the calibration change, so edits made on the
    // page are passed on whichever way it is left.
    if (g_key_event == KEY_SOFT1) {
        menu_leave();
        hal_calibration_changed();
        return true;
    }
    // BACK reopens EFIS SETUP with the cursor on this page's entry, again followed by the
    // calibration report.
    if (g_key_event == KEY_SOFT2) {
        menu_efis_setup_return(entry);
        hal_calibration_changed();
        return true;
    }
    // Any other key is left for the caller to handle.
    return false;
}

// One tile of the EFIS SETUP grid: two caption lines, an icon, and the screen that PUSH opens.
struct EfisEntry {
    const char *upper;
    const char *lower;
    const MifImage *icon;
    ScreenFn page;
};

// The order here sets each cursor index. ALTITUDE_ENTRY 0, ASI_ENTRY 1 and VSI_ENTRY 2 must match
// these positions, and so must EFIS_ENTRY_VOLTS and EFIS_ENTRY_OAT in the header.
const EfisEntry kEfisEntries[EFIS_SETUP_ENTRIES] = {
    {"ALTITUDE", "SETUP", &g_icon_altitude_mif, menu_altitude_setup},
    {"ASI", "SETUP", &g_icon_asi_mif, menu_asi_setup},
    {"VSI", "SETUP", &g_icon_vsi_mif, menu_vsi_setup},
    {"VOLTS", "SETUP", &g_icon_volts_mif, menu_volts_setup},
    {"OAT", "SETUP", &g_icon_oat_mif, menu_oat_setup},
};

// ---- VSI SETUP

constexpr uint8_t VSI_ROWS = 3;
constexpr uint8_t VSI_ENTRY = 2;

// ---- ASI SETUP

constexpr uint8_t ASI_ROWS = 13;
constexpr uint8_t ASI_ENTRY = 1;
constexpr uint8_t ASI_ROW_ZERO = 0;
// Rows 3 to 9 (span, in-view percentage and the five V-speeds) are edited with a step multiplier,
// and SOFT3 changes the step only on these rows.
constexpr uint8_t ASI_FIRST_STEP_ROW = 3;
constexpr uint8_t ASI_LAST_STEP_ROW = 9;

// Writes a speed followed by the unit text picked by speed_unit; for example, 140 with unit index
// 0 gives "140" plus SPEED_UNIT_TEXTS[0].
void speed_text(char *text, size_t size, uint16_t speed)
{
    std::snprintf(text, size, "%u%s", unsigned(speed), menu_choice(SPEED_UNIT_TEXTS, g_settings.speed_unit));
}

void asi_edit(uint8_t row, bool up)
{
    SettingsRecord &s = g_settings;
    // The step size comes from the current multiplier, signed by direction; the toggle, cycle and
    // calibration rows ignore it and move by one.
    int32_t step = menu_step_delta(up);
    // The span and each V-speed stay between their neighbours, so the order Vs0 <= Vs1 <= Vfe
    // <= Vno <= Vne <= span holds once it held.
    switch (row) {
    // The three speed units and three filters match the three-entry text tables.
    case 1: s.speed_unit = menu_cycle(s.speed_unit, 3, up); break;
    case 2: s.asi_filter = menu_cycle(s.asi_filter, 3, up); break;
    // The span can't fall below Vne, and Vne can't pass the span. With span 200, Vne 180 and Vno
    // 150, Vne moves only within 150..200, so raising Vne past 200 needs the span raised first.
    case 3: s.asi_span = uint16_t(menu_step_wrap(s.asi_span, step, s.vne, ASI_SPEED_MAX)); break;
    case 4: s.asi_in_view = uint8_t(menu_step_wrap(s.asi_in_view, step, ASI_IN_VIEW_MIN, ASI_IN_VIEW_MAX)); break;
    case 5: s.vne = uint16_t(menu_step_wrap(s.vne, step, s.vno, s.asi_span)); break;
    case 6: s.vno = uint16_t(menu_step_wrap(s.vno, step, s.vfe, s.vne)); break;
    case 7: s.vfe = uint16_t(menu_step_wrap(s.vfe, step, s.vs1, s.vno)); break;
    case 8: s.vs1 = uint16_t(menu_step_wrap(s.vs1, step, s.vs0, s.vfe)); break;
    case 9: s.vs0 = uint16_t(menu_step_wrap(s.vs0, step, ASI_SPEED_MIN, s.vs1)); break;
    case 10: s.vs_alarm_on = menu_toggle(s.vs_alarm_on); break;
    case 11: s.vne_alarm_on = menu_toggle(s.vne_alarm_on); break;
    case 12: g_calibration.asi_cal = uint8_t(menu_step_clamp(g_calibration.asi_cal, up ? 1 : -1, CAL_MIN, CAL_MAX)); break;
    default: break;
    }
}

// ---- ALTITUDE SETUP

constexpr uint8_t ALTITUDE_ENTRY = 0;
constexpr uint8_t ALTITUDE_ROWS_SHORT = 5;
constexpr uint8_t ALTITUDE_ROWS_OUTPUT = 8;
constexpr uint8_t ALTITUDE_ROW_OUTPUT = 4;
constexpr uint8_t ALTITUDE_ROW_TEST = 7;

// Rows 5 to 7 (protocol, resolution and encoder test) exist only while serial output is on.
// alt_out_enabled 1 gives 8 rows; any other value gives 5.
uint8_t altitude_rows()
{
    return g_settings.alt_out_enabled == 1 ? ALTITUDE_ROWS_OUTPUT : ALTITUDE_ROWS_SHORT;
}

void altitude_edit(uint8_t row, bool up)
{
    SettingsRecord &s = g_settings;
    switch (row) {
    case 0: s.altitude_unit = menu_toggle(s.altitude_unit); break;
    case 1: s.pressure_unit = menu_toggle(s.pressure_unit); break;
    case 2: s.density_alt_display = menu_toggle(s.density_alt_display); break;
    case 3:
        g_calibration.altitude_cal = int8_t(
            menu_step_clamp(g_calibration.altitude_cal, up ? 1 : -1, -ALTITUDE_CAL_LIMIT, ALTITUDE_CAL_LIMIT));
        break;
    // Turning output on claims its serial port. This row is always shown, so when output is turned
    // off the row count shrinks only below the cursor.
    case ALTITUDE_ROW_OUTPUT:
        s.alt_out_enabled = menu_toggle(s.alt_out_enabled);
        if (s.alt_out_enabled)
            cfg_serial_port_take(PORT_ALT_OUT);
        break;
    case 5: s.alt_out_protocol = menu_cycle(s.alt_out_protocol, ALT_OUT_PROTOCOLS, up); break;
    case 6: s.alt_out_resolution = menu_cycle(s.alt_out_resolution, ALT_OUT_RESOLUTIONS, up); break;
    default: break;
    }
}

// Handles the soft keys shared by the encoder warning and test screens: EXIT leaves the menu, and
// BACK returns to ALTITUDE SETUP on the TEST row. Neither screen edits the calibration record, so
// there is no calibration report.
void encoder_test_keys()
{
    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        menu_show(menu_altitude_setup, ALTITUDE_ROW_TEST);
        break;
    default:
        break;
    }
}

// ---- HORIZON SETUP

constexpr uint8_t HORIZON_ROW_SLIP_ZERO = 1;
constexpr uint8_t HORIZON_ROW_RESOLUTION = 9;

uint8_t horizon_rows()
{
    // The resolution command goes to an attitude unit that supplies the G value.
    return g_gforce_source == 0 ? 10 : 9;
}

void horizon_edit(uint8_t row, bool up)
{
    SettingsRecord &s = g_settings;
    switch (row) {
    case 0: s.slip_ball_display = menu_toggle(s.slip_ball_display); break;
    case 2: s.slip_sensitivity = menu_toggle(s.slip_sensitivity); break;
    case 3: s.turn_rate_display = menu_toggle(s.turn_rate_display); break;
    case 4: s.bank_indicator = menu_toggle(s.bank_indicator); break;
    case 5: s.bank_indicator_type = menu_toggle(s.bank_indicator_type); break;
    case 6: s.pitch_markers = menu_toggle(s.pitch_markers); break;
    case 7: s.ground_color = menu_toggle(s.ground_color); break;
    // Cycles through the three kAttitudeSources entries. Row 1 and the resolution row are actions,
    // handled by horizon_action instead.
    case 8: s.attitude_source = menu_cycle(s.attitude_source, 3, up); break;
    default: break;
    }
}

// Called only for the slip-zero row and the resolution row; any row other than slip zero sends the
// resolution command.
void horizon_action(uint8_t row)
{
    if (row == HORIZON_ROW_SLIP_ZERO) {
        if (g_ahrs_present != 1)
            return;   // nothing to zero against
        // The current slip reading becomes the new zero. It is stored in g_settings, not the
        // calibration record, so no calibration report follows.
        g_settings.slip_zero = g_slip;
        g_return_screen = menu_horizon_setup;
        g_current_screen = scr_msg_done;
        return;
    }
    // A non-zero answer from ahrs_command_wait picks the done box, and zero picks the
    // COMMUNICATION ERROR box; both return to HORIZON SETUP.
    uint8_t answered = ahrs_command_wait(AHRS_RESOLUTION_COMMAND, 0, 0);
    g_return_screen = menu_horizon_setup;
    g_current_screen = answered ? scr_msg_done : scr_msg_comm_error;
}

} // namespace

void menu_efis_setup()
{
    // A cursor left over from another page is reset to the first entry.
    if (g_menu_pos >= EFIS_SETUP_ENTRIES)
        g_menu_pos = 0;
    menu_header("", "EFIS SETUP");
    menu_softkey_bracket(g_menu_pos);
    for (uint8_t i = 0; i < EFIS_SETUP_ENTRIES; i++) {
        const EfisEntry &e = kEfisEntries[i];
        // Four tiles per row, 128 pixels apart. Entry 3 lands in column 3 (x 432) of the upper
        // row; entry 4 wraps to column 0 of the lower row, with text at y 205 and 220 and its icon
        // at (23, 153).
        int16_t c = i % 4;
        bool upper_row = i < 4;
        int16_t x = int16_t(48 + 128 * c);
        gfx_text(x, upper_row ? 107 : 205, e.upper, 0, 8, GFX_ALIGN_CENTRE, WHITE);
        gfx_text(x, upper_row ? 122 : 220, e.lower, 0, 8, GFX_ALIGN_CENTRE, WHITE);
        gfx_draw_mif(int16_t(23 + 128 * c), upper_row ? 54 : 153, *e.icon);
    }
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        // BACK returns to the main menu with its cursor on the EFIS entry.
        menu_enter(MAIN_MENU_EFIS_ENTRY);
        break;
    case KEY_PUSH:
        menu_open(kEfisEntries[g_menu_pos].page);
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        // The cursor moves round the five entries, and PUSH opens the entry under it.
        g_menu_pos = menu_cycle(g_menu_pos, EFIS_SETUP_ENTRIES, g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    // Clears the key so the same press isn't acted on again by the next call, which may be a newly
    // chosen screen.
    g_key_event = KEY_NONE;
}

void menu_vsi_setup()
{
    if (g_menu_pos >= VSI_ROWS)
        g_menu_pos = 0;
    SettingsRecord &s = g_settings;
    char cal[8];
    // Shows the calibration as a percentage; for example, 100 gives "100%".
    std::snprintf(cal, sizeof cal, "%d%%", int(g_calibration.vsi_cal));
    menu_header("EFIS SETUP", "VSI SETUP");
    menu_scrollbar(g_menu_pos, VSI_ROWS);
    menu_line(0, "VSI UNIT: ", menu_choice(EFIS_VSI_UNITS, s.vsi_unit));
    menu_line(1, "VSI SCALE: ", s.vsi_unit == 0 ? menu_choice(kVsiScalesFtMin, s.vsi_scale) : menu_choice(kVsiScalesMs, s.vsi_scale));
    menu_line(2, "VSI CALIBRATION FACTOR: ", cal);
    menu_softkeys(MENU_KEYS_BACK);

    // EXIT and BACK are consumed first. For other keys, menu_value_or_cursor_keys decides whether
    // the key edits the row under the cursor or moves the cursor.
    if (!calibration_page_leaves(VSI_ENTRY)) {
        if (menu_value_or_cursor_keys(VSI_ROWS)) {
            bool up = g_key_event == KEY_PLUS;
            if (g_menu_pos == 0)
                s.vsi_unit = menu_toggle(s.vsi_unit);
            else if (g_menu_pos == 1)
                s.vsi_scale = menu_cycle(s.vsi_scale, 3, up);
            else
                g_calibration.vsi_cal = uint8_t(menu_step_clamp(g_calibration.vsi_cal, up ? 1 : -1, CAL_MIN, CAL_MAX));
        }
    }
    g_key_event = KEY_NONE;
}

void menu_asi_setup()
{
    if (g_menu_pos >= ASI_ROWS)
        g_menu_pos = 0;
    // Sets g_menu_top so the cursor row is visible; each row is then drawn at its index minus that
    // top.
    menu_scroll_to_cursor();
    const SettingsRecord &s = g_settings;
    int8_t top = int8_t(g_menu_top);
    char text[24];
    menu_header("EFIS SETUP", "ASI SETUP");
    menu_scrollbar(g_menu_pos, ASI_ROWS);
    menu_action_line(int8_t(ASI_ROW_ZERO - top), "ZERO ASI SENSOR");
    menu_line(int8_t(1 - top), "ASI UNIT: ", menu_choice(SPEED_UNIT_TEXTS, s.speed_unit));
    menu_line(int8_t(2 - top), "ASI FILTER: ", menu_choice(kAsiFilters, s.asi_filter));
    speed_text(text, sizeof text, s.asi_span);
    menu_line(int8_t(3 - top), "ASI SPAN (TAPE&DIAL): ", text);
    std::snprintf(text, sizeof text, "%d%%", int(s.asi_in_view));
    menu_line(int8_t(4 - top), "ASI IN VIEW (TAPE): ", text);
    speed_text(text, sizeof text, s.vne);
    menu_line(int8_t(5 - top), "Vne (NEVER EXCEED SPEED): ", text);
    speed_text(text, sizeof text, s.vno);
    menu_line(int8_t(6 - top), "Vno (MAX MANEUVERING SPEED): ", text);
    speed_text(text, sizeof text, s.vfe);
    menu_line(int8_t(7 - top), "Vfe (MAX FLAP SPEED): ", text);
    speed_text(text, sizeof text, s.vs1);
    menu_line(int8_t(8 - top), "Vs1 (MIN SAFE SPEED, NORMAL): ", text);
    speed_text(text, sizeof text, s.vs0);
    menu_line(int8_t(9 - top), "Vs0 (MIN SAFE SPEED, LANDING): ", text);
    menu_line(int8_t(10 - top), "Vs ALARM: ", menu_choice(MENU_OFF_ON, s.vs_alarm_on));
    menu_line(int8_t(11 - top), "Vne ALARM: ", menu_choice(MENU_OFF_ON, s.vne_alarm_on));
    // The calibration row also shows the current indicated speed in mph, so the factor can be read
    // against a live speed.
    std::snprintf(text, sizeof text, "%d%% %umph", int(g_calibration.asi_cal), unsigned(g_ias_mph));
    menu_line(int8_t(12 - top), "ASI CALIBRATION FACTOR: ", text);
    menu_softkeys(MENU_KEYS_BACK);
    // The multiplier is shown only on the step rows, which asi_edit moves by menu_step_delta.
    bool step_row = g_menu_pos >= ASI_FIRST_STEP_ROW && g_menu_pos <= ASI_LAST_STEP_ROW;
    if (step_row)
        menu_step_multiplier();

    if (!calibration_page_leaves(ASI_ENTRY)) {
        if (g_key_event == KEY_SOFT3) {
            if (step_row)
                menu_step_next(10);
        } else if (g_key_event == KEY_PUSH) {
            // PUSH on the zero row opens the confirm box with g_menu_pos reset to 0. On any other
            // row, PUSH toggles edit mode for the value keys.
            if (g_menu_pos == ASI_ROW_ZERO) {
                g_menu_pos = 0;
                g_current_screen = menu_asi_zero_confirm;
            } else {
                g_menu_edit = menu_toggle(g_menu_edit);
            }
        } else if (menu_value_or_cursor_keys(ASI_ROWS)) {
            asi_edit(g_menu_pos, g_key_event == KEY_PLUS);
        }
    }
    g_key_event = KEY_NONE;
}

// Called each frame until menu_confirm gives an answer; any other result keeps the box up.
void menu_asi_zero_confirm()
{
    switch (menu_confirm("ASI SETUP", "ZERO ASI", "ARE YOU SURE YOU WANT TO", "ZERO THE ASI SENSOR")) {
    case MENU_CONFIRM_YES:
        // The current raw ASI reading becomes the zero and is reported at once, because this path
        // doesn't leave through calibration_page_leaves.
        g_calibration.asi_zero = int16_t(g_asi_adc);
        hal_calibration_changed();
        g_return_screen = menu_asi_setup;
        g_current_screen = scr_msg_done;
        // The cursor returns to the zero row whichever answer was given.
        g_menu_pos = ASI_ROW_ZERO;
        break;
    case MENU_CONFIRM_NO:
        g_current_screen = menu_asi_setup;
        g_menu_pos = ASI_ROW_ZERO;
        break;
    default:
        break;
    }
}

void menu_altitude_setup()
{
    uint8_t rows = altitude_rows();
    if (g_menu_pos >= rows)
        g_menu_pos = 0;
    const SettingsRecord &s = g_settings;
    char text[24];
    menu_header("EFIS SETUP", "ALTITUDE SETUP");
    menu_scrollbar(g_menu_pos, rows);
    menu_line(0, "ALTITUDE UNIT: ", menu_choice(ALTITUDE_UNIT_TEXTS, s.altitude_unit));
    menu_line(1, "PRESSURE UNIT: ", menu_choice(kPressureUnits, s.pressure_unit));
    menu_line(2, "EFIS DENSITY ALTITUDE: ", menu_choice(MENU_OFF_ON, s.density_alt_display));
    // Shows the signed offset next to the current pressure altitude; for example, offset 3 and
    // 1250 give "+3 1250ft".
    std::snprintf(text, sizeof text, "%+d %dft", int(g_calibration.altitude_cal), int(g_press_alt));
    menu_line(3, "ALTITUDE CALIBRATION FACTOR: ", text);
    menu_line(ALTITUDE_ROW_OUTPUT, "SERIAL OUTPUT: ", menu_choice(MENU_OFF_ON, s.alt_out_enabled));
    if (rows == ALTITUDE_ROWS_OUTPUT) {
        menu_line(5, "SERIAL PROTOCOL: ", menu_choice(ALT_OUT_PROTOCOL_NAMES, s.alt_out_protocol));
        menu_line(6, "SERIAL RESOLUTION: ", menu_choice(kResolutions, s.alt_out_resolution));
        menu_action_line(ALTITUDE_ROW_TEST, "TEST ALTITUDE ENCODER");
    }
    menu_softkeys(MENU_KEYS_BACK);

    if (!calibration_page_leaves(ALTITUDE_ENTRY)) {
        if (g_key_event == KEY_PUSH) {
            // The TEST row exists only while output is on; on every other row, PUSH toggles edit
            // mode.
            if (rows == ALTITUDE_ROWS_OUTPUT && g_menu_pos == ALTITUDE_ROW_TEST)
                g_current_screen = menu_alt_encoder_test_warning;
            else
                g_menu_edit = menu_toggle(g_menu_edit);
        } else if (menu_value_or_cursor_keys(rows)) {
            altitude_edit(g_menu_pos, g_key_event == KEY_PLUS);
        }
    }
    g_key_event = KEY_NONE;
}

void menu_alt_encoder_test_warning()
{
    menu_header("ALTITUDE SETUP", "ALTITUDE ENCODER TEST");
    gfx_text(240, 80, "WARNING", 0, 20, GFX_ALIGN_CENTRE, RED);
    gfx_text(240, 140, "THE ALTITUDE TEST FUNCTION IS", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 160, "ONLY TO BE USED WHEN NOT IN", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 180, "FLIGHT", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    menu_softkeys(MENU_KEYS_BACK);

    if (g_key_event == KEY_PUSH) {
        // PUSH starts the test at the list's first altitude; the other keys go to
        // encoder_test_keys.
        g_encoder_test_alt = ENCODER_TEST_ALTITUDES[0];
        g_current_screen = menu_alt_encoder_test;
    } else {
        encoder_test_keys();
    }
    g_key_event = KEY_NONE;
}

// Displays g_encoder_test_alt, and the rotary keys move it along ENCODER_TEST_ALTITUDES.
void menu_alt_encoder_test()
{
    char text[16];
    menu_header("ALTITUDE SETUP", "ALTITUDE ENCODER TEST");
    gfx_text(240, 80, "USE THE ROTARY CONTROL", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 100, "TO ADJUST THE TEST ALTITUDE", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    std::snprintf(text, sizeof text, "%dft", int(g_encoder_test_alt));
    gfx_text(240, 140, text, 0, 20, GFX_ALIGN_CENTRE, RED);
    menu_softkeys(MENU_KEYS_BACK);

    if (g_key_event == KEY_PLUS || g_key_event == KEY_MINUS) {
        // An altitude that is not on the list (set from elsewhere) starts again from its first.
        uint8_t i = 0;
        // Finds the index of the current altitude: 800 is index 5, so PLUS gives 2800 and MINUS
        // gives -200. A value that isn't found leaves i at ENCODER_TEST_STEPS.
        while (i < ENCODER_TEST_STEPS && ENCODER_TEST_ALTITUDES[i] != g_encoder_test_alt)
            i++;
        i = i == ENCODER_TEST_STEPS ? 0 : menu_cycle(i, ENCODER_TEST_STEPS, g_key_event == KEY_PLUS);
        g_encoder_test_alt = ENCODER_TEST_ALTITUDES[i];
    } else {
        encoder_test_keys();
    }
    g_key_event = KEY_NONE;
}

void menu_horizon_setup()
{
    // Row 9, the resolution command, appears only when g_gforce_source is 0. A PUSH there can only
    // happen then, because the cursor is clamped to the row count.
    uint8_t rows = horizon_rows();
    if (g_menu_pos >= rows)
        g_menu_pos = 0;
    const SettingsRecord &s = g_settings;
    menu_header("", "HORIZON SETUP");
    menu_scrollbar(g_menu_pos, rows);
    menu_line(0, "SLIP/SKID BALL DISPLAY: ", menu_choice(MENU_OFF_ON, s.slip_ball_display));
    menu_action_line(HORIZON_ROW_SLIP_ZERO, "SLIP/SKID ZERO");
    menu_line(2, "SLIP/SKID SENSITIVITY: ", menu_choice(kSlipSensitivities, s.slip_sensitivity));
    menu_line(3, "TURN RATE INDICATOR: ", menu_choice(MENU_OFF_ON, s.turn_rate_display));
    menu_line(4, "BANK INDICATOR: ", menu_choice(MENU_OFF_ON, s.bank_indicator));
    menu_line(5, "BANK INDICATOR TYPE: ", menu_choice(kBankTypes, s.bank_indicator_type));
    menu_line(6, "PITCH MARKERS: ", menu_choice(MENU_OFF_ON, s.pitch_markers));
    menu_line(7, "GROUND COLOR: ", menu_choice(kGroundColours, s.ground_color));
    menu_line(8, "ATTITUDE SOURCE: ", menu_choice(kAttitudeSources, s.attitude_source));
    if (rows > HORIZON_ROW_RESOLUTION)
        menu_action_line(HORIZON_ROW_RESOLUTION, "SET AHRS TO 0.1\xb0 RESOLUTION");
    menu_softkeys(MENU_KEYS_BACK);

    // The horizon settings are not calibration data, so EXIT and BACK leave without calling
    // hal_calibration_changed.
    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        menu_enter(MAIN_MENU_HORIZON_ENTRY);
        break;
    case KEY_PUSH:
        if (g_menu_pos == HORIZON_ROW_SLIP_ZERO || g_menu_pos == HORIZON_ROW_RESOLUTION)
            horizon_action(g_menu_pos);
        else
            g_menu_edit = menu_toggle(g_menu_edit);
        break;
    default:
        if (menu_value_or_cursor_keys(rows))
            horizon_edit(g_menu_pos, g_key_event == KEY_PLUS);
        break;
    }
    g_key_event = KEY_NONE;
}

// Callers set g_return_screen before showing this box, and menu_msg_dismiss handles the key that
// closes it.
void scr_msg_comm_error()
{
    menu_msg_frame(40, 115);
    gfx_text(260, 100, "COMMUNICATION", 0, 20, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(260, 140, "ERROR", 0, 20, GFX_ALIGN_CENTRE, WHITE);
    menu_msg_dismiss();
}
