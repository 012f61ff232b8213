/*
 * Draws the full engine page and the narrower engine strip in the column from x 340, along with
 * the auxiliary, battery, OAT and RPM/MAP readouts that both use. scr_engine_page draws the top
 * timer line and the temperature graphs. It then calls dial_area, which draws the MAP/RPM dials
 * and returns a Layout that bar_readouts uses to place the bar readouts. Every bar readout goes
 * through the shared g_hbar block: set_bands or aux_texts writes the value and bands, the caller
 * writes the geometry, and then ems_hbar draws.
 */
#include "display/engine_page.h"

#include <cstdio>

#include "display/engine_gauges.h"
#include "display/flight_boxes.h"
#include "display/fuel_widgets.h"
#include "display/vfr_readouts.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "unitdata/air_data.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/engine.h"
#include "unitdata/flight_log.h"
#include "unitdata/fuel_system.h"
#include "unitdata/rtc.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

namespace {

// Strip column and its readout bars.
constexpr int16_t STRIP_X = 340;
constexpr int16_t STRIP_BAR_X = 376;
constexpr uint16_t STRIP_BAR_WIDTH = 57;
constexpr int16_t STRIP_BAR_HEIGHT = 10;
// Centre x of the value and unit texts of every strip row.
constexpr int16_t STRIP_VALUE_X = 459;

// Only a setting of exactly 1 shows MAP; any other value, including a damaged one, hides it.
bool map_shown()
{
    return g_settings.map_display == 1;
}

// Settings 0 and 1 show RPM 1: ems_rpm_value_strip prints the raw RPM for 0 and the percentage for
// 1. A setting of 2 or more hides it.
bool rpm1_shown()
{
    return g_settings.rpm1_display < 2;
}

// The auxiliary slots that get a readout, in slot order. With CHT senders on the temperature
// slots, slot 2 feeds the first CHT and slot 3 the second unless only one CHT exists.
int counted_slots(int slots[AUX_SLOTS])
{
    const SettingsRecord &s = g_settings;
    int n = 0;
    for (int i = 0; i < AUX_SLOTS; i++) {
        bool counts = s.aux_slot_type[i] != AUX_OFF;
        // With cht_probe 3, slot 2 never counts and slot 3 counts only when it is on and exactly
        // one CHT channel exists. For example, all four slots on, cht_probe 3 and two CHT channels
        // give slots {0, 1} and n 2.
        if (s.cht_probe == 3 && i == 2)
            counts = false;
        if (s.cht_probe == 3 && i == 3)
            counts = counts && s.cht_channels == 1;
        if (counts)
            slots[n++] = i;
    }
    // n runs from 0 to AUX_SLOTS, and only slots[0..n-1] are written.
    return n;
}

// A timer value of the top line; an expired timer blinks in a red box.
void top_value(int16_t x, const char *text, bool alarm)
{
    gfx_text(x, 15, text, 0, 8, GFX_ALIGN_CENTRE, WHITE);
    // The red box is filled after the first draw, so the text is drawn again on top to stay
    // readable. The box spans g_text_x0 - 2 to g_text_x1 over rows 16..29 and appears only on
    // blink phase 1.
    if (alarm && g_blink == 1) {
        gfx_fill_rect(int16_t(g_text_x0 - 2), 16, g_text_x1, 29, RED);
        gfx_text(x, 15, text, 0, 8, GFX_ALIGN_CENTRE, WHITE);
    }
}

// Labels sit on row 0 and values on row 15 at the same centres. Only the MAINT and AIRFRAME values
// can alarm, when ins_timer_expired returns true for their hours and minutes.
void top_line()
{
    const struct { int16_t x; const char *label; } labels[] = {{27, "FLIGHT"}, {107, "LOCAL"}, {187, "TIMER"},
                                                                {270, "HOBBS"}, {354, "MAINT"}, {441, "AIRFRAME"}};
    for (auto l : labels)
        ems_label(l.x, 0, l.label, GFX_ALIGN_CENTRE, LABEL_GREY);
    char text[24];
    ins_format_flight_time(text);
    top_value(27, text, false);
    snprintf(text, sizeof text, "%02d:%02d:%02d", g_local_time.hour, g_local_time.minute, g_local_time.second);
    top_value(107, text, false);
    ins_format_stopwatch(text);
    top_value(187, text, false);
    ins_format_hobbs(text);
    top_value(270, text, false);
    snprintf(text, sizeof text, "%d", g_maint_timer);
    top_value(354, text, ins_timer_expired(g_maint_timer, g_maint_minutes));
    snprintf(text, sizeof text, "%d", g_airframe_timer);
    top_value(441, text, ins_timer_expired(g_airframe_timer, g_airframe_minutes));
}

// Returned by dial_area and used as the index into the three-entry position tables of
// bar_readouts, so the order of these names must match the table rows: A is one dial, B is two
// dials or the twin RPM, C is no dial.
enum Layout { LAYOUT_A, LAYOUT_B, LAYOUT_C };

// Position and size of one bar readout, in the argument order of the readout functions.
struct BarPos {
    int16_t x, y;
    uint16_t width;
    int16_t height;
};

// Places BAT, AMPS (when the current sensor is shown), OAT and the counted slots.
void bar_readouts(Layout layout)
{
    const SettingsRecord &s = g_settings;
    int slots[AUX_SLOTS];
    int n = counted_slots(slots);
    bool current = s.current_display == 1;
    BarPos bat{}, amps{}, oat{};
    BarPos aux[AUX_SLOTS]{};
    bool oat_shown = true;
    // With no counted slots, positions come straight from a table per layout. For example, layout
    // B with the current shown puts BAT at (258, 65), AMPS at (258, 117) and OAT at (378, 65), all
    // 97 wide and 8 high.
    if (n == 0) {
        struct Row { BarPos bat, amps, oat; };
        const Row cur[] = {{{165, 65, 130, 10}, {165, 117, 130, 10}, {325, 65, 130, 10}},
                           {{258, 65, 97, 8}, {258, 117, 97, 8}, {378, 65, 97, 8}},
                           {{20, 93, 130, 10}, {185, 93, 130, 10}, {340, 93, 130, 10}}};
        const Row nocur[] = {{{165, 93, 130, 10}, {}, {325, 93, 130, 10}},
                             {{300, 65, 130, 10}, {}, {300, 117, 130, 10}},
                             {{80, 93, 130, 10}, {}, {275, 93, 130, 10}}};
        const Row &r = current ? cur[layout] : nocur[layout];
        bat = r.bat, amps = r.amps, oat = r.oat;
    } else if (layout == LAYOUT_C && n == 1 && !current) {
        // Layout C with a single slot and no current sets BAT, OAT and the slot in one row at y
        // 93, each 120 wide.
        bat = {20, 93, 120, 8};
        oat = {185, 93, 120, 8};
        aux[0] = {340, 93, 120, 8};
    } else {
        // two columns, the same pattern in every layout
        const int16_t left[] = {165, 258, 80};
        const int16_t right[] = {325, 378, 270};
        const uint16_t widths[] = {120, 97, 120};
        // Column x and width come from the layout; for example, layout A gives left x 165, right x
        // 325 and width 120. Every bar here is 8 high.
        int16_t l = left[layout], r = right[layout];
        uint16_t w = widths[layout];
        auto at = [&](int16_t x, int16_t y) { return BarPos{x, y, w, 8}; };
        if (current) {
            // With one slot, BAT and AMPS go on the left at 65 and 117, with OAT and the slot on
            // the right. With two or three slots, BAT, AMPS and OAT stack on the left at 54, 93
            // and 131, and the slots fill the right column from 54.
            const int16_t rows3[] = {54, 93, 131};
            bat = n == 1 ? at(l, 65) : at(l, rows3[0]);
            amps = n == 1 ? at(l, 117) : at(l, rows3[1]);
            if (n == 1) {
                oat = at(r, 65);
                aux[0] = at(r, 117);
            } else if (n == 4) {
                oat_shown = false;   // no room for OAT beside four slots and the current
                const BarPos p[] = {at(l, 131), at(r, 54), at(r, 93), at(r, 131)};
                for (int i = 0; i < 4; i++)
                    aux[i] = p[i];
            } else {
                oat = at(l, 131);
                for (int i = 0; i < n; i++)
                    aux[i] = at(r, rows3[i]);
            }
        } else if (n <= 2) {
            // aux[1] is filled even for a single slot, but only the first n entries are drawn.
            bat = at(l, 65);
            oat = at(l, 117);
            aux[0] = at(r, 65);
            aux[1] = at(r, 117);
        } else {
            // With three or four slots, BAT and OAT fill the left column, the first slot takes its
            // third row, and the rest go to the right column.
            bat = at(l, 54);
            oat = at(l, 93);
            const BarPos p[] = {at(l, 131), at(r, 54), at(r, 93), at(r, 131)};
            for (int i = 0; i < n; i++)
                aux[i] = p[i];
        }
    }
    ems_battery_readout(bat.x, bat.y, bat.width, bat.height);
    if (current)
        ems_amps_readout(amps.x, amps.y, amps.width, amps.height);
    if (oat_shown)
        ems_oat_readout(oat.x, oat.y, oat.width, oat.height);
    // A slot whose type aux_texts does not handle draws nothing.
    for (int i = 0; i < n; i++)
        ems_aux_readout(slots[i], s.aux_slot_type[slots[i]], aux[i].x, aux[i].y, aux[i].width, aux[i].height);
}

// RPM 2 takes precedence over every other combination, then MAP with RPM 1, then either alone.
// With neither, no dial is drawn and LAYOUT_C is returned.
Layout dial_area()
{
    if (ems_rpm2_shown()) {
        gfx_vline(32, 144, 251, LABEL_GREY);
        ems_rpm_twin();
        if (map_shown()) {
            gfx_vline(110, 144, 181, LABEL_GREY);
            gfx_hline(181, 251, 110, LABEL_GREY);
            // With twin RPM, MAP appears only as a number in a framed corner, not as a dial.
            ems_map_value(240, 123, 185, 110, 222, 110);
        }
        return LAYOUT_B;
    }
    if (map_shown() && rpm1_shown()) {
        ems_map_dial(61, 100, 60, 7, 37, 123, 76, 85, 25, 80, 123);
        ems_rpm_dial(180, 100, 60, 7, 25);
        ems_rpm_readout(200, 85, 200, 129, GFX_ALIGN_CENTRE);
        gfx_vline(32, 144, 249, LABEL_GREY);
        return LAYOUT_B;
    }
    if (map_shown()) {
        ems_map_dial(70, 100, 60, 7, 50, 123, 85, 85, 25, 93, 123);
        gfx_vline(32, 144, 131, LABEL_GREY);
        return LAYOUT_A;
    }
    if (rpm1_shown()) {
        ems_rpm_dial(61, 100, 60, 7, 25);
        ems_rpm_readout(85, 85, 85, 129, GFX_ALIGN_CENTRE);
        gfx_vline(32, 144, 131, LABEL_GREY);
        return LAYOUT_A;
    }
    return LAYOUT_C;
}

void endurance_and_range()
{
    if (!ems_fuel_has_endurance())
        return;
    const SettingsRecord &s = g_settings;
    // The rows sit 8 pixels lower when fuel pressure is shown: 243 and 258 instead of 235 and 250.
    int16_t y0 = s.fuel_press_display == 1 ? 243 : 235;
    int16_t y1 = int16_t(y0 + 15);
    ems_endurance_rows(288, y0, "TIME REMAIN:", 403, y1, "RANGE:", 355);
    if (s.speed_source == 1)
        ins_gps_fix_label(450, y1);
}

// Fills the strip above its separator at row 55 by the same precedence as dial_area: twin RPM
// text, MAP and RPM as numbers, or one small dial. With neither dial it shows the Hobbs,
// maintenance and airframe timers as text.
void strip_top_block()
{
    if (ems_rpm2_shown()) {
        ems_rpm_map_strip();
        return;
    }
    if (map_shown() && rpm1_shown()) {
        ems_map_value(448, 31, 343, 35, 453, 35);
        ems_rpm_readout(479, 0, 343, 8, GFX_ALIGN_RIGHT);
    } else if (map_shown()) {
        ems_map_dial(380, 33, 30, 4, 410, 3, 440, 20, 5, 455, 3);
    } else if (rpm1_shown()) {
        ems_rpm_dial(380, 33, 30, 4, 1);
        ems_rpm_readout(436, 23, 420, 3, GFX_ALIGN_CENTRE);
    } else {
        char text[16];
        ems_label(345, 0, "Hobbs:", GFX_ALIGN_LEFT, LABEL_GREY);
        ins_format_hobbs(text);
        ems_label(430, 0, text, GFX_ALIGN_LEFT, WHITE);
        struct Row { const char *label; int16_t y; uint16_t hours; uint8_t minutes; };
        const Row rows[] = {{"Maint:", 18, g_maint_timer, g_maint_minutes},
                            {"Airframe:", 36, g_airframe_timer, g_airframe_minutes}};
        for (auto r : rows) {
            ems_label(345, r.y, r.label, GFX_ALIGN_LEFT, LABEL_GREY);
            snprintf(text, sizeof text, "%d", r.hours);
            // the red box runs one row further down on the airframe line
            int16_t bottom = int16_t(r.y == 18 ? 33 : 52);
            // Caution is always false here, so an expired timer shows only the red box, on blink
            // phase 1.
            ems_value_box(430, r.y, text, 8, GFX_ALIGN_LEFT, int16_t(r.y + 1), bottom, 2,
                          ins_timer_expired(r.hours, r.minutes), false);
        }
    }
}

// Strip readout: label, bar, value and unit of one strip row.
void strip_readout(int16_t y, const char *label, int16_t label_x, int16_t label_dy, const char *value,
                   const char *unit, int16_t unit_dy, int16_t box_dy, bool alarm, bool caution)
{
    // Only y is set here; the value and bands must already be in g_hbar from set_bands or
    // aux_texts.
    g_hbar.y = y;
    ems_hbar();
    ems_label(label_x, int16_t(y + label_dy), label, GFX_ALIGN_CENTRE, LABEL_GREY);
    // The value is centred in font 9 with its box from y - 9 down to y + box_dy, and the unit goes
    // below it at y + unit_dy.
    ems_value_box(STRIP_VALUE_X, int16_t(y - 11), value, 9, GFX_ALIGN_CENTRE, int16_t(y - 9), int16_t(y + box_dy), 2,
                  alarm, caution);
    ems_label(STRIP_VALUE_X, int16_t(y + unit_dy), unit, GFX_ALIGN_CENTRE, LABEL_GREY);
}

// Writes the value and bands into g_hbar for the next ems_hbar call. The display maximum comes
// before the minimum in the arguments.
void set_bands(int32_t value, int32_t max, int32_t min, int32_t la, int32_t lc, int32_t hc, int32_t ha)
{
    g_hbar.value = value;
    g_hbar.display_max = max;
    g_hbar.display_min = min;
    g_hbar.low_alarm = la;
    g_hbar.low_caution = lc;
    g_hbar.high_caution = hc;
    g_hbar.high_alarm = ha;
}

// Value text, label and unit of an auxiliary slot.
struct AuxTexts {
    char value[16];
    const char *label;
    const char *unit;
    // Raw reading used for the bar and the colouring. It can differ from the printed text: current
    // may be printed in tenths but is coloured in whole amps.
    int32_t v;
    bool alarm, caution;
};

// False for a slot outside the four and for a type without a readout.
bool aux_texts(int slot, uint8_t type, AuxTexts &t)
{
    // Guards the per-slot arrays indexed below.
    if (slot < 0 || slot >= AUX_SLOTS)
        return false;
    const SettingsRecord &s = g_settings;
    int32_t dmax, dmin, la, lc, hc, ha;
    if (type == AUX_PRESSURE) {
        const PressureChannelSettings &c = s.aux_pressure[slot];
        t.v = g_aux_press[slot];
        // Pressure unit 1 prints the value whole; any other unit treats it as tenths, so 125
        // prints 12.5.
        if (c.unit == 1)
            snprintf(t.value, sizeof t.value, "%d", g_aux_press[slot]);
        else
            snprintf(t.value, sizeof t.value, "%.1f", g_aux_press[slot] * 0.1);
        t.label = ems_pick(AUX_LABELS_PRESSURE, c.label);
        t.unit = ems_pick(PRESSURE_UNIT_TEXTS, c.unit);
        dmax = c.display_max, dmin = c.display_min, la = c.low_alarm, lc = c.low_caution, hc = c.high_caution,
        ha = c.high_alarm;
    } else if (type == AUX_TEMPERATURE) {
        const TempChannelSettings &c = s.aux_temperature[slot];
        t.v = g_aux_temp[slot];
        snprintf(t.value, sizeof t.value, "%d", g_aux_temp[slot]);
        t.label = ems_pick(AUX_LABELS_TEMPERATURE, c.label);
        // The temperature unit comes from the global temp_unit, not from the channel.
        t.unit = ems_pick(TEMP_UNIT_TEXTS, s.temp_unit);
        dmax = c.display_max, dmin = c.display_min, la = c.low_alarm, lc = c.low_caution, hc = c.high_caution,
        ha = c.high_alarm;
    } else if (type == AUX_CURRENT) {
        const CurrentChannelSettings &c = s.aux_current[slot];
        t.v = g_aux_current[slot];
        int16_t tenths = g_aux_current_tenths[slot];
        // Below 10 A in magnitude the tenths are printed, so 57 prints 5.7. From ±100 tenths on,
        // the whole amps of g_aux_current are printed instead.
        if (tenths > -100 && tenths < 100)
            snprintf(t.value, sizeof t.value, "%.1f", tenths * 0.1);
        else
            snprintf(t.value, sizeof t.value, "%d", g_aux_current[slot]);
        t.label = "AMPS";
        t.unit = "A";
        dmax = c.display_max, dmin = c.display_min, la = c.low_alarm, lc = c.low_caution, hc = c.high_caution,
        ha = c.high_alarm;
    } else {
        return false;
    }
    // set_bands writes g_hbar as a side effect, so the bar must be drawn after this call and
    // before any other readout changes the bands.
    set_bands(t.v, dmax, dmin, la, lc, hc, ha);
    // The bounds are strict: a value equal to an alarm or caution limit does not trigger it.
    t.alarm = ems_outside(t.v, la, ha);
    t.caution = ems_outside(t.v, lc, hc);
    return true;
}

} // namespace

// Draws the bar first, then the label above its left end, the right-aligned value, and the unit at
// the bar's right end, all placed from top = y - height.
void ems_aux_readout(int slot, uint8_t type, int16_t x, int16_t y, uint16_t width, int16_t height)
{
    AuxTexts t;
    if (!aux_texts(slot, type, t))
        return;
    g_hbar.x = uint16_t(x);
    g_hbar.y = y;
    g_hbar.width = width;
    g_hbar.height = height;
    ems_hbar();
    int16_t top = int16_t(y - height);
    ems_label(x, int16_t(top - 12), t.label, GFX_ALIGN_LEFT, LABEL_GREY);
    // The value's right edge sits 27 pixels in from the bar end for pressure and 17 otherwise. For
    // example, x 165 and width 120 put a pressure value's edge at 258 and a temperature value's
    // edge at 268.
    int16_t vx = int16_t(x + width - (type == AUX_PRESSURE ? 27 : 17));
    ems_value_box(vx, int16_t(top - 14), t.value, 9, GFX_ALIGN_RIGHT, int16_t(top - 13), int16_t(top + 2), 2, t.alarm,
                  t.caution);
    ems_label(int16_t(x + width), int16_t(top - 12), t.unit, GFX_ALIGN_RIGHT, LABEL_GREY);
}

void ems_aux_readout_strip(int slot, uint8_t type, int16_t y)
{
    AuxTexts t;
    if (!aux_texts(slot, type, t))
        return;
    // Current is labelled AMP here rather than AMPS, and pressure units sit one row lower than the
    // others.
    const char *label = type == AUX_CURRENT ? "AMP" : t.label;
    strip_readout(y, label, 359, -2, t.value, t.unit, int16_t(type == AUX_PRESSURE ? 5 : 4), 5, t.alarm, t.caution);
}

void ems_battery_strip(int16_t y)
{
    const SettingsRecord &s = g_settings;
    set_bands(g_volts, s.volts_display_max, s.volts_display_min, s.volts_low_alarm, s.volts_low_caution,
              s.volts_high_caution, s.volts_high_alarm);
    char text[16];
    // g_volts holds tenths, so 138 prints 13.8.
    snprintf(text, sizeof text, "%.1f", g_volts * 0.1);
    strip_readout(y, "BAT", 357, -3, text, "V", 4, 4, ems_outside(g_volts, s.volts_low_alarm, s.volts_high_alarm),
                  ems_outside(g_volts, s.volts_low_caution, s.volts_high_caution));
}

void ems_oat_strip(int16_t y)
{
    const SettingsRecord &s = g_settings;
    // OAT has no caution band: the low and high alarm limits fill both band pairs, and caution is
    // passed as false.
    set_bands(g_oat, s.oat_display_max, s.oat_display_min, s.oat_low_alarm, s.oat_low_alarm, s.oat_high_alarm,
              s.oat_high_alarm);
    char text[16];
    ins_format_oat(text);
    strip_readout(y, "OAT", 357, -3, text, ems_pick(TEMP_UNIT_TEXTS, s.oat_unit), 4, 4,
                  ems_outside(g_oat, s.oat_low_alarm, s.oat_high_alarm), false);
}

// The caller passes the alarm limits before the cautions, unlike the band order of set_bands.
void ems_rpm_value_strip(int16_t x, int16_t y, int32_t low_alarm, int32_t high_alarm, int32_t low_caution,
                         int32_t high_caution, uint8_t kind)
{
    const SettingsRecord &s = g_settings;
    char text[16];
    int64_t v;
    if (kind == 0) {
        // With display setting 1 the percentage is printed, but the colouring always compares the
        // raw RPM against the limits.
        snprintf(text, sizeof text, "%ld", long(s.rpm1_display == 0 ? g_rpm : g_rpm_percent));
        v = g_rpm;
    } else if (kind == 1) {
        snprintf(text, sizeof text, "%ld", long(s.rpm2_display == 0 ? g_rotor_rpm : g_rotor_percent));
        v = g_rotor_rpm;
    } else {
        ems_format_map_value(text, g_map);
        v = g_map;
    }
    bool alarm = ems_outside(v, low_alarm, high_alarm), caution = ems_outside(v, low_caution, high_caution);
    // With MAP shown, the three rows fit above row 55 in font 9. Otherwise the value uses font 10,
    // shifted 3 right and 4 up.
    if (map_shown())
        ems_value_box(x, y, text, 9, GFX_ALIGN_RIGHT, int16_t(y + 2), int16_t(y + 15), 2, alarm, caution);
    else
        ems_value_box(int16_t(x + 3), int16_t(y - 4), text, 10, GFX_ALIGN_RIGHT, int16_t(y - 2), int16_t(y + 15), 2,
                      alarm, caution);
}

// Draws two RPM rows, or with MAP three rows at 0, 18 and 36. Without MAP the rows move to 4 and
// 34 around an RPM label at 19.
void ems_rpm_map_strip()
{
    const SettingsRecord &s = g_settings;
    int16_t row1 = 0, row2 = 18;
    if (!map_shown()) {
        ems_label(344, 19, "RPM", GFX_ALIGN_LEFT, LABEL_GREY);
        row1 = 4;
        row2 = 34;
    }
    ems_label(344, row1, ems_pick(ENGINE_NAMES, s.rpm1_label), GFX_ALIGN_LEFT, LABEL_GREY);
    ems_rpm_value_strip(465, row1, int32_t(s.rpm1_low_alarm), int32_t(s.rpm1_high_alarm), int32_t(s.rpm1_low_caution),
                        int32_t(s.rpm1_high_caution), 0);
    // A percent sign follows the value's right edge at 465 when the display setting is 1.
    if (s.rpm1_display == 1)
        ems_label(469, row1, "%", GFX_ALIGN_LEFT, LABEL_GREY);
    ems_label(344, row2, ems_pick(ENGINE_NAMES, s.rpm2_label), GFX_ALIGN_LEFT, LABEL_GREY);
    ems_rpm_value_strip(465, row2, int32_t(s.rpm2_low_alarm), int32_t(s.rpm2_high_alarm), int32_t(s.rpm2_low_caution),
                        int32_t(s.rpm2_high_caution), 1);
    if (s.rpm2_display == 1)
        ems_label(469, row2, "%", GFX_ALIGN_LEFT, LABEL_GREY);
    if (map_shown()) {
        ems_label(344, 36, "MAP", GFX_ALIGN_LEFT, LABEL_GREY);
        ems_rpm_value_strip(450, 36, s.map_low_alarm, s.map_high_alarm, s.map_low_caution, s.map_high_caution, 2);
        ems_label(452, 36, ems_pick(MAP_UNIT_TEXTS, s.map_unit), GFX_ALIGN_LEFT, LABEL_GREY);
    }
}

// dial_area must run before bar_readouts because its returned layout positions the bars.
void scr_engine_page()
{
    const SettingsRecord &s = g_settings;
    gfx_fill_screen(BLACK);
    top_line();
    int egt = s.egt_channels, cht = s.cht_channels;
    // The total passed to the EGT graph counts the CHT channels too, so 4 EGT and 4 CHT give 8.
    if (egt > 0)
        ems_egt_graph(0, 2450, 0, int16_t(egt + cht));
    if (cht > 0)
        ems_cht_graph();
    if (egt > 0 || cht > 0)
        ems_label(260, 258, ems_pick(TEMP_UNIT_TEXTS, s.temp_unit), GFX_ALIGN_LEFT, LABEL_GREY);
    bar_readouts(dial_area());
    ems_fuel_widgets();
    endurance_and_range();
    gfx_hline(0, 479, 31, LABEL_GREY);
    gfx_hline(0, 479, 145, LABEL_GREY);
    gfx_vline(146, 271, 280, LABEL_GREY);
    // When g_kova_on is 0, the red cross is drawn last, over the finished page.
    if (g_kova_on == 0)
        ins_page_red_cross();
}

void ems_engine_strip()
{
    const SettingsRecord &s = g_settings;
    strip_top_block();
    gfx_hline(STRIP_X, 479, 55, LABEL_GREY);
    int egt = s.egt_channels, cht = s.cht_channels;
    // When only one of EGT and CHT exists, g_strip_shows_cht is forced to it; with both, the value
    // already stored there decides.
    if (cht == 0 && egt != 0)
        g_strip_shows_cht = 0;
    if (egt == 0 && cht != 0)
        g_strip_shows_cht = 1;
    if (g_strip_shows_cht == 0) {
        if (egt > 0)
            ems_egt_graph(344, 1200, 35, int16_t(egt));
    } else if (cht > 0) {
        ems_cht_graph_strip(344, 1200, 35);
    }
    gfx_hline(STRIP_X, 479, 180, LABEL_GREY);
    if (egt > 0 || cht > 0)
        ems_label(460, 258, ems_pick(TEMP_UNIT_TEXTS, s.temp_unit), GFX_ALIGN_LEFT, LABEL_GREY);
    ems_fuel_widgets();
    gfx_hline(STRIP_X, 479, 115, LABEL_GREY);
    // Every strip row shares this bar x, width and height.
    g_hbar.x = STRIP_BAR_X;
    g_hbar.width = STRIP_BAR_WIDTH;
    g_hbar.height = STRIP_BAR_HEIGHT;
    int slots[AUX_SLOTS];
    int n = counted_slots(slots);
    auto slot_at = [&](int k, int16_t y) { ems_aux_readout_strip(slots[k], s.aux_slot_type[slots[k]], y); };
    // With up to two slots, g_flash is held at 0 and every row fits. With no slots, BAT and OAT
    // take the rows at 66 and 96; a single slot is centred at 81.
    if (n <= 2) {
        g_flash = 0;
        if (n == 0) {
            ems_battery_strip(66);
            ems_oat_strip(96);
        } else if (n == 1) {
            slot_at(0, 81);
        } else {
            slot_at(0, 66);
            slot_at(1, 96);
        }
    } else if (g_flash == 0) {
        slot_at(0, 66);
        slot_at(1, 96);
    } else {
        // the strip alternates between the first two slots and the others with the slow tick
        int16_t y = n == 3 ? 81 : 66;
        for (int k = 2; k < n; k++, y = int16_t(y + 30))
            slot_at(k, y);
    }
    if (g_kova_on == 0)
        ins_red_cross(370, 25, 450, 246);
}

void ems_endurance_rows(int16_t label_x, int16_t y0, const char *endurance_label, int16_t endurance_x, int16_t y1,
                        const char *range_label, int16_t range_x)
{
    char text[16];
    ems_label(label_x, y0, endurance_label, GFX_ALIGN_LEFT, LABEL_GREY);
    if (g_fuel_endurance == FUEL_NOT_AVAILABLE)
        snprintf(text, sizeof text, "?:??");
    else
        snprintf(text, sizeof text, "%u:%02u", g_fuel_endurance / 60u, g_fuel_endurance % 60u);
    ems_label(endurance_x, y0, text, GFX_ALIGN_LEFT, WHITE);
    ems_label(label_x, y1, range_label, GFX_ALIGN_LEFT, LABEL_GREY);
    if (g_fuel_range == FUEL_NOT_AVAILABLE)
        snprintf(text, sizeof text, "?");
    else
        snprintf(text, sizeof text, "%u", unsigned(g_fuel_range));
    // The return of gfx_text is used as the x where the range text ends, so the unit follows 2
    // pixels after it.
    int16_t end = gfx_text(range_x, y1, text, 0, 8, GFX_ALIGN_LEFT, WHITE);
    static const char units[3][3] = {"sm", "nm", "km"};
    const uint8_t unit = g_settings.fuel_unit;
    // Each distance unit covers two fuel_unit values: 0 and 1 give sm, 2 and 3 nm, 4 and 5 km.
    // Above 5, no unit is shown.
    if (unit <= 5)
        ems_label(int16_t(end + 2), y1, units[unit / 2], GFX_ALIGN_LEFT, LABEL_GREY);
}
