/*
 * Software drawing into an 8-bit palette frame buffer of GFX_WIDTH by GFX_HEIGHT pixels: lines,
 * rectangles, circles, arcs and radial ticks, plus an outcode line clipper and trig tables indexed
 * by whole degrees. Every primitive writes through g_frame_buffer, which starts null and must
 * point at GFX_PIXELS bytes before any drawing. gfx_init_trig_tables must run before any sine,
 * cosine, arc or tick call. Off-screen pixels are dropped one by one, never wrapped. gfx_clip_line
 * reports its result through the g_clip_ globals.
 */
#include "gfx/draw.h"

#include <cmath>
#include <cstring>

uint8_t *g_frame_buffer = nullptr;
uint8_t g_background[GFX_PIXELS];

// Right edge used only by the outcode and the clipper, so lines can be clipped to a narrower area;
// the pixel routines still use GFX_WIDTH.
int16_t g_clip_width = GFX_WIDTH;
// Clipped end points from the last gfx_clip_line call; all are zero after a rejected line.
int16_t g_clip_x1, g_clip_y1, g_clip_x2, g_clip_y2;

// One entry per whole degree from 0 to 360 inclusive. The neg tables hold the values of the
// negated angle and are read for negative arguments.
float g_sin_table[361], g_cos_table[361];
float g_sin_neg_table[361], g_cos_neg_table[361];

void gfx_init_trig_tables()
{
    for (int a = 0; a <= 360; a++) {
        double rad = a * (1.0 / 180.0) * M_PI;
        g_sin_table[a] = float(std::sin(rad));
        g_cos_table[a] = float(std::cos(rad));
        g_sin_neg_table[a] = float(std::sin(-rad));
        g_cos_neg_table[a] = float(std::cos(-rad));
    }
}

// Callers keep angles within -360..360, but a stray angle must never index past the tables.
static int reduce_angle(int a)
{
    // Angles beyond ±360 are reduced with %, which keeps the sign: 725 becomes 5 and -725 becomes
    // -5. ±360 itself indexes the last entry.
    return (a > 360 || a < -360) ? a % 360 : a;
}

float gfx_sin_deg(int a)
{
    a = reduce_angle(a);
    return a < 0 ? g_sin_neg_table[-a] : g_sin_table[a];
}

float gfx_cos_deg(int a)
{
    a = reduce_angle(a);
    return a < 0 ? g_cos_neg_table[-a] : g_cos_table[a];
}

int gfx_abs(int v)
{
    return v < 0 ? -v : v;
}

void hal_stub() {}

void gfx_put_pixel(int16_t x, int16_t y, uint8_t colour)
{
    if (x >= 0 && x < GFX_WIDTH && y >= 0 && y < GFX_HEIGHT)
        g_frame_buffer[x + GFX_WIDTH * y] = colour;
}

void gfx_hline(int16_t x0, int16_t x1, int16_t y, uint8_t colour)
{
    if (y < 0 || y >= GFX_HEIGHT)
        return;
    // Ends are clamped to the screen. An x0 greater than x1 draws nothing rather than being
    // swapped.
    int a = x0 < 0 ? 0 : x0;
    int b = x1 >= GFX_WIDTH ? GFX_WIDTH - 1 : x1;
    if (a <= b)
        std::memset(g_frame_buffer + a + GFX_WIDTH * y, colour, size_t(b - a + 1));
}

void gfx_vline(int16_t y0, int16_t y1, int16_t x, uint8_t colour)
{
    if (x < 0 || x >= GFX_WIDTH)
        return;
    int a = y0 < 0 ? 0 : y0;
    int b = y1 >= GFX_HEIGHT ? GFX_HEIGHT - 1 : y1;
    for (int y = a; y <= b; y++)
        g_frame_buffer[x + GFX_WIDTH * y] = colour;
}

void gfx_fill_screen(uint8_t colour)
{
    std::memset(g_frame_buffer, colour, GFX_PIXELS);
}

void gfx_clear_screen()
{
    gfx_fill_screen(0);
}

void gfx_restore_background()
{
    std::memcpy(g_frame_buffer, g_background, GFX_PIXELS);
}

void gfx_clear_background()
{
    std::memset(g_background, 0, GFX_PIXELS);
}

// Bresenham walk shared by the thin and thick lines; an error of exactly 0 keeps the minor axis.
template <typename Plot>
static void walk_line(int x0, int y0, int x1, int y1, Plot plot)
{
    // Worked case: (0,0) to (4,2) has dx 4, dy 2 and a starting error of 0, and plots (0,0),
    // (1,0), (2,1), (3,1), (4,2). The loop runs dx + 1 times, so both end points are plotted.
    int dx = gfx_abs(x1 - x0), dy = gfx_abs(y1 - y0);
    int sx = x0 > x1 ? -1 : 1, sy = y0 > y1 ? -1 : 1;
    int x = x0, y = y0;
    if (dx >= dy) {
        int e = 2 * dy - dx;
        for (int i = 0; i <= dx; i++) {
            plot(x, y);
            if (e > 0) {
                x += sx;
                y += sy;
                e += 2 * dy - 2 * dx;
            } else {
                x += sx;
                e += 2 * dy;
            }
        }
    } else {
        int e = 2 * dx - dy;
        for (int i = 0; i <= dy; i++) {
            plot(x, y);
            if (e > 0) {
                x += sx;
                y += sy;
                e += 2 * dx - 2 * dy;
            } else {
                y += sy;
                e += 2 * dx;
            }
        }
    }
}

// Wide coordinates are walked in int and dropped pixel by pixel, so far-off end points cannot wrap.
static void put_pixel_wide(int x, int y, uint8_t colour)
{
    if (x >= 0 && x < GFX_WIDTH && y >= 0 && y < GFX_HEIGHT)
        g_frame_buffer[x + GFX_WIDTH * y] = colour;
}

void gfx_draw_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour)
{
    walk_line(x0, y0, x1, y1, [colour](int x, int y) { put_pixel_wide(x, y, colour); });
}

void gfx_draw_thick_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour)
{
    // Each step plots a five-pixel plus shape, giving lines about three pixels wide.
    walk_line(x0, y0, x1, y1, [colour](int x, int y) {
        put_pixel_wide(x, y, colour);
        put_pixel_wide(x - 1, y, colour);
        put_pixel_wide(x + 1, y, colour);
        put_pixel_wide(x, y - 1, colour);
        put_pixel_wide(x, y + 1, colour);
    });
}

int gfx_clip_outcode(int16_t x, int16_t y)
{
    // Bits: 1 for y at or past GFX_HEIGHT, 2 for y below 0, 4 for x at or past g_clip_width, 8 for
    // x below 0. Within each pair only one bit can be set.
    int code = 0;
    if (y >= GFX_HEIGHT)
        code = 1;
    else if (y < 0)
        code = 2;
    if (x >= g_clip_width)
        code += 4;
    else if (x < 0)
        code += 8;
    return code;
}

int gfx_clip_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    // int arithmetic: the products of two 16-bit spans do not fit 16 bits.
    int ax = x0, ay = y0, bx = x1, by = y1;
    int w = g_clip_width;
    int ca = gfx_clip_outcode(x0, y0), cb = gfx_clip_outcode(x1, y1);
    // Each pass either accepts when both codes are zero, rejects when both ends share an outside
    // bit, or moves one outside end onto the edge named by its lowest set bit and recomputes that
    // end's code.
    for (;;) {
        if ((ca | cb) == 0) {
            g_clip_x1 = int16_t(ax);
            g_clip_y1 = int16_t(ay);
            g_clip_x2 = int16_t(bx);
            g_clip_y2 = int16_t(by);
            return 1;
        }
        if (ca & cb) {
            g_clip_x1 = g_clip_y1 = g_clip_x2 = g_clip_y2 = 0;
            return 0;
        }
        int code = ca ? ca : cb;
        // Left-edge example: (-10,0) to (10,20) gives y = 0 + 10 * 20 / 20 = 10, so that end moves
        // to (0,10). The division truncates toward zero.
        int x, y;
        if (code & 1) {
            x = ax + (GFX_HEIGHT - ay) * (bx - ax) / (by - ay);
            y = GFX_HEIGHT - 1;
        } else if (code & 2) {
            x = ax + (0 - ay) * (bx - ax) / (by - ay);
            y = 0;
        } else if (code & 4) {
            y = ay + (w - ax) * (by - ay) / (bx - ax);
            x = w - 1;
        } else {
            y = ay + (0 - ax) * (by - ay) / (bx - ax);
            x = 0;
        }
        if (code == ca) {
            ax = x;
            ay = y;
            ca = gfx_clip_outcode(int16_t(ax), int16_t(ay));
        } else {
            bx = x;
            by = y;
            cb = gfx_clip_outcode(int16_t(bx), int16_t(by));
        }
    }
}

void gfx_draw_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour)
{
    // A rectangle with y0 equal to y1 draws nothing, even when x0 and x1 differ.
    if (y0 == y1)
        return;
    gfx_vline(y0, y1, x0, colour);
    gfx_hline(x0, x1, y0, colour);
    gfx_vline(y0, y1, x1, colour);
    gfx_hline(x0, x1, y1, colour);
}

void gfx_fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour)
{
    if (y0 == y1)
        return;
    for (int y = y0; y <= y1; y++)
        gfx_hline(x0, x1, int16_t(y), colour);
}

void gfx_dither_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour)
{
    // Checkerboard fill: every other pixel in a row, shifted by one on odd rows and stopping
    // before x1. The border is then drawn in index 0.
    for (int k = 0; y0 + k <= y1; k++)
        for (int m = 0; x0 + 2 * m < x1; m++)
            put_pixel_wide(x0 + (k % 2) + 2 * m, y0 + k, colour);
    gfx_draw_rect(x0, y0, x1, y1, 0);
}

void gfx_circle_points(int16_t cx, int16_t cy, int16_t x, int16_t y, uint8_t colour)
{
    // Plots the symmetric points for one octant step: 4 on the axes when x is 0, 4 on the
    // diagonals when x equals y, and 8 while x is below y. Once x passes y nothing is drawn.
    if (x == 0) {
        put_pixel_wide(cx, cy + y, colour);
        put_pixel_wide(cx, cy - y, colour);
        put_pixel_wide(cx + y, cy, colour);
        put_pixel_wide(cx - y, cy, colour);
    } else if (x == y) {
        put_pixel_wide(cx + x, cy + y, colour);
        put_pixel_wide(cx - x, cy + y, colour);
        put_pixel_wide(cx + x, cy - y, colour);
        put_pixel_wide(cx - x, cy - y, colour);
    } else if (x < y) {
        put_pixel_wide(cx + x, cy + y, colour);
        put_pixel_wide(cx - x, cy + y, colour);
        put_pixel_wide(cx + x, cy - y, colour);
        put_pixel_wide(cx - x, cy - y, colour);
        put_pixel_wide(cx + y, cy + x, colour);
        put_pixel_wide(cx - y, cy + x, colour);
        put_pixel_wide(cx + y, cy - x, colour);
        put_pixel_wide(cx - y, cy - x, colour);
    }
}

void gfx_draw_circle(int16_t cx, int16_t cy, int16_t r, uint8_t colour)
{
    int x = 0, y = r;
    // Midpoint decision value with integer division: r 10 gives (5 - 40) / 4 = -8.
    int p = (5 - 4 * r) / 4;
    gfx_circle_points(cx, cy, int16_t(x), int16_t(y), colour);
    if (r <= 0)
        return;
    while (x < y) {
        x++;
        if (p < 0) {
            p += 2 * x + 1;
        } else {
            y--;
            p += 2 * (x - y) + 1;
        }
        gfx_circle_points(cx, cy, int16_t(x), int16_t(y), colour);
    }
}

void gfx_arc_points(int16_t cx, int16_t cy, int16_t r, int a0, int a1, uint8_t colour)
{
    // One pixel per whole degree from a0 up to but not including a1, with offsets truncated toward
    // zero. Because the sine is added to cy, rising angles move toward larger y.
    for (int a = a0; a < a1; a++)
        put_pixel_wide(cx + int(gfx_cos_deg(a) * r), cy + int(r * gfx_sin_deg(a)), colour);
}

static void radial_ticks(int16_t cx, int16_t cy, int16_t length, int16_t r, int a0, int a1, uint8_t colour,
                         int xdir)
{
    // Each degree draws a thick spoke from radius r inward to radius r - length; xdir -1 mirrors
    // the x offset about cx.
    int inner = r - length;
    for (int a = a0; a < a1; a++) {
        float c = gfx_cos_deg(a), s = gfx_sin_deg(a);
        int ox = cx + xdir * int(c * r), oy = cy + int(r * s);
        int ix = cx + xdir * int(c * inner), iy = cy + int(inner * s);
        gfx_draw_thick_line(int16_t(ox), int16_t(oy), int16_t(ix), int16_t(iy), colour);
        put_pixel_wide(ox, oy, colour);
    }
}

void gfx_radial_ticks(int16_t cx, int16_t cy, int16_t length, int16_t r, int a0, int a1, uint8_t colour)
{
    radial_ticks(cx, cy, length, r, a0, a1, colour, 1);
}

void gfx_radial_ticks_mirror(int16_t cx, int16_t cy, int16_t length, int16_t r, int a0, int a1, uint8_t colour)
{
    radial_ticks(cx, cy, length, r, a0, a1, colour, -1);
}
