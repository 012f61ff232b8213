/*
 * Draws text in proportional fonts, whose glyphs are found through a per-code entry table, and in
 * fixed-cell fonts stored column by column. The public functions choose a font and a ClipWindow
 * and pass them to draw_prop or draw_fixed, which send each set bit through plot; plot checks the
 * window first, then the screen. draw_prop measures the string in a first pass so it can place it
 * by alignment, then draws it, and only gfx_text records the span in g_text_x0 and g_text_x1.
 */
#include "gfx/text.h"

#include "gfx/draw.h"
#include "gfx/fonts.h"

int16_t g_text_x0;
int16_t g_text_x1;
const uint8_t g_bitmask8[8] = {1, 2, 4, 8, 16, 32, 64, 128};

namespace {

// Pixels outside the window are not drawn; the frame's own edges are checked by gfx_put_pixel.
struct ClipWindow {
    int x_min, x_max, y_min, y_max;
};
constexpr ClipWindow kNoClip = {0, GFX_WIDTH - 1, 0, GFX_HEIGHT - 1};

void plot(int x, int y, uint8_t colour, const ClipWindow &w)
{
    if (x < w.x_min || x > w.x_max || y < w.y_min || y > w.y_max)
        return;
    if (x < 0 || y < 0 || x >= GFX_WIDTH || y >= GFX_HEIGHT)
        return;
    gfx_put_pixel(int16_t(x), int16_t(y), colour);
}

struct PropFont {
    const uint8_t *table;
    uint32_t size;
};

// An unknown id gives a null table; draw_prop then draws nothing and returns x, and gfx_text
// records x to x.
PropFont prop_font(uint8_t id)
{
    switch (id) {
    case 8: return {FONT_8, FONT_8_SIZE};
    case 9: return {FONT_9, FONT_9_SIZE};
    case 10: return {FONT_10, FONT_10_SIZE};
    case 12: return {FONT_12, FONT_12_SIZE};
    case 16: return {FONT_16, FONT_16_SIZE};
    case 20: return {FONT_20, FONT_20_SIZE};
    default: return {nullptr, 0};
    }
}

// A glyph of a proportional font; width 0 and no bits for a code the font does not have.
struct Glyph {
    const uint8_t *bits;
    uint8_t width;
    bool present;
};

Glyph prop_glyph(const PropFont &f, uint8_t code)
{
    const uint8_t *t = f.table;
    unsigned first = unsigned(t[2] | t[3] << 8), last = unsigned(t[4] | t[5] << 8);
    if (code < first || code > last)
        return {nullptr, 0, false};
    // Entries follow the 8-byte header in code order: with first code 32, 'A' (65) has its entry
    // at 8 + 4 * 33 = 140.
    const uint8_t *e = t + 8 + 4 * (code - first);
    uint32_t offset = uint32_t(e[0]) << 16 | uint32_t(e[3]) << 8 | e[2];
    // Rows are whole bytes: height 12 and width 10 need 12 * 2 = 24 bytes. A glyph whose bytes
    // would run past the table counts as absent.
    uint32_t bytes = uint32_t(t[7]) * ((e[1] + 7u) / 8u);
    if (offset + bytes > f.size)
        return {nullptr, 0, false};
    return {t + offset, e[1], true};
}

int16_t draw_prop(int16_t x, int16_t y, const char *text, uint8_t font_id, uint8_t alignment, uint8_t colour,
                  const ClipWindow &clip, bool record)
{
    PropFont f = prop_font(font_id);
    if (!text || !f.table)
        text = "";
    // With glyph widths 7 and 8 the total is 17, so text centred on x = 100 starts at 100 - 8 = 92
    // and ends at 109.
    uint16_t total = 0;
    for (const char *p = text; *p; p++) {
        Glyph g = prop_glyph(f, uint8_t(*p));
        if (g.present)
            total = uint16_t(total + g.width + 1);
    }
    int16_t start = x;
    if (alignment == GFX_ALIGN_RIGHT)
        start = int16_t(x - total);
    else if (alignment != GFX_ALIGN_LEFT)
        start = int16_t(x - total / 2);

    int pen = start;
    for (const char *p = text; *p; p++) {
        Glyph g = prop_glyph(f, uint8_t(*p));
        if (!g.present)
            continue;
        int row_bytes = (g.width + 7) / 8;
        const uint8_t *bits = g.bits;
        for (int r = 0; r < f.table[7]; r++)
            for (int b = 0; b < row_bytes; b++, bits++)
                for (int k = 0; k < 8; k++)
                    if (*bits & (0x80 >> k))
                        plot(pen + 8 * b + k, y + r, colour, clip);
        pen += g.width + 1;
    }
    int16_t end = int16_t(start + total);
    if (record) {
        g_text_x0 = start;
        g_text_x1 = end;
    }
    return end;
}

struct FixedFont {
    const uint8_t *table;
    uint8_t columns;
    uint8_t column_bytes;
    uint8_t stride;
    // Codes below ' ' or above last are skipped without moving the pen, so cells 10, 20 and 30
    // take only the codes ' ' to '9'.
    char last;
};

bool fixed_font(uint8_t cell, FixedFont &f)
{
    switch (cell) {
    // Each stride covers at least columns * column_bytes bytes: cell 12 uses 10 * 2 = 20 of its
    // 32, and cell 30 uses all 23 * 4 = 92.
    case 10: f = {FIXED_FONT_10, 8, 2, 16, '9'}; return true;
    case 12: f = {FIXED_FONT_12, 10, 2, 32, 'Z'}; return true;
    case 20: f = {FIXED_FONT_20, 16, 3, 48, '9'}; return true;
    case 30: f = {FIXED_FONT_30, 23, 4, 92, '9'}; return true;
    default: return false;
    }
}

void draw_fixed(int16_t x, int16_t y, const char *text, uint8_t cell, uint8_t colour, const ClipWindow &clip)
{
    FixedFont f;
    if (!text || !fixed_font(cell, f))
        return;
    int pen = x;
    for (const char *p = text; *p; p++) {
        uint8_t code = uint8_t(*p);
        if (code < ' ' || code > uint8_t(f.last))
            continue;
        // Glyphs start at ' ': in cell 20, '5' (53) begins at (53 - 32) * 48 = 1008.
        const uint8_t *column = f.table + (code - ' ') * f.stride;
        // The pen moves one pixel a column with no gap between glyphs, so a cell-20 string
        // advances 16 pixels a character.
        for (int c = 0; c < f.columns; c++, pen++)
            for (int k = 0; k < f.column_bytes; k++, column++)
                for (int j = 0; j < 8; j++)
                    if (*column & g_bitmask8[j])
                        plot(pen, y + 8 * k + j, colour, clip);
    }
}

} // namespace

int16_t gfx_text(int16_t x, int16_t y, const char *text, uint8_t /*spare*/, uint8_t font_id, uint8_t alignment,
                 uint8_t colour)
{
    return draw_prop(x, y, text, font_id, alignment, colour, kNoClip, true);
}

void gfx_text_fixed(int16_t x, int16_t y, const char *text, uint8_t hide, uint8_t cell, uint8_t colour)
{
    if (!hide)
        draw_fixed(x, y, text, cell, colour, kNoClip);
}

void gfx_text_fixed_clip(int16_t x, int16_t y, const char *text, uint8_t hide, uint8_t cell, uint8_t colour,
                         int16_t x_min, int16_t x_max, int16_t y_min, int16_t y_max)
{
    if (hide)
        return;
    // Only the large readout digits scroll inside a window.
    ClipWindow w = cell == 30 ? ClipWindow{x_min, x_max, y_min, y_max} : kNoClip;
    draw_fixed(x, y, text, cell, colour, w);
}

void gfx_text_center_clip_x(int16_t x, int16_t y, const char *text, int16_t limit)
{
    // With limit 400 only columns 70 to 380 are drawn, and the string's span is not recorded.
    draw_prop(x, y, text, 9, GFX_ALIGN_CENTRE, 15, {70, limit - 20, 0, GFX_HEIGHT - 1}, false);
}

void gfx_digits24_clip_band(int16_t x, int16_t y, const char *text, int16_t h)
{
    draw_fixed(x, y, text, 20, 15, {0, GFX_WIDTH - 1, 136 - h, 136 + h});
}

void gfx_text10x16_clip_y(int16_t x, int16_t y, const char *text, uint8_t colour, int16_t y0, int16_t y1)
{
    draw_fixed(x, y, text, 12, colour, {0, GFX_WIDTH - 1, y0, y1});
}
