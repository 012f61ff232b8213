/*
 * Draws the altitude, vertical speed and airspeed tapes of the main display. Each tape is drawn
 * whole in one call, background first and readout last, so later drawing covers earlier. The
 * altitude tape maps two units to a pixel with the present altitude on CENTER_Y, and rolls its
 * digits like a drum. The airspeed tape's rows come from ins_asi_row, which the colour arcs share.
 * Any main page other than index 0 draws the narrow forms.
 */
#include "display/tapes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "display/main_display.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "unitdata/air_data.h"
#include "unitdata/flight_log.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"

// Edited by pop_altitude_bug and drawn by altitude_scale; it starts at 1000.
int32_t g_altitude_bug = 1000;
// Indexed by altitude_unit being nonzero.
const char ALTITUDE_UNIT_TEXTS[2][3] = {"ft", "m"};
// Indexed by speed_unit; values of 3 and above fall back to the first entry.
const char SPEED_UNIT_TEXTS[3][5] = {"mph", "km/h", "kts"};

namespace {

// Row of the present value: the altitude scale puts it there, and the airspeed box and the VSI
// zero centre on it.
constexpr int16_t CENTER_Y = 136;

bool narrow()
{
    // Any page but index 0 gets the narrow forms: hundreds-only scale labels and 20-pixel digits.
    return g_main_page_index != 0;
}

void rows(int16_t x0, int16_t x1, int y0, int y1, uint8_t colour)
{
    // Both ends are included; a y0 below y1 on screen (larger) draws nothing.
    for (int y = y0; y <= y1; y++)
        gfx_hline(x0, x1, int16_t(y), colour);
}

// ---- altitude ---------------------------------------------------------------------------

void altitude_scale(int16_t x, int32_t alt)
{
    // f runs 350 units either side with h = f/2 - alt/2 + 114, two units a pixel, putting the
    // present altitude at h 114, row 136. Example: alt 1000 and f 1100 give h 164 and row 86.
    // Values of h outside 1..219 are skipped.
    const int32_t base = alt / 2;
    const bool narrow_form = narrow();
    char text[16];
    for (int32_t f = alt - 350; f <= alt + 349; f++) {
        const int32_t h = f / 2 - base + 114;
        if (h <= 0 || h >= 220)
            continue;
        const int16_t row = int16_t(250 - h);
        const int32_t here = f;
        if (f % 50 == 0) {
            if (f % 100 == 0) {
                if (narrow_form) {
                    // Narrow labels show hundreds: 1100 shows " 11".
                    std::snprintf(text, sizeof text, "%3ld", long(f / 100));
                    gfx_text10x16_clip_y(int16_t(x + 62), int16_t(242 - h), text, WHITE, 36, 244);
                } else {
                    std::snprintf(text, sizeof text, "%5ld", long(f));
                    gfx_text10x16_clip_y(int16_t(x + 42), int16_t(242 - h), text, WHITE, 36, 244);
                }
                if (h > 5 && h < 215)
                    gfx_hline(int16_t(x + 93), int16_t(x + 106), row, WHITE);
            }
            // A short tick falls on each multiple of 50, under the long one at multiples of 100.
            // The jump of 49 plus the loop's 1 lands on the next multiple of 50. Within 49 below
            // the bug, f goes one at a time, so the exact match for the marker is not skipped.
            if (h > 5 && h < 215)
                gfx_hline(int16_t(x + 100), int16_t(x + 106), row, WHITE);
            // Step over the empty stretch below a bug further up.
            if (f + 49 < g_altitude_bug)
                f += 49;
        }
        // The bug's exact value gets a yellow marker only on rows strictly between 49 and 231.
        if (g_settings.altitude_bug_on == 1 && here == g_altitude_bug && row > 49 && row < 231)
            ins_alt_bug_marker(x, YELLOW, row);
    }
    if (g_settings.altitude_bug_on == 1) {
        // A bug off the scale pins a cyan marker to the top or bottom. Example: alt 1000 with bug
        // 1180 would fall on row 46, and 1180 > 1170 puts the marker at row 50.
        if (g_altitude_bug > alt + 170)
            ins_alt_bug_marker(x, CYAN, 50);
        else if (g_altitude_bug < alt - 187)
            ins_alt_bug_marker(x, CYAN, 230);
    }
}

void altitude_window(int16_t x)
{
    // Blanks the window over the scale just drawn. The narrow frame starts 15 pixels further
    // right, to match its narrower labels.
    gfx_fill_rect(int16_t(x + 63), 101, int16_t(x + 97), 171, BLACK);
    if (narrow()) {
        gfx_fill_rect(int16_t(x + 16), 122, int16_t(x + 62), 150, BLACK);
        gfx_vline(122, 150, int16_t(x + 15), WHITE);
        gfx_hline(int16_t(x + 15), int16_t(x + 62), 121, WHITE);
        gfx_hline(int16_t(x + 15), int16_t(x + 62), 151, WHITE);
        gfx_vline(101, 120, int16_t(x + 62), WHITE);
        gfx_vline(152, 171, int16_t(x + 62), WHITE);
    } else {
        gfx_fill_rect(int16_t(x + 1), 119, int16_t(x + 62), 153, BLACK);
        gfx_vline(119, 153, x, WHITE);
        gfx_hline(x, int16_t(x + 62), 118, WHITE);
        gfx_hline(x, int16_t(x + 62), 154, WHITE);
        gfx_vline(101, 118, int16_t(x + 62), WHITE);
        gfx_vline(154, 171, int16_t(x + 62), WHITE);
    }
    gfx_hline(int16_t(x + 62), int16_t(x + 98), 100, WHITE);
    gfx_hline(int16_t(x + 62), int16_t(x + 98), 172, WHITE);
    gfx_vline(101, 129, int16_t(x + 98), WHITE);
    gfx_vline(143, 171, int16_t(x + 98), WHITE);
    gfx_put_pixel(int16_t(x + 98), 131, GREEN);
    gfx_put_pixel(int16_t(x + 98), 141, GREEN);
    // Black rows 132..140 widen to x+103 in the middle, cutting a point through the frame; the two
    // lines then outline it to its tip on CENTER_Y.
    static const int8_t POINTER_END[] = {99, 100, 101, 102, 103, 102, 101, 100, 99};
    for (int i = 0; i < 9; i++)
        gfx_hline(int16_t(x + 98), int16_t(x + POINTER_END[i]), int16_t(132 + i), BLACK);
    gfx_draw_line(int16_t(x + 98), 130, int16_t(x + 104), CENTER_Y, WHITE);
    gfx_draw_line(int16_t(x + 98), 142, int16_t(x + 104), CENTER_Y, WHITE);
}

// A blank place rolls to '1', as when the altitude gains a digit. '9' wraps to '0', and anything
// else, such as '-', stays.
char digit_successor(char c)
{
    if (c == '9')
        return '0';
    if (c == ' ')
        return '1';
    if (c >= '0' && c < '9')
        return char(c + 1);
    return c;
}

struct UpperDigit {
    // Column offset from the tape's x.
    int16_t dx;
    uint8_t cell;   // 20 or 30 while static
    int16_t band;   // half height of the rolling band for cell-20 digits
};

// One digit of the window: static, or rolling over to its successor while the digits below
// are about to carry.
void upper_digit(int16_t x, char c, bool rolling, int roll, UpperDigit d)
{
    // While rolling, the old digit and its successor are drawn a cell apart and both move down
    // with roll, clipped to the window, so the new digit slides in from above.
    const char now[2] = {c, 0}, next[2] = {digit_successor(c), 0};
    if (!rolling) {
        gfx_text_fixed(int16_t(x + d.dx), d.cell == 30 ? 122 : 127, now, 0, d.cell, WHITE);
    } else if (d.cell == 30) {
        gfx_text_fixed_clip(int16_t(x + d.dx), int16_t(roll - 84), now, 0, 30, WHITE, 0, GFX_WIDTH - 1, 120, 152);
        gfx_text_fixed_clip(int16_t(x + d.dx), int16_t(roll - 121), next, 0, 30, WHITE, 0, GFX_WIDTH - 1, 120, 152);
    } else {
        gfx_digits24_clip_band(int16_t(x + d.dx), int16_t(roll - 95), now, d.band);
        gfx_digits24_clip_band(int16_t(x + d.dx), int16_t(roll - 120), next, d.band);
    }
}

void altitude_digits(int16_t x, int32_t alt)
{
    char padded[24], spaced[24];
    // Example: alt 1234 gives "01234" and " 1234", so l2 is 34, l3 234, l4 1234, and roll
    // 34*246/100 = 83.
    std::snprintf(padded, sizeof padded, "%05ld", long(alt));
    std::snprintf(spaced, sizeof spaced, "%5ld", long(alt));
    const size_t n = std::strlen(padded);
    const int l2 = std::atoi(padded + n - 2), l3 = std::atoi(padded + n - 3), l4 = std::atoi(padded + n - 4);
    // roll grows 2.46 pixels a unit, so ten units move the drum one 25-row label step.
    const int roll = l2 * 246 / 100;

    // The drum of the last two digits.
    static const int8_t DRUM[16] = {70, 80, 90, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 10, 20};
    char label[16];
    // Labels sit 25 rows apart, upwards from row 205 + roll. Only those above row 185 are drawn,
    // and the loop stops above row 87. With roll 0, "00" lands on row 130; with roll 83, "30"
    // lands on row 138.
    for (int k = 0; k < 16; k++) {
        const int y = 205 - 25 * k + roll;
        if (y < 87)
            break;
        if (y < 185) {
            std::snprintf(label, sizeof label, "%02d", DRUM[k]);
            gfx_digits24_clip_band(int16_t(x + 65), int16_t(y), label, 34);
        }
    }

    // %5ld leaves the hundreds place blank below 100, so altitudes 1..99 show '0' there.
    const char hundreds = (alt > 0 && alt < 100) ? '0' : spaced[2];
    if (narrow()) {
        // Each higher digit rolls once the digits below it are within ten units of carrying. At
        // 1995 the hundreds roll from 9 to 0 and the thousands from 1 to 2, while the
        // ten-thousands stay put.
        upper_digit(x, hundreds, l2 >= 91, roll, {49, 20, 14});
        upper_digit(x, spaced[1], l3 >= 991, roll, {33, 20, 14});
        upper_digit(x, spaced[0], l4 >= 9991, roll, {17, 20, 14});
    } else {
        upper_digit(x, hundreds, l2 >= 91, roll, {49, 20, 16});
        upper_digit(x, spaced[1], l3 >= 991, roll, {26, 30, 0});
        upper_digit(x, spaced[0], l4 >= 9991, roll, {4, 30, 0});
    }
}

} // namespace

// Solid bars run from 14 to 6 rows above row and from 7 to 14 below it, with a notch between whose
// slanted edges point at row.
void ins_alt_bug_marker(int16_t x, uint8_t colour, int16_t row)
{
    const int16_t right = int16_t(x + 107);
    rows(int16_t(x + 100), right, row - 14, row - 6, colour);
    for (int i = 0; i <= 5; i++) {
        gfx_hline(int16_t(x + 101 + i), right, int16_t(row - 5 + i), colour);
        gfx_hline(int16_t(x + 105 - i), right, int16_t(row + 1 + i), colour);
    }
    rows(int16_t(x + 100), right, row + 7, row + 14, colour);
}

void ins_altitude_tape(int16_t x)
{
    // Far beyond any flight level, but the scale's arithmetic must never wrap.
    const int32_t alt = g_baro_alt_disp < -99999 ? -99999 : g_baro_alt_disp > 999999 ? 999999 : g_baro_alt_disp;
    // In the narrow form the dither starts further right, where its labels start.
    gfx_dither_rect(int16_t(x + (narrow() ? 59 : 39)), 35, int16_t(x + 107), 245, BLACK);
    altitude_scale(x, alt);
    altitude_window(x);
    altitude_digits(x, alt);
    gfx_text(int16_t(x + (narrow() ? 37 : 22)), 155, ALTITUDE_UNIT_TEXTS[g_settings.altitude_unit ? 1 : 0], 0, 8, 0,
             WHITE);
}

// ---- vertical speed ---------------------------------------------------------------------

void ins_vsi_tape(int16_t x)
{
    gfx_draw_rect(int16_t(x + 8), 251, int16_t(x + 94), 271, WHITE);
    gfx_fill_rect(int16_t(x + 9), 252, int16_t(x + 93), 270, BLACK);
    const bool metric = g_settings.vsi_unit == 1;
    char text[16];
    // The metric readout shows g_vsi_disp in hundredths with one decimal, so 250 gives " +2.5".
    // The bar uses g_vsi instead.
    if (metric)
        std::snprintf(text, sizeof text, "%+5.1f", g_vsi_disp * 0.01);
    else
        std::snprintf(text, sizeof text, "%+5d", g_vsi_disp);
    gfx_text(int16_t(x + 63), 252, text, 0, 9, 2, WHITE);
    gfx_text(int16_t(x + 93), 254, metric ? "m/s" : "fpm", 0, 8, 2, WHITE);

    gfx_vline(36, 236, int16_t(x + 75), WHITE);
    gfx_text(int16_t(x + 87), 127, "0", 0, 9, 1, WHITE);

    // The tape is one character wide: each label is a column of characters.
    struct Glyph { char c; uint8_t row; };
    struct Labels { uint8_t count; Glyph g[10]; };
    static const Labels FT[3] = {
        {8, {{'1', 26}, {'0', 66}, {'.', 74}, {'5', 91}, {'0', 167}, {'.', 174}, {'5', 191}, {'1', 226}}},
        {4, {{'2', 26}, {'1', 76}, {'1', 176}, {'2', 226}}},
        {4, {{'4', 26}, {'2', 76}, {'2', 176}, {'4', 226}}},
    };
    static const Labels MS[3] = {
        {8, {{'5', 27}, {'2', 66}, {'.', 74}, {'5', 91}, {'2', 167}, {'.', 174}, {'5', 191}, {'5', 227}}},
        {6, {{'1', 20}, {'0', 35}, {'5', 77}, {'5', 177}, {'1', 220}, {'0', 235}}},
        {8, {{'2', 20}, {'0', 35}, {'1', 69}, {'0', 86}, {'1', 170}, {'0', 185}, {'2', 220}, {'0', 235}}},
    };
    // vsi_scale values 0 and 2 stand as they are; any other value uses 1.
    const uint8_t scale = g_settings.vsi_scale == 0 ? 0 : g_settings.vsi_scale == 2 ? 2 : 1;
    const Labels &labels = (metric ? MS : FT)[scale];
    for (int i = 0; i < labels.count; i++) {
        const char s[2] = {labels.g[i].c, 0};
        gfx_text(int16_t(x + 87), labels.g[i].row, s, 0, 9, 1, WHITE);
    }

    static const int DIVISORS[3] = {10, 20, 40};
    // The bar grows one row per divisor units from CENTER_Y, upwards when g_vsi is positive. It is
    // capped at 100 rows, the outer ticks. Example: 850 on scale 1 gives 42 rows up.
    int length = (g_vsi < 0 ? -int(g_vsi) : int(g_vsi)) / DIVISORS[scale];
    if (length > 100)
        length = 100;
    for (int i = 0; i < length; i++)
        gfx_hline(int16_t(x + 76), int16_t(x + 85), int16_t(g_vsi > 0 ? CENTER_Y - i : CENTER_Y + i), MAGENTA);

    // Major ticks fall every 50 rows from 36 to 236, with minor ticks halfway between.
    for (int y : {36, 86, 136, 186, 236})
        gfx_hline(int16_t(x + 75), int16_t(x + 85), int16_t(y), WHITE);
    for (int y : {61, 111, 161, 211})
        gfx_hline(int16_t(x + 75), int16_t(x + 81), int16_t(y), WHITE);
}

// ---- airspeed ---------------------------------------------------------------------------

namespace {

constexpr int16_t ASI_TOP = 26, ASI_BOTTOM = 245;

// Speed units a pixel: the in-view share of the span fills the tape's 219 rows. Kept in
// floating point, so a span below 219 still gives a usable scale.
double asi_units_per_pixel()
{
    // Example: span 200 with 50 in view gives 200/219*0.5, about 0.457 units a pixel. A span or
    // share of 0 falls to smallest, which also keeps the divisions by k off zero.
    const double k = g_settings.asi_span / 219.0 * g_settings.asi_in_view * 0.01;
    const double smallest = 10 / 219.0 * 10 * 0.01;   // smallest span and share the set-up allows
    return k < smallest ? smallest : k;
}

} // namespace

int16_t ins_asi_row(uint16_t speed)
{
    const double k = asi_units_per_pixel();
    // speed and g_ias are each scaled and truncated before subtracting, then clamped to the tape.
    // Example: k 0.5 and g_ias 100 put speed 120 at row 136 - 40 = 96.
    const long y = CENTER_Y - (long(speed / k) - long(g_ias / k));
    return int16_t(y < ASI_TOP ? ASI_TOP : y > ASI_BOTTOM ? ASI_BOTTOM : y);
}

void ins_asi_box(uint8_t colour)
{
    const bool n = narrow();
    const int16_t right = n ? 102 : 120, edge = int16_t(right + 1);
    // A wedge of seven rows either side of CENTER_Y narrows to its point at x 44 and joins the box
    // that holds the digits.
    for (int k = 0; k <= 6; k++) {
        gfx_hline(int16_t(44 + k), right, int16_t(CENTER_Y - k), colour);
        gfx_hline(int16_t(44 + k), right, int16_t(CENTER_Y + k), colour);
    }
    const int top = n ? 122 : 119, bottom = n ? 150 : 153;
    rows(51, right, top, 129, colour);
    rows(51, right, 143, bottom, colour);
    gfx_hline(50, edge, int16_t(top - 1), WHITE);
    gfx_hline(50, edge, int16_t(bottom + 1), WHITE);
    gfx_vline(int16_t(top), int16_t(bottom), edge, WHITE);
    gfx_vline(int16_t(top), 128, 50, WHITE);
    gfx_vline(144, int16_t(bottom), 50, WHITE);
    gfx_draw_line(43, CENTER_Y, 50, 129, WHITE);
    gfx_draw_line(43, CENTER_Y, 50, 143, WHITE);
}

void ins_asi_digits(const char *text, uint8_t colour)
{
    if (narrow())
        gfx_text_fixed(53, 127, text, 0, 20, colour);
    else
        gfx_text_fixed(53, 122, text, 0, 30, colour);
}

void ins_asi_tape()
{
    const SettingsRecord &s = g_settings;
    gfx_dither_rect(0, ASI_TOP, 40, ASI_BOTTOM, BLACK);

    // Colour arcs, later ones over earlier ones.
    rows(40, 49, ins_asi_row(s.vs0), ASI_BOTTOM, RED);
    // The higher speed's row comes first because rows rise as speed rises; an arc whose limits are
    // out of order draws nothing.
    rows(40, 49, ins_asi_row(s.vno), ins_asi_row(s.vs1), GREEN);
    rows(40, 49, ins_asi_row(s.vne), ins_asi_row(s.vno), YELLOW);
    rows(40, 49, ASI_TOP, ins_asi_row(s.vne), RED);
    rows(40, 49, ins_asi_row(s.vs1), ins_asi_row(s.vs0), WHITE);
    // The flap range vfe..vs1 goes last and narrower, from x 44, leaving the outer columns of the
    // arcs beneath it showing.
    rows(44, 49, ins_asi_row(s.vfe), ins_asi_row(s.vs1), WHITE);

    const double k = asi_units_per_pixel();
    const long ias_px = long(g_ias / k);
    char text[16];
    for (int v = 0; v <= s.asi_span; v++) {
        // u is the height above row 260, with g_ias at u 124, row 136. Example: k 0.5, g_ias 100
        // and v 120 give u 164 and row 96, the same row ins_asi_row gives.
        const long u = long(v / k + 124 - ias_px);
        if (u >= 260)
            break;
        if (u <= 10)
            continue;
        const bool tick_row = u > 14 && u < 235;
        if (v % 10 == 0) {
            if (tick_row)
                gfx_hline(35, 49, int16_t(260 - u), WHITE);
            std::snprintf(text, sizeof text, "%3d", v);
            gfx_text10x16_clip_y(3, int16_t(254 - u), text, WHITE, 27, 244);
            // The 4 plus the loop's 1 jumps to the next multiple of 5; until the first multiple is
            // reached, v steps by one.
            v += 4;
        } else if (v % 5 == 0) {
            if (tick_row)
                gfx_hline(38, 49, int16_t(260 - u), WHITE);
            v += 4;
        }
    }

    std::snprintf(text, sizeof text, "%3u", unsigned(g_ias));
    // Over vne, or under vs1 during a flight, the box blinks red and black with g_blink. Over vno
    // it turns yellow with black digits.
    if (g_ias > s.vne || (g_ias < s.vs1 && g_flight_running == 1)) {
        ins_asi_box(g_blink == 1 ? RED : BLACK);
        ins_asi_digits(text, WHITE);
    } else if (g_ias > s.vno) {
        ins_asi_box(YELLOW);
        ins_asi_digits(text, BLACK);
    } else {
        ins_asi_box(BLACK);
        ins_asi_digits(text, WHITE);
    }
    gfx_text(85, 155, SPEED_UNIT_TEXTS[s.speed_unit < 3 ? s.speed_unit : 0], 0, 8, 0, WHITE);
}
