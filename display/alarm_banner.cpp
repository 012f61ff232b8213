/*
 * Draws the main display's alarm banner and its other message boxes. Each alarm_banner call picks
 * the first bit in kPriority that is raised in g_alarm_flags and not set in g_alarm_ack. It lights
 * g_alarm_led, then draws either the waypoint box or the red alarm box with the text from
 * alarm_text. A pending key acknowledges that bit and is used up. The spare and autopilot bits go
 * to alarm_clear instead of g_alarm_ack. The boxes share one layout that box_offset lifts 47 rows
 * on main pages 0..4.
 */
#include "display/alarm_banner.h"

#include <cstdio>

#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "nav/nav_state.h"
#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/engine.h"
#include "unitdata/flight_log.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"

uint8_t g_alarm_led;

uint8_t g_compass_cal_active;
uint8_t g_ap_fault_active;
uint8_t g_ap_advisory_active;
uint8_t g_ap_fault_index;
uint8_t g_ap_advisory;
uint16_t g_compass_cal_count;
uint16_t g_compass_cal_fit;

namespace {

constexpr uint8_t BOX_FONT = 12;
constexpr int16_t CENTRE_X = 240;

// Highest priority first.
const uint32_t kPriority[] = {
    ALARM_SPARE, ALARM_AUTOPILOT, ALARM_AIRSPEED, ALARM_TANK1, ALARM_TANK2, ALARM_RPM, ALARM_ROTOR,
    ALARM_EGT_CHT, ALARM_MAP, ALARM_VOLTS, ALARM_OAT, ALARM_CO, ALARM_FUEL_PRESS, ALARM_CURRENT,
    ALARM_WAYPOINT, ALARM_AUX0, ALARM_AUX0 << 1, ALARM_AUX0 << 2, ALARM_AUX0 << 3,
};

// Indexed by label numbers from the settings, always through label_of.
const char *const kRpmLabels[] = {"ENGINE", "ROTOR", "PROP", "LEFT", "RIGHT", "FRONT", "REAR", "RPM 1", "RPM 2"};
const char *const kPressureLabels[] = {"OIL", "FUEL", "BOOST", "MAP", "AUX", "OP"};
const char *const kTempLabels[] = {"OIL", "COOLANT", "WATER", "AUX", "OT", "H20"};
const char *const kApFaults[] = {"", "BANK FAULT", "BANK CLUTCH", "PITCH FAULT", "PITCH CLUTCH"};
const char *const kApAdvisories[][2] = {
    {"STARTING DESCENT", "REDUCE POWER"},
    {"STARTING ASCENT", "INCREASE POWER"},
    {"INTERCEPT ALTITUDE", "REDUCE POWER"},
    {"INTERCEPT ALTITUDE", "INCREASE POWER"},
};

// A label index from the settings beyond its table shows no label rather than stray memory.
template <size_t N>
const char *label_of(const char *const (&table)[N], uint8_t index)
{
    return index < N ? table[index] : "";
}

const char *low_high(bool low, const char *low_text, const char *high_text)
{
    return low ? low_text : high_text;
}

// Text of an aux slot's alarm; false when the slot's type has none.
bool aux_alarm_text(int slot, char *text, size_t size)
{
    switch (g_settings.aux_slot_type[slot]) {
    case AUX_PRESSURE: {
        const PressureChannelSettings &ch = g_settings.aux_pressure[slot];
        // LOW only when the reading is under the low limit and that limit's alarm is on; every
        // other case reads HIGH.
        bool low = g_aux_press[slot] < ch.low_alarm && ch.low_alarm_on == 1;
        snprintf(text, size, "%s%s", label_of(kPressureLabels, ch.label),
                 low_high(low, " PRESSURE LOW", " PRESSURE HIGH"));
        return true;
    }
    case AUX_TEMPERATURE: {
        const TempChannelSettings &ch = g_settings.aux_temperature[slot];
        bool low = g_aux_temp[slot] < ch.low_alarm && ch.low_alarm_on == 1;
        snprintf(text, size, "%s%s", label_of(kTempLabels, ch.label), low_high(low, " TEMP LOW", " TEMP HIGH"));
        return true;
    }
    case AUX_CURRENT: {
        const CurrentChannelSettings &ch = g_settings.aux_current[slot];
        bool low = g_aux_current[slot] < ch.low_alarm && ch.low_alarm_on == 1;
        snprintf(text, size, "%s", low_high(low, "CURRENT LOW", "CURRENT HIGH"));
        return true;
    }
    default:
        return false;
    }
}

// The flight pages keep their centre clear: the box sits higher over them.
int16_t box_offset()
{
    // Pages 0..4 lift every box by 47 rows; other pages keep the base rows.
    return g_main_page_index <= 4 ? -47 : 0;
}

// The unit's message box: a white frame round a red fill, as wide as `sizing` in the box font
// plus 5 pixels a side, from row d + 113 down to d + bottom.
void message_box(const char *sizing, int16_t d, int16_t bottom)
{
    // Drawn first, before the fill covers it, so that g_text_x0 and g_text_x1 hold this text's
    // extent for the frame. The visible lines come afterwards from box_line.
    gfx_text(CENTRE_X, int16_t(d + 136), sizing, 0, BOX_FONT, GFX_ALIGN_CENTRE, WHITE);
    gfx_draw_rect(int16_t(g_text_x0 - 5), int16_t(d + 113), int16_t(g_text_x1 + 5), int16_t(d + bottom), WHITE);
    // The fill sits one pixel inside the frame. With d = -47 and bottom 159, the frame spans rows
    // 66..112 and the fill 67..111.
    gfx_fill_rect(int16_t(g_text_x0 - 4), int16_t(d + 114), int16_t(g_text_x1 + 4), int16_t(d + bottom - 1), RED);
}

void box_line(int16_t y, const char *text)
{
    gfx_text(CENTRE_X, y, text, 0, BOX_FONT, GFX_ALIGN_CENTRE, WHITE);
}

void waypoint_reached_box()
{
    // Off the main display nothing is drawn, but alarm_banner still lights the lamp.
    if (g_current_screen != scr_main_display)
        return;
    int16_t d = box_offset();
    message_box("WAYPOINT REACHED", d, 159);
    box_line(int16_t(d + 115), g_nav_dest_name);
    box_line(int16_t(d + 136), "WAYPOINT REACHED");
}

void acknowledge(uint32_t bit)
{
    // The spare and autopilot bits are taken down through alarm_clear; every other bit stays
    // raised but is marked acknowledged.
    if (bit == ALARM_SPARE || bit == ALARM_AUTOPILOT)
        alarm_clear(bit);
    else
        g_alarm_ack |= bit;
}

} // namespace

bool alarm_text(uint32_t bit, char *text, size_t size)
{
    const SettingsRecord &s = g_settings;
    const char *fixed = nullptr;
    switch (bit) {
    case ALARM_AIRSPEED:
        // Reads LOW only below vs1, with that alarm on and g_flight_running at 1.
        fixed = low_high(g_ias < s.vs1 && s.vs_alarm_on == 1 && g_flight_running == 1, "AIRSPEED LOW", "AIRSPEED HIGH");
        break;
    case ALARM_TANK1: fixed = "FUEL LEVEL 1"; break;
    case ALARM_TANK2: fixed = "FUEL LEVEL 2"; break;
    case ALARM_RPM:
        snprintf(text, size, "%s%s", label_of(kRpmLabels, s.rpm1_label),
                 low_high(s.rpm1_low_alarm_on == 1 && int64_t(g_rpm) < int64_t(s.rpm1_low_alarm), " RPM LOW", " RPM HIGH"));
        return true;
    case ALARM_ROTOR:
        snprintf(text, size, "%s%s", label_of(kRpmLabels, s.rpm2_label),
                 low_high(s.rpm2_low_alarm_on == 1 && int64_t(g_rotor_rpm) < int64_t(s.rpm2_low_alarm), " RPM LOW",
                          " RPM HIGH"));
        return true;
    case ALARM_EGT_CHT: fixed = "EGT/CHT HIGH"; break;
    case ALARM_MAP:
        fixed = low_high(g_map < s.map_low_alarm && s.map_low_alarm_on == 1, "MAP LOW", "MAP HIGH");
        break;
    case ALARM_VOLTS:
        fixed = low_high(g_volts < s.volts_low_alarm && s.volts_low_alarm_on == 1, "VOLTS LOW", "VOLTS HIGH");
        break;
    case ALARM_OAT:
        fixed = low_high(g_oat < s.oat_low_alarm && s.oat_low_alarm_on == 1, "OAT LOW", "OAT HIGH");
        break;
    case ALARM_CO: fixed = "CARBON MONOXIDE"; break;
    case ALARM_FUEL_PRESS:
        fixed = low_high(g_fuel_pressure < s.fuel_pressure.low_alarm && s.fuel_pressure.low_alarm_on == 1,
                         " FUEL PRESSURE LOW", " FUEL PRESSURE HIGH");
        break;
    case ALARM_CURRENT:
        fixed = low_high(g_current < s.current.low_alarm && s.current.low_alarm_on == 1, "CURRENT LOW", "CURRENT HIGH");
        break;
    default:
        // A bit no case names is matched against each aux slot's bit; one that matches no slot
        // gives false, and alarm_banner draws no box for it.
        for (int slot = 0; slot < AUX_SLOTS; slot++)
            if (bit == ALARM_AUX0 << slot)
                return aux_alarm_text(slot, text, size);
        return false;
    }
    // snprintf cuts text longer than `size`.
    snprintf(text, size, "%s", fixed);
    return true;
}

void alarm_banner()
{
    // Cleared on every call, so the lamp goes out on the call after the last alarm is
    // acknowledged.
    g_alarm_led = 0;
    uint32_t shown = 0;
    for (uint32_t bit : kPriority) {
        if ((g_alarm_flags & bit) && !(g_alarm_ack & bit)) {
            shown = bit;
            break;
        }
    }
    if (!shown)
        return;

    // Room for a label plus its suffix; snprintf truncates anything longer.
    char text[40];
    if (shown == ALARM_WAYPOINT)
        waypoint_reached_box();
    else if (alarm_text(shown, text, sizeof text))
        alarm_draw_popup(text);

    // Lit even when no box was drawn, whether off the main display or for a bit without text.
    g_alarm_led = 1;
    // Any pending key acknowledges only the bit shown. The next call then shows the next bit in
    // priority order.
    if (g_key_event) {
        acknowledge(shown);
        g_key_event = KEY_NONE;
    }
}

void alarm_draw_popup(const char *text)
{
    if (g_current_screen != scr_main_display)
        return;
    int16_t d = box_offset();
    message_box(text, d, 159);
    box_line(int16_t(d + 115), "ALARM");
    box_line(int16_t(d + 136), text);
}

void ap_message_banner()
{
    int16_t d = box_offset();
    message_box("AUTOPILOT MESSAGE", d, 159);
    box_line(int16_t(d + 115), "AUTOPILOT MESSAGE");
    // label_of turns an index past 4 into an empty line; index 0 is empty as well.
    box_line(int16_t(d + 136), label_of(kApFaults, g_ap_fault_index));
}

void ap_vertical_advisory()
{
    int16_t d = box_offset();
    // Bottom 180 rather than 159 leaves room for the second advisory line at d + 157.
    message_box("AUTOPILOT MESSAGE", d, 180);
    box_line(int16_t(d + 115), "AUTOPILOT MESSAGE");
    // Any other value leaves only the heading in the box.
    if (g_ap_advisory >= 1 && g_ap_advisory <= 4) {
        box_line(int16_t(d + 136), kApAdvisories[g_ap_advisory - 1][0]);
        box_line(int16_t(d + 157), kApAdvisories[g_ap_advisory - 1][1]);
    }
}

void ahrs_compass_cal_box()
{
    // Fixed rows, without box_offset, drawn black-filled on any page.
    gfx_fill_rect(135, 90, 345, 180, BLACK);
    gfx_draw_rect(135, 90, 345, 180, WHITE);
    gfx_text(CENTRE_X, 95, "COMPASS CALIBRATION", 0, 8, GFX_ALIGN_CENTRE, RED);
    char line[32];
    snprintf(line, sizeof line, "COUNT: %d", int(g_compass_cal_count));
    gfx_text(CENTRE_X, 120, line, 0, 8, GFX_ALIGN_CENTRE, WHITE);
    // g_compass_cal_fit is in tenths, so 987 shows "FIT: 98.7%".
    snprintf(line, sizeof line, "FIT: %.1f%%", g_compass_cal_fit * 0.1);
    gfx_text(CENTRE_X, 140, line, 0, 8, GFX_ALIGN_CENTRE, WHITE);
}

void scr_msg_insert_sd_card()
{
    gfx_clear_screen();
    gfx_draw_rect(150, 96, 330, 176, WHITE);
    gfx_fill_rect(151, 97, 329, 175, RED);
    gfx_text(CENTRE_X, 104, "INSERT", 0, 16, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(CENTRE_X, 138, "SD CARD", 0, 16, GFX_ALIGN_CENTRE, WHITE);
    // Any key returns to g_return_screen and is used up here.
    if (g_key_event) {
        g_current_screen = g_return_screen;
        g_key_event = KEY_NONE;
    }
}
