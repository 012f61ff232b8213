/*
 * Builds the EGT, CHT and MAP set-up pages of EMS SETUP. EGT and CHT share one page routine: each
 * TcPage holds byte offsets into SettingsRecord, and tc_value and tc_edit read and write through
 * cfg_field and cfg_set_field at those offsets. MAP uses a table of MapRow entries whose kind
 * picks both the formatting in map_value and the editing in map_edit. Each page call draws every
 * visible row, then handles one g_key_event and clears it. The EGT and CHT channel counts are kept
 * from sharing more than TC_CHANNELS inputs.
 */
#include "menus/egt_cht_map_setup.h"

#include <cstddef>
#include <cstdio>

#include "display/engine_gauges.h"
#include "display/screen.h"
#include "menus/ems_setup.h"
#include "menus/menu_framework.h"
#include "menus/volts_oat_setup.h"
#include "unitdata/air_data.h"
#include "unitdata/engine.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"

namespace {

// Gives the byte offset of a SettingsRecord field; the type passed to cfg_field or cfg_set_field
// at each use must match that field's type.
#define FIELD(f) offsetof(SettingsRecord, f)

void back_to_ems_setup(uint8_t entry)
{
    menu_show(menu_ems_setup, entry);
}

// ---- EGT and CHT ----

const char *const kProbes[] = {"K-TYPE", "J-TYPE", "E-TYPE", "NTC (AUX 3)"};
const char *const kTcModes[] = {"HIGHEST", "SCANNING"};
// Index of the NTC entry in kProbes. Only CHT offers it, since kEgtPage limits the probes to the
// first three entries.
constexpr uint8_t CHT_PROBE_NTC = 3;
constexpr uint8_t NTC_CHANNELS = 2;   // the two temperature slots that can carry CHT senders

// The two pages edit like sets of fields.
struct TcPage {
    const char *subtitle, *channels_label;
    uint8_t entry;    // entry of EMS SETUP
    uint8_t probes;   // probe choices offered
    // Offsets made with FIELD, one for each setting the page edits.
    size_t channels, mode, display_max, display_min, high_alarm_on, high_alarm, high_caution, probe, scan_time;
};

const TcPage kEgtPage = {"EGT SETUP", "EGT CHANNELS: ", EMS_ENTRY_EGT, 3, FIELD(egt_channels), FIELD(egt_mode),
                         FIELD(egt_display_max), FIELD(egt_display_min), FIELD(egt_high_alarm_on),
                         FIELD(egt_high_alarm), FIELD(egt_high_caution), FIELD(egt_probe), FIELD(egt_scan_time)};
const TcPage kChtPage = {"CHT SETUP", "CHT CHANNELS: ", EMS_ENTRY_CHT, 4, FIELD(cht_channels), FIELD(cht_mode),
                         FIELD(cht_display_max), FIELD(cht_display_min), FIELD(cht_high_alarm_on),
                         FIELD(cht_high_alarm), FIELD(cht_high_caution), FIELD(cht_probe), FIELD(cht_scan_time)};

// The on-screen row order; TC_SCAN comes last and is shown only in scanning mode.
enum TcRow : uint8_t {
    TC_CHANNELS_ROW, TC_UNIT, TC_MAX, TC_MIN, TC_ALARM_ON, TC_ALARM, TC_CAUTION, TC_PROBE, TC_MODE, TC_SCAN
};

bool tc_stepped_row(uint8_t row)
{
    return row == TC_MAX || row == TC_MIN || row == TC_ALARM || row == TC_CAUTION;
}

uint8_t tc_rows(const TcPage &p)
{
    // Mode 1 means scanning and adds the SCAN TIME row: 10 rows instead of 9.
    return cfg_field<uint8_t>(p.mode) == 1 ? TC_SETUP_ROWS_SCANNING : TC_SETUP_ROWS_HIGHEST;
}

uint8_t egt_count()
{
    // Caps the count at TC_CHANNELS, so a stored value above it can't make the subtraction in
    // cht_max wrap.
    return g_settings.egt_channels < TC_CHANNELS ? g_settings.egt_channels : uint8_t(TC_CHANNELS);
}

// The CHT count offered: the inputs the EGT channels leave, and no more than the two sender
// slots with NTC senders; never so many that the two counts pass the twelve inputs.
uint8_t cht_max()
{
    // With 8 EGT channels, 4 inputs are free, cut to 2 when the CHT probe is NTC; with 11 EGT
    // channels, only 1 is free either way.
    uint8_t free_inputs = uint8_t(TC_CHANNELS - egt_count());
    if (g_settings.cht_probe == CHT_PROBE_NTC && free_inputs > NTC_CHANNELS)
        return NTC_CHANNELS;
    return free_inputs;
}

void tc_value(const TcPage &p, uint8_t row, char *text, size_t size)
{
    // Temperatures print as the number followed by the unit text added by ems_append_temp_unit.
    auto temperature = [&](size_t field) {
        std::snprintf(text, size, "%u", unsigned(cfg_field<uint16_t>(field)));
        ems_append_temp_unit(text, size);
    };
    switch (row) {
    case TC_CHANNELS_ROW: std::snprintf(text, size, "%u", unsigned(cfg_field<uint8_t>(p.channels))); break;
    case TC_UNIT: std::snprintf(text, size, "%s", ems_pick(TEMP_UNIT_TEXTS, g_settings.temp_unit)); break;
    case TC_MAX: temperature(p.display_max); break;
    case TC_MIN: temperature(p.display_min); break;
    case TC_ALARM_ON: std::snprintf(text, size, "%s", menu_choice(MENU_OFF_ON, cfg_field<uint8_t>(p.high_alarm_on))); break;
    case TC_ALARM: temperature(p.high_alarm); break;
    case TC_CAUTION: temperature(p.high_caution); break;
    case TC_PROBE: std::snprintf(text, size, "%s", menu_choice_text(kProbes, p.probes, cfg_field<uint8_t>(p.probe))); break;
    case TC_MODE: std::snprintf(text, size, "%s", menu_choice(kTcModes, cfg_field<uint8_t>(p.mode))); break;
    default: {
        uint8_t scan = cfg_field<uint8_t>(p.scan_time);
        // A stored scan index outside the table prints "?" instead of being used as an index into
        // g_scan_delay_ticks.
        if (scan < SCAN_TIMES)
            std::snprintf(text, size, "%uS", unsigned(g_scan_delay_ticks[scan]));
        else
            std::snprintf(text, size, "?");
        break;
    }
    }
}

void tc_edit(const TcPage &p, uint8_t row, bool up)
{
    SettingsRecord &s = g_settings;
    auto temperature = [&](size_t field) {
        // The range follows the current temperature unit and is read afresh at each step.
        const SettingRange range = cfg_tc_range(g_settings.temp_unit);
        cfg_set_field<uint16_t>(field, uint16_t(menu_step_wrap(cfg_field<uint16_t>(field), menu_step_delta(up),
                                                               range.lo, range.hi)));
    };
    switch (row) {
    case TC_CHANNELS_ROW:
        if (p.entry == EMS_ENTRY_EGT) {
            // The EGT count cycles over 0..TC_CHANNELS. If it now overlaps the CHT count, the CHT
            // count is cut; for example, EGT 9 with CHT 4 leaves CHT at 3.
            s.egt_channels = menu_cycle(s.egt_channels, TC_CHANNELS + 1, up);
            if (s.egt_channels + s.cht_channels > TC_CHANNELS)
                s.cht_channels = uint8_t(TC_CHANNELS - s.egt_channels);
        } else {
            // The CHT count cycles over 0..cht_max(), so its limit follows whatever EGT leaves
            // free.
            s.cht_channels = menu_cycle(s.cht_channels, uint8_t(cht_max() + 1), up);
        }
        break;
    case TC_UNIT: s.temp_unit = menu_toggle(s.temp_unit); break;   // every engine temperature; none converted
    case TC_MAX: temperature(p.display_max); break;
    case TC_MIN: temperature(p.display_min); break;
    case TC_ALARM_ON: menu_toggle_setting(p.high_alarm_on); break;
    case TC_ALARM: temperature(p.high_alarm); break;
    case TC_CAUTION: temperature(p.high_caution); break;
    case TC_PROBE: menu_cycle_setting(p.probe, p.probes, up); break;
    case TC_MODE: menu_toggle_setting(p.mode); break;
    default: menu_cycle_setting(p.scan_time, SCAN_TIMES, up); break;
    }
}

void tc_page(const TcPage &p)
{
    uint8_t count = tc_rows(p);
    // Unlike the EFIS pages, an out-of-range cursor moves to the last row; for example, leaving
    // scanning mode with the cursor on SCAN TIME lands it on MODE.
    if (g_menu_pos >= count)
        g_menu_pos = uint8_t(count - 1);
    // Every row is drawn at its own index, with no scroll offset.
    g_menu_top = 0;
    menu_header("EMS SETUP", p.subtitle);
    menu_scrollbar(g_menu_pos, count);
    // Row 0's label comes from the page instead, hence the nullptr. The two HIGH ALARM entries are
    // the on/off row and the value row.
    static const char *const kLabels[] = {nullptr, "TEMPERATURE UNIT: ", "DISPLAY MAX: ", "DISPLAY MIN: ",
                                          "HIGH ALARM: ", "HIGH ALARM: ", "HIGH CAUTION: ", "PROBE: ",
                                          "MODE: ", "SCAN TIME: "};
    for (uint8_t row = 0; row < count; row++) {
        char value[24];
        tc_value(p, row, value, sizeof value);
        menu_line(int8_t(row), row == TC_CHANNELS_ROW ? p.channels_label : kLabels[row], value);
    }
    // Only the four temperature rows take the step multiplier, and SOFT3 advances it with
    // menu_step_next(100).
    bool stepped = tc_stepped_row(g_menu_pos);
    if (stepped)
        menu_step_multiplier();
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1: menu_leave(); break;
    case KEY_SOFT2: back_to_ems_setup(p.entry); break;
    case KEY_SOFT3:
        if (stepped)
            menu_step_next(100);
        break;
    default:
        if (menu_value_or_cursor_keys(count))
            tc_edit(p, g_menu_pos, g_key_event == KEY_PLUS);
        break;
    }
    g_key_event = KEY_NONE;
}

// ---- MAP ----

const char *const kMapFilters[] = {"NONE", "FAST", "SLOW"};
// The MAP calibration offset stays within plus or minus this value, one unit per key.
constexpr int MAP_CAL_LIMIT = 50;

enum MapRowKind : uint8_t { MAP_TOGGLE, MAP_UNIT_ROW, MAP_VALUE, MAP_FILTER, MAP_CAL };

struct MapRow {
    const char *label;
    MapRowKind kind;
    size_t field;   // unused by MAP_CAL
};

// The order here is the on-screen row order; with map_display off, only row 0 is shown.
const MapRow kMapRows[MAP_SETUP_ROWS] = {
    {"MAP DISPLAY: ", MAP_TOGGLE, FIELD(map_display)},
    {"MAP UNIT: ", MAP_UNIT_ROW, FIELD(map_unit)},
    {"DISPLAY MAX: ", MAP_VALUE, FIELD(map_display_max)},
    {"DISPLAY MIN: ", MAP_VALUE, FIELD(map_display_min)},
    {"HIGH ALARM: ", MAP_TOGGLE, FIELD(map_high_alarm_on)},
    {"HIGH ALARM: ", MAP_VALUE, FIELD(map_high_alarm)},
    {"HIGH CAUTION: ", MAP_VALUE, FIELD(map_high_caution)},
    {"LOW CAUTION: ", MAP_VALUE, FIELD(map_low_caution)},
    {"LOW ALARM: ", MAP_TOGGLE, FIELD(map_low_alarm_on)},
    {"LOW ALARM: ", MAP_VALUE, FIELD(map_low_alarm)},
    {"FILTER: ", MAP_FILTER, FIELD(map_filter)},
    {"MAP CALIBRATION FACTOR: ", MAP_CAL, 0},
};

bool map_in_hg()
{
    return g_settings.map_unit != 0;
}

void map_value(const MapRow &row, char *text, size_t size)
{
    switch (row.kind) {
    case MAP_UNIT_ROW: std::snprintf(text, size, "%s", ems_pick(MAP_UNIT_TEXTS, g_settings.map_unit)); break;
    case MAP_VALUE: {
        char number[12];
        ems_format_map_value(number, cfg_field<uint16_t>(row.field));
        std::snprintf(text, size, "%s%s", number, ems_pick(MAP_UNIT_TEXTS, g_settings.map_unit));
        break;
    }
    case MAP_FILTER: std::snprintf(text, size, "%s", menu_choice(kMapFilters, g_settings.map_filter)); break;
    case MAP_CAL:
        // Shows the offset, g_map_base in mB, and g_static_pressure divided by 1000 in brackets.
        std::snprintf(text, size, "%d %dmB (%umB)", int(g_calibration.map_cal), int(g_map_base),
                      unsigned(g_static_pressure / 1000));
        break;
    default: std::snprintf(text, size, "%s", menu_choice(MENU_OFF_ON, cfg_field<uint8_t>(row.field))); break;
    }
}

void map_edit(const MapRow &row, bool up)
{
    switch (row.kind) {
    case MAP_VALUE: {
        const SettingRange range = cfg_map_range(g_settings.map_unit);
        cfg_set_field<uint16_t>(row.field, uint16_t(menu_step_wrap(cfg_field<uint16_t>(row.field),
                                                                   menu_step_delta(up), range.lo, range.hi)));
        break;
    }
    case MAP_FILTER: g_settings.map_filter = menu_cycle(g_settings.map_filter, 3, up); break;
    case MAP_CAL:
        g_calibration.map_cal = int8_t(menu_step_clamp(g_calibration.map_cal, up ? 1 : -1, -MAP_CAL_LIMIT,
                                                       MAP_CAL_LIMIT));
        break;
    default: menu_toggle_setting(row.field); break;   // the unit too: stored values keep their numbers
    }
}

// Label for the current step. In inches of mercury a step of 1 reads X0.1; in millibars the steps
// read X10, X100 and X1000.
const char *map_step_text()
{
    if (map_in_hg())
        return g_menu_step == 1 ? "X0.1" : g_menu_step == 10 ? "X1" : "X10";
    return g_menu_step == 10 ? "X10" : g_menu_step == 100 ? "X100" : "X1000";
}

} // namespace

void menu_egt_setup()
{
    tc_page(kEgtPage);
}

void menu_cht_setup()
{
    tc_page(kChtPage);
}

void menu_map_setup()
{
    // whole millibars move by tens at least; inches of mercury by ten inches at most
    if (!map_in_hg() && g_menu_step == 1)
        g_menu_step = 10;
    if (map_in_hg() && g_menu_step > 100)
        g_menu_step = 1;
    // With MAP DISPLAY off only its own row remains, and the cursor then moves to that last shown
    // row.
    uint8_t count = g_settings.map_display == 1 ? MAP_SETUP_ROWS : 1;
    if (g_menu_pos >= count)
        g_menu_pos = uint8_t(count - 1);
    menu_scroll_to_cursor();

    menu_header("EMS SETUP", "MAP SETUP");
    menu_scrollbar(g_menu_pos, count);
    for (uint8_t row = 0; row < count; row++) {
        char value[32];
        map_value(kMapRows[row], value, sizeof value);
        menu_line(int8_t(row - g_menu_top), kMapRows[row].label, value);
    }
    bool stepped = kMapRows[g_menu_pos].kind == MAP_VALUE;
    if (stepped)
        menu_step_label(map_step_text());
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        // Both exits report the calibration change, because the calibration row edits
        // g_calibration.
        hal_calibration_changed();
        break;
    case KEY_SOFT2:
        back_to_ems_setup(EMS_ENTRY_MAP);
        hal_calibration_changed();
        break;
    case KEY_SOFT3:
        // The step choices differ by unit: menu_step_next(100) in inches of mercury and
        // menu_step_next(1000, 10) in millibars, matching the step guards at the top of the page.
        if (stepped && map_in_hg())
            menu_step_next(100);
        else if (stepped)
            menu_step_next(1000, 10);
        break;
    default:
        if (menu_value_or_cursor_keys(count))
            map_edit(kMapRows[g_menu_pos], g_key_event == KEY_PLUS);
        break;
    }
    g_key_event = KEY_NONE;
}
