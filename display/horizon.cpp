/*
 * Draws the attitude instruments about a centre column cx: the sky and ground horizon, pitch
 * ladder, two styles of bank scale, the aircraft symbol, slip ball, turn-rate bar and the failure
 * crosses or box. Pitch and bank come through ins_attitude_pitch and ins_attitude_bank, and banked
 * turns them into screen points by rotating about (cx, ATT_CENTER_Y), with 4 pixels for each
 * degree of pitch. ins_horizon clips the horizon segment and has ins_horizon_edge collect its
 * pixels into g_horizon_pts_x/y and g_horizon_pts_count. It then paints sky and ground runs out
 * from each collected pixel. Clipping goes through gfx_clip_line, whose results are read back from
 * g_clip_x1..g_clip_y2, so those globals must be read before the next clip overwrites them.
 */
#include "display/horizon.h"

#include <initializer_list>

#include "display/flight_boxes.h"
#include "display/main_display.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "unitdata/autopilot.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

uint8_t g_attitude_exceeded;
uint8_t g_compass_type;
uint16_t g_horizon_pts_count;

namespace {

// Last screen row; the column and row fills run down to it so that the ground reaches the bottom
// edge.
constexpr int16_t BOTTOM = GFX_HEIGHT - 1;
constexpr int PITCH_PIXELS = 4;   // pixels a degree of pitch
constexpr int HORIZON_HALF = 300; // half the horizon segment: reaches past every corner

// Any non-zero ground_color setting gives green; zero gives brown.
uint8_t ground_colour()
{
    return g_settings.ground_color ? GROUND_GREEN : GROUND_BROWN;
}

// Screen point of (x, y), taken about the attitude centre and turned with the bank.
GfxPoint banked(int16_t cx, int x, int y)
{
    int bank = ins_attitude_bank();
    // Since y grows downward, a positive bank turns points clockwise on screen: at bank 90 the
    // relative point (10, 0) lands near (cx, 146). At bank 0 a point is only shifted, from (x, y)
    // to (cx + x, 136 + y).
    GfxPoint p = gfx_rotate_point(x, y, gfx_cos_deg(bank), gfx_sin_deg(bank));
    return {int16_t(cx + p.x), int16_t(ATT_CENTER_Y + p.y)};
}

// Clips a segment to the attitude area and draws what is left; false when nothing is.
bool draw_clipped(GfxPoint a, GfxPoint b, uint8_t colour)
{
    // gfx_clip_line leaves the clipped ends in g_clip_x1..g_clip_y2; callers such as
    // ins_pitch_ladder read them after a true return.
    if (!gfx_clip_line(a.x, a.y, b.x, b.y))
        return false;
    gfx_draw_line(g_clip_x1, g_clip_y1, g_clip_x2, g_clip_y2, colour);
    return true;
}

// Sky and ground around the collected horizon pixels. Runs include the point itself; the
// white line is drawn over the points afterwards.
enum Run { COL_ABOVE, COL_BELOW, ROW_LEFT, ROW_RIGHT };

// Which two runs paint each horizon pixel: first_run takes sky when first_sky is set and ground
// otherwise, and second_run takes the other colour.
struct FillCase {
    Run first_run;
    bool first_sky;   // the first run is sky, the second ground (or the other way round)
    Run second_run;
};

// COL_ABOVE paints column x from row 0 down to y and COL_BELOW from y to BOTTOM; ROW_LEFT paints
// row y from column 0 to x and ROW_RIGHT from x to right. A pixel's pair of runs therefore covers
// its whole column or row.
void run(Run r, int16_t x, int16_t y, int16_t right, uint8_t c)
{
    switch (r) {
    case COL_ABOVE: gfx_vline(0, y, x, c); break;
    case COL_BELOW: gfx_vline(y, BOTTOM, x, c); break;
    case ROW_LEFT: gfx_hline(0, x, y, c); break;
    case ROW_RIGHT: gfx_hline(x, right, y, c); break;
    }
}

// Paints whole rows y0..y1 from column 0 to right; when y1 is below y0 (for example y1 = -1 when
// last_y is 0) nothing is drawn.
void fill_rows(int16_t y0, int16_t y1, int16_t right, uint8_t c)
{
    for (int16_t y = y0; y <= y1; y++)
        gfx_hline(0, right, y, c);
}

// Paints columns x0..x1 down the full height, one row at a time.
void fill_columns(int16_t x0, int16_t x1, uint8_t c)
{
    for (int16_t y = 0; y <= BOTTOM; y++)
        gfx_hline(x0, x1, y, c);
}

} // namespace

GfxPoint gfx_rotate_point(int x, int y, float cos_a, float sin_a)
{
    return {int16_t(x * cos_a - y * sin_a), int16_t(x * sin_a + y * cos_a)};
}

int16_t ins_attitude_pitch()
{
    return g_pitch > 90 ? 90 : g_pitch < -90 ? -90 : g_pitch;
}

int16_t ins_attitude_bank()
{
    // Folds the wrapped value into a signed range: 270 becomes -90, 180 becomes -180 and 179 stays
    // 179.
    const int b = nav_wrap_degrees(g_bank);
    return int16_t(b >= 180 ? b - 360 : b);
}

void ins_horizon_edge(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    // Bresenham walk with one point per step along the longer axis; the shorter axis steps when
    // the error term e is positive, so every column and every row between the two ends gets at
    // least one point.
    int dx = gfx_abs(x2 - x1), dy = gfx_abs(y2 - y1);
    int sx = x1 > x2 ? -1 : 1, sy = y1 > y2 ? -1 : 1;
    // Both ends count, hence the +1; points past HORIZON_PTS are not stored.
    int steps = (dx >= dy ? dx : dy) + 1;
    if (steps > HORIZON_PTS)
        steps = HORIZON_PTS;
    int x = x1, y = y1;
    // Example from (0,10) to (4,12): dx is 4, dy is 2, and e starts at 0 and then alternates 4, 0,
    // 4, 0. This gives (0,10) (1,10) (2,11) (3,11) (4,12), so the last point is end 2.
    int e = dx >= dy ? 2 * dy - dx : 2 * dx - dy;
    for (int i = 0; i < steps; i++) {
        g_horizon_pts_x[i] = int16_t(x);
        g_horizon_pts_y[i] = int16_t(y);
        if (dx >= dy) {
            x += sx;
            if (e > 0) {
                y += sy;
                e += 2 * dy - 2 * dx;
            } else {
                e += 2 * dy;
            }
        } else {
            y += sy;
            if (e > 0) {
                x += sx;
                e += 2 * dx - 2 * dy;
            } else {
                e += 2 * dx;
            }
        }
    }
    g_horizon_pts_count = uint16_t(steps);
}

void ins_horizon(int16_t cx, int16_t right)
{
    const uint8_t G = ground_colour(), S = SKY;
    const int pitch = ins_attitude_pitch();
    // The horizon is a 600-pixel segment through the attitude centre, moved 4 pixels down for each
    // degree of pitch before the bank turns it; at pitch 10 and bank 0 it runs along row 176.
    GfxPoint a = banked(cx, -HORIZON_HALF, PITCH_PIXELS * pitch);
    GfxPoint b = banked(cx, HORIZON_HALF, PITCH_PIXELS * pitch);
    // When no part of the segment is on screen, or the point buffer is missing, the whole screen
    // is one colour: ground for a negative pitch, sky otherwise.
    if (!gfx_clip_line(a.x, a.y, b.x, b.y) || !g_horizon_pts_x) {
        gfx_fill_screen(pitch < 0 ? G : S);
        return;
    }
    // The clipped ends are kept as locals because g_clip_* is overwritten by any later clip. These
    // ends decide which borders the horizon meets and where the white line goes.
    const int16_t x1 = g_clip_x1, y1 = g_clip_y1, x2 = g_clip_x2, y2 = g_clip_y2;
    ins_horizon_edge(x1, y1, x2, y2);
    const int n = g_horizon_pts_count;
    // Point 0 is end 1 and point n-1 is end 2, unless the walk stopped at HORIZON_PTS.
    const int16_t first_x = g_horizon_pts_x[0], first_y = g_horizon_pts_y[0];
    const int16_t last_x = g_horizon_pts_x[n - 1], last_y = g_horizon_pts_y[n - 1];

    // The sky lies left of the walk from end 1 to end 2; the first matching case wins.
    FillCase fc;
    // End 1 on the left edge and end 2 on the right: walking rightward the left hand points up, so
    // columns above the line are sky and those below are ground.
    if (x1 == 0 && x2 == right) {
        fc = {COL_BELOW, false, COL_ABOVE};
    } else if (x1 == right && x2 == 0) {
        fc = {COL_ABOVE, false, COL_BELOW};
    } else if (y1 == 0 && y2 == BOTTOM) {
        fc = {ROW_RIGHT, true, ROW_LEFT};
    } else if (y1 == BOTTOM && y2 == 0) {
        fc = {ROW_LEFT, true, ROW_RIGHT};
    } else if (x2 == 0 && y1 == BOTTOM) {
        fc = {COL_ABOVE, false, COL_BELOW};
        fill_columns(first_x, right, G);
    } else if (x1 == 0 && y2 == BOTTOM) {
        fc = {COL_ABOVE, true, COL_BELOW};
        fill_columns(last_x, right, S);
    } else if (x2 == right && y1 == BOTTOM) {
        fc = {ROW_RIGHT, false, ROW_LEFT};
        // Rows above last_y, where the line meets the right edge, are entirely sky; when last_y is
        // 0 the range is empty.
        fill_rows(0, int16_t(last_y - 1), right, S);
    } else if (x1 == right && y2 == BOTTOM) {
        fc = {ROW_RIGHT, true, ROW_LEFT};
        fill_rows(0, int16_t(first_y - 1), right, G);
    } else if (x1 == 0 && y2 == 0) {
        fc = {ROW_RIGHT, false, ROW_LEFT};
        if (first_y != 0)
            fill_rows(first_y, BOTTOM, right, G);
    } else if (x2 == 0 && y1 == 0) {
        fc = {ROW_RIGHT, true, ROW_LEFT};
        fill_rows(last_y, BOTTOM, right, S);
    } else if (y1 == 0 && x2 == right) {
        fc = {ROW_LEFT, false, ROW_RIGHT};
        if (last_y != 0)
            fill_rows(last_y, BOTTOM, right, G);
    } else if (x1 == right && y2 == 0) {
        fc = {ROW_RIGHT, false, ROW_LEFT};
        fill_rows(first_y, BOTTOM, right, S);
    } else {
        // Ends off the border cannot come from a full-length horizon; never leave the last
        // frame showing through.
        gfx_fill_screen(pitch < 0 ? G : S);
        gfx_draw_line(x1, y1, x2, y2, WHITE);
        return;
    }
    const uint8_t c1 = fc.first_sky ? S : G, c2 = fc.first_sky ? G : S;
    // Each pixel paints its column or row on both sides. Because the walk leaves no column or row
    // between the ends without a point, the runs together cover the whole span.
    for (int i = 0; i < n; i++) {
        run(fc.first_run, g_horizon_pts_x[i], g_horizon_pts_y[i], right, c1);
        run(fc.second_run, g_horizon_pts_x[i], g_horizon_pts_y[i], right, c2);
    }
    gfx_draw_line(x1, y1, x2, y2, WHITE);
}

void ins_banked_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, int16_t cx)
{
    // y values arrive as screen rows and are made relative to ATT_CENTER_Y here; banked adds the
    // centre back after turning them.
    draw_clipped(banked(cx, x1, y1 - ATT_CENTER_Y), banked(cx, x2, y2 - ATT_CENTER_Y), colour);
}

void ins_pitch_ladder(int16_t cx)
{
    // Marks every 5 degrees, up to 20 each way. With y = 4 * (p + pitch), mark -10 sits 40 pixels
    // above the horizon, so negative marks lie above it.
    static const int8_t MARKS[] = {-20, -15, -10, -5, 5, 10, 15, 20};
    const int pitch = ins_attitude_pitch(), bank = ins_attitude_bank();
    for (int p : MARKS) {
        const bool long_mark = p % 10 == 0;
        // Multiples of 10 get 80-pixel marks with end ticks; the others get 40-pixel marks.
        const int half = long_mark ? 40 : 20;
        const int y = PITCH_PIXELS * (p + pitch);
        if (!draw_clipped(banked(cx, -half, y), banked(cx, half, y), WHITE) || !long_mark)
            continue;
        // End ticks point toward the horizon.
        const GfxPoint ends[2] = {{g_clip_x1, g_clip_y1}, {g_clip_x2, g_clip_y2}};
        // At bank 0, bank + 90 points down the screen, so marks above the horizon tick downward
        // and marks below tick upward, each tick 10 pixels long.
        const int a = p < 0 ? bank + 90 : bank - 90;
        for (GfxPoint e : ends) {
            GfxPoint tip = {int16_t(e.x + int(10 * gfx_cos_deg(a))), int16_t(e.y + int(10 * gfx_sin_deg(a)))};
            draw_clipped(tip, e, WHITE);
        }
    }
}

void ins_bank_indicator_fixed(int16_t cx)
{
    // x offsets are relative to cx, and y values are absolute screen rows.
    auto px = [cx](int x, int y) { gfx_put_pixel(int16_t(cx + x), int16_t(y), WHITE); };
    auto col = [cx](int x, int y0, int y1) { gfx_vline(int16_t(y0), int16_t(y1), int16_t(cx + x), WHITE); };
    auto row = [cx](int x0, int x1, int y) { gfx_hline(int16_t(cx + x0), int16_t(cx + x1), int16_t(y), WHITE); };

    // Wing bars.
    for (int s : {-1, 1}) {
        // Three rows, 135..137, with the middle row one pixel longer at each end.
        row(s > 0 ? 71 : -96, s > 0 ? 96 : -71, 135);
        row(s > 0 ? 71 : -96, s > 0 ? 96 : -71, 137);
        row(s > 0 ? 70 : -97, s > 0 ? 97 : -70, 136);
    }
    // Zero mark.
    row(-4, 4, 48);
    row(-3, 3, 49);
    row(-3, 3, 50);
    row(-2, 2, 51);
    row(-2, 2, 52);
    px(-1, 53), px(-1, 54), px(1, 53), px(1, 54);
    col(0, 53, 66);
    // Scale marks: 10, 20, 30, 45 and 60 degrees.
    for (int s : {-1, 1}) {
        col(14 * s, 62, 64), col(13 * s, 65, 67);
        col(26 * s, 65, 66), col(25 * s, 67, 68), col(24 * s, 69, 70);
        for (int i = 0; i < 5; i++)
            px((54 - i) * s, 82 + i);
    }
    px(41, 65), col(40, 66, 67), col(39, 68, 69), px(38, 70), col(37, 71, 72), col(36, 73, 74), px(35, 75);
    col(-41, 65, 66), col(-40, 67, 68), col(-39, 69, 70), col(-38, 71, 72), col(-37, 73, 74), px(-36, 75);
    static const int8_t R60[][2] = {{71, 95}, {70, 95}, {69, 96}, {68, 96}, {67, 97}, {66, 97},
                                    {65, 98}, {64, 98}, {63, 99}, {62, 99}, {61, 100}};
    static const int8_t L60[][2] = {{-71, 95}, {-69, 96}, {-70, 96}, {-67, 97}, {-68, 97}, {-66, 98},
                                    {-65, 99}, {-64, 99}, {-63, 100}, {-62, 100}, {-61, 101}};
    for (auto &p : R60)
        px(p[0], p[1]);
    for (auto &p : L60)
        px(p[0], p[1]);

    // The pointer turns with the bank over the fixed scale.
    const int e = (270 + ins_attitude_bank() + 360) % 360;
    auto at = [cx](int angle, int r) {
        // e + 4 can reach 363; it is folded back into 0..359 here.
        angle = (angle + 360) % 360;
        return GfxPoint{int16_t(cx + int(r * gfx_cos_deg(angle)) + 1),
                        int16_t(ATT_CENTER_Y + int(r * gfx_sin_deg(angle)))};
    };
    // The tip is at radius 68 and the two base corners at radius 60, four degrees to either side.
    const GfxPoint t = at(e, 68), a = at(e + 4, 60), b = at(e - 4, 60);
    gfx_draw_line(t.x, t.y, a.x, a.y, WHITE);
    gfx_draw_line(t.x, t.y, b.x, b.y, WHITE);
    gfx_draw_line(a.x, a.y, b.x, b.y, WHITE);
}

void ins_bank_indicator_rotating(int16_t cx)
{
    // Every piece goes through ins_banked_line, so the whole scale, wings included, turns with the
    // bank about (cx, ATT_CENTER_Y).
    auto line = [cx](int x1, int y1, int x2, int y2) {
        ins_banked_line(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), WHITE, cx);
    };
    // Wings.
    line(-97, 136, -70, 136);
    // Besides the centre line, each column of a bar is stroked 3 pixels tall, so the bar stays
    // solid once it is turned.
    for (int x = -71; x >= -96; x--)
        line(x, 135, x, 137);
    line(70, 136, 97, 136);
    for (int x = 71; x <= 96; x++)
        line(x, 135, x, 137);
    // Zero mark.
    line(-4, 48, 4, 48);
    line(-3, 49, 3, 49);
    line(-3, 50, 3, 50);
    line(-2, 51, 2, 51);
    line(-2, 52, 2, 52);
    line(-1, 53, 1, 53);
    line(-1, 54, 1, 54);
    line(0, 48, 0, 54);
    for (int s : {-1, 1}) {
        line(4 * s, 48, 4 * s, 49);
        line(3 * s, 48, 3 * s, 50);
        line(2 * s, 48, 2 * s, 51);
        line(2 * s, 48, 2 * s, 52);
        line(1 * s, 48, 1 * s, 53);
        line(1 * s, 48, 1 * s, 54);
    }
    line(0, 53, 0, 66);
    // Scale lines.
    line(14, 62, 13, 67), line(26, 65, 24, 70), line(41, 65, 35, 75), line(54, 82, 50, 86), line(71, 95, 61, 100);
    line(-14, 62, -13, 67), line(-26, 65, -24, 70), line(-41, 65, -36, 75), line(-54, 82, -50, 86),
        line(-71, 95, -61, 101);
    // The pointer stays put while the scale turns.
    gfx_draw_line(int16_t(cx - 4), 76, int16_t(cx + 4), 76, WHITE);
    gfx_draw_line(cx, 68, int16_t(cx + 4), 76, WHITE);
    gfx_draw_line(int16_t(cx - 4), 76, cx, 68, WHITE);
}

void ins_center_symbol(int16_t cx)
{
    auto row = [cx](int x0, int x1, int y) { gfx_hline(int16_t(cx + x0), int16_t(cx + x1), int16_t(y), WHITE); };
    // Ring: half-runs (outer, inner) a row pair, mirrored about row 136.
    struct RingRow { int8_t dy, outer, inner; };
    // Example {3, 12, 7}: rows 133 and 139 get -12..-7 and 7..12. Rows with inner 0, such as dy
    // 12, are drawn solid (-3..3 for dy 12) and close the ring at top and bottom.
    static const RingRow RING[] = {{3, 12, 7}, {4, 11, 7}, {5, 11, 6}, {6, 10, 4}, {7, 10, 3},
                                   {8, 9, 0}, {9, 8, 0}, {10, 7, 0}, {11, 5, 0}, {12, 3, 0}};
    for (auto r : RING) {
        for (int y : {ATT_CENTER_Y - r.dy, ATT_CENTER_Y + r.dy}) {
            if (r.inner == 0) {
                row(-r.outer, r.outer, y);
            } else {
                row(-r.outer, -r.inner, y);
                row(r.inner, r.outer, y);
            }
        }
    }
    // Fin.
    static const int8_t FIN_TOP[] = {109, 108, 107, 108, 109};
    // Five columns, cx-2..cx+2, run from their FIN_TOP row down to 124, with the middle column
    // highest at 107.
    for (int i = 0; i < 5; i++)
        gfx_vline(FIN_TOP[i], 124, int16_t(cx - 2 + i), WHITE);
    // Stub wings.
    for (int s : {-1, 1}) {
        // Rows 134..138 widen from 38 to 40 at row 136, and each starts 8 pixels out from cx.
        for (int y : {134, 138})
            s < 0 ? row(-38, -8, y) : row(8, 38, y);
        for (int y : {135, 137})
            s < 0 ? row(-39, -8, y) : row(8, 39, y);
        s < 0 ? row(-40, -8, 136) : row(8, 40, 136);
    }
}

void ins_slip_ball(int16_t cx)
{
    // The offset from the calibrated zero is doubled with the sensitivity setting and held to ±150
    // pixels: a slip of 130 against a zero of 100, with sensitivity on, puts the ball at cx + 60.
    int d = int(g_slip) - int(g_settings.slip_zero);
    if (g_settings.slip_sensitivity)
        d *= 2;
    d = d < -150 ? -150 : d > 150 ? 150 : d;
    const int16_t c = int16_t(cx + d);
    // Half widths of the black ball rows 254..268 and of the white outline rows 253..269.
    static const int8_t BALL[] = {2, 4, 5, 6, 6, 7, 7, 7, 7, 7, 6, 6, 5, 4, 2};
    for (int i = 0; i < 15; i++)
        gfx_hline(int16_t(c - BALL[i]), int16_t(c + BALL[i]), int16_t(254 + i), BLACK);
    gfx_hline(int16_t(c - 2), int16_t(c + 2), 253, WHITE);
    gfx_hline(int16_t(c - 2), int16_t(c + 2), 269, WHITE);
    // Short outline pieces at ±3 and ±4 round off the top and bottom black rows; rows 255..267
    // each get one white pixel just past both ends of the black.
    for (int y : {254, 268}) {
        for (int x : {-4, -3, 3, 4})
            gfx_put_pixel(int16_t(c + x), int16_t(y), WHITE);
    }
    for (int i = 1; i < 14; i++) {
        gfx_put_pixel(int16_t(c - BALL[i] - 1), int16_t(254 + i), WHITE);
        gfx_put_pixel(int16_t(c + BALL[i] + 1), int16_t(254 + i), WHITE);
    }
    // Guide lines fixed about cx rather than the ball, drawn last so that they stay on top of it.
    for (int x : {-11, -10, 10, 11})
        gfx_vline(251, 271, int16_t(cx + x), WHITE);
}

void ins_turn_rate_bar(int16_t cx, int16_t y)
{
    // Twice the turn rate, held to ±70 pixels; a rate of 10 gives a bar from cx to cx + 19 across
    // rows y..y + 9.
    int w = 2 * int(g_turn_rate);
    w = w < -70 ? -70 : w > 70 ? 70 : w;
    const int16_t bottom = int16_t(y + 9);
    if (w > 0)
        gfx_fill_rect(cx, y, int16_t(cx + w - 1), bottom, MAGENTA);
    else if (w < 0)
        gfx_fill_rect(int16_t(cx + w + 1), y, cx, bottom, MAGENTA);
    // The 3-pixel centre stub is drawn in every case, so a zero rate still shows something.
    gfx_fill_rect(int16_t(cx - 1), y, int16_t(cx + 1), bottom, MAGENTA);
    // White marks at ±59..60 pixels; the bar can run up to 10 pixels past them.
    for (int x : {-60, -59, 59, 60})
        gfx_vline(y, bottom, int16_t(cx + x), WHITE);
}

void ins_no_attitude_label(int16_t cx)
{
    gfx_text(cx, 77, "GPS FLIGHT PATH", 0, 8, 0, RED);
    gfx_text(cx, 90, "NO ATTITUDE", 0, 8, 0, RED);
}

namespace {

// Split-layout rectangles lie 70 columns left of the full ones, except the G readout's.
void layout_cross(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    // Any non-zero page index counts as the split layout.
    const int16_t shift = g_main_page_index ? 70 : 0;
    ins_red_cross(int16_t(x0 - shift), y0, int16_t(x1 - shift), y1);
}

} // namespace

void ins_attitude_exceeded(int16_t cx)
{
    const uint8_t source = g_settings.attitude_source;
    // The slip ball is crossed when it is shown, a compass mode is set and g_compass_present is
    // zero.
    const bool slip_cross = g_settings.slip_ball_display == 1 && g_compass_type && !g_compass_present;
    // Attitude sources 2 and above show only the slip cross.
    if (source >= 2) {
        if (slip_cross)
            layout_cross(190, 251, 290, 271);
        return;
    }
    // With no AHRS, crosses go over the attitude area, the slip ball (for source 0 or the slip
    // cross), the turn-rate bar and, for source 0, the G readout. The G box moves 119 columns on
    // split pages, not 70. The early return means the EXCEEDED box needs AHRS present.
    if (!g_ahrs_present) {
        layout_cross(185, 91, 295, 181);
        if (g_settings.slip_ball_display == 1 && (source == 0 || slip_cross))
            layout_cross(190, 251, 290, 271);
        if (g_settings.turn_rate_display == 1)
            layout_cross(190, 35, 290, 44);
        if (source == 0 && g_settings.gforce_display == 1) {
            if (g_main_page_index)
                ins_red_cross(226, 214, 261, 224);
            else
                ins_red_cross(345, 214, 380, 224);
        }
        return;
    }
    // Reached only when the source is below 2 and AHRS is present.
    if (g_attitude_exceeded) {
        gfx_draw_rect(int16_t(cx - 64), 113, int16_t(cx + 64), 159, WHITE);
        gfx_fill_rect(int16_t(cx - 63), 114, int16_t(cx + 63), 158, RED);
        gfx_text(cx, 115, "ATTITUDE", 0, 12, 0, WHITE);
        gfx_text(cx, 136, "EXCEEDED", 0, 12, 0, WHITE);
    }
}
