/*
 * Runs the VOLTS SETUP and OAT SETUP pages on one table-driven routine. Each page is a row table
 * plus a format function and an edit function. Each frame, run_page draws every row through
 * format, shows the step label on value rows, then hands the frame's key to edit. Rows name their
 * SettingsRecord field by byte offset, so one path reads and writes every toggle and value through
 * cfg_field and cfg_set_field. Calibration rows instead trim g_calibration against the live
 * reading, and both exits report the change through hal_calibration_changed.
 */
#include "menus/volts_oat_setup.h"

#include <cstdio>
#include <cstring>

#include "display/engine_gauges.h"
#include "display/screen.h"
#include "menus/efis_setup.h"
#include "menus/menu_framework.h"
#include "unitdata/air_data.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"

namespace {

// menu_step_clamp holds volts_cal inside these bounds, so a press past 150 leaves it at 150 rather
// than wrapping to 50.
constexpr int VOLTS_CAL_LOW = 50, VOLTS_CAL_HIGH = 150;   // percent
constexpr int OAT_CAL_LIMIT = 20;                   // degrees either way

// A kind not named in a format or edit switch falls to that switch's default branch and is shown
// and stepped as an off/on toggle.
enum RowKind : uint8_t { ROW_TOGGLE, ROW_UNIT, ROW_VALUE, ROW_CAL };

// The field's width must match its kind: uint16_t for volts values, int16_t for OAT values and
// uint8_t for toggles, because each is read with that type.
struct Row {
    const char *label;
    RowKind kind;
    size_t field;   // offset in SettingsRecord; unused by ROW_CAL
};

// FIELD gives the member's byte offset, which cfg_field and cfg_set_field take in place of a
// pointer.
#define FIELD(f) offsetof(SettingsRecord, f)

// Row order is the cursor order. HIGH ALARM and LOW ALARM each appear twice: first the toggle row,
// then the row holding its value.
const Row kVoltsRows[VOLTS_SETUP_ROWS] = {
    {"EFIS VOLTS DISPLAY: ", ROW_TOGGLE, FIELD(volts_display)},
    {"DISPLAY MAX: ", ROW_VALUE, FIELD(volts_display_max)},
    {"DISPLAY MIN: ", ROW_VALUE, FIELD(volts_display_min)},
    {"HIGH ALARM: ", ROW_TOGGLE, FIELD(volts_high_alarm_on)},
    {"HIGH ALARM: ", ROW_VALUE, FIELD(volts_high_alarm)},
    {"HIGH CAUTION: ", ROW_VALUE, FIELD(volts_high_caution)},
    {"LOW CAUTION: ", ROW_VALUE, FIELD(volts_low_caution)},
    {"LOW ALARM: ", ROW_TOGGLE, FIELD(volts_low_alarm_on)},
    {"LOW ALARM: ", ROW_VALUE, FIELD(volts_low_alarm)},
    {"VOLTS CALIBRATION FACTOR: ", ROW_CAL, 0},
};

const Row kOatRows[OAT_SETUP_ROWS] = {
    {"EFIS OAT DISPLAY: ", ROW_TOGGLE, FIELD(oat_display)},
    {"OAT TEMPERATURE UNIT: ", ROW_UNIT, FIELD(oat_unit)},
    {"DISPLAY MAX: ", ROW_VALUE, FIELD(oat_display_max)},
    {"DISPLAY MIN: ", ROW_VALUE, FIELD(oat_display_min)},
    {"HIGH ALARM: ", ROW_TOGGLE, FIELD(oat_high_alarm_on)},
    {"HIGH ALARM: ", ROW_VALUE, FIELD(oat_high_alarm)},
    {"LOW ALARM: ", ROW_TOGGLE, FIELD(oat_low_alarm_on)},
    {"LOW ALARM: ", ROW_VALUE, FIELD(oat_low_alarm)},
    {"OAT CALIBRATION FACTOR: ", ROW_CAL, 0},
};

#undef FIELD

// A Page holds everything that differs between the two screens; run_page calls format for each row
// and edit only for the row under the cursor.
struct Page {
    const char *subtitle;
    uint8_t entry;   // of EFIS SETUP, where BACK returns
    const Row *rows;
    uint8_t count;
    const char *step1_label, *step10_label;
    void (*format)(const Row &row, char *text, size_t size);
    void (*edit)(const Row &row, bool up);
};

void append(char *text, size_t size, const char *suffix)
{
    // strnlen is bounded by size, so a buffer that is already full gets nothing appended, and
    // snprintf cuts the suffix to the room left.
    size_t n = strnlen(text, size);
    if (n < size)
        std::snprintf(text + n, size - n, "%s", suffix);
}

// Tenths of a volt as "12.5V".
void format_volts(char *text, size_t size, unsigned tenths)
{
    // For example, 125 tenths prints as "12.5V".
    std::snprintf(text, size, "%u.%uV", tenths / 10, tenths % 10);
}

void volts_format(const Row &row, char *text, size_t size)
{
    switch (row.kind) {
    case ROW_VALUE: format_volts(text, size, cfg_field<uint16_t>(row.field)); break;
    case ROW_CAL: {
        // The factor comes first and the live reading follows at the returned length. A factor of
        // 100 with g_volts at 138 shows "100% 13.8V".
        int n = std::snprintf(text, size, "%u%% ", unsigned(g_calibration.volts_cal));
        format_volts(text + n, size - size_t(n), g_volts);
        break;
    }
    default: std::snprintf(text, size, "%s", menu_choice(MENU_OFF_ON, cfg_field<uint8_t>(row.field))); break;
    }
}

void volts_edit(const Row &row, bool up)
{
    switch (row.kind) {
    case ROW_VALUE:
        // The step size comes from menu_step_delta, and a value stepped past either end of
        // VOLTS_RANGE wraps to the other end.
        cfg_set_field<uint16_t>(row.field, uint16_t(menu_step_wrap(cfg_field<uint16_t>(row.field), menu_step_delta(up),
                                                                   VOLTS_RANGE.lo, VOLTS_RANGE.hi)));
        break;
    case ROW_CAL:
        // The calibration moves one percent per press, whatever step size is chosen for value
        // rows.
        g_calibration.volts_cal = uint8_t(menu_step_clamp(g_calibration.volts_cal, up ? 1 : -1, VOLTS_CAL_LOW,
                                                          VOLTS_CAL_HIGH));
        break;
    default: menu_toggle_setting(row.field); break;
    }
}

void oat_format(const Row &row, char *text, size_t size)
{
    switch (row.kind) {
    case ROW_UNIT: std::snprintf(text, size, "%s", ems_pick(TEMP_UNIT_TEXTS, g_settings.oat_unit)); break;
    case ROW_VALUE:
        // For example, -5 prints as "-5", and ems_append_oat_unit then adds the current OAT unit
        // suffix.
        std::snprintf(text, size, "%d", int(cfg_field<int16_t>(row.field)));
        ems_append_oat_unit(text, size);
        break;
    case ROW_CAL:
        // the live OAT stays in degrees C, whatever the OAT unit
        std::snprintf(text, size, "%+d %d\xb0" "C", int(g_calibration.oat_cal), int(g_oat_c));
        break;
    default: std::snprintf(text, size, "%s", menu_choice(MENU_OFF_ON, cfg_field<uint8_t>(row.field))); break;
    }
}

void oat_edit(const Row &row, bool up)
{
    switch (row.kind) {
    case ROW_VALUE: {
        // The range is fetched from the current unit, so the limits follow a Celsius or Fahrenheit
        // setting.
        const SettingRange range = cfg_oat_range(g_settings.oat_unit);
        cfg_set_field<int16_t>(row.field, int16_t(menu_step_wrap(cfg_field<int16_t>(row.field), menu_step_delta(up),
                                                                 range.lo, range.hi)));
        break;
    }
    case ROW_CAL:
        g_calibration.oat_cal = int8_t(menu_step_clamp(g_calibration.oat_cal, up ? 1 : -1, -OAT_CAL_LIMIT,
                                                       OAT_CAL_LIMIT));
        break;
    default: menu_toggle_setting(row.field); break;   // stored values keep their numbers across a unit change
    }
}

// The cursor is reset when it is past this page's rows. g_menu_top stays 0 because all rows are
// drawn at once.
void run_page(const Page &p)
{
    if (g_menu_pos >= p.count)
        g_menu_pos = 0;
    g_menu_top = 0;
    menu_header("EFIS SETUP", p.subtitle);
    menu_scrollbar(g_menu_pos, p.count);
    for (uint8_t row = 0; row < p.count; row++) {
        char value[40];
        p.format(p.rows[row], value, sizeof value);
        menu_line(int8_t(row), p.rows[row].label, value);
    }
    // Only value rows use the step size, so only they show its label and let SOFT3 change it.
    bool step_row = p.rows[g_menu_pos].kind == ROW_VALUE;
    if (step_row)
        menu_step_label(g_menu_step == 1 ? p.step1_label : p.step10_label);
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    // Both exits call hal_calibration_changed after leaving, so a trimmed factor is reported once
    // when the page closes rather than on each press.
    case KEY_SOFT1:
        menu_leave();
        hal_calibration_changed();
        break;
    case KEY_SOFT2:
        menu_efis_setup_return(p.entry);
        hal_calibration_changed();
        break;
    case KEY_SOFT3:
        if (step_row)
            menu_step_next(10);
        break;
    default:
        // The edit function runs only when menu_value_or_cursor_keys returns true; PLUS steps up
        // and any other key steps down.
        if (menu_value_or_cursor_keys(p.count))
            p.edit(p.rows[g_menu_pos], g_key_event == KEY_PLUS);
        break;
    }
    // The key is consumed so the next frame does not apply it again.
    g_key_event = KEY_NONE;
}

} // namespace

void ems_append_temp_unit(char *text, size_t size)
{
    append(text, size, ems_pick(TEMP_UNIT_TEXTS, g_settings.temp_unit));
}

void ems_append_oat_unit(char *text, size_t size)
{
    append(text, size, ems_pick(TEMP_UNIT_TEXTS, g_settings.oat_unit));
}

void menu_volts_setup()
{
    // Volts values are stored in tenths, so the step labels read X0.1 and X1.0; OAT uses whole
    // degrees, so its labels read X1 and X10.
    static const Page page = {"VOLTS SETUP", EFIS_ENTRY_VOLTS, kVoltsRows, VOLTS_SETUP_ROWS, "X0.1", "X1.0", volts_format,
                              volts_edit};
    run_page(page);
}

void menu_oat_setup()
{
    static const Page page = {"OAT SETUP", EFIS_ENTRY_OAT, kOatRows, OAT_SETUP_ROWS, "X1", "X10", oat_format, oat_edit};
    run_page(page);
}
