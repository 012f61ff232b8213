#include "menus/tank_setup.h"

#include <cstddef>
#include <cstdio>
#include <initializer_list>

#include "display/main_display.h"
#include "gfx/text.h"
#include "menus/fuel_setup.h"
#include "menus/menu_framework.h"
#include "unitdata/engine.h"
#include "unitdata/fuel_system.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"

uint8_t g_tank_cal_mode;
ScreenFn g_slope_error_return;

namespace {

constexpr uint8_t WHITE = 15;
constexpr uint8_t RED = 247;
constexpr uint16_t SIZE_TOP = 999;
constexpr int16_t CAL_TOP = 4096;
constexpr uint8_t CAL_ROWS = 1 + TANK_CAL_POINTS;
constexpr uint8_t CAL_ROW = 6;   // CALIBRATE TANK on the set-up page

enum : uint8_t { MODE_SENDER, MODE_CALCULATED, MODE_OFF };
enum : uint8_t { CAL_SENDER, CAL_MANUAL };

enum TankItem : uint8_t {
    ITEM_MODE, ITEM_SIZE, ITEM_ALARM_ON, ITEM_ALARM, ITEM_CAUTION, ITEM_ADD_TO_RANGE, ITEM_CALIBRATE, ITEM_FILTER,
    ITEM_RESOLUTION
};

const char *const kModes[] = {"SENDER", "CALCULATED", "OFF"};
const char *const kOffOn[] = {"OFF", "ON"};
const char *const kNoYes[] = {"NO", "YES"};
const char *const kFilters[] = {"NONE", "LOW", "MEDIUM", "HIGH"};
const char *const kResolutions[] = {"1L", "0.1L"};
const char *const kCalModes[] = {"SENDER", "MANUAL"};

// The fields of one tank, so that both tanks share one page.
struct Tank {
    uint8_t number;
    const char *setup_title, *calibrate_title, *mode_label, *filter_label, *adc_label;
    uint8_t &mode;
    uint16_t &size;
    uint8_t &alarm_on;
    uint16_t &alarm;
    uint16_t &caution;
    uint8_t &add_to_range;
    uint8_t &filter;
    int16_t *cal;
    const uint16_t &adc;
    ScreenFn setup, calibrate;
};

const Tank kTank1 = {1, "TANK 1 SETUP", "TANK 1 CALIBRATE", "TANK 1: ", "TANK FILTER: ", "TANK 1 ADC: %u ",
                     g_settings.tank1_mode, g_settings.tank1_size, g_settings.tank1_low_alarm_on,
                     g_settings.tank1_low_alarm, g_settings.tank1_low_caution, g_settings.tank1_add_to_range,
                     g_settings.tank1_filter, g_settings.tank1_cal, g_tank1_adc, menu_tank1_setup,
                     menu_tank1_calibrate};
const Tank kTank2 = {2, "TANK 2 SETUP", "TANK 2 CALIBRATE", "TANK 2: ", "FILTER: ", "TANK 2 ADC: %u ",
                     g_settings.tank2_mode, g_settings.tank2_size, g_settings.tank2_low_alarm_on,
                     g_settings.tank2_low_alarm, g_settings.tank2_low_caution, g_settings.tank2_add_to_range,
                     g_settings.tank2_filter, g_settings.tank2_cal, g_tank2_adc, menu_tank2_setup,
                     menu_tank2_calibrate};

template <size_t N>
const char *choice(const char *const (&texts)[N], uint8_t index)
{
    return menu_choice_text(texts, uint8_t(N), index);
}

bool gallons()
{
    return g_settings.fuel_unit & 1;
}

uint8_t setup_rows(const Tank &t, uint8_t *kinds)
{
    uint8_t n = 0;
    kinds[n++] = ITEM_MODE;
    if (t.mode == MODE_OFF)
        return n;
    for (uint8_t k : {ITEM_SIZE, ITEM_ALARM_ON, ITEM_ALARM, ITEM_CAUTION, ITEM_ADD_TO_RANGE})
        kinds[n++] = k;
    if (t.mode == MODE_SENDER) {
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
    if (gallons())
        std::snprintf(text, size, "%.1fG%s", 0.1 * value, tail);
    else if (g_settings.tank_litre_resolution == 1)
        std::snprintf(text, size, "%.1fL%s", 0.1 * value, tail);
    else
        std::snprintf(text, size, "%uL%s", unsigned(value), tail);
}

void draw_setup_row(const Tank &t, uint8_t kind, uint8_t row)
{
    char value[16];
    int8_t r = int8_t(row);
    switch (kind) {
    case ITEM_MODE: menu_line(r, t.mode_label, choice(kModes, t.mode)); break;
    case ITEM_SIZE:
        format_amount(value, sizeof value, t.size, "");
        menu_line(r, "TANK SIZE: ", value);
        break;
    case ITEM_ALARM_ON: menu_line(r, "LOW ALARM: ", choice(kOffOn, t.alarm_on)); break;
    case ITEM_ALARM:
        format_amount(value, sizeof value, t.alarm, "");
        menu_line(r, "LOW ALARM: ", value);
        break;
    case ITEM_CAUTION:
        format_amount(value, sizeof value, t.caution, "");
        menu_line(r, "LOW CAUTION: ", value);
        break;
    case ITEM_ADD_TO_RANGE: menu_line(r, "ADD TO RANGE: ", choice(kNoYes, t.add_to_range)); break;
    case ITEM_CALIBRATE: menu_action_line(r, "CALIBRATE TANK"); break;
    case ITEM_FILTER: menu_line(r, t.filter_label, choice(kFilters, t.filter)); break;
    case ITEM_RESOLUTION:
        menu_line(r, "TANK LITRE RESOLUTION: ", choice(kResolutions, g_settings.tank_litre_resolution));
        break;
    default: break;
    }
}

uint16_t level_stepped(uint16_t level, uint16_t size, bool up)
{
    return uint16_t(menu_step_wrap(level, up ? g_menu_step : -int32_t(g_menu_step), 0, size));
}

void edit_setup_row(const Tank &t, uint8_t kind, bool up)
{
    switch (kind) {
    case ITEM_MODE: t.mode = menu_cycle(t.mode, 3, up); break;
    case ITEM_SIZE:
        t.size = uint16_t(menu_step_wrap(t.size, up ? g_menu_step : -int32_t(g_menu_step), 0, SIZE_TOP));
        break;
    case ITEM_ALARM_ON: t.alarm_on = menu_toggle(t.alarm_on); break;
    case ITEM_ALARM: t.alarm = level_stepped(t.alarm, t.size, up); break;
    case ITEM_CAUTION: t.caution = level_stepped(t.caution, t.size, up); break;
    case ITEM_ADD_TO_RANGE: t.add_to_range = menu_toggle(t.add_to_range); break;
    case ITEM_FILTER: t.filter = menu_cycle(t.filter, 4, up); break;
    // The stored size and levels keep their numbers: 45 whole litres become 4.5 litres.
    case ITEM_RESOLUTION: g_settings.tank_litre_resolution = menu_toggle(g_settings.tank_litre_resolution); break;
    default: break;
    }
}

bool stepped_kind(uint8_t kind)
{
    return kind == ITEM_SIZE || kind == ITEM_ALARM || kind == ITEM_CAUTION;
}

uint16_t next_step()
{
    return g_menu_step == 1 ? 10 : g_menu_step == 10 ? 100 : 1;
}

void setup_page(const Tank &t)
{
    uint8_t kinds[9];
    uint8_t count = setup_rows(t, kinds);
    g_menu_top = 0;
    if (g_menu_pos >= count)
        g_menu_pos = uint8_t(count - 1);
    uint8_t kind = kinds[g_menu_pos];

    menu_header("FUEL SETUP", t.setup_title);
    menu_scrollbar(g_menu_pos, count);
    for (uint8_t row = 0; row < count; row++)
        draw_setup_row(t, kinds[row], row);
    menu_tank_step_label();
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        ems_fuel_system_type_update();
        break;
    case KEY_SOFT2:
        // FUEL SETUP derives the fuel-system type when it is left in turn.
        g_menu_pos = g_fuel_setup_row;
        g_menu_edit = 0;
        g_current_screen = menu_fuel_setup;
        break;
    case KEY_SOFT3:
        if (stepped_kind(kind))
            g_menu_step = next_step();
        break;
    case KEY_PUSH:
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

void calibrate_page(const Tank &t, void (*check)(uint8_t))
{
    g_menu_top = 0;
    if (g_menu_pos >= CAL_ROWS)
        g_menu_pos = 0;
    bool manual = g_tank_cal_mode == CAL_MANUAL;

    menu_header(t.setup_title, t.calibrate_title);
    menu_scrollbar(g_menu_pos, CAL_ROWS);
    menu_line(0, "MODE: ", choice(kCalModes, g_tank_cal_mode));
    if (manual && g_menu_pos != 0)
        menu_step_label(g_menu_step == 10 ? "X10" : g_menu_step == 100 ? "X100" : "X1");
    for (uint8_t i = 0; i < TANK_CAL_POINTS; i++) {
        char label[16], value[8];
        // The points sit at 0, 20, ... 100 % of the tank.
        uint32_t share = uint32_t(20 * i) * t.size;
        if (gallons())
            std::snprintf(label, sizeof label, "%.1fG: ", 0.001 * share);
        else if (g_settings.tank_litre_resolution == 1)
            std::snprintf(label, sizeof label, "%.1fL: ", 0.001 * share);
        else
            std::snprintf(label, sizeof label, "%uL: ", unsigned(share / 100));
        std::snprintf(value, sizeof value, "%d", int(t.cal[i]));
        menu_line(int8_t(i + 1), label, value);
    }
    char live[24];
    std::snprintf(live, sizeof live, t.adc_label, unsigned(t.adc));
    gfx_text(100, 200, live, 0, 10, 1, RED);
    menu_softkeys(MENU_KEYS_BACK);

    uint8_t key = g_key_event;
    g_key_event = KEY_NONE;
    bool point_row = g_menu_pos != 0;
    switch (key) {
    case KEY_SOFT1: check(1); break;
    case KEY_SOFT2: check(0); break;
    case KEY_SOFT3:
        if (manual && point_row)
            g_menu_step = next_step();
        break;
    case KEY_PUSH:
        if (point_row && !manual)
            t.cal[g_menu_pos - 1] = int16_t(t.adc);
        else
            g_menu_edit = menu_toggle(g_menu_edit);
        break;
    case KEY_PLUS:
    case KEY_MINUS: {
        bool up = key == KEY_PLUS;
        if (!g_menu_edit)
            g_menu_pos = menu_cycle(g_menu_pos, CAL_ROWS, up);
        else if (!point_row)
            g_tank_cal_mode = menu_toggle(g_tank_cal_mode);
        else if (manual)
            t.cal[g_menu_pos - 1] = int16_t(menu_step_wrap(t.cal[g_menu_pos - 1],
                                                           up ? g_menu_step : -int32_t(g_menu_step), 0, CAL_TOP));
        break;
    }
    default: break;
    }
}

void cal_check(const Tank &t, uint8_t leave)
{
    if (!menu_tank_curve_ok(t.cal)) {
        g_slope_error_return = g_current_screen;
        g_current_screen = scr_msg_slope_error;
        return;
    }
    hal_settings_changed();
    if (leave) {
        ems_fuel_system_type_update();
        menu_leave();
    } else {
        g_menu_pos = CAL_ROW;
        g_current_screen = t.setup;
    }
}

} // namespace

bool menu_tank_curve_ok(const int16_t cal[6])
{
    // Senders are fitted either way up: a full tank may read high or low.
    bool rising = cal[0] <= cal[TANK_CAL_POINTS - 1];
    for (int i = 0; i + 1 < TANK_CAL_POINTS; i++)
        if (rising ? cal[i] >= cal[i + 1] : cal[i] <= cal[i + 1])
            return false;
    return true;
}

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

void menu_tank1_cal_check(uint8_t leave)
{
    cal_check(kTank1, leave);
}

void menu_tank2_cal_check(uint8_t leave)
{
    cal_check(kTank2, leave);
}

void scr_msg_slope_error()
{
    menu_msg_frame(60, 115);
    gfx_text(260, 120, "SLOPE ERROR", 0, 20, 0, WHITE);
    if (g_key_event == KEY_NONE)
        return;
    g_current_screen = g_slope_error_return ? g_slope_error_return : scr_main_display;
    g_key_event = KEY_NONE;
}
