// Frame-buffer drawing primitives and trig tables.
#pragma once
#include <cstdint>

// Every layer is 480 by 272; the MIF loader refuses file headers outside these bounds, and the
// text clipper's full window spans them.
constexpr int GFX_WIDTH = 480;
constexpr int GFX_HEIGHT = 272;
// 130560, the length in bytes of each layer, at one palette index a pixel.
constexpr int GFX_PIXELS = GFX_WIDTH * GFX_HEIGHT;

extern uint8_t *g_frame_buffer;          // owned by the host, GFX_PIXELS palette indices
// Row-major, as gfx_bg_put_pixel indexes it: pixel (x, y) is at x + 480 * y, so (10, 2) is byte
// 970.
extern uint8_t g_background[GFX_PIXELS]; // MIF images are decoded into this layer

extern int16_t g_clip_width;             // line clipper: visible x < g_clip_width
extern int16_t g_clip_x1, g_clip_y1, g_clip_x2, g_clip_y2;

// Each table has 361 entries, indices 0 through 360 inclusive.
extern float g_sin_table[361], g_cos_table[361];
extern float g_sin_neg_table[361], g_cos_neg_table[361];

void gfx_init_trig_tables();
float gfx_sin_deg(int a);
float gfx_cos_deg(int a);
int gfx_abs(int v);
void hal_stub();

void gfx_put_pixel(int16_t x, int16_t y, uint8_t colour);
void gfx_hline(int16_t x0, int16_t x1, int16_t y, uint8_t colour);
void gfx_vline(int16_t y0, int16_t y1, int16_t x, uint8_t colour);
void gfx_fill_screen(uint8_t colour);
void gfx_clear_screen();
void gfx_restore_background();
void gfx_clear_background();

void gfx_draw_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour);
void gfx_draw_thick_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour);
int gfx_clip_outcode(int16_t x, int16_t y);
int gfx_clip_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1);

void gfx_draw_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour);
void gfx_fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour);
void gfx_dither_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour);

void gfx_circle_points(int16_t cx, int16_t cy, int16_t x, int16_t y, uint8_t colour);
void gfx_draw_circle(int16_t cx, int16_t cy, int16_t r, uint8_t colour);
void gfx_arc_points(int16_t cx, int16_t cy, int16_t r, int a0, int a1, uint8_t colour);
void gfx_radial_ticks(int16_t cx, int16_t cy, int16_t length, int16_t r, int a0, int a1, uint8_t colour);
void gfx_radial_ticks_mirror(int16_t cx, int16_t cy, int16_t length, int16_t r, int a0, int a1, uint8_t colour);
