/*
 * An editor for the calibration curve of a user-defined sender. menu_sender_cal_open copies a
 * table into g_cal_points_work, records whether the owner is a pressure or a temperature channel,
 * and makes menu_sender_calibrate the current screen. Each run of that screen clamps the point
 * count, draws a count row and then two rows per point (display value, then ADC reading), shows
 * the channel's live ADC, and handles one pending key. BACK writes the copy into
 * g_cur_temp_channel or g_cur_pressure_channel, while EXIT leaves without writing it.
 */
#include "menus/sender_cal.h"

#include <cstdio>

#include "display/engine_gauges.h"
#include "gfx/colours.h"
#include "gfx/text.h"
#include "menus/ems_setup.h"
#include "menus/menu_framework.h"
#include "menus/volts_oat_setup.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"

// The working copy; every edit lands here, and the channel sees it only on BACK.
SenderCalTable g_cal_points_work;
uint8_t g_cal_channel_kind;

namespace {

// Screen rows of the list: menu_draw_cal_row drops any other row, and menu_sender_calibrate sets
// g_menu_top so that the cursor stays among them.
constexpr uint8_t ROWS_VISIBLE = 10;
constexpr uint8_t PRESSURE_CAL_ROW = 3;      // CALIBRATE SENDER on the pressure pages
constexpr uint8_t TEMPERATURE_CAL_ROW = 2;   // and on a temperature channel page

bool temperature()
{
    return g_cal_channel_kind == CAL_CHANNEL_TEMPERATURE;
}

// Tells fuel pressure from the other pressure channels by pointer identity, so the header and the
// live ADC source follow the channel being edited.
bool fuel_pressure()
{
    return !temperature() && g_cur_pressure_channel == &g_settings.fuel_pressure;
}

// Reads through g_cur_pressure_channel. whole_units calls this only for a pressure channel,
// because the || stops at temperature().
uint8_t pressure_unit()
{
    return g_cur_pressure_channel->unit;
}

// Whole units for temperatures and psi; tenths for bar and psi(0.1).
bool whole_units()
{
    return temperature() || pressure_unit() == 1;
}

// Values are stored as integers. In tenths, 125 shows as "12.5" plus the unit. In whole units the
// value is padded to three digits, so 7 shows as "007".
void format_value(char *text, size_t size, int16_t value)
{
    if (temperature()) {
        std::snprintf(text, size, "%03d ", int(value));
        ems_append_temp_unit(text, size);
    } else if (whole_units()) {
        std::snprintf(text, size, "%03d %s", int(value), ems_pick(PRESSURE_UNIT_TEXTS, pressure_unit()));
    } else {
        std::snprintf(text, size, "%.1f %s", 0.1 * value, ems_pick(PRESSURE_UNIT_TEXTS, pressure_unit()));
    }
}

// Wraps: a step up from SENDER_VALUE_TOP or above gives 0, and a step down from below 1 gives the
// top.
int16_t value_stepped(int16_t v, bool up)
{
    // The bound is tested before the step: 998 + 10 gives 1008.
    if (up)
        return v < SENDER_VALUE_TOP ? int16_t(v + g_menu_step) : 0;
    return v < 1 ? SENDER_VALUE_TOP : int16_t(v - g_menu_step);
}

// The same wrap for ADC readings, using SENDER_READING_TOP.
int16_t reading_stepped(int16_t v, bool up)
{
    if (up)
        return v < SENDER_READING_TOP ? int16_t(v + g_menu_step) : 0;
    return v < 1 ? SENDER_READING_TOP : int16_t(v - g_menu_step);
}

// This runs on every frame before the key is handled, so a step left over from another row is
// narrowed before a +/- uses it. A display row keeps only 1 or SENDER_VALUE_STEP_MAX, so a step of
// 100 brought from an ADC row falls back to 1. An ADC row keeps 1, 10 or SENDER_READING_STEP_MAX.
void step_label(uint8_t pos)
{
    if (pos == 0)
        return;
    if (pos % 2 == 1) {
        // Display values take X1 and X10 only.
        if (g_menu_step != SENDER_VALUE_STEP_MAX)
            g_menu_step = 1;
        bool ten = g_menu_step == SENDER_VALUE_STEP_MAX;
        // In tenths a raw step of 1 moves 0.1, so the same step gets a smaller name.
        if (whole_units())
            menu_step_label(ten ? "X10" : "X1");
        else
            menu_step_label(ten ? "X1" : "X0.1");
    } else {
        if (g_menu_step != 10 && g_menu_step != SENDER_READING_STEP_MAX)
            g_menu_step = 1;
        menu_step_multiplier();
    }
}

} // namespace

// Starts with the cursor on the count row.
void menu_sender_cal_open(const SenderCalTable &table, uint8_t kind, ScreenFn back)
{
    g_cal_points_work = table;
    g_cal_channel_kind = kind;
    g_return_screen = back;
    g_menu_pos = 0;
    g_current_screen = menu_sender_calibrate;
}

void menu_draw_cal_row(int8_t row, const char *label, const char *value)
{
    if (row < 0 || row >= ROWS_VISIBLE)
        return;
    // While editing, only the value stays red, which shows that +/- now changes it.
    bool cursor = row + g_menu_top == g_menu_pos;
    gfx_text(MENU_LABEL_X, menu_row_y(row), label, 0, 8, 1, cursor && !g_menu_edit ? RED : WHITE);
    gfx_text(g_text_x1, menu_row_y(row), value, 0, 8, 1, cursor ? RED : WHITE);
}

// One frame of the editor: clamp, draw, then consume g_key_event.
void menu_sender_calibrate()
{
    SenderCalTable &w = g_cal_points_work;
    // A damaged record may hold any count; the editor shows what the curve processing uses.
    if (w.count < SENDER_CAL_MIN_POINTS)
        w.count = SENDER_CAL_MIN_POINTS;
    else if (w.count > SENDER_CAL_MAX_POINTS)
        w.count = SENDER_CAL_MAX_POINTS;
    // One count row plus two rows per point; for example, 5 points give 11 rows, indexed 0 to 10.
    uint8_t rows = uint8_t(2 * w.count + 1);
    // Lowering the count can leave the cursor past the end.
    if (g_menu_pos >= rows)
        g_menu_pos = uint8_t(rows - 1);
    // Past the tenth row the cursor stays on the last visible row: at pos 12, top is 3, so rows 3
    // to 12 show.
    g_menu_top = g_menu_pos < ROWS_VISIBLE ? 0 : uint8_t(g_menu_pos - (ROWS_VISIBLE - 1));

    char live[40];
    if (temperature()) {
        menu_header("TEMPERATURE SETUP", "CALIBRATE SENDER");
        std::snprintf(live, sizeof live, "TEMPERATURE SENDER ADC: %u", unsigned(g_aux_adc[g_cur_aux_slot % AUX_SLOTS]));
    } else if (fuel_pressure()) {
        menu_header("FUEL PRESSURE SETUP", "CALIBRATE SENDER");
        std::snprintf(live, sizeof live, "FUEL PRESSURE ADC: %u", unsigned(g_sensor_fuel_press));
    } else {
        menu_header("PRESSURE SETUP", "CALIBRATE SENDER");
        std::snprintf(live, sizeof live, "PRESSURE SENDER ADC: %u", unsigned(g_aux_adc[g_cur_aux_slot % AUX_SLOTS]));
    }
    gfx_text(100, 230, live, 0, 10, 1, RED);
    menu_scrollbar(g_menu_pos, rows);

    char label[16], value[24];
    std::snprintf(value, sizeof value, "%d", int(w.count));
    // Once the list has scrolled, this row index is negative and the row is dropped.
    menu_draw_cal_row(int8_t(-g_menu_top), "POINTS: ", value);
    for (int i = 0; i < w.count; i++) {
        // Point i has list rows 2i+1 and 2i+2; with i = 4 and top = 3 it draws at screen rows 6
        // and 7.
        int8_t row = int8_t(2 * i + 1 - g_menu_top);
        std::snprintf(label, sizeof label, "DISPLAY %d: ", i + 1);
        format_value(value, sizeof value, w.points[i].value);
        menu_draw_cal_row(row, label, value);
        std::snprintf(label, sizeof label, "ADC %d: ", i + 1);
        std::snprintf(value, sizeof value, "%04d", int(w.points[i].reading));
        menu_draw_cal_row(int8_t(row + 1), label, value);
    }
    step_label(g_menu_pos);
    menu_softkeys(MENU_KEYS_BACK);

    uint8_t pos = g_menu_pos;
    // Rows 1 and 2 belong to point 0, and rows 3 and 4 to point 1. The pointer is null on the
    // count row, and it is dereferenced only when pos is nonzero.
    SenderCalPoint *point = pos ? &w.points[(pos - 1) / 2] : nullptr;
    bool display_row = pos % 2 == 1;
    switch (g_key_event) {
    case KEY_SOFT1: menu_leave(); break;   // the channel keeps its old curve
    case KEY_SOFT2:
        // The page being returned to should not open in edit mode.
        g_menu_edit = 0;
        if (temperature()) {
            g_cur_temp_channel->cal = w;
            g_menu_pos = TEMPERATURE_CAL_ROW;
        } else {
            g_cur_pressure_channel->cal = w;
            g_menu_pos = PRESSURE_CAL_ROW;
        }
        // With no return screen set, BACK falls back to EMS SETUP.
        g_current_screen = g_return_screen ? g_return_screen : menu_ems_setup;
        break;
    case KEY_SOFT3:
        if (pos == 0)
            break;
        if (display_row)
            menu_step_next(SENDER_VALUE_STEP_MAX);
        else
            menu_step_next(SENDER_READING_STEP_MAX);
        break;
    case KEY_PUSH: g_menu_edit = menu_toggle(g_menu_edit); break;
    case KEY_PLUS:
    case KEY_MINUS: {
        bool up = g_key_event == KEY_PLUS;
        if (!g_menu_edit)
            g_menu_pos = menu_cycle(pos, rows, up);
        else if (pos == 0)
            w.count = uint8_t(menu_step_wrap(w.count, up ? 1 : -1, SENDER_CAL_MIN_POINTS, SENDER_CAL_MAX_POINTS));
        else if (display_row)
            point->value = value_stepped(point->value, up);
        else
            point->reading = reading_stepped(point->reading, up);
        break;
    }
    default: break;
    }
    // The key is consumed so that the next frame does not act on it again.
    g_key_event = KEY_NONE;
}
