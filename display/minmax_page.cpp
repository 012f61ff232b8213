/*
 * Draws the MIN/MAX popup from g_minmax and g_settings: a left column of flight and electrical
 * records, a right column of engine and auxiliary records, and a grid of thermocouple maxima. Each
 * Column moves down 15 pixels only for rows it actually draws, so disabled readings leave no gaps.
 * pop_minmax redraws everything on each call and sets the popup timeout back to 10, then acts on
 * the key. EXIT zeroes the timeout, and RESET clears the records through sens_minmax_reset; the
 * cleared values appear on the next draw. The key event is cleared in every case.
 */
#include "display/minmax_page.h"

#include <cstdio>
#include <cstring>

#include "display/engine_gauges.h"
#include "display/screen.h"
#include "display/tapes.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "menus/volts_oat_setup.h"
#include "unitdata/hal.h"
#include "unitdata/minmax.h"
#include "unitdata/settings.h"

namespace {

constexpr uint8_t OPEN_TIME = 10;
// The fifth row of a column sits at 40 + 4 * 15 = 100.
constexpr int16_t ROW_PITCH = 15;
constexpr int16_t LEFT_LABEL_X = 30, LEFT_VALUE_X = 175;
constexpr int16_t RIGHT_LABEL_X = 265, RIGHT_VALUE_X = 395;
constexpr int16_t FIRST_ROW = 40;
// Thermocouple grid: channel index 5 falls in column 1 (x 170) and row 1 (y 170), with its value
// 90 pixels right of its label.
constexpr int16_t TC_FIRST_ROW = 155;
constexpr int16_t TC_VALUE_OFFSET = 90;
constexpr int16_t TC_COLUMN_PITCH = 140;
constexpr int TC_ROWS_PER_COLUMN = 4;
constexpr uint8_t PSI_WHOLE = 1;   // pressure unit shown in whole numbers

// "):" after a label that ends in its unit; the label buffers are always terminated.
void close_label(char *label, size_t size)
{
    // The limit leaves room for the terminator; a label that is already size - 1 long gets nothing
    // appended.
    strncat(label, "):", size - strlen(label) - 1);
}

// A column of label/value rows that closes up over the rows not shown.
struct Column {
    int16_t label_x, value_x, y;
    void row(const char *label, const char *value)
    {
        gfx_text(label_x, y, label, 0, 8, GFX_ALIGN_LEFT, LABEL_GREY);
        gfx_text(value_x, y, value, 0, 8, GFX_ALIGN_LEFT, WHITE);
        y = int16_t(y + ROW_PITCH);
    }
};

// Pressures in tenths, or whole numbers in the whole-psi unit.
void format_pressure(char *text, size_t size, int16_t value, uint8_t unit)
{
    // Example: 325 shows as 32.5 in tenths, or 325 in the whole unit.
    if (unit == PSI_WHOLE)
        snprintf(text, size, "%d", value);
    else
        snprintf(text, size, "%.1f", value * 0.1);
}

void format_tenths_pair(char *text, size_t size, int lo, int hi)
{
    // Example: 118 and 142 give 11.8/14.2.
    snprintf(text, size, "%.1f/%.1f", lo * 0.1, hi * 0.1);
}

// The label shows "(%)" in percent mode, so the maximum is shown as a percentage too.
void rpm_row(Column &c, uint8_t label, uint8_t display, int32_t max, uint32_t full)
{
    char name[24], value[16];
    // %.7s keeps the engine name to at most seven characters.
    snprintf(name, sizeof name, "%.7s%s", ems_pick(ENGINE_NAMES, label), display == 1 ? " RPM (%):" : " RPM:");
    // Percent of the 100% setting, computed in 64 bits and truncated: a maximum of 5400 against
    // 5800 gives 93. A zero setting shows 0 instead of dividing.
    long shown = display == 1 ? (full == 0 ? 0 : long(int64_t(max) * 100 / full)) : long(max);
    snprintf(value, sizeof value, "%ld", shown);
    c.row(name, value);
}

void left_column()
{
    const SettingsRecord &s = g_settings;
    const MinMaxRecord &m = g_minmax;
    Column c{LEFT_LABEL_X, LEFT_VALUE_X, FIRST_ROW};
    char label[48], value[32];
    const char *speed = ems_pick(SPEED_UNIT_TEXTS, s.speed_unit);

    snprintf(label, sizeof label, "ALTITUDE (%s):", ems_pick(ALTITUDE_UNIT_TEXTS, s.altitude_unit));
    snprintf(value, sizeof value, "%ld", long(m.altitude_max));
    c.row(label, value);
    snprintf(label, sizeof label, "AIRSPEED (%s):", speed);
    snprintf(value, sizeof value, "%d", m.ias_max);
    c.row(label, value);
    format_tenths_pair(value, sizeof value, m.volts_min, m.volts_max);
    c.row("VOLTS: (V)", value);
    snprintf(label, sizeof label, "OAT (");
    ems_append_oat_unit(label, sizeof label);
    close_label(label, sizeof label);
    snprintf(value, sizeof value, "%d/%d", m.oat_min, m.oat_max);
    c.row(label, value);
    snprintf(label, sizeof label, "GPS GS (%s):", speed);
    snprintf(value, sizeof value, "%d", m.gps_speed_max);
    c.row(label, value);
    // The GF and FUEL P rows appear only when those readouts are enabled.
    if (s.gforce_display == 1) {
        format_tenths_pair(value, sizeof value, m.gforce_min, m.gforce_max);
        c.row("GF (G):", value);
    }
    if (s.fuel_press_display == 1) {
        snprintf(label, sizeof label, "FUEL P (%s):", ems_pick(PRESSURE_UNIT_TEXTS, s.fuel_pressure.unit));
        format_pressure(value, sizeof value, m.fuel_press_max, s.fuel_pressure.unit);
        c.row(label, value);
    }
}

void aux_row(Column &c, int slot)
{
    static const char *const kTitles[AUX_SLOTS] = {"OT (", "OP (", "CH3 (", "CH4 ("};
    const SettingsRecord &s = g_settings;
    const MinMaxRecord &m = g_minmax;
    char label[48], value[32];
    // The slot type picks the row; any type not listed draws nothing and leaves the column where
    // it was.
    switch (s.aux_slot_type[slot]) {
    case AUX_PRESSURE: {
        uint8_t unit = s.aux_pressure[slot].unit;
        snprintf(label, sizeof label, "%s%s):", kTitles[slot], ems_pick(PRESSURE_UNIT_TEXTS, unit));
        format_pressure(value, sizeof value, m.aux_press_max[slot], unit);
        break;
    }
    case AUX_TEMPERATURE:
        snprintf(label, sizeof label, "%s", kTitles[slot]);
        ems_append_temp_unit(label, sizeof label);
        close_label(label, sizeof label);
        snprintf(value, sizeof value, "%d", m.aux_temp_max[slot]);
        break;
    case AUX_CURRENT:
        if (slot < 2)   // the current sensor input exists on slots 2 and 3 only
            return;
        snprintf(label, sizeof label, "%sA):", kTitles[slot]);
        snprintf(value, sizeof value, "%d/%d", m.aux_current_min[slot], m.aux_current_max[slot]);
        break;
    default:
        return;
    }
    c.row(label, value);
}

void right_column()
{
    const SettingsRecord &s = g_settings;
    const MinMaxRecord &m = g_minmax;
    Column c{RIGHT_LABEL_X, RIGHT_VALUE_X, FIRST_ROW};
    char label[48], value[32];
    // Display settings 0 and 1 show a row, with 1 shown as a percentage; 2 and above hide it.
    if (s.rpm1_display < 2)
        rpm_row(c, s.rpm1_label, s.rpm1_display, m.rpm_max, s.rpm1_100pct);
    if (s.rpm2_display < 2)
        rpm_row(c, s.rpm2_label, s.rpm2_display, m.rotor_rpm_max, s.rpm2_100pct);
    if (s.map_display == 1) {
        // tenths of inHg need their decimal point, as everywhere else the MAP is shown
        char lo[12], hi[12];
        ems_format_map_value(lo, m.map_min);
        ems_format_map_value(hi, m.map_max);
        snprintf(label, sizeof label, "MAP (%s):", ems_pick(MAP_UNIT_TEXTS, s.map_unit));
        snprintf(value, sizeof value, "%s/%s", lo, hi);
        c.row(label, value);
    }
    // Auxiliary rows follow in slot order, below whichever RPM and MAP rows were shown.
    for (int slot = 0; slot < AUX_SLOTS; slot++)
        aux_row(c, slot);
    if (s.current_display == 1) {
        snprintf(value, sizeof value, "%d/%d", m.current_min, m.current_max);
        c.row("AMPS (A):", value);
    }
}

// EGT channels then CHT channels, four to a column.
void thermocouple_maxima()
{
    const SettingsRecord &s = g_settings;
    // Both counts are held to TC_CHANNELS, so tc_max is read only at indices below it. CHT
    // numbering starts again at 1, so with 4 EGTs, index 5 is CHT 2.
    int egt = s.egt_channels < TC_CHANNELS ? s.egt_channels : TC_CHANNELS;
    int total = egt + s.cht_channels;
    if (total > TC_CHANNELS)
        total = TC_CHANNELS;
    int16_t x = LEFT_LABEL_X, y = TC_FIRST_ROW;
    for (int i = 0; i < total; i++) {
        char label[24], value[12];
        if (i < egt)
            snprintf(label, sizeof label, "EGT %d (", i + 1);
        else
            snprintf(label, sizeof label, "CHT %d (", i - egt + 1);
        ems_append_temp_unit(label, sizeof label);
        close_label(label, sizeof label);
        snprintf(value, sizeof value, "%d", g_minmax.tc_max[i]);
        gfx_text(x, y, label, 0, 8, GFX_ALIGN_LEFT, LABEL_GREY);
        gfx_text(int16_t(x + TC_VALUE_OFFSET), y, value, 0, 8, GFX_ALIGN_LEFT, WHITE);
        y = int16_t(y + ROW_PITCH);
        // After every fourth row the next channel starts a new column back at the top row.
        if (i % TC_ROWS_PER_COLUMN == TC_ROWS_PER_COLUMN - 1) {
            x = int16_t(x + TC_COLUMN_PITCH);
            y = TC_FIRST_ROW;
        }
    }
}

} // namespace

void pop_minmax()
{
    menu_softkeys5("MIN/MAX", "EXIT", "RESET", "", "", "");
    // The interior is filled first, then the border is drawn one pixel outside it.
    gfx_fill_rect(11, 11, 469, 227, BLACK);
    gfx_draw_rect(10, 10, 470, 227, WHITE);
    gfx_text(240, 15, "MIN/MAX", 0, 10, GFX_ALIGN_CENTRE, RED);
    left_column();
    right_column();
    thermocouple_maxima();

    g_popup_timeout = OPEN_TIME;
    if (g_key_event == KEY_SOFT1) {
        g_popup_timeout = 0;
    } else if (g_key_event == KEY_SOFT2) {
        sens_minmax_reset();
        hal_idle_hook();
    }
    g_key_event = KEY_NONE;
}
