/*
 * Draws the round VFR instruments (airspeed, altimeter, vertical speed and G) and the arc bands
 * they are painted with, reading the air-data, min/max and settings globals on every call. Dial
 * angles count clockwise from the top, and screen_angle turns them into screen angles (0 right, 90
 * down) by subtracting 90 and reducing into 0..359. The needle-angle functions are exported apart
 * from the drawing, so each mapping can be used on its own. The ASI maps speed linearly against
 * the asi_span setting, and the altimeter turns three hands at different rates. The VSI takes its
 * full scale and label layout from the unit and scale settings through vsi_scale, and the G-meter
 * spreads tenths of G over a fixed 324-degree sweep.
 */
#include "display/dial_gauges.h"

#include <cstdio>

#include "display/engine_gauges.h"
#include "display/tapes.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "unitdata/air_data.h"
#include "unitdata/flight_log.h"
#include "unitdata/minmax.h"
#include "unitdata/settings.h"

namespace {

constexpr uint8_t L = GFX_ALIGN_LEFT, C = GFX_ALIGN_CENTRE, R = GFX_ALIGN_RIGHT;

const char VSI_UNIT_TEXTS[2][4] = {"fpm", "m/s"};

constexpr int ASI_SCALE_DEGREES = 330;   // the span setting is the speed at this angle
constexpr int ASI_PIN_DEGREES = 340;     // the needle and the red arc end here
constexpr int16_t HUB_RADIUS = 15;
constexpr int16_t NEEDLE_ROOT = 16;

// C++ % keeps the sign of the dividend, so a negative remainder is lifted by 360: -90 gives 270
// and 725 gives 5.
int reduce_360(int64_t a)
{
    a %= 360;
    return int(a < 0 ? a + 360 : a);
}

// A dial angle (from the top, any size) as a screen angle within 0..359.
int screen_angle(int64_t from_top)
{
    // Example: 0 from the top gives 270 (straight up), and 90 gives 0 (to the right).
    return reduce_360(from_top - 90);
}

void dial_point(int16_t cx, int16_t cy, int r, int angle, int &x, int &y)
{
    x = cx + int(r * gfx_cos_deg(angle));
    y = cy + int(r * gfx_sin_deg(angle));
}

// Thick spoke at a screen angle from radius r0 out to r1.
void spoke(int16_t cx, int16_t cy, int r0, int r1, int angle, uint8_t colour)
{
    int x0, y0, x1, y1;
    dial_point(cx, cy, r0, angle, x0, y0);
    dial_point(cx, cy, r1, angle, x1, y1);
    gfx_draw_thick_line(int16_t(x0), int16_t(y0), int16_t(x1), int16_t(y1), colour);
}

void rings(int16_t cx, int16_t cy, int16_t r)
{
    gfx_draw_circle(cx, cy, r, LABEL_GREY);
    gfx_draw_circle(cx, cy, int16_t(r + 1), LABEL_GREY);
    gfx_draw_circle(cx, cy, HUB_RADIUS, LABEL_GREY);
}

uint16_t asi_span()
{
    const uint16_t span = g_settings.asi_span;
    return span ? span : 1;   // a zero span from a damaged record must not divide
}

// Dial angle of a speed, pinned at the end of the scale.
int asi_angle(uint32_t speed)
{
    // Example: with span 200, speed 100 gives 330 × 100 / 200 = 165, and speed 250 gives 412,
    // which is pinned at 340. The 64-bit product cannot overflow for any 32-bit speed.
    const int64_t a = int64_t(ASI_SCALE_DEGREES) * speed / asi_span();
    return a > ASI_PIN_DEGREES ? ASI_PIN_DEGREES : int(a);
}

// Label texts and offsets of the VSI dial, by unit (ft/min, m/s) and scale.
struct VsiOffset {
    int8_t dx, dy;
};
// The first index is the dial size as ins_vsi_dial passes it (0 small, 1 large). Entries run from
// the zero label on the left, over the top to the full-scale label on the right, then along the
// descent labels underneath.
const VsiOffset VSI_OFFSETS_8[2][8] = {
    {{-49, -8}, {-40, -37}, {1, -52}, {40, -37}, {51, -8}, {-38, 22}, {1, 38}, {40, 22}},
    {{-60, -8}, {-48, -46}, {1, -63}, {46, -46}, {61, -8}, {-46, 30}, {1, 48}, {48, 30}},
};
const VsiOffset VSI_OFFSETS_10[2][10] = {
    {{-49, -8}, {-40, -35}, {-16, -50}, {10, -50}, {33, -35}, {52, -8}, {-40, 20}, {-16, 35}, {10, 35}, {33, 20}},
    {{-60, -8}, {-49, -41}, {-20, -60}, {15, -60}, {42, -41}, {63, -8}, {-49, 26}, {-20, 44}, {15, 44}, {42, 26}},
};

// full is the value that takes the needle to the right end. entries is 8 or 10 and picks which
// offset table the labels use. nudge adds a shift per label on top of that table and is zero where
// left empty.
struct VsiScale {
    int16_t full;   // ft/min, or hundredths of m/s
    uint8_t entries;
    const char *text[10];
    uint8_t align[10];
    VsiOffset nudge[10];
};
// Indexed [unit][scale]. Feet-per-minute scales label in thousands; m/s scales hold full in
// hundredths (500 is 5 m/s) and label in whole m/s.
const VsiScale VSI_LABELS[2][3] = {
    {
        {1000, 8, {"0", ".25", ".5", ".75", "1", ".25", ".5", ".75"}, {L, L, C, R, R, L, C, R}, {}},
        {2000, 8, {"0", ".5", "1", "1.5", "2", ".5", "1", "1.5"}, {L, L, C, R, R, L, C, R}, {}},
        {4000, 8, {"0", "1", "2", "3", "4", "1", "2", "3"}, {L, L, C, R, R, L, C, R},
         {{0, 0}, {0, -1}, {0, 0}, {0, -1}, {0, 0}, {0, 2}, {0, 0}, {0, 2}}},
    },
    {
        {500, 10, {"0", "1", "2", "3", "4", "5", "1", "2", "3", "4"}, {L, L, L, L, L, R, L, L, L, L}, {}},
        {1000, 10, {"0", "2", "4", "6", "8", "10", "2", "4", "6", "8"}, {L, L, L, L, L, R, L, L, L, L}, {}},
        {2000, 8, {"0", "5", "10", "15", "20", "5", "10", "15"}, {L, L, C, R, R, L, C, R},
         {{0, 0}, {5, 0}, {0, 0}, {0, 0}, {0, 0}, {5, 0}, {0, 0}, {0, 0}}},
    },
};

const VsiScale &vsi_scale()
{
    const SettingsRecord &s = g_settings;
    // Out-of-range settings fall back: any unit other than 1 reads as feet per minute, and any
    // scale other than 0 or 2 as the middle scale.
    const int unit = s.vsi_unit == 1 ? 1 : 0;
    const int scale = s.vsi_scale == 0 ? 0 : s.vsi_scale == 2 ? 2 : 1;
    return VSI_LABELS[unit][scale];
}

// Vertical runs of the climb and descent arrowheads, relative to the arc centre.
struct Run {
    int8_t dx, y0, y1;
};
// Each run is one vertical line at dx from the arc centre, between rows y0 and y1. Together the
// runs form the climb arrowhead above the centre line and the descent arrowhead below it, both
// left of the centre.
const Run CLIMB_ARROW[] = {{-28, -17, -17}, {-27, -17, -16}, {-26, -18, -15}, {-25, -18, -15}, {-24, -19, -14},
                           {-23, -19, -13}, {-22, -20, -12}, {-21, -20, -16}, {-20, -21, -21}};
const Run DESCENT_ARROW[] = {{-28, 18, 18}, {-27, 17, 18}, {-26, 16, 19}, {-25, 16, 19}, {-24, 15, 20},
                             {-23, 14, 20}, {-22, 13, 21}, {-21, 16, 21}, {-20, 20, 22}};

template <size_t N> void runs(const Run (&table)[N], int16_t x, int16_t cy)
{
    for (const Run &r : table)
        gfx_vline(int16_t(cy + r.y0), int16_t(cy + r.y1), int16_t(x + r.dx), LABEL_GREY);
}

struct Offset {
    int16_t angle;
    int8_t dx, dy;
    uint8_t align;
};
// One label every 40 dial degrees from 40 to 320. ins_asi_label works out the speed from the
// angle, so the labels follow the span setting. Labels on the right half are right-aligned and
// those on the left half left-aligned.
const Offset ASI_LABEL_OFFSETS[] = {{40, 39, -41, R},   {80, 54, -15, R},   {120, 49, 14, R},   {160, 30, 35, R},
                                    {200, -25, 35, L},  {240, -47, 14, L},  {280, -52, -15, L}, {320, -40, -41, L}};
// The digits 0..9, one every 36 degrees, starting at the top and going clockwise.
const VsiOffset ALTIMETER_DIGITS[10] = {{-3, -63}, {28, -52}, {49, -25}, {49, 9},   {28, 36},
                                        {-3, 46},  {-35, 36}, {-55, 9},  {-55, -25}, {-35, -52}};
const VsiOffset G_LABEL_OFFSETS[10] = {{-33, 15}, {-40, -8}, {-33, -31}, {-15, -42}, {8, -42},
                                       {26, -31}, {33, -8},  {-17, 25},  {4, 25},    {22, 15}};
const char G_LABELS[10][3] = {"0", "1", "2", "3", "4", "5", "6", "-1", "-2", "-3"};

} // namespace

void ins_dial_arc(int16_t cx, int16_t cy, int16_t r, int16_t band, int a0, int a1, uint8_t colour)
{
    // A band whose end is not past its start still gets one degree. When two limits fall on one
    // angle, a one-degree mark is left instead of nothing.
    if (a1 <= a0)
        a1 = a0 + 1;
    gfx_radial_ticks(cx, cy, band, r, a0 - 90, a1 - 90, colour);
}

void ins_asi_label(int angle, int16_t cx, int16_t cy, int16_t dx, int16_t dy, uint8_t align)
{
    // This is asi_angle inverted, rounded half up to a multiple of 10. With span 200, angle 40
    // gives 24, shown as 20; angle 80 gives 48, shown as 50. A zero span prints 0 on every label.
    int64_t speed = int64_t(g_settings.asi_span) * angle / ASI_SCALE_DEGREES;
    const int64_t rest = speed % 10;
    speed += rest >= 5 ? 10 - rest : -rest;
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(speed));
    gfx_text(int16_t(cx + dx), int16_t(cy + dy), text, 0, 8, align, LABEL_GREY);
}

int ins_asi_needle_angle(uint16_t ias)
{
    return screen_angle(asi_angle(ias));
}

void ins_asi_dial(int16_t cx, int16_t cy)
{
    const SettingsRecord &s = g_settings;
    const uint16_t vs0 = s.vs0, vs1 = s.vs1, vfe = s.vfe, vno = s.vno, vne = s.vne;
    const int a_vs0 = asi_angle(vs0), a_vs1 = asi_angle(vs1), a_vfe = asi_angle(vfe);
    const int a_vno = asi_angle(vno), a_vne = asi_angle(vne);
    constexpr int16_t R_ARC = 64, BAND = 7, FLAP_BAND = 2;
    // The bands are drawn in this order so the narrow 2 px white flap band (vs0 to vfe) lies over
    // the outer edge of the white and green bands. The last red band runs from vne to the
    // 340-degree pin.
    ins_dial_arc(cx, cy, R_ARC, BAND, 0, a_vs0, RED);
    ins_dial_arc(cx, cy, R_ARC, BAND, a_vs0, a_vs1, WHITE);
    ins_dial_arc(cx, cy, R_ARC, BAND, a_vs1, a_vno, GREEN);
    ins_dial_arc(cx, cy, R_ARC, FLAP_BAND, a_vs0, a_vfe, WHITE);
    ins_dial_arc(cx, cy, R_ARC, BAND, a_vno, a_vne, YELLOW);
    ins_dial_arc(cx, cy, R_ARC, BAND, a_vne, ASI_PIN_DEGREES, RED);

    rings(cx, cy, 65);
    gfx_text(cx, int16_t(cy - 8), "ASI", 0, 8, C, LABEL_GREY);
    gfx_text(int16_t(cx + 48), int16_t(cy + 72), ems_pick(SPEED_UNIT_TEXTS, s.speed_unit), 0, 8, C, LABEL_GREY);
    for (const Offset &o : ASI_LABEL_OFFSETS)
        ins_asi_label(o.angle, cx, cy, o.dx, o.dy, o.align);

    const int needle = ins_asi_needle_angle(g_ias);
    // The needle is white from the hub to radius 57, where the 7 px band begins, and black from 57
    // to 65. The black part cuts a gap across the coloured arc.
    spoke(cx, cy, NEEDLE_ROOT, 57, needle, WHITE);
    spoke(cx, cy, 57, 65, needle, BLACK);

    char text[16];
    std::snprintf(text, sizeof text, "%u", unsigned(g_ias));
    // The alarm (blinking red) is raised above vne, or below vs1 only while g_flight_running is 1.
    // The caution (steady yellow) is raised above vno.
    const bool alarm = g_ias > vne || (g_ias < vs1 && g_flight_running == 1);
    ems_value_box(cx, int16_t(cy + 64), text, 16, C, int16_t(cy + 68), int16_t(cy + 91), 1, alarm, g_ias > vno);
}

int ins_altimeter_hand_angle(int32_t altitude, int hand)
{
    int64_t alt = altitude;
    // Hand 0 makes one turn per 100000 ft. It is not clamped, so a negative altitude turns it back
    // past the top.
    if (hand == 0)
        return screen_angle(alt * 36 / 10000);   // 0.0036 degrees a foot
    // Hand 1 makes one turn per 10000 ft. Negative altitudes read as 0, and values above 10000 are
    // folded into 1..10000. Example: 12500 gives 2500, which is 90 degrees from the top, screen
    // angle 0.
    if (hand == 1) {
        if (alt < 0)
            alt = 0;
        if (alt > 10000)
            alt = (alt - 1) % 10000 + 1;   // exactly 10000 stays, and points to the top
        return screen_angle(alt * 36 / 1000);
    }
    // Hand 2 keeps the remainder below 1000 and makes one turn per 1000 ft. The division truncates
    // toward zero, so a negative altitude leaves a negative rest, which then reads as 0. Example:
    // 12345 gives 345, then 124 degrees, screen angle 34.
    alt -= alt / 1000 * 1000;
    if (alt < 0)
        alt = 0;
    return screen_angle(alt * 36 / 100);
}

void ins_altimeter_dial(int16_t cx, int16_t cy)
{
    const SettingsRecord &s = g_settings;
    char text[24];
    gfx_draw_rect(int16_t(cx - 23), int16_t(cy + 19), int16_t(cx + 22), int16_t(cy + 36), LABEL_GREY);
    // The factor is the hectopascal-to-inch-of-mercury ratio divided by 1000, which matches the
    // division by 1000 in the other branch.
    if (s.pressure_unit == 1)
        std::snprintf(text, sizeof text, "%4.2f", g_qnh * 0.0000295307562827);
    else
        std::snprintf(text, sizeof text, "%4u", unsigned(g_qnh / 1000));
    gfx_text(cx, int16_t(cy + 20), text, 0, 8, C, WHITE);

    rings(cx, cy, 65);
    gfx_text(cx, int16_t(cy - 8), "ALT", 0, 8, C, LABEL_GREY);
    for (int d = 0; d < 10; d++) {
        const char digit[2] = {char('0' + d), 0};
        gfx_text(int16_t(cx + ALTIMETER_DIGITS[d].dx), int16_t(cy + ALTIMETER_DIGITS[d].dy), digit, 0, 8, L,
                 LABEL_GREY);
    }

    std::snprintf(text, sizeof text, "%ld", long(g_baro_alt_disp));
    gfx_text(cx, int16_t(cy + 64), text, 0, 16, C, WHITE);
    gfx_text(int16_t(cx + 46), int16_t(cy + 72), ems_pick(ALTITUDE_UNIT_TEXTS, s.altitude_unit), 0, 8, L,
             LABEL_GREY);

    // Hand 0 (100000 ft a turn) is the shortest and hand 2 (hundreds) the longest.
    static const int HAND_LENGTH[3] = {30, 45, 60};
    for (int hand = 0; hand < 3; hand++)
        spoke(cx, cy, NEEDLE_ROOT, HAND_LENGTH[hand], ins_altimeter_hand_angle(g_baro_alt_disp, hand), WHITE);
}

int ins_vsi_full_scale()
{
    return vsi_scale().full;
}

int ins_vsi_needle_angle(int16_t vsi)
{
    const int full = ins_vsi_full_scale();
    // Example: with full 2000, vsi 500 gives a = 45, then -135, which reduces to 225 (up-left).
    // Beyond ±full the needle stays at the right end.
    const int v = vsi > full ? full : vsi < -full ? -full : vsi;
    const int a = 180 * v / full;
    // Zero points left; climb goes over the top, descent under the bottom, both end at the right.
    return reduce_360(a >= 0 ? a - 180 : a + 180);
}

void ins_vsi_dial(uint8_t large, int16_t cx, int16_t cy)
{
    const SettingsRecord &s = g_settings;
    const bool metric = s.vsi_unit == 1;
    const int16_t ring = large ? 65 : 53, needle_r = large ? 60 : 50;
    const int16_t xc = large ? int16_t(cx - 10) : cx;   // centre of the arrows and the inner arc

    rings(cx, cy, ring);
    gfx_text(cx, int16_t(cy - 8), "VSI", 0, 8, C, LABEL_GREY);
    gfx_arc_points(xc, cy, 30, 140, 220, LABEL_GREY);
    runs(CLIMB_ARROW, xc, cy);
    runs(DESCENT_ARROW, xc, cy);

    const VsiScale &scale = vsi_scale();
    const int size = large ? 1 : 0;
    for (int i = 0; i < scale.entries; i++) {
        // Scales with ten entries take the ten-offset table and all others the eight-offset one;
        // the scale's nudge is added on top.
        const VsiOffset o = scale.entries == 10 ? VSI_OFFSETS_10[size][i] : VSI_OFFSETS_8[size][i];
        gfx_text(int16_t(cx + o.dx + scale.nudge[i].dx), int16_t(cy + o.dy + scale.nudge[i].dy), scale.text[i], 0, 8,
                 scale.align[i], LABEL_GREY);
    }

    // Feet-per-minute labels are in thousands, so the X1000 note is added; metric labels are whole
    // m/s and need no note.
    const char *unit = VSI_UNIT_TEXTS[metric ? 1 : 0];
    if (large) {
        gfx_text(int16_t(cx + 46), int16_t(cy + 72), unit, 0, 8, L, LABEL_GREY);
        if (!metric)
            gfx_text(int16_t(cx + 60), int16_t(cy + 58), "X1000", 0, 8, C, LABEL_GREY);
    } else if (metric) {
        gfx_text(int16_t(cx + 40), int16_t(cy + 41), unit, 0, 8, L, LABEL_GREY);
    } else {
        gfx_text(int16_t(cx + 42), int16_t(cy - 48), unit, 0, 8, L, LABEL_GREY);
        gfx_text(int16_t(cx + 56), int16_t(cy + 30), "X", 0, 8, C, LABEL_GREY);
        gfx_text(int16_t(cx + 56), int16_t(cy + 41), "1000", 0, 8, C, LABEL_GREY);
    }

    spoke(cx, cy, NEEDLE_ROOT, needle_r, ins_vsi_needle_angle(g_vsi_disp), WHITE);

    char text[16];
    // In metric g_vsi_disp counts hundredths of m/s, so 250 prints +2.5. Otherwise it prints as
    // whole ft/min with its sign.
    if (metric)
        std::snprintf(text, sizeof text, "%+.1f", g_vsi_disp * 0.01);
    else
        std::snprintf(text, sizeof text, "%+d", g_vsi_disp);
    if (large)
        gfx_text(cx, int16_t(cy + 64), text, 0, 16, C, WHITE);
    else
        gfx_text(int16_t(cx - 37), int16_t(cy + 36), text, 0, 12, R, WHITE);
}

int ins_g_angle(int16_t g_tenths)
{
    // The value is held within -3.0..+6.0 G, at 36 degrees per G. Examples: 1.0 G (10) gives a =
    // 36 and angle 180 (left); 6.0 G gives 216 and then 0 (right); -3.0 G gives -108 and then 36
    // (lower right).
    const int g = g_tenths < -30 ? -30 : g_tenths > 60 ? 60 : g_tenths;
    const int a = g * 36 / 10;
    // 0 G lower left, 6 G to the right and -3 G lower right, over the top.
    return reduce_360(a - 180 >= 0 ? a - 216 : a + 144);
}

void ins_g_meter(int16_t cx, int16_t cy)
{
    // The ten ticks, one every 36 screen degrees, fall exactly on the whole G values from -3 to 6.
    for (int a = 0; a < 360; a += 36)
        gfx_radial_ticks(cx, cy, 9, 54, a, a + 1, LABEL_GREY);
    rings(cx, cy, 53);
    gfx_text(cx, int16_t(cy - 8), "G", 0, 8, C, LABEL_GREY);
    for (int i = 0; i < 10; i++)
        gfx_text(int16_t(cx + G_LABEL_OFFSETS[i].dx), int16_t(cy + G_LABEL_OFFSETS[i].dy), G_LABELS[i], 0, 8, L,
                 LABEL_GREY);

    spoke(cx, cy, NEEDLE_ROOT, 50, ins_g_angle(g_gforce), WHITE);
    char text[16];
    std::snprintf(text, sizeof text, "%+.1f", g_gforce * 0.1);
    gfx_text(int16_t(cx - 37), int16_t(cy + 36), text, 0, 12, R, WHITE);
    // Outer markers from radius 40 to 54 show the lowest and highest G held in g_minmax.
    spoke(cx, cy, 40, 54, ins_g_angle(g_minmax.gforce_min), WHITE);
    spoke(cx, cy, 40, 54, ins_g_angle(g_minmax.gforce_max), WHITE);
}
