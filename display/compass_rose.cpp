/*
 * Draws the small heading dial and the navigation data box beside it, at a centre or anchor point
 * the caller gives. Every mark is placed by on_dial, which wraps a screen angle and puts a point
 * at a radius. The card ticks and the N/E/S/W letters are offset by ins_display_heading, so the
 * card turns under a fixed lubber line at the top. The course pointer, CDI dots, deviation bar,
 * heading bug and track mark read the navigation, GPS and settings globals on every call, so the
 * dial shows whatever those hold when it is drawn.
 */
#include "display/compass_rose.h"

#include <cstdio>
#include <initializer_list>

#include "display/gps_page.h"
#include "display/heading_tape.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "nav/nav_state.h"
#include "unitdata/autopilot.h"
#include "unitdata/gps.h"
#include "unitdata/settings.h"

namespace {

struct Point {
    int16_t x, y;
};

// Wraps the angle with nav_wrap_degrees before taking its cosine and sine; the offsets are cut to
// whole pixels when cast back to int.
Point on_dial(int16_t a, int16_t b, int angle, int radius)
{
    angle = nav_wrap_degrees(angle);
    return {int16_t(a + int(radius * gfx_cos_deg(angle))), int16_t(b + int(radius * gfx_sin_deg(angle)))};
}

void radial(int16_t a, int16_t b, int angle, int r0, int r1, uint8_t colour, bool thick)
{
    Point p = on_dial(a, b, angle, r0), q = on_dial(a, b, angle, r1);
    if (thick)
        gfx_draw_thick_line(p.x, p.y, q.x, q.y, colour);
    else
        gfx_draw_line(p.x, p.y, q.x, q.y, colour);
}

void thick(Point p, Point q, uint8_t colour)
{
    gfx_draw_thick_line(p.x, p.y, q.x, q.y, colour);
}

// Pixels of deviation a tenth of a nautical mile, by the CDI scale.
constexpr float DEVIATION_FACTORS[4] = {-1.0f, -0.5f, -0.2f, -0.1f};

} // namespace

// Ticks on multiples of 30 card degrees are majors and start 5 px further in. On the small dial a
// major runs from radius 45 to 54 and a minor from 50 to 54. On the large dial they start at 95 or
// 100, run to 105 and are drawn thick. Subtracting the display heading turns the card with it.
void ins_rose_tick(int16_t a, int16_t b, int card_degree, uint8_t large)
{
    const int d = nav_wrap_degrees(360 - card_degree - ins_display_heading());
    const bool major = card_degree % 30 == 0;
    const int inner = large ? (major ? 95 : 100) : (major ? 45 : 50);
    radial(a, b, d, inner, large ? 105 : 54, LABEL_GREY, large);
}

// type picks the font (1 gives 9, 2 gives 10, any other value 8) and the upward nudge (7 px for
// type 0, 9 otherwise). The anchor sits at radius 40, or 80 on the large dial.
void ins_rose_label(int16_t a, int16_t b, const char *text, int angle, uint8_t large, uint8_t type)
{
    const Point p = on_dial(a, b, angle, large ? 80 : 40);
    const int font = type == 1 ? 9 : type == 2 ? 10 : 8;
    gfx_text(int16_t(p.x + 1), int16_t(p.y - (type == 0 ? 7 : 9)), text, 0, font, 0, WHITE);
}

void ins_rose_dot(int16_t a, int16_t b, int angle, int radius)
{
    const Point p = on_dial(a, b, angle, radius);
    gfx_draw_circle(p.x, p.y, 2, LABEL_GREY);
}

void ins_compass_rose(int16_t a, int16_t b)
{
    const int h = ins_display_heading();
    // q is the screen angle of east on the card; north is 90 less. Example: at heading 90, N lands
    // at 180 (left) and E at 270 (top).
    const int q = 360 - h;
    for (int card = 0; card < 360; card += 10)
        ins_rose_tick(a, b, card, 0);
    // Three adjacent one-pixel lines from b - 58 to b - 46 make a 3 px wide mark above the card
    // that never turns.
    for (int dx = -1; dx <= 1; dx++)
        gfx_vline(int16_t(b - 58), int16_t(b - 46), int16_t(a + dx), YELLOW);
    ins_rose_label(a, b, "N", q - 90, 0, 0);
    ins_rose_label(a, b, "E", q, 0, 0);
    ins_rose_label(a, b, "S", q + 90, 0, 0);
    ins_rose_label(a, b, "W", q + 180, 0, 0);

    // The course pointer shows the way to go relative to the track (or the heading without a fix).
    const bool fix = g_gps_valid == 1;
    int r;
    if (g_goto_active == 1)
        r = g_nav_bearing - g_gps_track;
    else if (fix)
        r = g_heading_bug - g_gps_track;
    else
        r = g_heading_bug - h;
    r = nav_wrap_degrees(r);
    const uint8_t pointer = fix ? MAGENTA : YELLOW;
    // r counts from the top of the dial, and subtracting 90 turns it into a screen angle. r = 0
    // gives s = 270, straight up; r = 90 gives 0, to the right.
    const int s = nav_wrap_degrees(r - 90);

    // Three CDI dots on each side, at radii 10, 20 and 30, square to the pointer.
    for (int radius : {10, 20, 30}) {
        ins_rose_dot(a, b, s + 90, radius);
        ins_rose_dot(a, b, s - 90, radius);
    }
    // The shaft runs from radius 13 to 33. The head is two lines from 15 degrees either side at
    // radius 22 to the tip at 33, and the tail lies opposite. The space inside radius 13 is left
    // for the deviation bar.
    radial(a, b, s, 13, 33, pointer, true);
    thick(on_dial(a, b, s + 15, 22), on_dial(a, b, s, 33), pointer);
    thick(on_dial(a, b, s - 15, 22), on_dial(a, b, s, 33), pointer);
    radial(a, b, s + 180, 13, 33, pointer, true);

    // Deviation bar, moved sideways by the cross-track error.
    const float factor = DEVIATION_FACTORS[g_settings.cdi_scale < 4 ? g_settings.cdi_scale : 3];
    // The factor is negative and chosen with cdi_scale held to at most 3. A positive cross-track
    // error therefore moves the bar toward s + 90, by at most 35 px. Example: an error of 20 at
    // scale 1 gives 20 × -0.5 = -10 px.
    float devf = float(g_nav_xtrack) * factor;
    devf = devf < -35 ? -35 : devf > 35 ? 35 : devf;
    const int dev = int(devf);
    const int across = nav_wrap_degrees(s - 90);
    const int ox = int(dev * gfx_cos_deg(across)), oy = int(dev * gfx_sin_deg(across));
    Point p = on_dial(a, b, s, 13), e = on_dial(a, b, s + 180, 13);
    thick({int16_t(p.x + ox), int16_t(p.y + oy)}, {int16_t(e.x + ox), int16_t(e.y + oy)}, pointer);

    if (g_settings.heading_bug_on == 1) {
        // Expanding q + dp - (360 - bug) gives heading_bug - h - 90 + dp, which is the bug's
        // bearing relative to the heading as a screen angle. Skipping dp -2..2 leaves two 4-degree
        // blocks with a 5-degree gap between them, on the ring from radius 47 to 54.
        const int bug = nav_wrap_degrees(g_heading_bug - 90);
        for (int dp = -6; dp <= 6; dp++) {
            if (dp >= -2 && dp <= 2)
                continue;
            radial(a, b, q + dp - (360 - bug), 47, 54, YELLOW, false);
        }
    }
    if (fix) {
        // Uses the same formula for the track. dp -2..2 fills exactly the 5 degrees the bug leaves
        // open, so a track lying on the bug fills the bug's gap.
        const int t = nav_wrap_degrees(ins_display_track() - 90);
        for (int dp = -2; dp <= 2; dp++)
            radial(a, b, q + dp - (360 - t), 47, 54, pointer, false);
    }
}

// Labels sit 40 px left of x and values 5 px right of it, in rows 15 px apart below the
// destination name. Without an active goto, the time, distance and course rows show dashes; the
// track row is filled by gps_format_track in both cases.
void ins_nav_box(int16_t x, int16_t y)
{
    const bool dest = g_goto_active == 1;
    const int16_t lx = int16_t(x - 40), vx = int16_t(x + 5);
    char text[24];
    auto row = [&](int dy, const char *label, const char *value) {
        gfx_text(lx, int16_t(y + dy), label, 0, 8, 1, LABEL_GREY);
        gfx_text(vx, int16_t(y + dy), value, 0, 8, 1, WHITE);
    };

    if (dest) {
        gfx_text(x, y, g_nav_dest_name, 0, 8, 0, WHITE);
        char ete[8], eta[8];
        nav_format_ete(ete);   // the arrival time is counted from the time to go
        nav_format_eta(eta);
        row(15, "ETA:", eta);
        row(30, "ETE:", ete);
    } else {
        row(15, "ETA:", "--:--");
        row(30, "ETE:", "--:--");
    }
    gps_format_track(text);
    row(45, "TRK:", text);
    if (dest) {
        // The distance is held in kilometres and converted by nav_distance_to_unit, then printed
        // as a whole number.
        std::snprintf(text, sizeof text, "%ld", long(nav_distance_to_unit(uint32_t(g_nav_distance_km))));
        row(60, "DTW:", text);
        std::snprintf(text, sizeof text, "%d\xB0M", g_nav_bearing_mag);
        row(75, "CRS:", text);
    } else {
        row(60, "DTW:", "-----");
        row(75, "CRS:", "---\xB0");
    }
}
