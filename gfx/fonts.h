// The unit's font tables, made by tools/fontgen (gfx/fonts_*.cpp).
//
// Proportional fonts (ids 8, 9, 10, 12, 16, 20), little-endian:
//   0 zero (2 bytes), 2 first code (2), 4 last code (2), 6 unused, 7 height in rows,
//   8 one 4-byte entry a code: offset bits 16-23, width in pixels, offset bits 0-7, bits 8-15;
//   then the glyphs: height rows of ceil(width / 8) bytes, most significant bit leftmost.
// Fixed-cell fonts (cells 10, 12, 20, 30): one glyph a code from ' ', `stride` bytes apart,
// columns left to right, each column rows/8 bytes with bit 0 the top row of its eight.
#pragma once
#include <cstdint>

extern const uint32_t FONT_8_SIZE, FONT_9_SIZE, FONT_10_SIZE, FONT_12_SIZE, FONT_16_SIZE, FONT_20_SIZE;
extern const uint8_t FONT_8[], FONT_9[], FONT_10[], FONT_12[], FONT_16[], FONT_20[];

extern const uint8_t FIXED_FONT_10[], FIXED_FONT_12[], FIXED_FONT_20[], FIXED_FONT_30[];
