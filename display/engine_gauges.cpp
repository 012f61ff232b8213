/*
 * Draws the engine-monitor gauges: round MAP and RPM dials, bar readouts for volts, amps, OAT and
 * fuel pressure, and the EGT and CHT bar graphs with their cruise-mode deviation bars. Limits come
 * from g_settings and values from the engine and sensor globals on every call. The horizontal bars
 * share g_hbar: each readout fills it with set_hbar and then draws through ems_hbar, directly or
 * through bar_readout, so set_hbar must come first. Every position along a scale comes from
 * scale_offset. Value highlights come from ems_value_box, where alarms blink with g_blink and
 * cautions stay steady. Layouts change with g_main_page_index (the engine page, or strip pages 1
 * and 4) and with g_cruise_mode and g_lean_mode.
 */
#include "display/engine_gauges.h"

#include <cstdio>

#include "display/flight_boxes.h"
#include "display/main_display.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "unitdata/air_data.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/engine.h"
#include "unitdata/minmax.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"

// Chosen by rpm1_label and rpm2_label through ems_pick.
const char ENGINE_NAMES[7][7] = {"ENGINE", "ROTOR", "PROP", "LEFT", "RIGHT", "FRONT", "REAR"};
const char AUX_LABELS_PRESSURE[5][4] = {"OP", "FP", "BP", "MAP", "AUX"};
const char AUX_LABELS_TEMPERATURE[4][4] = {"OT", "CT", "H20", "AUX"};
const char PRESSURE_UNIT_TEXTS[3][4] = {"bar", "psi", "psi"};
const char TEMP_UNIT_TEXTS[2][3] = {"\xb0" "C", "\xb0" "F"};
const char MAP_UNIT_TEXTS[2][4] = {"mb", "\"Hg"};

// Parameters of the next horizontal bar: set_hbar writes them and ems_hbar reads them.
HbarParams g_hbar;

namespace {

constexpr int16_t GRAPH_BASE = 230;   // bottom row of the EGT and CHT bars
constexpr int16_t CRUISE_ZERO = 202;  // zero row of the cruise deviation bars
constexpr int CRUISE_LIMIT = 30;      // rows of deviation either side
constexpr uint8_t ENGINE_PAGE = 5;

bool on_engine_page()
{
    return g_main_page_index == ENGINE_PAGE;
}

bool on_strip_page()
{
    return g_main_page_index == 1 || g_main_page_index == 4;
}

// Offset of a limit along a scale of `span` steps from min to max (units per step as a float,
// as the unit divides), kept within lo..hi. A range of zero width puts every limit at one end.
int scale_offset(int64_t limit, int64_t min, int64_t max, int span, int lo, int hi)
{
    // Example: a limit of 1500 on a 1000..3000 scale of 160 steps gives 500 / (2000 / 160 = 12.5)
    // = 40. The float is cut to an int only after the clamp.
    float off;
    if (max == min || span == 0)
        off = limit <= min ? 0.0f : float(span);
    else
        off = float(limit - min) / (float(max - min) / float(span));
    if (off < float(lo))
        return lo;
    if (off > float(hi))
        return hi;
    return int(off);
}

int scale_offset(int64_t limit, int64_t min, int64_t max, int span)
{
    return scale_offset(limit, min, max, span, 0, span);
}

struct DialLimits {
    int64_t min, max, low_alarm, low_caution, high_caution, high_alarm, value;
};

// Bands and needle of a dial whose scale runs from angle a0 through `span` degrees; mirrored
// dials run the other way round their centre.
void dial(int16_t cx, int16_t cy, int16_t radius, int16_t band, int16_t hub, int a0, int span, bool mirror,
          const DialLimits &l)
{
    // A mirrored dial uses the mirrored tick routine and negates the needle's x offset, so the
    // bands and the needle both flip about cx.
    auto ticks = mirror ? gfx_radial_ticks_mirror : gfx_radial_ticks;
    // Each limit's angle is clamped within the scale, so no band runs past a0 + span; bands with
    // no width are skipped below.
    int la = a0 + scale_offset(l.low_alarm, l.min, l.max, span);
    int lc = a0 + scale_offset(l.low_caution, l.min, l.max, span);
    int hc = a0 + scale_offset(l.high_caution, l.min, l.max, span);
    int ha = a0 + scale_offset(l.high_alarm, l.min, l.max, span);
    int end = a0 + span;
    struct Band { int from, to; uint8_t colour; };
    const Band bands[] = {{a0, la, RED}, {la, lc, YELLOW}, {lc, hc, GREEN}, {hc, ha, YELLOW},
                          {ha, end, RED}};
    for (auto b : bands)
        if (b.to > b.from)
            ticks(cx, cy, band, radius, b.from, b.to, b.colour);
    // The needle position is worked in float and clamped to 0..span. On a scale of zero width it
    // sits at the start for values at or below min and at the end otherwise.
    float needle = l.max == l.min ? (l.value <= l.min ? 0.0f : float(span))
                                  : float(l.value - l.min) * float(span) / float(l.max - l.min);
    int angle = a0 + (needle < 0 ? 0 : needle > float(span) ? span : int(needle));
    int dir = mirror ? -1 : 1;
    float c = gfx_cos_deg(angle), s = gfx_sin_deg(angle);
    auto px = [&](int r) { return int16_t(cx + dir * int(r * c)); };
    auto py = [&](int r) { return int16_t(cy + int(r * s)); };
    int inner = radius - band;
    // White from the hub to the inner edge of the band, then black across the band so the needle
    // cuts a gap in the coloured arc.
    gfx_draw_thick_line(px(hub), py(hub), px(inner), py(inner), WHITE);
    gfx_draw_thick_line(px(inner), py(inner), px(radius), py(radius), BLACK);
}

DialLimits map_limits()
{
    const SettingsRecord &s = g_settings;
    return {s.map_display_min, s.map_display_max, s.map_low_alarm, s.map_low_caution, s.map_high_caution,
            s.map_high_alarm, g_map};
}

DialLimits rpm1_limits()
{
    const SettingsRecord &s = g_settings;
    return {s.rpm1_display_min, s.rpm1_display_max, s.rpm1_low_alarm, s.rpm1_low_caution, s.rpm1_high_caution,
            s.rpm1_high_alarm, g_rpm};
}

DialLimits rpm2_limits()
{
    const SettingsRecord &s = g_settings;
    return {s.rpm2_display_min, s.rpm2_display_max, s.rpm2_low_alarm, s.rpm2_low_caution, s.rpm2_high_caution,
            s.rpm2_high_alarm, g_rotor_rpm};
}

bool map_alarm()
{
    return ems_outside(g_map, g_settings.map_low_alarm, g_settings.map_high_alarm);
}

bool map_caution()
{
    return ems_outside(g_map, g_settings.map_low_caution, g_settings.map_high_caution);
}

// The common bar readout: label, value with its highlight and unit above a range bar.
void bar_readout(int16_t x, int16_t y, uint16_t width, int16_t height, const char *label, int k, const char *value,
                 const char *unit, bool alarm, bool caution)
{
    // Draws the bar from g_hbar first, so the caller must already have called set_hbar. Label,
    // value and unit sit above the bar; k keeps the right-aligned value clear of the unit at the
    // bar's right end.
    ems_hbar();
    int16_t t = int16_t(y - height);
    ems_label(x, int16_t(t - 12), label, GFX_ALIGN_LEFT, LABEL_GREY);
    ems_value_box(int16_t(x + width - k), int16_t(t - 14), value, 9, GFX_ALIGN_RIGHT, int16_t(t - 13), int16_t(t + 2), 2,
                  alarm, caution);
    ems_label(int16_t(x + width), int16_t(t - 12), unit, GFX_ALIGN_RIGHT, LABEL_GREY);
}

void set_hbar(int16_t x, int16_t y, uint16_t width, int16_t height, int32_t value, int32_t max, int32_t min,
              int32_t low_alarm, int32_t low_caution, int32_t high_caution, int32_t high_alarm)
{
    g_hbar = {uint16_t(x), y, width, height, value, max, min, low_alarm, low_caution, high_caution, high_alarm};
}

// Headline temperature of the EGT or CHT graph and its state: 1 above the caution, 2 above the
// alarm.
struct Headline {
    int16_t value;
    int state;
};

Headline headline(int first, int end, uint8_t mode, uint8_t scan_index, uint16_t caution, uint16_t alarm)
{
    // -500 is the floor for the search for the highest value, and it is what gets returned when no
    // channel lies in range.
    int16_t v = -500;
    // a scan index outside the graph's channels (before the first scan step) shows the highest
    if (mode == 1 && g_cruise_mode == 0 && scan_index >= first && scan_index < end && scan_index < TC_CHANNELS) {
        v = g_tc_temp[scan_index];
    } else {
        for (int i = first; i < end && i < TC_CHANNELS; i++)
            if (g_tc_temp[i] > v)
                v = g_tc_temp[i];
    }
    // Both tests are strictly above the limit: with caution 1400 and alarm 1500, 1450 gives 1 and
    // 1500 still gives 1.
    int state = v > alarm ? 2 : v > caution ? 1 : 0;
    return {v, state};
}

// The headline number with its steady caution and alarm boxes.
void draw_headline(int16_t x, const Headline &h)
{
    // The text is drawn first so g_text_x0 and g_text_x1 give the box's extent; then the box is
    // filled and the number drawn again over it. Unlike ems_value_box, the alarm box here does not
    // blink.
    char text[12];
    snprintf(text, sizeof text, "%d", h.value);
    gfx_text(x, 245, text, 0, 16, GFX_ALIGN_CENTRE, WHITE);
    if (h.state == 0)
        return;
    gfx_fill_rect(int16_t(g_text_x0 - 2), 250, g_text_x1, 271, h.state == 2 ? RED : YELLOW);
    gfx_text(x, 245, text, 0, 16, GFX_ALIGN_CENTRE, h.state == 2 ? WHITE : BLACK);
}

// Headline and "CRUISE" / "MODE" of a graph in cruise mode. The engine page puts the texts right
// of the headline; the strip has no room there and puts them where the graph's name goes.
void cruise_headline(int16_t x, int16_t y_cruise, const Headline &h)
{
    bool page = on_engine_page();
    draw_headline(int16_t(x + (page ? 55 : 80)), h);
    // The labels are skipped while g_blink is nonzero, so they blink.
    if (g_blink != 0)
        return;
    int16_t tx = page ? int16_t(x + 135) : x;
    uint8_t align = page ? GFX_ALIGN_CENTRE : GFX_ALIGN_LEFT;
    ems_label(tx, page ? y_cruise : 246, "CRUISE", align, WHITE);
    ems_label(tx, 259, "MODE", align, WHITE);
}

int egt_count()
{
    return g_settings.egt_channels;
}

int cht_count()
{
    return g_settings.cht_channels;
}

// Floor of a halving, for the bar layouts' signed shifts.
int half_floor(int v)
{
    // Examples: 7 gives 3, -3 gives -2, -1 gives -1.
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

// Width of n bars three columns apart over `span` columns, at least 1, and the offset that
// centres them (taken with the width before that limit).
struct BarSpread {
    int width, offset;
};

BarSpread spread(int span, int n)
{
    // Example: span 200 with n 4 gives w = (200 - 15) / 4 = 46 and offset half_floor(203 - 196) =
    // 3. With too little room, say span 10 and n 4, w = -1 is raised to 1 for the width, but the
    // offset still uses -1: half_floor(13 - 8) = 2.
    const int w = (span - (3 * n + 3)) / n;
    return {w < 1 ? 1 : w, half_floor(span + 3 - n * (w + 3))};
}

} // namespace

bool ems_rpm2_shown()
{
    // rpm2_display values 0 and 1 both show the second readout; 2 or more hides it.
    return g_settings.rpm2_display < 2;
}

void ems_label(int16_t x, int16_t y, const char *text, uint8_t align, uint8_t colour)
{
    gfx_text(x, y, text, 0, 8, align, colour);
}

void ems_dashed_hline(int16_t x0, int16_t x1, int16_t y, uint8_t colour)
{
    // Dashes are 5 px on and 5 off, counted from x0, so each dash starts at x0 plus a multiple of
    // 10.
    for (int x = x0; x <= x1; x++)
        if ((x - x0) % 10 < 5)
            gfx_put_pixel(int16_t(x), y, colour);
}

void ems_value_box(int16_t x, int16_t y, const char *text, uint8_t font, uint8_t align, int16_t top,
                   int16_t bottom, int16_t lead, bool alarm, bool caution)
{
    gfx_text(x, y, text, 0, font, align, WHITE);
    // The box's extent comes from the text just drawn: g_text_x0 widened left by lead, out to
    // g_text_x1. An alarm wins over a caution. An alarm draws its red box only while g_blink is 1
    // and leaves plain white text otherwise; a caution box is steady yellow with black text.
    int16_t x0 = int16_t(g_text_x0 - lead), x1 = g_text_x1;
    if (alarm) {
        if (g_blink == 1) {
            gfx_fill_rect(x0, top, x1, bottom, RED);
            gfx_text(x, y, text, 0, font, align, WHITE);
        }
    } else if (caution) {
        gfx_fill_rect(x0, top, x1, bottom, YELLOW);
        gfx_text(x, y, text, 0, font, align, BLACK);
    }
}

void ems_format_map_value(char *text, int32_t value)
{
    // The buffer must hold 12 bytes. A nonzero map_unit reads the value as tenths (295 prints
    // 29.5); unit 0 prints it whole.
    if (g_settings.map_unit != 0)
        snprintf(text, 12, "%.1f", value * 0.1);
    else
        snprintf(text, 12, "%d", int(value));
}

void ems_hbar()
{
    // Works on a copy, so raising the low limits to display_min leaves g_hbar unchanged.
    HbarParams b = g_hbar;
    if (b.low_alarm < b.display_min)
        b.low_alarm = b.display_min;
    if (b.low_caution < b.display_min)
        b.low_caution = b.display_min;
    int w = b.width;
    int16_t y1 = int16_t(b.y + b.height);
    int la = scale_offset(b.low_alarm, b.display_min, b.display_max, w);
    int lc = scale_offset(b.low_caution, b.display_min, b.display_max, w);
    int hc = scale_offset(b.high_caution, b.display_min, b.display_max, w);
    int ha = scale_offset(b.high_alarm, b.display_min, b.display_max, w);
    struct Band { int from, to; uint8_t colour; };
    const Band bands[] = {{0, la, RED}, {la, lc, YELLOW}, {lc, hc, GREEN}, {hc, ha, YELLOW},
                          {ha, w, RED}};
    for (auto band : bands)
        if (band.to > band.from)
            gfx_fill_rect(int16_t(b.x + band.from), b.y, int16_t(b.x + band.to), y1, band.colour);
    // the pointer may stand two pixels past the bar's end
    int px = b.x + scale_offset(b.value, b.display_min, b.display_max, w, 0, w + 2);
    // Clamped again so the 5 px pointer (px - 2 to px + 2) stays between the bar's left edge and 4
    // px past its right end. A value at display_min puts px at x + 2.
    if (px < b.x + 2)
        px = b.x + 2;
    if (px > b.x + w + 2)
        px = b.x + w + 2;
    gfx_fill_rect(int16_t(px - 2), int16_t(b.y - 3), int16_t(px + 2), int16_t(y1 + 3), WHITE);
}

void ems_battery_readout(int16_t x, int16_t y, uint16_t width, int16_t height)
{
    const SettingsRecord &s = g_settings;
    // Volts are held in tenths, so 128 shows as 12.8.
    set_hbar(x, y, width, height, g_volts, s.volts_display_max, s.volts_display_min, s.volts_low_alarm,
             s.volts_low_caution, s.volts_high_caution, s.volts_high_alarm);
    char text[12];
    snprintf(text, sizeof text, "%.1f", g_volts * 0.1);
    bar_readout(x, y, width, height, "BAT", 15, text, "V", ems_outside(g_volts, s.volts_low_alarm, s.volts_high_alarm),
                ems_outside(g_volts, s.volts_low_caution, s.volts_high_caution));
}

void ems_amps_readout(int16_t x, int16_t y, uint16_t width, int16_t height)
{
    const CurrentChannelSettings &c = g_settings.current;
    set_hbar(x, y, width, height, g_current, c.display_max, c.display_min, c.low_alarm, c.low_caution, c.high_caution,
             c.high_alarm);
    char text[12];
    // From -9.9 to 9.9 A the tenths value gives one decimal. Otherwise whole amps come from
    // g_current, which also drives the bar and the alarms.
    if (g_current_tenths > -100 && g_current_tenths < 100)
        snprintf(text, sizeof text, "%.1f", g_current_tenths * 0.1);
    else
        snprintf(text, sizeof text, "%d", g_current);
    bar_readout(x, y, width, height, "AMPS", 17, text, "A", ems_outside(g_current, c.low_alarm, c.high_alarm),
                ems_outside(g_current, c.low_caution, c.high_caution));
}

void ems_oat_readout(int16_t x, int16_t y, uint16_t width, int16_t height)
{
    const SettingsRecord &s = g_settings;
    // The alarm limits are passed as the caution limits too, so no yellow band has any width, and
    // caution is never raised.
    set_hbar(x, y, width, height, g_oat, s.oat_display_max, s.oat_display_min, s.oat_low_alarm, s.oat_low_alarm,
             s.oat_high_alarm, s.oat_high_alarm);
    char text[16];
    ins_format_oat(text);
    bar_readout(x, y, width, height, "OAT", 17, text, ems_pick(TEMP_UNIT_TEXTS, s.oat_unit),
                ems_outside(g_oat, s.oat_low_alarm, s.oat_high_alarm), false);
}

void ems_fuel_pressure_readout(int16_t x, int16_t y, uint16_t width, int16_t height, uint8_t show_label)
{
    const PressureChannelSettings &c = g_settings.fuel_pressure;
    set_hbar(x, y, width, height, g_fuel_pressure, c.display_max, c.display_min, c.low_alarm, c.low_caution,
             c.high_caution, c.high_alarm);
    // Draws the bar itself rather than through bar_readout. The label goes left of the bar only
    // when show_label is 1; value and unit go to its right. Unit 1 prints whole numbers and any
    // other unit prints tenths.
    ems_hbar();
    if (show_label == 1)
        ems_label(int16_t(x - 32), int16_t(y - 4), "FP", GFX_ALIGN_LEFT, LABEL_GREY);
    char text[12];
    if (c.unit == 1)
        snprintf(text, sizeof text, "%d", g_fuel_pressure);
    else
        snprintf(text, sizeof text, "%.1f", g_fuel_pressure * 0.1);
    ems_value_box(int16_t(x + width + 15), int16_t(y - 5), text, 9, GFX_ALIGN_LEFT, int16_t(y - 4), int16_t(y + 11), 2,
                  ems_outside(g_fuel_pressure, c.low_alarm, c.high_alarm),
                  ems_outside(g_fuel_pressure, c.low_caution, c.high_caution));
    ems_label(int16_t(x + width + 50), int16_t(y - 3), ems_pick(PRESSURE_UNIT_TEXTS, c.unit), GFX_ALIGN_LEFT, LABEL_GREY);
}

void ems_map_dial(int16_t cx, int16_t cy, int16_t radius, int16_t band, int16_t label_x, int16_t label_y,
                  int16_t value_x, int16_t value_y, int16_t hub, int16_t unit_x, int16_t unit_y)
{
    // The scale runs from screen angle 150 through 160 degrees: from lower left, over the top, to
    // upper right.
    dial(cx, cy, radius, band, hub, 150, 160, false, map_limits());
    ems_label(label_x, label_y, "MAP", GFX_ALIGN_LEFT, LABEL_GREY);
    char text[12];
    ems_format_map_value(text, g_map);
    ems_value_box(value_x, value_y, text, 16, GFX_ALIGN_CENTRE, int16_t(value_y + 2), int16_t(value_y + 29), 2,
                  map_alarm(), map_caution());
    ems_label(unit_x, unit_y, ems_pick(MAP_UNIT_TEXTS, g_settings.map_unit), GFX_ALIGN_LEFT, LABEL_GREY);
}

void ems_map_value(int16_t value_x, int16_t value_y, int16_t label_x, int16_t label_y, int16_t unit_x, int16_t unit_y)
{
    ems_label(label_x, label_y, "MAP", GFX_ALIGN_LEFT, LABEL_GREY);
    char text[12];
    ems_format_map_value(text, g_map);
    // Without the dial, the number uses the 12-px font, right-aligned.
    ems_value_box(value_x, value_y, text, 12, GFX_ALIGN_RIGHT, int16_t(value_y + 2), int16_t(value_y + 20), 2,
                  map_alarm(), map_caution());
    ems_label(unit_x, unit_y, ems_pick(MAP_UNIT_TEXTS, g_settings.map_unit), GFX_ALIGN_LEFT, LABEL_GREY);
}

void ems_rpm_dial(int16_t cx, int16_t cy, int16_t radius, int16_t band, int16_t hub)
{
    dial(cx, cy, radius, band, hub, 150, 160, false, rpm1_limits());
}

void ems_rpm_readout(int16_t value_x, int16_t value_y, int16_t label_x, int16_t label_y, uint8_t align)
{
    const SettingsRecord &s = g_settings;
    const char *name = ems_pick(ENGINE_NAMES, s.rpm1_label);
    const char *rpm = s.rpm1_display == 0 ? "RPM" : "RPM %";
    // On the strip pages the RPM line is dropped while the second readout is shown. Elsewhere name
    // and RPM are stacked and centred.
    if (on_strip_page()) {
        if (ems_rpm2_shown()) {
            ems_label(label_x, int16_t(label_y - 10), name, GFX_ALIGN_LEFT, LABEL_GREY);
        } else {
            ems_label(label_x, int16_t(label_y - 6), name, GFX_ALIGN_LEFT, LABEL_GREY);
            ems_label(label_x, int16_t(label_y + 6), rpm, GFX_ALIGN_LEFT, LABEL_GREY);
        }
    } else {
        ems_label(label_x, int16_t(label_y - 13), name, GFX_ALIGN_CENTRE, LABEL_GREY);
        ems_label(label_x, label_y, rpm, GFX_ALIGN_CENTRE, LABEL_GREY);
    }
    char text[12];
    if (s.rpm1_display == 0)
        snprintf(text, sizeof text, "%u", unsigned(g_rpm));
    else
        snprintf(text, sizeof text, "%ld", long(g_rpm_percent));
    // The alarms test raw g_rpm even when the percentage is shown.
    int64_t r = g_rpm;
    ems_value_box(value_x, value_y, text, 16, align, int16_t(value_y + 2), int16_t(value_y + 29), 1,
                  ems_outside(r, s.rpm1_low_alarm, s.rpm1_high_alarm), ems_outside(r, s.rpm1_low_caution, s.rpm1_high_caution));
}

void ems_rpm_readout_small(int16_t value_x, int16_t value_y, int16_t label_x, int16_t label_y, uint8_t align)
{
    const SettingsRecord &s = g_settings;
    ems_label(label_x, int16_t(label_y - 13), ems_pick(ENGINE_NAMES, s.rpm2_label), GFX_ALIGN_CENTRE, LABEL_GREY);
    ems_label(label_x, label_y, s.rpm2_display == 0 ? "RPM" : "RPM %", GFX_ALIGN_CENTRE, LABEL_GREY);
    char text[12];
    snprintf(text, sizeof text, "%ld", long(s.rpm2_display == 0 ? g_rotor_rpm : g_rotor_percent));
    int64_t r = g_rotor_rpm;
    ems_value_box(value_x, value_y, text, 16, align, int16_t(value_y + 2), int16_t(value_y + 29), 1,
                  ems_outside(r, s.rpm2_low_alarm, s.rpm2_high_alarm), ems_outside(r, s.rpm2_low_caution, s.rpm2_high_caution));
}

void ems_rpm_twin()
{
    // back to back: RPM 1's scale right of its centre, RPM 2's left of its own
    dial(62, 90, 60, 7, 25, 120, 120, true, rpm1_limits());
    dial(188, 90, 60, 7, 25, 120, 120, false, rpm2_limits());
    ems_rpm_readout_small(207, 75, 207, 52, GFX_ALIGN_CENTRE);
    ems_rpm_readout(44, 75, 39, 52, GFX_ALIGN_CENTRE);
}

void ems_egt_graph(int16_t x, int16_t scale, int16_t y, int16_t total)
{
    const SettingsRecord &s = g_settings;
    int n = egt_count();
    if (total <= 0 || n <= 0)
        return;
    // scale / total is worked out first: scale 2450, total 8 and n 4 give 306 × 4 / 10 = 122. The
    // early return also keeps total from being a zero divisor.
    int16_t w = int16_t(scale / total * n / 10);
    Headline h = headline(0, n, s.egt_mode, g_egt_scan_index, s.egt_high_caution, s.egt_high_alarm);
    if (g_cruise_mode == 1) {
        cruise_headline(x, 245, h);
        // On the engine page the deviation bars start at x 0; elsewhere they start at x.
        ems_bar_graph_ref(0, w, 0, n, on_engine_page() ? 0 : x);
        return;
    }
    int16_t height;
    if (g_lean_mode == 1) {
        draw_headline(int16_t(x + 90), h);
        if (g_blink == 0) {
            ems_label(x, 246, "LEAN", GFX_ALIGN_LEFT, WHITE);
            ems_label(x, 259, "MODE", GFX_ALIGN_LEFT, WHITE);
        }
        // ems_bar_graph replaces this height with 57 for the lean EGT graph.
        height = int16_t(57 - y);
    } else {
        draw_headline(int16_t(x + 80), h);
        ems_label(x, 258, "EGT", GFX_ALIGN_LEFT, MAGENTA);
        height = int16_t(77 - y);
    }
    ems_bar_graph(0, w, 0, n, h.value, x, height);
}

void ems_cht_graph()
{
    const SettingsRecord &s = g_settings;
    int e = egt_count(), c = cht_count();
    if (c <= 0)
        return;
    // w is the EGT graph's share of 2450/10, and on the engine page the CHT bars use the rest of
    // the 245 columns after it. With no EGT, w is 1.
    int16_t w = e > 0 ? int16_t(2450 / (e + c) * e / 10) : 1;
    Headline h = headline(e, e + c, s.cht_mode, g_cht_scan_index, s.cht_high_caution, s.cht_high_alarm);
    if (g_cruise_mode == 1) {
        draw_headline(220, h);
        ems_bar_graph_ref(1, w, e, e + c, 0);
        return;
    }
    // With no EGT graph, the CHT headline and name move left into the place the EGT's would take.
    draw_headline(e > 0 ? 220 : 80, h);
    ems_label(e > 0 ? 140 : 0, 258, "CHT", GFX_ALIGN_LEFT, CYAN);
    ems_bar_graph(1, w, e, e + c, h.value, 0, 77);
}

void ems_cht_graph_strip(int16_t x, int16_t scale, int16_t y)
{
    const SettingsRecord &s = g_settings;
    int e = egt_count(), c = cht_count();
    if (c <= 0)
        return;
    // The channel count cancels except for truncation: scale 2450 and c 6 give 408 × 6 / 10 = 244.
    int16_t w = int16_t(scale / c * c / 10);
    Headline h = headline(e, e + c, s.cht_mode, g_cht_scan_index, s.cht_high_caution, s.cht_high_alarm);
    if (g_cruise_mode == 1) {
        // the strip's own graph shows the CHT deviations in its place
        cruise_headline(x, 246, h);
        ems_bar_graph_ref(0, w, e, e + c, x);
        return;
    }
    draw_headline(int16_t(x + 80), h);
    ems_label(x, 258, "CHT", GFX_ALIGN_LEFT, CYAN);
    ems_bar_graph(1, w, e, e + c, h.value, x, int16_t(77 - y));
}

void ems_bar_graph(uint8_t kind, int16_t width, int first, int end, int16_t key, int16_t x, int16_t height)
{
    const SettingsRecord &s = g_settings;
    bool egt = kind == 0;
    int n = egt ? egt_count() : cht_count();
    if (end > TC_CHANNELS)
        end = TC_CHANNELS;
    if (n <= 0 || first >= end)
        return;
    // The graph's top row: 150 on the engine page and 188 on the strip; a lean EGT graph uses 170
    // with height 57.
    int ytop = on_engine_page() ? 150 : 188;
    bool lean = g_lean_mode == 1;
    if (egt && lean) {
        ytop = 170;
        height = 57;
    }
    int32_t min = egt ? s.egt_display_min : s.cht_display_min;
    int32_t max = egt ? s.egt_display_max : s.cht_display_max;
    int32_t alarm = egt ? s.egt_high_alarm : s.cht_high_alarm;
    int32_t caution = egt ? s.egt_high_caution : s.cht_high_caution;
    uint8_t mode = egt ? s.egt_mode : s.cht_mode;
    uint8_t scan = egt ? g_egt_scan_index : g_cht_scan_index;
    // rows of a temperature above the base line; a bar that would pass the top fills the graph
    auto bar_height = [&](int32_t t) {
        int h = scale_offset(t, min, max, height, 0, GRAPH_BASE);
        // A bar whose top would pass ytop is drawn at the full graph height instead.
        if (GRAPH_BASE - h < ytop)
            h = height;
        return h;
    };
    // EGT bars, and CHT bars off the engine page, spread over their own width from 2 px in. On the
    // engine page the CHT bars share the row with the EGT graph: they spread over the remaining
    // 245 - width columns, starting width + 22 px in. Bars step bw + 5 apart.
    const bool own_span = egt || !on_engine_page();
    const BarSpread sp = own_span ? spread(width, n) : spread(245 - width, n);
    const int bw = sp.width, x0 = sp.offset + (own_span ? 2 : width + 22);
    uint8_t mark = egt ? MAGENTA : CYAN;
    int bx = x + x0;
    for (int i = first; i < end; i++) {
        bx = x + x0 + (bw + 5) * (i - first);
        int32_t t = g_tc_temp[i];
        // Two white lines at the height of g_minmax.tc_max mark each channel's stored maximum.
        int hp = bar_height(g_minmax.tc_max[i]);
        gfx_hline(int16_t(bx), int16_t(bx + bw), int16_t(229 - hp), WHITE);
        gfx_hline(int16_t(bx), int16_t(bx + bw), int16_t(228 - hp), WHITE);
        int h = bar_height(t);
        // Bars change colour at or above the limits, while the headline state needs the value
        // strictly above them.
        uint8_t colour = t >= alarm ? RED : t >= caution ? YELLOW : GREEN;
        if (h > 0)
            gfx_fill_rect(int16_t(bx), int16_t(GRAPH_BASE - h), int16_t(bx + bw), GRAPH_BASE, colour);
        int16_t cx = int16_t(bx + bw / 2);
        char text[12];
        if (!lean || !egt) {
            // CHT bars are numbered from 1, counting after the EGT channels.
            snprintf(text, sizeof text, "%d", egt ? i + 1 : i - egt_count() + 1);
            // Mode 0 marks the channel equal to the headline, which is then the hottest; any other
            // mode marks the scanned channel.
            bool marked = mode == 0 ? t == key : i == scan;
            gfx_text(cx, 233, text, 0, 8, GFX_ALIGN_CENTRE, LABEL_GREY);
            if (marked) {
                gfx_fill_rect(int16_t(g_text_x0 - 2), 233, g_text_x1, 248, mark);
                gfx_text(cx, 233, text, 0, 8, GFX_ALIGN_CENTRE, BLACK);
            }
        }
        if (lean && egt) {
            // Lean mode puts a number above each bar, staggered between rows 145 and 157 so
            // neighbours do not overlap. The number is the temperature while the peak order is
            // below 1, and g_egt_delta after that; a nonzero peak order is written under the bar.
            snprintf(text, sizeof text, "%d", g_egt_peak_order[i] < 1 ? g_tc_temp[i] : g_egt_delta[i]);
            ems_label(cx, i % 2 == 0 ? 145 : 157, text, GFX_ALIGN_CENTRE, WHITE);
            if (g_egt_peak_order[i] != 0) {
                snprintf(text, sizeof text, "%d", g_egt_peak_order[i]);
                ems_label(int16_t(cx + 1), 232, text, GFX_ALIGN_CENTRE, WHITE);
            }
        }
    }
    const struct { int32_t limit; uint8_t colour; } lines[] = {{alarm, RED}, {caution, YELLOW}};
    for (auto l : lines) {
        // The limit lines are dashed from the first bar to the last bar's right edge, and are
        // drawn only when they fall below ytop.
        int row = GRAPH_BASE - bar_height(l.limit);
        if (row > ytop)
            ems_dashed_hline(int16_t(x + x0), int16_t(bx + bw), int16_t(row), l.colour);
    }
}

void ems_bar_graph_ref(uint8_t kind, int16_t width, int first, int end, int16_t x)
{
    if (end > TC_CHANNELS)
        end = TC_CHANNELS;
    int n = end - first;
    // The zero line is drawn even with no channels: to x 274 on the engine page (x 0), and to the
    // screen edge otherwise.
    ems_dashed_hline(x, int16_t(x == 0 ? 274 : GFX_WIDTH - 1), CRUISE_ZERO, LABEL_GREY);
    if (n <= 0)
        return;
    // temp_unit 1 gives about 13.3 degrees per row, any other unit about 6.7. With unit 0, a delta
    // of 50 gives 7 rows above the line, and deviations past 30 rows are held at 30.
    float per_row = g_settings.temp_unit == 1 ? 400.0f / 30 : 200.0f / 30;
    const BarSpread sp = kind == 0 ? spread(width, n) : spread(240 - width, n);
    const int bw = sp.width;
    int x0 = sp.offset + (kind == 0 ? 7 : width + 20);
    // on the strip the bar starts where the graph starts
    if (x != 0)
        x0 -= 5;
    bool strip = x != 0;
    for (int i = first; i < end; i++) {
        int bx = x + x0 + (bw + 4) * (i - first);
        int e = int(g_egt_delta[i] / per_row);
        if (e > CRUISE_LIMIT)
            e = CRUISE_LIMIT;
        if (e < -CRUISE_LIMIT)
            e = -CRUISE_LIMIT;
        if (e > 0)
            gfx_fill_rect(int16_t(bx), int16_t(CRUISE_ZERO - e), int16_t(bx + bw), CRUISE_ZERO, CYAN);
        else if (e < 0)
            gfx_fill_rect(int16_t(bx), CRUISE_ZERO, int16_t(bx + bw), int16_t(CRUISE_ZERO - e), CYAN);
        int16_t cx = int16_t(bx + bw / 2);
        char text[12];
        // the strip has no room above its graph for the deviation numbers
        if (!strip) {
            snprintf(text, sizeof text, "%d", g_egt_delta[i]);
            ems_label(cx, i % 2 == 0 ? 145 : 157, text, GFX_ALIGN_CENTRE, WHITE);
        }
        // EGT deviation bars starting at channel 0 number from i + 1; all others count from their
        // own first channel.
        snprintf(text, sizeof text, "%d", kind == 0 && first == 0 ? i + 1 : i - first + 1);
        ems_label(cx, 233, text, GFX_ALIGN_CENTRE, LABEL_GREY);
    }
}
