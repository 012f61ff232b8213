/*
 * Runs FUEL SETUP, a list whose rows depend on the present settings. Each frame the row kinds are
 * rebuilt, then every row is drawn and handed the pending key, but only the row under the cursor
 * acts on it. Seven rows always show, while the K-factor, mode, injector and flow-mode rows appear
 * only when the flow senders and fuel mode call for them. The tank and fuel-pressure rows open
 * their own pages, recording the row in g_fuel_setup_row and, for fuel pressure, pointing
 * g_cur_pressure_channel at the fuel-pressure record. Leaving the page refreshes the fuel system
 * type from the edited settings.
 */
#include "menus/fuel_setup.h"

#include <cstdio>

#include "display/screen.h"
#include "menus/channel_setup.h"
#include "menus/ems_setup.h"
#include "menus/menu_framework.h"
#include "menus/tank_setup.h"
#include "unitdata/fuel_system.h"
#include "unitdata/settings.h"

uint8_t g_fuel_setup_row;

namespace {

// There is room for all twelve kinds, but the injector and flow-mode rows exclude each other, so
// at most eleven are listed.
constexpr uint8_t MAX_ROWS = 12;

// Indexed by fuel_unit, which cycles through all six.
const char *const kUnits[] = {"LITRE/SM", "GAL/SM", "LITRE/NM", "GAL/NM", "LITRE/KM", "GAL/KM"};
const char *const kSpeedSources[] = {"AIRSPEED-TAS", "GPS-GROUND SPEED"};
const char *const kFuelModes[] = {"FLOW SENDER", "INJECTOR"};
const char *const kInjectors[] = {"LOW", "HIGH"};
const char *const kFlowModes[] = {"DUAL", "DIFFERENTIAL", "SUMMATION"};

// The mode and injector rows show only while at least one flow sender is on.
bool flow_sender_on()
{
    return g_settings.flow1_on == 1 || g_settings.flow2_on == 1;
}

// Steps by the multiplier-scaled delta and wraps from one end of KFACTOR_MIN..KFACTOR_MAX to the
// other.
uint16_t kfactor_stepped(uint16_t v, bool up)
{
    return uint16_t(menu_step_wrap(v, menu_step_delta(up), KFACTOR_MIN, KFACTOR_MAX));
}

// The kind, not the row number, picks the text, because rows shift as settings hide or show them.
void draw_row(uint8_t row, uint8_t kind)
{
    // Holds a uint16_t in decimal: at most five digits plus the terminator.
    char number[8];
    switch (kind) {
    case FUEL_ITEM_UNIT: menu_line(int8_t(row), "UNIT: ", menu_choice(kUnits, g_settings.fuel_unit)); break;
    case FUEL_ITEM_SPEED: menu_line(int8_t(row), "SPEED: ", menu_choice(kSpeedSources, g_settings.speed_source)); break;
    case FUEL_ITEM_FLOW1: menu_line(int8_t(row), "FLOW 1: ", menu_choice(MENU_OFF_ON, g_settings.flow1_on)); break;
    case FUEL_ITEM_KFACTOR1:
        std::snprintf(number, sizeof number, "%u", unsigned(g_settings.flow1_kfactor));
        menu_line(int8_t(row), "KFACTOR 1: ", number);
        break;
    case FUEL_ITEM_FLOW2: menu_line(int8_t(row), "FLOW 2: ", menu_choice(MENU_OFF_ON, g_settings.flow2_on)); break;
    case FUEL_ITEM_KFACTOR2:
        std::snprintf(number, sizeof number, "%u", unsigned(g_settings.flow2_kfactor));
        menu_line(int8_t(row), "KFACTOR 2: ", number);
        break;
    case FUEL_ITEM_MODE: menu_line(int8_t(row), "MODE: ", menu_choice(kFuelModes, g_settings.fuel_mode)); break;
    case FUEL_ITEM_INJECTOR: menu_line(int8_t(row), "INJECTOR: ", menu_choice(kInjectors, g_settings.injector)); break;
    case FUEL_ITEM_FLOW_MODE: menu_line(int8_t(row), "FLOW MODE: ", menu_choice(kFlowModes, g_settings.flow_mode)); break;
    case FUEL_ITEM_TANK1: menu_action_line(int8_t(row), "TANK 1 SETUP"); break;
    case FUEL_ITEM_TANK2: menu_action_line(int8_t(row), "TANK 2 SETUP"); break;
    case FUEL_ITEM_PRESSURE: menu_action_line(int8_t(row), "FUEL PRESSURE SETUP"); break;
    default: break;
    }
}

} // namespace

uint8_t menu_fuel_setup_rows(uint8_t *kinds)
{
    uint8_t n = 0;
    // Appends a kind only when it is shown, and never beyond MAX_ROWS, so `kinds` must hold at
    // least twelve entries.
    auto add = [&](uint8_t kind, bool shown) {
        if (shown && n < MAX_ROWS)
            kinds[n++] = kind;
    };
    bool any_flow = flow_sender_on();
    add(FUEL_ITEM_UNIT, true);
    add(FUEL_ITEM_SPEED, true);
    add(FUEL_ITEM_FLOW1, true);
    // With flow 1 on, flow 2 off and fuel mode 0, the list is UNIT, SPEED, FLOW 1, KFACTOR 1, FLOW
    // 2, MODE, TANK 1, TANK 2 and FUEL PRESSURE, which is nine rows.
    add(FUEL_ITEM_KFACTOR1, g_settings.flow1_on == 1);
    add(FUEL_ITEM_FLOW2, true);
    add(FUEL_ITEM_KFACTOR2, g_settings.flow2_on == 1);
    add(FUEL_ITEM_MODE, any_flow);
    // The injector row applies only in injector mode, and the flow-mode row only in flow-sender
    // mode with both senders on, so at most one of the two shows.
    add(FUEL_ITEM_INJECTOR, g_settings.fuel_mode == 1 && any_flow);
    add(FUEL_ITEM_FLOW_MODE, g_settings.flow1_on == 1 && g_settings.flow2_on == 1 && g_settings.fuel_mode == 0);
    add(FUEL_ITEM_TANK1, true);
    add(FUEL_ITEM_TANK2, true);
    add(FUEL_ITEM_PRESSURE, true);
    return n;
}

void menu_fuel_setup_item(uint8_t kind, uint8_t row)
{
    // Every row is called every frame. All but the cursor row return here, and so does every row
    // when no key is pending.
    if (g_key_event == KEY_NONE || g_menu_pos != row)
        return;

    if (kind == FUEL_ITEM_TANK1 || kind == FUEL_ITEM_TANK2 || kind == FUEL_ITEM_PRESSURE) {
        // Link rows ignore PLUS and MINUS.
        if (g_key_event != KEY_PUSH)
            return;
        g_fuel_setup_row = row;
        if (kind == FUEL_ITEM_PRESSURE) {
            // The pointer is set before the page opens, so that page's first frame sees the
            // fuel-pressure record.
            g_cur_pressure_channel = &g_settings.fuel_pressure;
            menu_open(menu_fuel_pressure_setup);
        } else {
            menu_show(kind == FUEL_ITEM_TANK1 ? menu_tank1_setup : menu_tank2_setup, 0);
        }
        // The key is consumed so that no later row, and not the page's own key switch, acts on the
        // same press.
        g_key_event = KEY_NONE;
        return;
    }

    // Value rows change only when menu_value_key accepts the pending key.
    if (!menu_value_key())
        return;
    bool up = g_key_event == KEY_PLUS;
    SettingsRecord &s = g_settings;
    switch (kind) {
    // Two-choice settings flip on either key, while UNIT and FLOW MODE cycle in the key's
    // direction through 6 and 3 choices.
    case FUEL_ITEM_UNIT: s.fuel_unit = menu_cycle(s.fuel_unit, 6, up); break;
    case FUEL_ITEM_SPEED: s.speed_source = menu_toggle(s.speed_source); break;
    // Turning a sender on or off changes which rows exist; the new list is built on the next
    // frame.
    case FUEL_ITEM_FLOW1: s.flow1_on = menu_toggle(s.flow1_on); break;
    case FUEL_ITEM_FLOW2: s.flow2_on = menu_toggle(s.flow2_on); break;
    case FUEL_ITEM_KFACTOR1: s.flow1_kfactor = kfactor_stepped(s.flow1_kfactor, up); break;
    case FUEL_ITEM_KFACTOR2: s.flow2_kfactor = kfactor_stepped(s.flow2_kfactor, up); break;
    case FUEL_ITEM_MODE:
        s.fuel_mode = menu_toggle(s.fuel_mode);
        if (s.fuel_mode == 1)   // an injector has no return line to tell apart
            s.flow_mode = 0;
        break;
    case FUEL_ITEM_INJECTOR: s.injector = menu_toggle(s.injector); break;
    case FUEL_ITEM_FLOW_MODE: s.flow_mode = menu_cycle(s.flow_mode, 3, up); break;
    default: break;
    }
}

void menu_fuel_setup()
{
    uint8_t kinds[MAX_ROWS];
    uint8_t count = menu_fuel_setup_rows(kinds);
    // Eleven rows at most: the page never scrolls. A cursor left below the rows comes back up.
    g_menu_top = 0;
    // The count is never below seven, so count − 1 never underflows.
    if (g_menu_pos >= count)
        g_menu_pos = uint8_t(count - 1);

    menu_header("EMS SETUP", "FUEL SETUP");
    // Each row is drawn before it handles the key, so a value changed this frame shows on the next
    // one.
    for (uint8_t row = 0; row < count; row++) {
        draw_row(row, kinds[row]);
        menu_fuel_setup_item(kinds[row], row);
    }
    menu_scrollbar(g_menu_pos, count);
    menu_softkeys(MENU_KEYS_BACK);
    // The multiplier hint shows only while a K-factor row is under the cursor.
    uint8_t cursor_kind = kinds[g_menu_pos < count ? g_menu_pos : 0];
    if (cursor_kind == FUEL_ITEM_KFACTOR1 || cursor_kind == FUEL_ITEM_KFACTOR2)
        menu_step_multiplier();

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        // The fuel system type is refreshed after leaving by either softkey, so the edits take
        // effect.
        ems_fuel_system_type_update();
        break;
    case KEY_SOFT2:
        menu_show(menu_ems_setup, EMS_ENTRY_FUEL);
        ems_fuel_system_type_update();
        break;
    case KEY_SOFT3:
        menu_step_next(100);
        break;
    default:
        // Any key still pending, including PLUS and MINUS after a value row has used them, goes to
        // menu_cursor_keys with the count of rows shown.
        menu_cursor_keys(count);
        break;
    }
    g_key_event = KEY_NONE;
}
