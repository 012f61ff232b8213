/*
 * The RPM 1 SETUP and RPM 2 SETUP pages share one code path. An RpmPage holds one input's byte
 * offsets into SettingsRecord, so cfg_field and cfg_set_field read and write either input's
 * settings through the same code. menu_rpm_setup_rows builds the page's list of row kinds from its
 * display form; an OFF input shows only its display row. Each frame, rpm_page draws every row,
 * adds the step label on the cursor row and passes each row to the item callback, which applies a
 * '+' or '-' while editing. It then handles the soft keys and cursor keys and clears the key.
 */
#include "menus/rpm_setup.h"

#include <cstddef>
#include <cstdio>
#include <initializer_list>

#include "display/screen.h"
#include "menus/ems_setup.h"
#include "menus/menu_framework.h"
#include "unitdata/engine.h"
#include "unitdata/settings.h"

namespace {

#define FIELD(f) offsetof(SettingsRecord, f)

// In the same order as kDisplayForms, so a stored value indexes the text directly.
enum : uint8_t { DISPLAY_RPM, DISPLAY_PERCENT, DISPLAY_OFF };

const char *const kDisplayForms[] = {"RPM", "PERCENT", "OFF"};
// Seven bytes leave room for six characters and the terminator, as in "ENGINE".
const char kRpmLabels[9][7] = {"ENGINE", "ROTOR", "PROP", "LEFT", "RIGHT", "FRONT", "REAR", "RPM 1", "RPM 2"};
const char *const kResolutions[] = {"1 RPM", "5 RPM", "10 RPM", "50 RPM"};

// The two pages edit like sets of fields.
struct RpmPage {
    uint8_t input;   // 1 or 2
    const char *subtitle, *display_label, *resolution_label;
    uint8_t entry;   // entry of EMS SETUP
    size_t display, label, pct100, display_max, display_min, high_alarm_on, high_alarm, high_caution, low_caution,
        low_alarm_on, low_alarm, pulses, resolution;
};

const RpmPage kRpm1 = {1, "RPM 1 SETUP", "RPM 1 DISPLAY: ", "RPM 1 RESOLUTION: ", EMS_ENTRY_RPM1,
                       FIELD(rpm1_display), FIELD(rpm1_label), FIELD(rpm1_100pct), FIELD(rpm1_display_max),
                       FIELD(rpm1_display_min), FIELD(rpm1_high_alarm_on), FIELD(rpm1_high_alarm),
                       FIELD(rpm1_high_caution), FIELD(rpm1_low_caution), FIELD(rpm1_low_alarm_on),
                       FIELD(rpm1_low_alarm), FIELD(rpm1_pulses_per_rev), FIELD(rpm1_resolution)};
const RpmPage kRpm2 = {2, "RPM 2 SETUP", "RPM 2 DISPLAY: ", "RPM 2 RESOLUTION: ", EMS_ENTRY_RPM2,
                       FIELD(rpm2_display), FIELD(rpm2_label), FIELD(rpm2_100pct), FIELD(rpm2_display_max),
                       FIELD(rpm2_display_min), FIELD(rpm2_high_alarm_on), FIELD(rpm2_high_alarm),
                       FIELD(rpm2_high_caution), FIELD(rpm2_low_caution), FIELD(rpm2_low_alarm_on),
                       FIELD(rpm2_low_alarm), FIELD(rpm2_pulses_per_rev), FIELD(rpm2_resolution)};

#undef FIELD

// RPM values of a kind: their field and lowest value (all reach 99000).
bool rpm_value_field(const RpmPage &p, uint8_t kind, size_t &field, uint32_t &low)
{
    // True for the seven 32-bit RPM values. The four upper ones take RPM_FLOOR as their lowest
    // value and the three lower ones take 0. For any other kind it returns false, leaves field
    // unset and sets low to 0.
    low = RPM_FLOOR;
    switch (kind) {
    case RPM_ITEM_100PCT: field = p.pct100; return true;
    case RPM_ITEM_DISPLAY_MAX: field = p.display_max; return true;
    case RPM_ITEM_HIGH_ALARM: field = p.high_alarm; return true;
    case RPM_ITEM_HIGH_CAUTION: field = p.high_caution; return true;
    default: break;
    }
    low = 0;
    switch (kind) {
    case RPM_ITEM_DISPLAY_MIN: field = p.display_min; return true;
    case RPM_ITEM_LOW_CAUTION: field = p.low_caution; return true;
    case RPM_ITEM_LOW_ALARM: field = p.low_alarm; return true;
    default: return false;
    }
}

void draw_row(const RpmPage &p, uint8_t kind, uint8_t row)
{
    // Indexed by kind. Entries are nullptr where the label comes from the page or the row has
    // none; a kind past the table also gets nullptr.
    static const char *const kLabels[] = {nullptr, nullptr, "DISPLAY MAX: ", "DISPLAY MIN: ", "RPM 100% DISPLAY: ",
                                          "LOW ALARM: ", "LOW ALARM: ", "LOW CAUTION: ", "HIGH CAUTION: ",
                                          "HIGH ALARM: ", "HIGH ALARM: ", "PULSES/REV: ", nullptr, "LABEL: "};
    char value[24];
    const char *label = kind < sizeof kLabels / sizeof kLabels[0] ? kLabels[kind] : nullptr;
    size_t field;
    uint32_t low;
    if (rpm_value_field(p, kind, field, low)) {
        std::snprintf(value, sizeof value, "%lu", static_cast<unsigned long>(cfg_field<uint32_t>(field)));
    } else {
        switch (kind) {
        case RPM_ITEM_DISPLAY:
            label = p.display_label;
            std::snprintf(value, sizeof value, "%s", menu_choice(kDisplayForms, cfg_field<uint8_t>(p.display)));
            break;
        case RPM_ITEM_LABEL:
            std::snprintf(value, sizeof value, "%s", menu_choice(kRpmLabels, cfg_field<uint8_t>(p.label)));
            break;
        case RPM_ITEM_LOW_ALARM_ON:
            std::snprintf(value, sizeof value, "%s", menu_choice(MENU_OFF_ON, cfg_field<uint8_t>(p.low_alarm_on)));
            break;
        case RPM_ITEM_HIGH_ALARM_ON:
            std::snprintf(value, sizeof value, "%s", menu_choice(MENU_OFF_ON, cfg_field<uint8_t>(p.high_alarm_on)));
            break;
        case RPM_ITEM_PULSES: {
            unsigned tenths = cfg_field<uint16_t>(p.pulses);
            // Pulses per revolution are stored in tenths, so 25 shows as "2.5".
            std::snprintf(value, sizeof value, "%u.%u", tenths / 10, tenths % 10);
            break;
        }
        case RPM_ITEM_RESOLUTION:
            label = p.resolution_label;
            std::snprintf(value, sizeof value, "%s",
                          menu_choice(kResolutions, cfg_field<uint8_t>(p.resolution)));
            break;
        // An unknown kind draws nothing.
        default: return;
        }
    }
    // Turned into a screen row; menu_line drops rows scrolled out of the 11 visible.
    menu_line(int8_t(row - g_menu_top), label, value);
}

// RPM 1 may only go OFF while RPM 2 is OFF: the gauges always keep one speed to show.
uint8_t display_stepped(const RpmPage &p, bool up)
{
    // Cycling from PERCENT up would reach OFF; if RPM 2 is RPM or PERCENT, it skips on to RPM.
    // Down from RPM skips OFF and lands on PERCENT. An RPM 2 value of OFF or above allows OFF.
    uint8_t v = menu_cycle(cfg_field<uint8_t>(p.display), 3, up);
    if (p.input == 1 && v == DISPLAY_OFF && g_settings.rpm2_display < DISPLAY_OFF)
        v = up ? DISPLAY_RPM : DISPLAY_PERCENT;
    return v;
}

void rpm_item(const RpmPage &p, uint8_t kind, uint8_t row)
{
    // Called for every row each frame; only the cursor row, and only for a '+' or '-' while
    // editing, goes on.
    if (g_menu_pos != row || !menu_value_key())
        return;
    bool up = g_key_event == KEY_PLUS;
    size_t field;
    uint32_t low;
    if (rpm_value_field(p, kind, field, low)) {
        // RPM values move by ten times the step, so steps 1, 10 and 100 give 10, 100 and 1000 RPM,
        // matching kRpmSteps. A step past either bound jumps to the other.
        cfg_set_field<uint32_t>(field, uint32_t(menu_step_wrap(cfg_field<uint32_t>(field), 10 * menu_step_delta(up),
                                                               low, RPM_TOP)));
        return;
    }
    switch (kind) {
    case RPM_ITEM_DISPLAY: cfg_set_field<uint8_t>(p.display, display_stepped(p, up)); break;
    case RPM_ITEM_LOW_ALARM_ON: menu_toggle_setting(p.low_alarm_on); break;
    case RPM_ITEM_HIGH_ALARM_ON: menu_toggle_setting(p.high_alarm_on); break;
    case RPM_ITEM_PULSES:
        // never 0: the RPM processing divides by it
        cfg_set_field<uint16_t>(p.pulses, uint16_t(menu_step_wrap(cfg_field<uint16_t>(p.pulses),
                                                                   menu_step_delta(up), 1, RPM_PULSES_TOP)));
        break;
    // The counts 4 and 9 match kResolutions and kRpmLabels.
    case RPM_ITEM_RESOLUTION: menu_cycle_setting(p.resolution, 4, up); break;
    case RPM_ITEM_LABEL: menu_cycle_setting(p.label, 9, up); break;
    default: break;
    }
}

// Step label of a kind: 0 RPM, 1 pulses, NO_STEP for rows the step does not move.
constexpr uint8_t NO_STEP = 0xFF;
uint8_t step_mode(uint8_t kind)
{
    switch (kind) {
    case RPM_ITEM_PULSES: return 1;
    case RPM_ITEM_100PCT:
    case RPM_ITEM_DISPLAY_MAX:
    case RPM_ITEM_DISPLAY_MIN:
    case RPM_ITEM_HIGH_ALARM:
    case RPM_ITEM_HIGH_CAUTION:
    case RPM_ITEM_LOW_CAUTION:
    case RPM_ITEM_LOW_ALARM: return 0;
    default: return NO_STEP;
    }
}

void rpm_page(const RpmPage &p, void (*item)(uint8_t, uint8_t))
{
    uint8_t kinds[RPM_SETUP_MAX_ROWS];
    uint8_t count = menu_rpm_setup_rows(p.input, kinds);
    // count is always at least 1 (the display row), so count - 1 cannot wrap.
    if (g_menu_pos >= count)
        g_menu_pos = uint8_t(count - 1);
    // Done before drawing, so draw_row's row - g_menu_top uses this frame's first visible row.
    menu_scroll_to_cursor();

    menu_header("EMS SETUP", p.subtitle);
    for (uint8_t row = 0; row < count; row++) {
        draw_row(p, kinds[row], row);
        if (uint8_t mode = step_mode(kinds[row]); mode != NO_STEP)
            menu_rpm_step_label(mode, row);
        // The value changes after the row was drawn, so the new value shows on the next frame.
        item(kinds[row], row);
    }
    menu_scrollbar(g_menu_pos, count);
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        // RPM 1 runs ems_rpm_constant_update on both ways out of the page.
        if (p.input == 1)
            ems_rpm_constant_update();
        break;
    case KEY_SOFT2:
        menu_show(menu_ems_setup, p.entry);
        if (p.input == 1)
            ems_rpm_constant_update();
        break;
    // The step goes 1, 10, 100, then back to 1.
    case KEY_SOFT3: menu_step_next(100); break;
    // '+' and '-' while editing were already used by the item callback; menu_cursor_keys leaves
    // them alone in that state.
    default: menu_cursor_keys(count); break;
    }
    g_key_event = KEY_NONE;
}

} // namespace

// Any input other than 2 means RPM 1. OFF or a damaged display value gives 1 row, RPM gives 12 and
// PERCENT gives 13, so kinds must hold 13 entries.
uint8_t menu_rpm_setup_rows(uint8_t input, uint8_t *kinds)
{
    const RpmPage &p = input == 2 ? kRpm2 : kRpm1;
    uint8_t display = cfg_field<uint8_t>(p.display);
    uint8_t n = 0;
    kinds[n++] = RPM_ITEM_DISPLAY;
    if (display != DISPLAY_RPM && display != DISPLAY_PERCENT)
        return n;
    kinds[n++] = RPM_ITEM_LABEL;
    if (display == DISPLAY_PERCENT)
        kinds[n++] = RPM_ITEM_100PCT;
    for (uint8_t kind : {RPM_ITEM_DISPLAY_MAX, RPM_ITEM_DISPLAY_MIN, RPM_ITEM_HIGH_ALARM_ON, RPM_ITEM_HIGH_ALARM,
                         RPM_ITEM_HIGH_CAUTION, RPM_ITEM_LOW_CAUTION, RPM_ITEM_LOW_ALARM_ON, RPM_ITEM_LOW_ALARM,
                         RPM_ITEM_PULSES, RPM_ITEM_RESOLUTION})
        kinds[n++] = kind;
    return n;
}

void menu_rpm1_setup_item(uint8_t kind, uint8_t row)
{
    rpm_item(kRpm1, kind, row);
}

void menu_rpm2_setup_item(uint8_t kind, uint8_t row)
{
    rpm_item(kRpm2, kind, row);
}

void menu_rpm_step_label(uint8_t mode, uint8_t row)
{
    if (row != g_menu_pos)
        return;
    static const char *const kRpmSteps[] = {"X10", "X100", "X1000"};
    static const char *const kPulseSteps[] = {"X0.1", "X1.0", "X10.0"};
    // A step other than 1 or 10 shows the third label.
    uint8_t i = g_menu_step == 1 ? 0 : g_menu_step == 10 ? 1 : 2;
    menu_step_label(mode == 1 ? kPulseSteps[i] : kRpmSteps[i]);
}

void menu_rpm1_setup()
{
    rpm_page(kRpm1, menu_rpm1_setup_item);
}

void menu_rpm2_setup()
{
    rpm_page(kRpm2, menu_rpm2_setup_item);
}
