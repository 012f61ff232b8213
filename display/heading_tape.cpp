/*
 * Draws the heading tape along the top of the display, stepping a fixed number of pixels per
 * degree. The tape shows ticks, three-digit numbers or compass letters, the heading bug, the GPS
 * track pointer, the goto bearing chevron and, last, the boxed heading readout. ins_heading_tape
 * drives the other helpers, each of which draws its marker at a given x on fixed rows near the
 * tape. g_heading_bug holds the bug's heading in degrees and is compared with each tape degree.
 */
#include "display/heading_tape.h"

#include <cstdio>
#include <initializer_list>

#include "display/flight_boxes.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "nav/nav_state.h"
#include "unitdata/autopilot.h"
#include "unitdata/gps.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

int16_t g_heading_bug;

namespace {

constexpr int16_t TAPE_END = 416;   // the full layout's tape stops short of the baro box

// Compass letters that replace the number at a multiple of 30 degrees, or nullptr.
const char *tape_letters(int d)
{
    // Index d / 30 runs 0 to 11 for d from 0 to 359. Setting 1 gives letters only at the four
    // cardinal points, setting 2 at every 30 degrees, and anything else keeps numbers.
    static const char *const CARDINAL[12] = {"N", nullptr, nullptr, "E", nullptr, nullptr,
                                             "S", nullptr, nullptr, "W", nullptr, nullptr};
    static const char *const POINTS[12] = {"N", "NNE", "ENE", "E", "ESE", "SSE",
                                           "S", "SSW", "WSW", "W", "WNW", "NNW"};
    if (d % 30 != 0)
        return nullptr;
    if (g_settings.compass_tape == 1)
        return CARDINAL[d / 30];
    if (g_settings.compass_tape == 2)
        return POINTS[d / 30];
    return nullptr;
}

} // namespace

int16_t ins_display_heading()
{
    return nav_wrap_degrees(g_settings.heading_mode == 1 ? g_heading : g_heading_mag);
}

int16_t ins_display_track()
{
    return nav_wrap_degrees(g_settings.heading_mode == 1 ? g_gps_track : g_gps_track_mag);
}

void ins_tape_tick(int16_t y0, int16_t y1, int16_t x, int16_t x_right)
{
    // Ticks left of x 70 or within 20 px of the right end are skipped.
    if (x >= 70 && x <= x_right - 20)
        gfx_vline(y0, y1, x, WHITE);
}

void ins_tape_pointer(int16_t x)
{
    // Downward triangle over rows 24 to 29, shrinking from 13 px wide to 3, with its tip pixel on
    // row 30.
    for (int i = 0; i <= 5; i++)
        gfx_hline(int16_t(x - 6 + i), int16_t(x + 6 - i), int16_t(24 + i), MAGENTA);
    gfx_put_pixel(x, 30, MAGENTA);
}

void ins_tape_bug(int16_t x, uint8_t colour)
{
    gfx_hline(int16_t(x - 15), int16_t(x + 15), 32, colour);
    // A bar on row 32 with a V-shaped gap above it, widening by one pixel per row up to row 25.
    for (int i = 0; i <= 6; i++) {
        gfx_hline(int16_t(x - 15), int16_t(x - 1 - i), int16_t(31 - i), colour);
        gfx_hline(int16_t(x + 1 + i), int16_t(x + 15), int16_t(31 - i), colour);
    }
}

void ins_bearing_chevron(int16_t x)
{
    gfx_draw_thick_line(int16_t(x - 7), 25, int16_t(x - 1), 31, MAGENTA);
    gfx_draw_thick_line(int16_t(x + 1), 31, int16_t(x + 7), 25, MAGENTA);
}

void ins_heading_tape(int16_t cx, int16_t x_left, int16_t x_right, int16_t degrees, int16_t left_degrees)
{
    const int16_t h = ins_display_heading();
    const int16_t track = ins_display_track();
    const int16_t bug = g_heading_bug;
    const bool bug_on = g_settings.heading_bug_on == 1;
    // Pixels per degree, truncated, so 360 px over 60 degrees gives 6. A zero or negative span, or
    // a tape narrower than its span, draws nothing, not even the heading box.
    const int step = degrees > 0 ? (x_right - x_left) / degrees : 0;
    if (step <= 0)
        return;

    // The tape starts left_degrees before the heading and advances one degree per step, wrapping
    // from 359 to 0.
    int d = nav_wrap_degrees(h - left_degrees);
    bool bug_drawn = false;
    char text[16];
    for (int16_t x = x_left; x < x_right && x < TAPE_END; x = int16_t(x + step)) {
        if (d % 10 == 0) {
            ins_tape_tick(22, 32, x, x_right);
            const char *letters = tape_letters(d);
            if (!letters) {
                std::snprintf(text, sizeof text, "%03d", d);
                letters = text;
            }
            gfx_text_center_clip_x(x, 3, letters, x_right);
        }
        if (d % 5 == 0)
            ins_tape_tick(26, 32, x, x_right);
        // The bug, pointer and chevron each need 14, 5 and 6 px clear of both ends, so none is
        // drawn cut off.
        if (bug_on && d == bug && x_left < x - 14 && x + 14 < x_right) {
            ins_tape_bug(x, YELLOW);
            bug_drawn = true;
        }
        if (g_gps_valid == 1 && d == track && x_left < x - 5 && x + 5 < x_right)
            ins_tape_pointer(x);
        if (g_goto_active == 1 && d == g_nav_bearing_mag && x_left < x - 6 && x + 6 < x_right)
            ins_bearing_chevron(x);
        d = d == 359 ? 0 : d + 1;
    }

    // A bug off the tape parks at the end it is nearer to turning toward.
    if (bug_on && !bug_drawn) {
        // For example, heading 350 and bug 20 give delta 30, so the cyan bug parks at the right
        // end; a bug exactly behind, at 180, parks at the left.
        const int delta = nav_wrap_degrees(bug - h);
        ins_tape_bug(delta >= 1 && delta <= 179 ? int16_t(x_right - 18) : int16_t(x_left + 15), CYAN);
    }
    // The box is drawn last so its black fill covers the tape beneath it.
    ins_tape_heading_box(cx, h);
}

void ins_tape_heading_box(int16_t cx, int16_t h)
{
    gfx_hline(int16_t(cx - 26), int16_t(cx + 26), 0, WHITE);
    gfx_vline(0, 23, int16_t(cx - 27), WHITE);
    gfx_vline(0, 23, int16_t(cx + 27), WHITE);
    gfx_hline(int16_t(cx - 26), int16_t(cx - 9), 23, WHITE);
    gfx_hline(int16_t(cx + 9), int16_t(cx + 26), 23, WHITE);
    // The black fill clears whatever the tape drew inside the frame before the number is drawn.
    gfx_fill_rect(int16_t(cx - 26), 1, int16_t(cx + 26), 22, BLACK);

    const bool gps_track_mode = g_settings.compass_display == 2;
    char text[16];
    std::snprintf(text, sizeof text, "%03d", nav_wrap_degrees(h));
    gfx_text_fixed(int16_t(cx - 23), 2, text, 0, 20, gps_track_mode ? MAGENTA : WHITE);

    // In GPS track mode the box shows failed without a valid fix; in any other mode it shows
    // failed without a compass.
    const bool failed = gps_track_mode ? g_gps_valid == 0 : g_compass_present == 0;
    if (failed) {
        ins_red_cross(int16_t(cx - 26), 0, int16_t(cx + 26), 23);
    }
    gfx_draw_line(int16_t(cx - 8), 23, cx, 31, WHITE);
    gfx_draw_line(int16_t(cx + 8), 23, cx, 31, WHITE);
}
