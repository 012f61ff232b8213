/*
 * Draws the fuel block of the engine page and of the engine strip. ems_fuel_widgets picks a large
 * or small layout from a table indexed by the fuel-system type. Each layout places labels, flow
 * readings, tank contents and the pressure readout at fixed screen positions. Flows are read from
 * g_fuel_flow1 and g_fuel_flow2 as tenths and combined according to the flow mode. Each tank
 * reading goes through tank_block, which gathers a Tank from the globals and settings and fills
 * the shared g_hbar before drawing its level bar; layouts start from spot() and override single
 * fields where their failure box differs.
 */
#include "display/fuel_widgets.h"

#include <cstdio>
#include <cstring>

#include "display/engine_gauges.h"
#include "display/main_display.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "unitdata/engine.h"
#include "unitdata/fuel_system.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"

namespace {

// Highest fuel_unit setting that gets formatted; above it the unit texts, the quantities and the
// unit letter are all left empty.
constexpr uint8_t LAST_FUEL_UNIT = 5;

bool fp_shown()
{
    return g_settings.fuel_press_display == 1;
}

// Empty for an out-of-range unit setting, otherwise per hour in gallons or litres as
// ems_fuel_in_gallons() decides; tank_unit below follows the same rule.
const char *flow_unit()
{
    return g_settings.fuel_unit > LAST_FUEL_UNIT ? "" : ems_fuel_in_gallons() ? "G/hr" : "L/hr";
}

const char *tank_unit()
{
    return g_settings.fuel_unit > LAST_FUEL_UNIT ? "" : ems_fuel_in_gallons() ? "GALLONS" : "LITRES";
}

// Net flow of two senders: the second measures a return line in differential mode.
int32_t combined_flow()
{
    // With flow_mode 1, 150 and 30 give 120, shown as 12.0; any other mode adds the two senders.
    int32_t f1 = g_fuel_flow1, f2 = g_fuel_flow2;
    return g_settings.flow_mode == 1 ? f1 - f2 : f1 + f2;
}

// The one sender in use: flow 1 when flow1_on is 1, otherwise flow 2.
int32_t single_flow()
{
    return g_settings.flow1_on == 1 ? g_fuel_flow1 : g_fuel_flow2;
}

// Flows are held in tenths, so 123 prints as "12.3"; 16 bytes hold any int32_t value with its sign
// and decimal point.
void flow_text(int16_t x, int16_t y, int32_t flow, uint8_t font, uint8_t align)
{
    char text[16];
    snprintf(text, sizeof text, "%.1f", flow * 0.1);
    gfx_text(x, y, text, 0, font, align, WHITE);
}

void label(int16_t x, int16_t y, const char *text)
{
    ems_label(x, y, text, GFX_ALIGN_LEFT, LABEL_GREY);
}

void unit_text(int16_t x, int16_t y, const char *text, uint8_t align = GFX_ALIGN_CENTRE)
{
    ems_label(x, y, text, align, LABEL_GREY);
}

// Where a tank's contents, failure text, label, level bar and "CALC" go.
struct TankSpot {
    int16_t x, y;
    uint8_t font;
    int16_t top, bottom;             // colouring box rows
    int16_t fail_y;
    uint8_t fail_font;
    int16_t fail_top, fail_bottom;
    int16_t lead;                    // the box starts this far before the text
    const char *label;
    int16_t label_x, label_y;
    int16_t bar_x, bar_y;
    uint16_t bar_w;
    int16_t bar_h;
    bool calc;
    int16_t calc_x, calc_y;
};

// Snapshot of one tank's level, sender fault, mode and thresholds, so tank_block treats both tanks
// alike.
struct Tank {
    uint16_t level;
    uint8_t fault, mode;
    uint16_t size, low_alarm, low_caution;
};

// Tank 1 only for n == 1; every other n reads tank 2.
Tank tank(int n)
{
    const SettingsRecord &s = g_settings;
    if (n == 1)
        return {g_tank1_level, g_tank1_fault, s.tank1_mode, s.tank1_size, s.tank1_low_alarm, s.tank1_low_caution};
    return {g_tank2_level, g_tank2_fault, s.tank2_mode, s.tank2_size, s.tank2_low_alarm, s.tank2_low_caution};
}

void tank_block(int n, const TankSpot &p)
{
    Tank t = tank(n);
    if (t.fault == 1) {
        // a failed sender blinks "FAIL" and shows nothing in the other phase
        if (g_blink == 1) {
            gfx_text(p.x, p.fail_y, "FAIL", 0, p.fail_font, GFX_ALIGN_LEFT, WHITE);
            // The box is sized from g_text_x0 and g_text_x1 as they stand after the first draw;
            // the fill then covers that text, so the same text is drawn again on top.
            gfx_fill_rect(int16_t(g_text_x0 - p.lead), p.fail_top, g_text_x1, p.fail_bottom, RED);
            gfx_text(p.x, p.fail_y, "FAIL", 0, p.fail_font, GFX_ALIGN_LEFT, WHITE);
        }
    } else {
        char text[16];
        // The two flags passed to ems_value_box are level < low_alarm and level < low_caution; a
        // threshold of 0 never sets its flag, because the level is unsigned.
        ems_format_fuel(text, t.level);
        ems_value_box(p.x, p.y, text, p.font, GFX_ALIGN_LEFT, p.top, p.bottom, p.lead, t.level < t.low_alarm,
                      t.level < t.low_caution);
    }
    if (p.label)
        label(p.label_x, p.label_y, p.label);
    // g_hbar is shared state, so every field the bar reads is written here first. display_max must
    // be set before ems_fuel_level_bar, which derives the high limits from it.
    g_hbar.x = uint16_t(p.bar_x);
    g_hbar.y = p.bar_y;
    g_hbar.width = p.bar_w;
    g_hbar.height = p.bar_h;
    g_hbar.value = t.level;
    g_hbar.display_max = t.size;
    g_hbar.low_alarm = t.low_alarm;
    g_hbar.low_caution = t.low_caution;
    ems_fuel_level_bar();
    // CALC appears only when the spot asks for it and the tank is in calculated mode.
    if (p.calc && t.mode == TANK_CALCULATED)
        ems_label(p.calc_x, p.calc_y, "CALC", GFX_ALIGN_CENTRE, LABEL_GREY);
}

// A tank spot whose failure text takes the contents' place, font and box.
TankSpot spot(int16_t x, int16_t y, uint8_t font, int16_t top, int16_t bottom, const char *lab, int16_t lx, int16_t ly,
              int16_t bx, int16_t by, uint16_t bw, int16_t bh, int16_t calc_x = 0, int16_t calc_y = 0)
{
    // lead defaults to 2, and calc is on only when calc_x is non-zero, so no CALC marker can sit
    // at x 0. Layouts change the fail_ fields or lead after this call.
    return {x,   y,  font, top, bottom, y,  font, top, bottom, 2, lab, lx, ly, bx, by, bw, bh, calc_x != 0,
            calc_x, calc_y};
}

void fp_readout(int16_t x, int16_t y)
{
    if (fp_shown())
        ems_fuel_pressure_readout(x, y, 80, 8, 1);
}

// Fuel-system types 1 and 13 read tank 2; every other type reads tank 1.
int tank_of_type()
{
    uint8_t type = g_fuel_system_type;
    return type == 1 || type == 13 ? 2 : 1;
}

int32_t flow_of_type()
{
    // Type 0 shows sender 1, type 1 shows sender 2, and every other type shows the combined flow
    // under flow_mode.
    switch (g_fuel_system_type) {
    case 0: return g_fuel_flow1;
    case 1: return g_fuel_flow2;
    default: return combined_flow();
    }
}

int32_t flow2_level2_flow()
{
    // Mode 1 subtracts the second sender and mode 2 adds it, both after widening to int32_t; any
    // other mode shows the single sender that single_flow chooses.
    switch (g_settings.flow_mode) {
    case 1: return int32_t(g_fuel_flow1) - g_fuel_flow2;
    case 2: return int32_t(g_fuel_flow1) + g_fuel_flow2;
    default: return single_flow();
    }
}

int level_tank()
{
    // Tank 1 supplies the level when it is on its sender; otherwise tank 2 does.
    return g_settings.tank1_mode == TANK_SENDER ? 1 : 2;
}

void fuel_pressure_only()
{
    // With the pressure readout turned off this widget draws nothing at all.
    if (!fp_shown())
        return;
    ems_label(380, 185, "FUEL PRESSURE", GFX_ALIGN_CENTRE, LABEL_GREY);
    ems_fuel_pressure_readout(300, 210, 100, 8, 0);
}

} // namespace

void ems_format_fuel(char *buffer, int32_t value)
{
    uint8_t unit = g_settings.fuel_unit;
    // The buffer is emptied first, so an unformatted unit leaves an empty string rather than stale
    // text.
    buffer[0] = 0;
    if (unit > LAST_FUEL_UNIT)
        return;
    // With tenths, 1234 becomes "123.4"; otherwise the value prints as a whole number.
    if (ems_fuel_in_tenths())
        snprintf(buffer, 16, "%.1f", value * 0.1);
    else
        snprintf(buffer, 16, "%d", int(value));
}

void ems_append_fuel_unit(char *buffer)
{
    // Appends a single G or L, or nothing for an out-of-range unit, so the buffer needs room for
    // one more character.
    if (g_settings.fuel_unit <= LAST_FUEL_UNIT)
        strcat(buffer, ems_fuel_in_gallons() ? "G" : "L");
}

void ems_fuel_level_bar()
{
    // red below the low alarm, yellow below the caution, green up to the tank size
    g_hbar.display_min = 0;
    // ems_hbar reads these limits from g_hbar, so they are written after tank_block's fields and
    // before the draw.
    g_hbar.high_caution = g_hbar.display_max;
    g_hbar.high_alarm = g_hbar.display_max;
    ems_hbar();
}

void ems_fuel_flow_level()
{
    label(288, 150, "FUEL");
    label(288, 165, "FLOW");
    flow_text(430, 146, flow_of_type(), 20, GFX_ALIGN_RIGHT);
    unit_text(440, 161, flow_unit(), GFX_ALIGN_LEFT);
    fp_readout(320, 227);
    // This layout draws the failure text in a smaller font and box than the contents, so the fail_
    // fields are overridden after spot().
    TankSpot p = spot(420, 187, 16, 189, 216, "FL", 288, 195, 320, 195, 95, 16, 362, 195);
    p.fail_y = 192;
    p.fail_font = 12;
    p.fail_top = 194;
    p.fail_bottom = 212;
    tank_block(tank_of_type(), p);
}

void ems_fuel_flow_level_small()
{
    label(342, 133, "FF");
    flow_text(440, 122, flow_of_type(), 16, GFX_ALIGN_RIGHT);
    unit_text(445, 133, flow_unit(), GFX_ALIGN_LEFT);
    tank_block(tank_of_type(), spot(435, 154, 10, 156, 174, "FL", 342, 157, 368, 158, 59, 13, 397, 157));
}

void ems_fuel_level()
{
    bool fp = fp_shown();
    // With the pressure readout on, the title moves left and the unit sits beside it at 435,165
    // instead of under the bar at 380,235.
    ems_label(fp ? 340 : 380, 165, "FUEL LEVEL", GFX_ALIGN_CENTRE, LABEL_GREY);
    unit_text(fp ? 435 : 380, fp ? 165 : 235, tank_unit());
    fp_readout(320, 250);
    TankSpot p = spot(414, 195, 16, 197, 223, nullptr, 0, 0, 290, 203, 110, 14);
    // A lead of 1 starts the contents box one pixel before the text instead of spot's default of
    // two.
    p.lead = 1;
    tank_block(level_tank(), p);
}

void ems_fuel_level_small()
{
    ems_label(410, 119, "FUEL LEVEL", GFX_ALIGN_CENTRE, LABEL_GREY);
    unit_text(410, 161, tank_unit());
    TankSpot p = spot(435, 138, 10, 140, 156, nullptr, 0, 0, 345, 142, 80, 12);
    p.lead = 1;
    tank_block(level_tank(), p);
}

void ems_fuel_level2()
{
    bool fp = fp_shown();
    unit_text(380, fp ? 190 : 250, tank_unit());
    fp_readout(320, 250);
    tank_block(1, spot(414, 159, 16, 161, 187, "FL1", 288, 167, 320, 168, 80, 13));
    tank_block(2, spot(414, 203, 16, 205, 231, "FL2", 288, 211, 320, 212, 80, 13));
}

void ems_fuel_level2_small()
{
    unit_text(350, 141, tank_unit(), GFX_ALIGN_LEFT);
    tank_block(1, spot(435, 122, 10, 124, 140, "FL1", 342, 125, 372, 127, 55, 10));
    TankSpot p = spot(435, 154, 10, 156, 172, "FL2", 342, 157, 372, 159, 55, 10);
    // Only the second tank's failure box starts two rows above its contents box.
    p.fail_top = 154;
    tank_block(2, p);
}

void ems_fuel_flow()
{
    gfx_text(380, 170, "FUEL FLOW", 0, 10, GFX_ALIGN_CENTRE, LABEL_GREY);
    flow_text(415, 201, single_flow(), 20, GFX_ALIGN_RIGHT);
    unit_text(450, 219, flow_unit());
    fp_readout(320, 255);
}

void ems_fuel_flow_small()
{
    ems_label(410, 125, "FUEL FLOW", GFX_ALIGN_CENTRE, LABEL_GREY);
    flow_text(435, 143, single_flow(), 16, GFX_ALIGN_RIGHT);
    unit_text(460, 156, flow_unit());
}

void ems_fuel_flow_twin()
{
    bool fp = fp_shown();
    label(290, 155, fp ? "FF1" : "FUEL FLOW 1");
    label(290, fp ? 200 : 215, fp ? "FF2" : "FUEL FLOW 2");
    flow_text(420, fp ? 155 : 170, g_fuel_flow1, 20, GFX_ALIGN_RIGHT);
    flow_text(420, fp ? 200 : 230, g_fuel_flow2, 20, GFX_ALIGN_RIGHT);
    unit_text(440, fp ? 174 : 188, flow_unit(), GFX_ALIGN_LEFT);
    unit_text(440, fp ? 219 : 248, flow_unit(), GFX_ALIGN_LEFT);
    fp_readout(320, 250);
}

void ems_fuel_flow_twin_small()
{
    label(345, 130, "FF1");
    label(345, 155, "FF2");
    flow_text(445, 125, g_fuel_flow1, 12, GFX_ALIGN_RIGHT);
    flow_text(445, 150, g_fuel_flow2, 12, GFX_ALIGN_RIGHT);
    unit_text(464, 130, flow_unit());
    unit_text(464, 155, flow_unit());
}

void ems_fuel_flow_diff()
{
    // With pressure shown, the total moves up 10 px and each sender row moves up 19 px: row1 goes
    // from 205 to 186 and row2 from 235 to 216.
    int16_t d = fp_shown() ? 10 : 0, e = fp_shown() ? 9 : 0;
    int16_t row1 = int16_t(205 - d - e), row2 = int16_t(235 - d - e);
    label(290, row1, "FLOW 1");
    label(290, row2, "FLOW 2");
    // The large figure is the net or summed flow per flow_mode; the two small rows give each
    // sender alone.
    flow_text(420, int16_t(157 - d), combined_flow(), 20, GFX_ALIGN_RIGHT);
    flow_text(380, row1, g_fuel_flow1, 12, GFX_ALIGN_LEFT);
    flow_text(380, row2, g_fuel_flow2, 12, GFX_ALIGN_LEFT);
    unit_text(460, int16_t(175 - d), flow_unit());
    unit_text(460, int16_t(210 - d - e), flow_unit());
    unit_text(460, int16_t(240 - d - e), flow_unit());
    fp_readout(320, 255);
}

void ems_fuel_flow_diff_small()
{
    label(345, 148, "FLOW 1");
    label(345, 163, "FLOW 2");
    flow_text(440, 117, combined_flow(), 16, GFX_ALIGN_RIGHT);
    flow_text(415, 148, g_fuel_flow1, 8, GFX_ALIGN_LEFT);
    flow_text(415, 163, g_fuel_flow2, 8, GFX_ALIGN_LEFT);
    unit_text(462, 130, flow_unit());
}

void ems_fuel_flow_level2()
{
    // Showing pressure lifts the whole block by 3 px to make room for the readout at row 230.
    int16_t d = fp_shown() ? 3 : 0;
    flow_text(320, int16_t(145 - d), g_fuel_flow1, 16, GFX_ALIGN_CENTRE);
    flow_text(408, int16_t(145 - d), g_fuel_flow2, 16, GFX_ALIGN_CENTRE);
    unit_text(464, int16_t(153 - d), flow_unit());
    fp_readout(320, 230);
    tank_block(1, spot(414, int16_t(171 - d), 16, int16_t(173 - d), int16_t(199 - d), "FL1", 288, int16_t(180 - d), 320,
                       int16_t(181 - d), 80, 13, 362, int16_t(180 - d)));
    tank_block(2, spot(414, int16_t(198 - d), 16, int16_t(200 - d), int16_t(226 - d), "FL2", 288, int16_t(206 - d), 320,
                       int16_t(207 - d), 80, 13, 362, int16_t(208 - d)));
}

void ems_fuel_flow_level2_small()
{
    flow_text(368, 116, g_fuel_flow1, 10, GFX_ALIGN_CENTRE);
    flow_text(424, 116, g_fuel_flow2, 10, GFX_ALIGN_CENTRE);
    unit_text(464, 118, flow_unit());
    tank_block(1, spot(435, 137, 10, 139, 155, "FL1", 342, 141, 372, 143, 55, 10, 397, 141));
    tank_block(2, spot(435, 158, 10, 160, 176, "FL2", 342, 162, 372, 164, 55, 10, 397, 162));
}

void ems_fuel_flow2_level2()
{
    // Showing pressure lifts the whole block by 4 px.
    int16_t d = fp_shown() ? 4 : 0;
    flow_text(380, int16_t(146 - d), flow2_level2_flow(), 16, GFX_ALIGN_CENTRE);
    unit_text(460, int16_t(155 - d), flow_unit());
    fp_readout(320, 230);
    tank_block(1, spot(414, int16_t(171 - d), 16, int16_t(173 - d), int16_t(199 - d), "FL1", 288, int16_t(180 - d), 320,
                       int16_t(181 - d), 80, 13, 362, int16_t(180 - d)));
    TankSpot p = spot(414, int16_t(198 - d), 16, int16_t(200 - d), int16_t(226 - d), "FL2", 288, int16_t(206 - d), 320,
                      int16_t(207 - d), 80, 13, 362, int16_t(206 - d));
    // The second tank's failure box starts one row below its contents box.
    p.fail_top = int16_t(201 - d);
    tank_block(2, p);
}

void ems_fuel_flow2_level2_small()
{
    flow_text(400, 116, flow2_level2_flow(), 10, GFX_ALIGN_CENTRE);
    unit_text(460, 118, flow_unit());
    tank_block(1, spot(435, 137, 10, 139, 155, "FL1", 342, 140, 372, 141, 55, 13, 397, 140));
    tank_block(2, spot(435, 158, 10, 160, 176, "FL2", 342, 161, 372, 162, 55, 13, 397, 161));
}

void ems_fuel_widgets()
{
    // Each fuel-system type maps to a large layout for the engine page and a small one for the
    // strip; types sharing a layout differ only through tank_of_type, flow_of_type and the
    // settings.
    struct Widget { void (*large)(); void (*small)(); };
    static const Widget widgets[] = {
        {ems_fuel_flow_level, ems_fuel_flow_level_small},     // 0
        {ems_fuel_flow_level, ems_fuel_flow_level_small},     // 1
        {ems_fuel_level, ems_fuel_level_small},               // 2
        {ems_fuel_level, ems_fuel_level_small},               // 3
        {ems_fuel_level2, ems_fuel_level2_small},             // 4
        {ems_fuel_flow, ems_fuel_flow_small},                 // 5
        {ems_fuel_flow, ems_fuel_flow_small},                 // 6
        {ems_fuel_flow_twin, ems_fuel_flow_twin_small},       // 7
        {ems_fuel_flow_diff, ems_fuel_flow_diff_small},       // 8
        {fuel_pressure_only, nullptr},                        // 9
        {ems_fuel_flow_level2, ems_fuel_flow_level2_small},   // 10
        {ems_fuel_flow2_level2, ems_fuel_flow2_level2_small}, // 11
        {ems_fuel_flow_level, ems_fuel_flow_level_small},     // 12
        {ems_fuel_flow_level, ems_fuel_flow_level_small},     // 13
        {ems_fuel_flow2_level2, ems_fuel_flow2_level2_small}, // 14
    };
    // Main page index 5 selects the large widgets; every other page gets the small ones.
    bool page = g_main_page_index == 5;
    uint8_t type = g_fuel_system_type;
    // A type beyond the table falls back to entry 9, pressure only; its small entry is null, so
    // such types draw nothing on the strip.
    const Widget &w = widgets[type < sizeof widgets / sizeof widgets[0] ? type : 9];
    if (page)
        w.large();
    else if (w.small)
        w.small();
}
