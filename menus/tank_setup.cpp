/*
 * The setup and calibrate pages of both tanks are served by one pair of routines, setup_page and
 * calibrate_page. Each is driven by a Tank descriptor that holds the byte offsets of that tank's
 * fields in SettingsRecord, read and written through cfg_field and cfg_set_field. setup_page
 * builds the row list that the tank's mode allows and edits g_settings directly. A push on
 * CALIBRATE TANK opens the calibrate page, where each of the six points is either taken from the
 * live ADC or edited by hand. Leaving that page goes through cal_check, which shows SLOPE ERROR
 * and stays when cfg_tank_curve_ok rejects the points.
 */
#include "menus/tank_setup.h"

#include <cstddef>
#include <cstdio>
#include <initializer_list>

#include "display/main_display.h"
#include "gfx/colours.h"
#include "gfx/text.h"
#include "menus/fuel_setup.h"
#include "menus/menu_framework.h"
#include "unitdata/engine.h"
#include "unitdata/fuel_system.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"

// Both tanks' calibrate pages share this; each opening from a setup page resets it to SENDER.
uint8_t g_tank_cal_mode;
// Set by cal_check to the calibrate page it came from, so that the error box returns there.
ScreenFn g_slope_error_return;

namespace {

// The MODE row plus one row per point.
constexpr uint8_t CAL_ROWS = 1 + TANK_CAL_POINTS;
// On BACK from the calibrate page the cursor lands on this row.
constexpr uint8_t CAL_ROW = 6;   // CALIBRATE TANK on the set-up page

enum : uint8_t { CAL_SENDER, CAL_MANUAL };

// Row kinds in the order setup_rows lists them. The cursor indexes the built list, not these
// values.
enum TankItem : uint8_t {
    ITEM_MODE, ITEM_SIZE, ITEM_ALARM_ON, ITEM_ALARM, ITEM_CAUTION, ITEM_ADD_TO_RANGE, ITEM_CALIBRATE, ITEM_FILTER,
    ITEM_RESOLUTION
};

const char *const kModes[] = {"SENDER", "CALCULATED", "OFF"};
const char *const kNoYes[] = {"NO", "YES"};
const char *const kFilters[] = {"NONE", "LOW", "MEDIUM", "HIGH"};
const char *const kResolutions[] = {"1L", "0.1L"};
const char *const kCalModes[] = {"SENDER", "MANUAL"};

// The fields of one tank, by their offsets in the packed record, so that both tanks share
// one page.
#define FIELD(f) offsetof(SettingsRecord, f)
struct Tank {
    uint8_t number;   // 1 or 2
    const char *setup_title, *calibrate_title, *mode_label, *filter_label, *adc_label;
    size_t mode, size, alarm_on, alarm, caution, add_to_range, filter, cal;
    // A reference to the live reading, so every frame draws and stores the current ADC value.
    const uint16_t &adc;
    // The screens that BACK from the calibrate page, and a push on CALIBRATE TANK, go to.
    ScreenFn setup, calibrate;
};

const Tank kTank1 = {1, "TANK 1 SETUP", "TANK 1 CALIBRATE", "TANK 1: ", "TANK FILTER: ", "TANK 1 ADC: %u ",
                     FIELD(tank1_mode), FIELD(tank1_size), FIELD(tank1_low_alarm_on), FIELD(tank1_low_alarm),
                     FIELD(tank1_low_caution), FIELD(tank1_add_to_range), FIELD(tank1_filter), FIELD(tank1_cal),
                     g_tank1_adc, menu_tank1_setup, menu_tank1_calibrate};
const Tank kTank2 = {2, "TANK 2 SETUP", "TANK 2 CALIBRATE", "TANK 2: ", "FILTER: ", "TANK 2 ADC: %u ",
                     FIELD(tank2_mode), FIELD(tank2_size), FIELD(tank2_low_alarm_on), FIELD(tank2_low_alarm),
                     FIELD(tank2_low_caution), FIELD(tank2_add_to_range), FIELD(tank2_filter), FIELD(tank2_cal),
                     g_tank2_adc, menu_tank2_setup, menu_tank2_calibrate};
#undef FIELD

uint8_t get8(size_t field)
{
    return cfg_field<uint8_t>(field);
}

uint16_t get16(size_t field)
{
    return cfg_field<uint16_t>(field);
}

// Points are consecutive int16_t values from t.cal, so point 3 sits at t.cal + 6.
size_t cal_point(const Tank &t, int i)
{
    return t.cal + sizeof(int16_t) * size_t(i);
}

int16_t cal_value(const Tank &t, int i)
{
    return cfg_field<int16_t>(cal_point(t, i));
}

// Bit 0 of fuel_unit selects gallons; the litre resolution then plays no part.
bool gallons()
{
    return g_settings.fuel_unit & 1;
}

// OFF lists only the mode row. CALCULATED adds the five size and level rows, and SENDER also adds
// CALIBRATE and FILTER. The resolution row appears only in litres. SENDER in litres gives 9 rows,
// the size of kinds in setup_page; CALCULATED in gallons gives 6.
uint8_t setup_rows(const Tank &t, uint8_t *kinds)
{
    uint8_t n = 0;
    kinds[n++] = ITEM_MODE;
    if (get8(t.mode) == TANK_OFF)
        return n;
    for (uint8_t k : {ITEM_SIZE, ITEM_ALARM_ON, ITEM_ALARM, ITEM_CAUTION, ITEM_ADD_TO_RANGE})
        kinds[n++] = k;
    if (get8(t.mode) == TANK_SENDER) {
        kinds[n++] = ITEM_CALIBRATE;
        kinds[n++] = ITEM_FILTER;
    }
    if (!gallons())
        kinds[n++] = ITEM_RESOLUTION;
    return n;
}

// A size or level in the display unit: whole litres, tenths of a litre or tenths of a gallon.
void format_amount(char *text, size_t size, uint32_t value, const char *tail)
{
    // Gallons are always in tenths, so a stored 125 shows as "12.5G". In litres the resolution
    // decides between "12.5L" and "125L".
    if (gallons())
        std::snprintf(text, size, "%.1fG%s", 0.1 * value, tail);
    else if (g_settings.tank_litre_resolution == 1)
        std::snprintf(text, size, "%.1fL%s", 0.1 * value, tail);
    else
        std::snprintf(text, size, "%uL%s", unsigned(value), tail);
}

// `row` is the screen row; the page never scrolls, since g_menu_top is 0 and at most nine rows
// exist.
void draw_setup_row(const Tank &t, uint8_t kind, uint8_t row)
{
    char value[16];
    int8_t r = int8_t(row);
    switch (kind) {
    case ITEM_MODE: menu_line(r, t.mode_label, menu_choice(kModes, get8(t.mode))); break;
    case ITEM_SIZE:
        format_amount(value, sizeof value, get16(t.size), "");
        menu_line(r, "TANK SIZE: ", value);
        break;
    case ITEM_ALARM_ON: menu_line(r, "LOW ALARM: ", menu_choice(MENU_OFF_ON, get8(t.alarm_on))); break;
    case ITEM_ALARM:
        format_amount(value, sizeof value, get16(t.alarm), "");
        menu_line(r, "LOW ALARM: ", value);
        break;
    case ITEM_CAUTION:
        format_amount(value, sizeof value, get16(t.caution), "");
        menu_line(r, "LOW CAUTION: ", value);
        break;
    case ITEM_ADD_TO_RANGE: menu_line(r, "ADD TO RANGE: ", menu_choice(kNoYes, get8(t.add_to_range))); break;
    case ITEM_CALIBRATE: menu_action_line(r, "CALIBRATE TANK"); break;
    case ITEM_FILTER: menu_line(r, t.filter_label, menu_choice(kFilters, get8(t.filter))); break;
    case ITEM_RESOLUTION:
        menu_line(r, "TANK LITRE RESOLUTION: ", menu_choice(kResolutions, g_settings.tank_litre_resolution));
        break;
    default: break;
    }
}

// The size is read before the switch, so the alarm and caution wrap within the tank size as it
// stands. Changing the size calls cfg_tank_levels_fit to bring that tank's levels back into it.
// The mode cycles through 3 choices and the filter through 4.
void edit_setup_row(const Tank &t, uint8_t kind, bool up)
{
    int32_t step = menu_step_delta(up);
    uint16_t size = get16(t.size);
    switch (kind) {
    case ITEM_MODE: cfg_set_field<uint8_t>(t.mode, menu_cycle(get8(t.mode), 3, up)); break;
    case ITEM_SIZE:
        // Wraps between 0 and TANK_SIZE_TOP, moving by menu_step_delta(up).
        size = uint16_t(menu_step_wrap(size, step, 0, TANK_SIZE_TOP));
        cfg_set_field<uint16_t>(t.size, size);
        cfg_tank_levels_fit(g_settings, t.number);
        break;
    case ITEM_ALARM_ON: cfg_set_field<uint8_t>(t.alarm_on, menu_toggle(get8(t.alarm_on))); break;
    case ITEM_ALARM: cfg_set_field<uint16_t>(t.alarm, uint16_t(menu_step_wrap(get16(t.alarm), step, 0, size))); break;
    case ITEM_CAUTION:
        cfg_set_field<uint16_t>(t.caution, uint16_t(menu_step_wrap(get16(t.caution), step, 0, size)));
        break;
    case ITEM_ADD_TO_RANGE: cfg_set_field<uint8_t>(t.add_to_range, menu_toggle(get8(t.add_to_range))); break;
    case ITEM_FILTER: cfg_set_field<uint8_t>(t.filter, menu_cycle(get8(t.filter), 4, up)); break;
    // The stored size and levels keep their numbers: 45 whole litres become 4.5 litres.
    case ITEM_RESOLUTION: g_settings.tank_litre_resolution = menu_toggle(g_settings.tank_litre_resolution); break;
    default: break;
    }
}

// Only these rows take the step multiplier; the others move one choice per click.
bool stepped_kind(uint8_t kind)
{
    return kind == ITEM_SIZE || kind == ITEM_ALARM || kind == ITEM_CAUTION;
}

void setup_page(const Tank &t)
{
    uint8_t kinds[9];
    uint8_t count = setup_rows(t, kinds);
    g_menu_top = 0;
    // Switching the mode to OFF leaves a single row, so a cursor on row 5 moves to row 0.
    if (g_menu_pos >= count)
        g_menu_pos = uint8_t(count - 1);
    // Read after the clamp, so kinds is indexed within the list.
    uint8_t kind = kinds[g_menu_pos];

    menu_header("FUEL SETUP", t.setup_title);
    menu_scrollbar(g_menu_pos, count);
    for (uint8_t row = 0; row < count; row++)
        draw_setup_row(t, kinds[row], row);
    // Its fixed positions 1, 3 and 4 are size, alarm and caution whenever the mode is not OFF.
    menu_tank_step_label();
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        // Leaving by EXIT does not pass through FUEL SETUP, so the fuel-system type is derived
        // here.
        ems_fuel_system_type_update();
        break;
    case KEY_SOFT2:
        // FUEL SETUP derives the fuel-system type when it is left in turn.
        menu_show(menu_fuel_setup, g_fuel_setup_row);
        break;
    case KEY_SOFT3:
        if (stepped_kind(kind))
            menu_step_next(100);
        break;
    case KEY_PUSH:
        // CALIBRATE TANK opens its page instead of entering edit mode, starting in SENDER mode on
        // the MODE row.
        if (kind == ITEM_CALIBRATE) {
            g_tank_cal_mode = CAL_SENDER;
            g_menu_pos = 0;
            g_current_screen = t.calibrate;
        } else {
            g_menu_edit = menu_toggle(g_menu_edit);
        }
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        if (g_menu_edit)
            edit_setup_row(t, kind, g_key_event == KEY_PLUS);
        else
            g_menu_pos = menu_cycle(g_menu_pos, count, g_key_event == KEY_PLUS);
        break;
    default: break;
    }
    g_key_event = KEY_NONE;
}

// `check` is that tank's cal-check routine; EXIT and BACK leave only through it.
void calibrate_page(const Tank &t, void (*check)(uint8_t))
{
    g_menu_top = 0;
    // Unlike the setup page, an out-of-range cursor goes to the MODE row.
    if (g_menu_pos >= CAL_ROWS)
        g_menu_pos = 0;
    bool manual = g_tank_cal_mode == CAL_MANUAL;

    menu_header(t.setup_title, t.calibrate_title);
    menu_scrollbar(g_menu_pos, CAL_ROWS);
    menu_line(0, "MODE: ", menu_choice(kCalModes, g_tank_cal_mode));
    // A step applies only to hand-edited points, so only they show a label.
    if (manual && g_menu_pos != 0)
        menu_step_multiplier();
    for (uint8_t i = 0; i < TANK_CAL_POINTS; i++) {
        char label[16], value[8];
        // The points sit at 0, 20, ... 100 % of the tank.
        uint32_t share = uint32_t(20 * i) * get16(t.size);
        if (gallons())
            std::snprintf(label, sizeof label, "%.1fG: ", 0.001 * share);
        else if (g_settings.tank_litre_resolution == 1)
            std::snprintf(label, sizeof label, "%.1fL: ", 0.001 * share);
        else
            std::snprintf(label, sizeof label, "%uL: ", unsigned(share / 100));
        std::snprintf(value, sizeof value, "%d", int(cal_value(t, i)));
        menu_line(int8_t(i + 1), label, value);
    }
    char live[24];
    std::snprintf(live, sizeof live, t.adc_label, unsigned(t.adc));
    gfx_text(100, 200, live, 0, 10, 1, RED);
    menu_softkeys(MENU_KEYS_BACK);

    // The key is taken and cleared at once, so the handling below works on the copy.
    uint8_t key = g_key_event;
    g_key_event = KEY_NONE;
    bool point_row = g_menu_pos != 0;
    switch (key) {
    case KEY_SOFT1: check(1); break;
    case KEY_SOFT2: check(0); break;
    case KEY_SOFT3:
        if (manual && point_row)
            menu_step_next(100);
        break;
    case KEY_PUSH:
        // In SENDER mode a push on a point row stores the live ADC into that point straight in
        // g_settings. Elsewhere, or in MANUAL mode, it toggles edit mode.
        if (point_row && !manual)
            cfg_set_field<int16_t>(cal_point(t, g_menu_pos - 1), int16_t(t.adc));
        else
            g_menu_edit = menu_toggle(g_menu_edit);
        break;
    case KEY_PLUS:
    case KEY_MINUS: {
        bool up = key == KEY_PLUS;
        // When editing, the MODE row toggles SENDER/MANUAL. A point row in SENDER mode ignores
        // +/-.
        if (!g_menu_edit)
            g_menu_pos = menu_cycle(g_menu_pos, CAL_ROWS, up);
        else if (!point_row)
            g_tank_cal_mode = menu_toggle(g_tank_cal_mode);
        else if (manual)
            cfg_set_field<int16_t>(cal_point(t, g_menu_pos - 1),
                                   int16_t(menu_step_wrap(cal_value(t, g_menu_pos - 1),
                                                          menu_step_delta(up), 0, TANK_CAL_TOP)));
        break;
    }
    default: break;
    }
}

// The points are already in g_settings as edited; this only decides whether the page may be left.
// They are copied into a local array for cfg_tank_curve_ok. On success, hal_settings_changed runs
// before either way out.
void cal_check(const Tank &t, uint8_t leave)
{
    int16_t cal[TANK_CAL_POINTS];
    for (int i = 0; i < TANK_CAL_POINTS; i++)
        cal[i] = cal_value(t, i);
    if (!cfg_tank_curve_ok(cal)) {
        // g_current_screen is this tank's calibrate page at this point.
        g_slope_error_return = g_current_screen;
        g_current_screen = scr_msg_slope_error;
        return;
    }
    hal_settings_changed();
    if (leave) {
        ems_fuel_system_type_update();
        menu_leave();
    } else {
        menu_show(t.setup, CAL_ROW);
    }
}

} // namespace

// Step 1 picks the first name and 10 the second; any other step picks the third. When tenths are
// shown, a step of 1 moves 0.1 of the unit.
void menu_tank_step_label()
{
    if (g_menu_pos != 1 && g_menu_pos != 3 && g_menu_pos != 4)
        return;
    static const char *const kTenths[] = {"X0.1", "X1", "X10"};
    static const char *const kWhole[] = {"X1", "X10", "X100"};
    uint8_t i = g_menu_step == 1 ? 0 : g_menu_step == 10 ? 1 : 2;
    bool tenths = gallons() || g_settings.tank_litre_resolution == 1;
    menu_step_label(tenths ? kTenths[i] : kWhole[i]);
}

void menu_tank1_setup()
{
    setup_page(kTank1);
}

void menu_tank2_setup()
{
    setup_page(kTank2);
}

void menu_tank1_calibrate()
{
    calibrate_page(kTank1, menu_tank1_cal_check);
}

void menu_tank2_calibrate()
{
    calibrate_page(kTank2, menu_tank2_cal_check);
}

// leave is 1 for EXIT and 0 for BACK.
void menu_tank1_cal_check(uint8_t leave)
{
    cal_check(kTank1, leave);
}

void menu_tank2_cal_check(uint8_t leave)
{
    cal_check(kTank2, leave);
}

// Stays up until any key, then returns to g_slope_error_return, or to the main display when that
// is unset.
void scr_msg_slope_error()
{
    menu_msg_frame(60, 115);
    gfx_text(260, 120, "SLOPE ERROR", 0, 20, 0, WHITE);
    if (g_key_event == KEY_NONE)
        return;
    g_current_screen = g_slope_error_return ? g_slope_error_return : scr_main_display;
    g_key_event = KEY_NONE;
}
