// Text drawing: proportional fonts 8, 9, 10, 12, 16, 20 and fixed-cell fonts 10, 12, 20, 30.
// Text is transparent: only the set bits of a glyph are drawn. A character that a font does not
// have draws nothing and takes no room.
#pragma once
#include <cstdint>

constexpr uint8_t GFX_ALIGN_LEFT = 1;
constexpr uint8_t GFX_ALIGN_RIGHT = 2;
constexpr uint8_t GFX_ALIGN_CENTRE = 0;

extern int16_t g_text_x0;   // start and end x of the last string drawn by gfx_text
extern int16_t g_text_x1;
extern const uint8_t g_bitmask8[8];

// Draws `text` with its top row at y; alignment 1 starts at x, 2 ends at x, else centres on x.
// Every character advances its width plus a one-pixel gap. Returns the x just past the text.
int16_t gfx_text(int16_t x, int16_t y, const char *text, uint8_t spare, uint8_t font_id, uint8_t alignment,
                 uint8_t colour);

// Fixed-cell text from x on; nothing when `hide` is non-zero or the cell is not 10, 12, 20, 30.
void gfx_text_fixed(int16_t x, int16_t y, const char *text, uint8_t hide, uint8_t cell, uint8_t colour);
// As gfx_text_fixed; cell 30 draws only inside x_min..x_max, y_min..y_max (inclusive).
void gfx_text_fixed_clip(int16_t x, int16_t y, const char *text, uint8_t hide, uint8_t cell, uint8_t colour,
                         int16_t x_min, int16_t x_max, int16_t y_min, int16_t y_max);
// Font 9, white, centred on x; only columns 70 to limit - 20 are drawn (heading tape).
void gfx_text_center_clip_x(int16_t x, int16_t y, const char *text, int16_t limit);
// Cell 20, white; only rows 136 - h to 136 + h are drawn (rolling digits of the tapes).
void gfx_digits24_clip_band(int16_t x, int16_t y, const char *text, int16_t h);
// Cell 12; only rows y0 to y1 are drawn.
void gfx_text10x16_clip_y(int16_t x, int16_t y, const char *text, uint8_t colour, int16_t y0, int16_t y1);
