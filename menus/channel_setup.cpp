/*
 * Builds the EMS channel pages: the four aux input slots, where each slot's function picks
 * pressure, temperature or current rows; the fuel pressure page; the main current sensor page; and
 * the confirm screens for zeroing a current sensor. Each page is rebuilt every pass by counting
 * its rows in a Rows value. Each row is drawn at its index minus g_menu_top and passed at once to
 * an item handler, which acts only if a key is pending and the cursor is on that row. The handlers
 * edit the record behind g_cur_pressure_channel, g_cur_temp_channel or g_cur_current_channel,
 * which must point at the channel shown. page_end then clamps the cursor to the counted rows and
 * handles the remaining keys.
 */
#include "menus/channel_setup.h"

#include <cstddef>
#include <cstdio>

#include "display/engine_gauges.h"
#include "display/screen.h"
#include "menus/ems_setup.h"
#include "menus/fuel_setup.h"
#include "menus/menu_framework.h"
#include "menus/sender_cal.h"
#include "menus/volts_oat_setup.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/hal.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"

namespace {

// On a slot page the function row is 0 and the eight limit rows are 1..8, which puts the zero link
// at 9; on the current page the display row takes the function row's place.
constexpr uint8_t ZERO_ROW = 9;          // ZERO CURRENT SENSOR on both current pages
// The gain row follows the zero link.
constexpr uint8_t GAIN_ROW = 10;         // CURRENT SENSOR GAIN on a slot working as a current input
// Cursor row on the EMS setup page when coming back from the current page.
constexpr uint8_t CURRENT_SETUP_ENTRY = 10;

// Indices into kTempSenders.
enum : uint8_t { TEMP_SENDER_LM335 = 2, TEMP_SENDER_USER = 3 };

const char *const kTypes[] = {"RESISTIVE", "0-5V", "4-20mA"};
const char *const kVdoModels[] = {"2 bar", "5 bar", "10 bar"};
const char *const kModels[] = {"T1EU07", "T1EU35", "T1EU70", "T1EU70A", "T1EU100", "T1EU150"};
const char *const kPressureUnits[] = {"bar", "psi", "psi(0.1)"};
const char *const kPressureLabels[] = {"OIL", "FUEL", "BOOST", "MAP", "AUX"};
const char *const kTempSenders[] = {"QTV NTC", "VDO 150\xb0" "C", "LM335", "USER", "WESTACH", "VDO 120\xb0" "C"};
const char *const kTempLabels[] = {"OIL", "COOLANT", "WATER", "AUX"};
const char *const kFunctions[] = {"OFF", "PRESSURE", "TEMPERATURE", "CURRENT"};

// Wraps g_cur_aux_slot into 0..AUX_SLOTS-1 so it can index the per-slot arrays.
uint8_t slot()
{
    return g_cur_aux_slot % AUX_SLOTS;
}

// The fields are members of packed records: they are passed by value, never by reference.
int16_t stepped(int16_t v, bool up, int16_t low, int16_t top)
{
    // Steps by the signed knob step and wraps within low..top.
    return int16_t(menu_step_wrap(v, menu_step_delta(up), low, top));
}

// Inclusive bounds: 120 with 1..100 gives 100, and -5 gives 1.
int16_t clamped(int16_t v, int16_t low, int16_t top)
{
    return v < low ? low : v > top ? top : v;
}

// The rows of a page are counted as they are drawn; each is handed to its handler at once.
using ItemFn = void (*)(uint8_t, uint8_t);
// n counts the rows handed out so far; after a page is built it is the row count given to
// page_end.
struct Rows {
    uint8_t n = 0;

    // Rows scrolled off the top give negative screen rows, and menu_line receives them as they
    // are.
    int8_t screen_row() const { return int8_t(n - g_menu_top); }
    void value(ItemFn item, uint8_t kind, const char *label, const char *text, int step_unit = -1)
    {
        menu_line(screen_row(), label, text);
        // Only numeric rows get a step label; -1 means none. Unit 1 picks the whole-number labels
        // and any other unit the tenths labels.
        if (step_unit >= 0)
            menu_step_label(uint8_t(step_unit), n);
        // The handler receives the row's index before n advances. A handler that changes a setting
        // changes which rows are drawn after it in this same pass.
        item(kind, n++);
    }
    void link(ItemFn item, uint8_t kind, const char *text)
    {
        menu_action_line(screen_row(), text);
        item(kind, n++);
    }
};

// Only unit 1 (psi) is shown whole; the other units hold tenths, so a stored 25 shows as "2.5".
void pressure_text(char *text, size_t size, int16_t v, uint8_t unit)
{
    if (unit == 1)
        std::snprintf(text, size, "%d %s", int(v), ems_pick(PRESSURE_UNIT_TEXTS, unit));
    else
        std::snprintf(text, size, "%.1f %s", 0.1 * v, ems_pick(PRESSURE_UNIT_TEXTS, unit));
}

void temp_text(char *text, size_t size, int16_t v)
{
    std::snprintf(text, size, "%d", int(v));
    ems_append_temp_unit(text, size);
}

void current_text(char *text, size_t size, int16_t v)
{
    std::snprintf(text, size, "%dA", int(v));
}

// The rows present depend on sender and type, so later rows shift index; handlers are matched by
// kind, not by a fixed row.
void pressure_rows(Rows &r, bool with_label)
{
    PressureChannelSettings &p = *g_cur_pressure_channel;
    ItemFn item = menu_pressure_sender_item;
    uint8_t u = p.unit;
    char v[32];
    r.value(item, PRESS_ITEM_TYPE, "TYPE: ", menu_choice(kTypes, p.sender_type));
    // The stored sender, as the sensor steps use it: the keys and a recall keep it paired with the type.
    const char *sender = p.sender == PRESS_SENDER_VDO           ? "VDO"
                         : p.sender == PRESS_SENDER_USER        ? "USER"
                         : p.sender_type == PRESS_TYPE_0_5V     ? "UMA"
                         : p.sender_type == PRESS_TYPE_4_20MA   ? "ROTAX"
                                                                : "?";
    r.value(item, PRESS_ITEM_SENDER, "SENDER: ", sender);
    if (p.sender == PRESS_SENDER_VDO)
        r.value(item, PRESS_ITEM_VDO_MODEL, "MODEL: ", menu_choice(kVdoModels, p.vdo_model));
    if (p.sender == PRESS_SENDER_USER)
        r.link(item, PRESS_ITEM_CALIBRATE, "CALIBRATE SENDER");
    // The MODEL list is offered only for an OTHER sender on a 0-5V type.
    if (p.sender == PRESS_SENDER_OTHER && p.sender_type == PRESS_TYPE_0_5V)
        r.value(item, PRESS_ITEM_MODEL, "MODEL: ", menu_choice(kModels, p.model));
    if (p.sender == PRESS_SENDER_OTHER && p.sender_type == PRESS_TYPE_4_20MA) {
        pressure_text(v, sizeof v, p.press_at_4ma, u);
        // The pressure unit doubles as the step unit: psi gets whole-number step labels, and bar
        // and psi(0.1) get tenths.
        r.value(item, PRESS_ITEM_AT_4MA, "PRESSURE @ 4mA: ", v, u);
        pressure_text(v, sizeof v, p.press_at_20ma, u);
        r.value(item, PRESS_ITEM_AT_20MA, "PRESSURE @ 20mA: ", v, u);
    }
    if (with_label)
        r.value(item, PRESS_ITEM_LABEL, "LABEL: ", menu_choice(kPressureLabels, p.label));
    r.value(item, PRESS_ITEM_UNIT, "PRESSURE UNIT: ", menu_choice(kPressureUnits, u));
    // The two alarm ON rows carry 0 and are drawn as OFF/ON instead of a number.
    const struct { uint8_t kind; const char *label; int16_t value; } values[] = {
        {PRESS_ITEM_DISPLAY_MAX, "DISPLAY MAX: ", p.display_max},
        {PRESS_ITEM_DISPLAY_MIN, "DISPLAY MIN: ", p.display_min},
        {PRESS_ITEM_HIGH_ALARM_ON, "HIGH ALARM: ", 0},
        {PRESS_ITEM_HIGH_ALARM, "HIGH ALARM: ", p.high_alarm},
        {PRESS_ITEM_HIGH_CAUTION, "HIGH CAUTION: ", p.high_caution},
        {PRESS_ITEM_LOW_CAUTION, "LOW CAUTION: ", p.low_caution},
        {PRESS_ITEM_LOW_ALARM_ON, "LOW ALARM: ", 0},
        {PRESS_ITEM_LOW_ALARM, "LOW ALARM: ", p.low_alarm},
    };
    for (const auto &row : values) {
        if (row.kind == PRESS_ITEM_HIGH_ALARM_ON || row.kind == PRESS_ITEM_LOW_ALARM_ON) {
            uint8_t on = row.kind == PRESS_ITEM_HIGH_ALARM_ON ? p.high_alarm_on : p.low_alarm_on;
            r.value(item, row.kind, row.label, menu_choice(MENU_OFF_ON, on));
            continue;
        }
        pressure_text(v, sizeof v, row.value, u);
        r.value(item, row.kind, row.label, v, u);
    }
}

void temp_rows(Rows &r)
{
    TempChannelSettings &t = *g_cur_temp_channel;
    ItemFn item = menu_temp_sender_item;
    char v[32];
    r.value(item, TEMP_ITEM_SENDER, "SENDER: ", menu_choice(kTempSenders, t.sender));
    if (t.sender == TEMP_SENDER_LM335) {
        // Shows the signed offset next to this slot's present temperature reading.
        std::snprintf(v, sizeof v, "%+d %d\xb0" "C", int(t.lm335_offset), int(g_aux_temp_c[slot()]));
        r.value(item, TEMP_ITEM_LM335, "LM335: ", v);
    }
    if (t.sender == TEMP_SENDER_USER)
        r.link(item, TEMP_ITEM_CALIBRATE, "CALIBRATE SENDER");
    // Slot 0 has no label row.
    if (slot() != 0)
        r.value(item, TEMP_ITEM_LABEL, "LABEL: ", menu_choice(kTempLabels, t.label));
    // The unit text is built by appending the unit to an empty buffer.
    v[0] = 0;
    ems_append_temp_unit(v, sizeof v);
    r.value(item, TEMP_ITEM_UNIT, "TEMPERATURE UNIT: ", v);
    const struct { uint8_t kind; const char *label; int16_t value; } values[] = {
        {TEMP_ITEM_DISPLAY_MAX, "DISPLAY MAX: ", t.display_max},
        {TEMP_ITEM_DISPLAY_MIN, "DISPLAY MIN: ", t.display_min},
        {TEMP_ITEM_HIGH_ALARM_ON, "HIGH ALARM: ", 0},
        {TEMP_ITEM_HIGH_ALARM, "HIGH ALARM: ", t.high_alarm},
        {TEMP_ITEM_HIGH_CAUTION, "HIGH CAUTION: ", t.high_caution},
        {TEMP_ITEM_LOW_CAUTION, "LOW CAUTION: ", t.low_caution},
        {TEMP_ITEM_LOW_ALARM_ON, "LOW ALARM: ", 0},
        {TEMP_ITEM_LOW_ALARM, "LOW ALARM: ", t.low_alarm},
    };
    for (const auto &row : values) {
        if (row.kind == TEMP_ITEM_HIGH_ALARM_ON || row.kind == TEMP_ITEM_LOW_ALARM_ON) {
            uint8_t on = row.kind == TEMP_ITEM_HIGH_ALARM_ON ? t.high_alarm_on : t.low_alarm_on;
            r.value(item, row.kind, row.label, menu_choice(MENU_OFF_ON, on));
            continue;
        }
        temp_text(v, sizeof v, row.value);
        // Temperatures step in whole units.
        r.value(item, row.kind, row.label, v, 1);
    }
}

// `zero_kind` tells the slot's link from the main sensor's; the present current is that input's.
void current_rows(Rows &r, uint8_t zero_kind, int16_t tenths, int16_t amps)
{
    CurrentChannelSettings &c = *g_cur_current_channel;
    ItemFn item = menu_current_item;
    char v[32];
    const struct { uint8_t kind; const char *label; int16_t value; } values[] = {
        {CURRENT_ITEM_DISPLAY_MAX, "DISPLAY MAX: ", c.display_max},
        {CURRENT_ITEM_DISPLAY_MIN, "DISPLAY MIN: ", c.display_min},
        {CURRENT_ITEM_HIGH_ALARM_ON, "HIGH ALARM: ", 0},
        {CURRENT_ITEM_HIGH_ALARM, "HIGH ALARM: ", c.high_alarm},
        {CURRENT_ITEM_HIGH_CAUTION, "HIGH CAUTION: ", c.high_caution},
        {CURRENT_ITEM_LOW_CAUTION, "LOW CAUTION: ", c.low_caution},
        {CURRENT_ITEM_LOW_ALARM_ON, "LOW ALARM: ", 0},
        {CURRENT_ITEM_LOW_ALARM, "LOW ALARM: ", c.low_alarm},
    };
    for (const auto &row : values) {
        if (row.kind == CURRENT_ITEM_HIGH_ALARM_ON || row.kind == CURRENT_ITEM_LOW_ALARM_ON) {
            uint8_t on = row.kind == CURRENT_ITEM_HIGH_ALARM_ON ? c.high_alarm_on : c.low_alarm_on;
            r.value(item, row.kind, row.label, menu_choice(MENU_OFF_ON, on));
            continue;
        }
        current_text(v, sizeof v, row.value);
        r.value(item, row.kind, row.label, v, 1);
    }
    // The link is handed zero_kind, so the one handler can tell the slot's zero from the main
    // sensor's.
    r.link(item, zero_kind, "ZERO CURRENT SENSOR");
    // Small currents are shown to a tenth.
    if (tenths > -100 && tenths < 100)
        std::snprintf(v, sizeof v, "%d %.1fA", int(c.gain), 0.1 * tenths);
    else
        std::snprintf(v, sizeof v, "%d %dA", int(c.gain), int(amps));
    r.value(item, CURRENT_ITEM_GAIN, "CURRENT SENSOR GAIN: ", v, 1);
}

// The frame after the rows, and the keys every channel page shares. Returns the key left for
// the page (2 or 3), or KEY_NONE.
uint8_t page_end(uint8_t count)
{
    // When a page shrinks, for example after its function is changed, the cursor moves to the last
    // row that remains.
    if (g_menu_pos >= count)
        g_menu_pos = uint8_t(count - 1);
    menu_scrollbar(g_menu_pos, count);
    menu_softkeys(MENU_KEYS_BACK);
    // Handlers ran while the rows were drawn and cleared any key they used, so only unhandled keys
    // reach here.
    uint8_t key = g_key_event;
    g_key_event = KEY_NONE;
    switch (key) {
    case KEY_SOFT1: menu_leave(); return KEY_NONE;
    case KEY_SOFT2:
    case KEY_SOFT3: return key;
    default:
        // menu_cursor_keys reads the key from g_key_event, so the key is put back for that call
        // only.
        g_key_event = key;
        menu_cursor_keys(count);
        g_key_event = KEY_NONE;
        return KEY_NONE;
    }
}

// Slot s, or the main sensor for s = AUX_SLOTS.
void zero_confirm(uint8_t s)
{
    ScreenFn page = s < AUX_SLOTS ? menu_channel_setup : menu_current_setup;
    MenuConfirm answer =
        menu_confirm("CURRENT SETUP", "ZERO CURRENT SENSOR", "ARE YOU SURE YOU WANT TO", "ZERO THE CURRENT SENSOR");
    // Called every pass until the user answers.
    if (answer == MENU_CONFIRM_PENDING)
        return;
    if (answer == MENU_CONFIRM_YES) {
        // The zero is kept as 16 x counts in a signed word: readings of 2048 and up saturate.
        int32_t z = 16 * int32_t(s < AUX_SLOTS ? g_aux_adc[s] : g_sensor_current);
        // For example, a reading of 2047 gives 32752, which fits; 2048 gives 32768 and is held at
        // 32767.
        int16_t zero = int16_t(z > INT16_MAX ? INT16_MAX : z);
        if (s < AUX_SLOTS)
            g_calibration.aux_current_zero[s] = zero;
        else
            g_calibration.current_zero = zero;
        // Called after the new zero is stored.
        hal_calibration_changed();
        // YES shows the done message and then returns to the page; any other answer goes straight
        // back.
        g_return_screen = page;
        g_current_screen = scr_msg_done;
    } else {
        g_current_screen = page;
    }
    // On either answer the returning page opens with its cursor on the zero link.
    g_menu_pos = ZERO_ROW;
}

} // namespace

void menu_step_label(uint8_t unit, uint8_t row)
{
    // Only the cursor row shows a step label.
    if (row != g_menu_pos)
        return;
    static const char *const kWhole[] = {"X1", "X10", "X100"};
    static const char *const kTenths[] = {"X0.1", "X1.0", "X10.0"};
    // Any step other than 1 or 10 picks the third label; a step of 100 shows X100 or X10.0.
    uint8_t i = g_menu_step == 1 ? 0 : g_menu_step == 10 ? 1 : 2;
    menu_step_label(unit == 1 ? kWhole[i] : kTenths[i]);
}

// The top value depends on the unit, so after a unit change each limit is pulled into 1..top.
void menu_pressure_limits_clamp()
{
    PressureChannelSettings &p = *g_cur_pressure_channel;
    int16_t top = cfg_pressure_top(p.unit);
    p.display_max = clamped(p.display_max, 1, top);
    p.display_min = clamped(p.display_min, 1, top);
    p.low_alarm = clamped(p.low_alarm, 1, top);
    p.high_alarm = clamped(p.high_alarm, 1, top);
    p.low_caution = clamped(p.low_caution, 1, top);
    p.high_caution = clamped(p.high_caution, 1, top);
}

void menu_pressure_sender_item(uint8_t kind, uint8_t row)
{
    // Shared guard for every row: nothing happens without a pending key or with the cursor on
    // another row.
    if (g_key_event == KEY_NONE || g_menu_pos != row)
        return;
    PressureChannelSettings &p = *g_cur_pressure_channel;
    if (kind == PRESS_ITEM_CALIBRATE) {
        if (g_key_event != KEY_PUSH)
            return;
        g_key_event = KEY_NONE;
        if (p.sender != PRESS_SENDER_USER)
            return;
        // The fuel pressure channel returns to its own page after calibration; any other channel
        // returns to the slot page.
        bool fuel = g_cur_pressure_channel == &g_settings.fuel_pressure;
        menu_sender_cal_open(p.cal, CAL_CHANNEL_PRESSURE, fuel ? menu_fuel_pressure_setup : menu_channel_setup);
        return;
    }
    // Edits go ahead only when menu_value_key returns true.
    if (!menu_value_key())
        return;
    bool up = g_key_event == KEY_PLUS;
    int16_t top = cfg_pressure_top(p.unit);
    switch (kind) {
    case PRESS_ITEM_TYPE:
        // A type change is followed by cfg_pressure_sender_pair, so the sender stays paired with
        // the new type.
        p.sender_type = menu_cycle(p.sender_type, 3, up);
        cfg_pressure_sender_pair(p);
        break;
    case PRESS_ITEM_SENDER:
        // Either direction flips between two senders: VDO and USER for resistive senders, USER and
        // OTHER for the other types.
        if (p.sender_type == PRESS_TYPE_RESISTIVE)
            p.sender = p.sender == PRESS_SENDER_VDO ? PRESS_SENDER_USER : PRESS_SENDER_VDO;
        else
            p.sender = p.sender == PRESS_SENDER_USER ? PRESS_SENDER_OTHER : PRESS_SENDER_USER;
        break;
    case PRESS_ITEM_VDO_MODEL: p.vdo_model = menu_cycle(p.vdo_model, 3, up); break;
    case PRESS_ITEM_MODEL: p.model = menu_cycle(p.model, 6, up); break;
    case PRESS_ITEM_AT_4MA: p.press_at_4ma = stepped(p.press_at_4ma, up, 0, top); break;
    case PRESS_ITEM_AT_20MA: p.press_at_20ma = stepped(p.press_at_20ma, up, 0, top); break;
    case PRESS_ITEM_LABEL: p.label = menu_cycle(p.label, 5, up); break;
    case PRESS_ITEM_UNIT:
        // The clamp follows the unit change because the top value depends on the unit.
        p.unit = menu_cycle(p.unit, 3, up);
        menu_pressure_limits_clamp();
        break;
    // Display and alarm values have a floor of 1; the 4mA and 20mA points may be 0.
    case PRESS_ITEM_DISPLAY_MAX: p.display_max = stepped(p.display_max, up, 1, top); break;
    case PRESS_ITEM_DISPLAY_MIN: p.display_min = stepped(p.display_min, up, 1, top); break;
    case PRESS_ITEM_HIGH_ALARM: p.high_alarm = stepped(p.high_alarm, up, 1, top); break;
    case PRESS_ITEM_HIGH_CAUTION: p.high_caution = stepped(p.high_caution, up, 1, top); break;
    case PRESS_ITEM_LOW_CAUTION: p.low_caution = stepped(p.low_caution, up, 1, top); break;
    case PRESS_ITEM_LOW_ALARM: p.low_alarm = stepped(p.low_alarm, up, 1, top); break;
    case PRESS_ITEM_HIGH_ALARM_ON: p.high_alarm_on = menu_toggle(p.high_alarm_on); break;
    case PRESS_ITEM_LOW_ALARM_ON: p.low_alarm_on = menu_toggle(p.low_alarm_on); break;
    case PRESS_ITEM_FUEL_DISPLAY: g_settings.fuel_press_display = menu_toggle(g_settings.fuel_press_display); break;
    default: break;
    }
}

void menu_temp_sender_item(uint8_t kind, uint8_t row)
{
    if (g_key_event == KEY_NONE || g_menu_pos != row)
        return;
    TempChannelSettings &t = *g_cur_temp_channel;
    if (kind == TEMP_ITEM_CALIBRATE) {
        if (g_key_event != KEY_PUSH)
            return;
        g_key_event = KEY_NONE;
        if (t.sender == TEMP_SENDER_USER)
            menu_sender_cal_open(t.cal, CAL_CHANNEL_TEMPERATURE, menu_channel_setup);
        return;
    }
    if (!menu_value_key())
        return;
    bool up = g_key_event == KEY_PLUS;
    // Refers into the per-slot function array; the function cases write through it.
    uint8_t &function = g_settings.aux_slot_type[slot()];
    int16_t top = cfg_temp_top(g_settings.temp_unit);
    switch (kind) {
    case TEMP_ITEM_SENDER: t.sender = menu_cycle(t.sender, 6, up); break;
    case TEMP_ITEM_LM335:
        if (t.sender == TEMP_SENDER_LM335)
            t.lm335_offset = int8_t(menu_step_clamp(t.lm335_offset, up ? 1 : -1, -CHANNEL_LM335_LIMIT, CHANNEL_LM335_LIMIT));
        break;
    case TEMP_ITEM_LABEL: t.label = menu_cycle(t.label, 4, up); break;
    // The temperature unit is a single setting in g_settings, not part of the channel.
    case TEMP_ITEM_UNIT: g_settings.temp_unit = menu_toggle(g_settings.temp_unit); break;
    case TEMP_ITEM_DISPLAY_MAX: t.display_max = stepped(t.display_max, up, CHANNEL_TEMP_BOTTOM, top); break;
    case TEMP_ITEM_DISPLAY_MIN: t.display_min = stepped(t.display_min, up, CHANNEL_TEMP_BOTTOM, top); break;
    case TEMP_ITEM_HIGH_ALARM: t.high_alarm = stepped(t.high_alarm, up, CHANNEL_TEMP_BOTTOM, top); break;
    case TEMP_ITEM_HIGH_CAUTION: t.high_caution = stepped(t.high_caution, up, CHANNEL_TEMP_BOTTOM, top); break;
    case TEMP_ITEM_LOW_CAUTION: t.low_caution = stepped(t.low_caution, up, CHANNEL_TEMP_BOTTOM, top); break;
    case TEMP_ITEM_LOW_ALARM: t.low_alarm = stepped(t.low_alarm, up, CHANNEL_TEMP_BOTTOM, top); break;
    case TEMP_ITEM_HIGH_ALARM_ON: t.high_alarm_on = menu_toggle(t.high_alarm_on); break;
    case TEMP_ITEM_LOW_ALARM_ON: t.low_alarm_on = menu_toggle(t.low_alarm_on); break;
    case TEMP_ITEM_FUNCTION: function = menu_cycle(function, 4, up); break;
    // OIL TEMP and OIL PRESSURE inputs are wired for their one sender kind.
    case TEMP_ITEM_SLOT0_FUNCTION: function = function == AUX_OFF ? AUX_TEMPERATURE : AUX_OFF; break;
    case TEMP_ITEM_SLOT1_FUNCTION: function = function == AUX_OFF ? AUX_PRESSURE : AUX_OFF; break;
    default: break;
    }
}

void menu_current_item(uint8_t kind, uint8_t row)
{
    if (g_key_event == KEY_NONE || g_menu_pos != row)
        return;
    if (kind == CURRENT_ITEM_ZERO_AUX || kind == CURRENT_ITEM_ZERO_MAIN) {
        if (g_key_event != KEY_PUSH)
            return;
        // The key is consumed and the cursor set to 0 before the confirm screen takes over.
        g_key_event = KEY_NONE;
        g_menu_pos = 0;
        g_current_screen = kind == CURRENT_ITEM_ZERO_AUX ? menu_aux_current_zero_confirm : menu_current_zero_confirm;
        return;
    }
    if (!menu_value_key())
        return;
    bool up = g_key_event == KEY_PLUS;
    CurrentChannelSettings &c = *g_cur_current_channel;
    // Current values run symmetrically from -CHANNEL_CURRENT_LIMIT to +CHANNEL_CURRENT_LIMIT.
    const int16_t low = -CHANNEL_CURRENT_LIMIT, top = CHANNEL_CURRENT_LIMIT;
    switch (kind) {
    case CURRENT_ITEM_DISPLAY_MAX: c.display_max = stepped(c.display_max, up, low, top); break;
    case CURRENT_ITEM_DISPLAY_MIN: c.display_min = stepped(c.display_min, up, low, top); break;
    case CURRENT_ITEM_HIGH_ALARM: c.high_alarm = stepped(c.high_alarm, up, low, top); break;
    case CURRENT_ITEM_HIGH_CAUTION: c.high_caution = stepped(c.high_caution, up, low, top); break;
    case CURRENT_ITEM_LOW_CAUTION: c.low_caution = stepped(c.low_caution, up, low, top); break;
    case CURRENT_ITEM_LOW_ALARM: c.low_alarm = stepped(c.low_alarm, up, low, top); break;
    case CURRENT_ITEM_HIGH_ALARM_ON: c.high_alarm_on = menu_toggle(c.high_alarm_on); break;
    case CURRENT_ITEM_LOW_ALARM_ON: c.low_alarm_on = menu_toggle(c.low_alarm_on); break;
    // never 0: the current processing scales by it
    case CURRENT_ITEM_GAIN: c.gain = uint16_t(menu_step_wrap(c.gain, menu_step_delta(up), 1, CHANNEL_CURRENT_GAIN_TOP)); break;
    case CURRENT_ITEM_DISPLAY: g_settings.current_display = menu_toggle(g_settings.current_display); break;
    default: break;
    }
}

void menu_channel_setup()
{
    uint8_t s = slot();
    // The first row is drawn at its index minus g_menu_top, so the scroll must be settled before
    // any row is drawn.
    menu_scroll_to_cursor();
    static const char *const kSubtitles[AUX_SLOTS] = {"OIL TEMPERATURE SETUP", "OIL PRESSURE SETUP", "ANALOG AUX 1/3",
                                                      "ANALOG AUX 2/4"};
    // Slot 2's subtitle changes while g_aux_alt_input is set.
    menu_header("EMS SETUP", s == 2 && g_aux_alt_input ? "COOLANT TEMP" : kSubtitles[s]);

    Rows r;
    uint8_t function = g_settings.aux_slot_type[s];
    // Slots 0 and 1 show an ON/OFF row; the other slots show a four-way function choice.
    if (s == 0)
        r.value(menu_temp_sender_item, TEMP_ITEM_SLOT0_FUNCTION, "OIL TEMPERATURE DISPLAY: ", function ? "ON" : "OFF");
    else if (s == 1)
        r.value(menu_temp_sender_item, TEMP_ITEM_SLOT1_FUNCTION, "OIL PRESSURE DISPLAY: ", function ? "ON" : "OFF");
    else
        r.value(menu_temp_sender_item, TEMP_ITEM_FUNCTION, "FUNCTION: ", menu_choice(kFunctions, function));
    // The row above may just have changed the function.
    switch (g_settings.aux_slot_type[s]) {
    case AUX_PRESSURE: pressure_rows(r, s != 1); break;
    case AUX_TEMPERATURE: temp_rows(r); break;
    case AUX_CURRENT: current_rows(r, CURRENT_ITEM_ZERO_AUX, g_aux_current_tenths[s], g_aux_current[s]); break;
    default: break;
    }

    switch (page_end(r.n)) {
    case KEY_SOFT2:
        // Returns to the EMS setup page with its cursor on this slot's entry.
        menu_show(menu_ems_setup, uint8_t(EMS_ENTRY_FIRST_CHANNEL + s));
        break;
    case KEY_SOFT3:
        // The gain row of a current slot cycles steps with menu_step_next(100); every other row
        // uses menu_step_next(10).
        if (g_menu_pos == GAIN_ROW && g_settings.aux_slot_type[s] == AUX_CURRENT)
            menu_step_next(100);
        else
            menu_step_next(10);
        break;
    default: break;
    }
}

void menu_fuel_pressure_setup()
{
    menu_scroll_to_cursor();
    menu_header("EMS SETUP", "FUEL PRESSURE SETUP");
    Rows r;
    r.value(menu_pressure_sender_item, PRESS_ITEM_FUEL_DISPLAY, "FUEL PRESSURE DISPLAY: ",
            menu_choice(MENU_OFF_ON, g_settings.fuel_press_display));
    // Only the display row is shown while fuel pressure display is off.
    if (g_settings.fuel_press_display == 1)
        pressure_rows(r, false);

    switch (page_end(r.n)) {
    case KEY_SOFT2:
        g_menu_top = 0;
        // Returns to the fuel setup page on the row saved in g_fuel_setup_row.
        menu_show(menu_fuel_setup, g_fuel_setup_row);
        break;
    case KEY_SOFT3: menu_step_next(10); break;
    default: break;
    }
}

void menu_current_setup()
{
    menu_scroll_to_cursor();
    menu_header("EMS SETUP", "CURRENT SETUP");
    Rows r;
    r.value(menu_current_item, CURRENT_ITEM_DISPLAY, "CURRENT DISPLAY: ",
            menu_choice(MENU_OFF_ON, g_settings.current_display));
    // With current display off, the page has only its display row.
    if (g_settings.current_display == 1)
        current_rows(r, CURRENT_ITEM_ZERO_MAIN, g_current_tenths, g_current);

    switch (page_end(r.n)) {
    case KEY_SOFT2:
        menu_show(menu_ems_setup, CURRENT_SETUP_ENTRY);
        break;
    case KEY_SOFT3: menu_step_next(100); break;
    default: break;
    }
}

void menu_aux_current_zero_confirm()
{
    // Zeroes the slot selected by g_cur_aux_slot.
    zero_confirm(slot());
}

void menu_current_zero_confirm()
{
    // AUX_SLOTS selects the main current sensor.
    zero_confirm(AUX_SLOTS);
}
