// MIF images: the unit's run-length format of palette indices.
//   0 width (16-bit LE), 2 height (16-bit LE), 4 packets, rows top to bottom.
//   Packet: control byte n; bit 7 set: the next byte repeated n & 0x7F times; else n literal bytes.
// A row ends when its column count reaches or passes the width; a packet is never split, so
// its extra pixels land beyond the width on the same row. Every index is drawn, 0 included.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int MIF_BLOCK_SIZE = 128;
constexpr int MIF_HEADER_SIZE = 4;

// An image built into the program: its bytes and how many there are.
struct MifImage {
    const uint8_t *data;
    uint32_t size;
};

// The file decoder's read-ahead: the file is streamed through one 128-byte block.
struct MifBlock {
    uint8_t bytes[MIF_BLOCK_SIZE];
    uint8_t cursor;   // next byte to take
    uint8_t count;    // bytes the last refill delivered (fewer than 128 at the end of the file)
};

extern FILE *g_mif_file;
extern MifBlock g_mif_block;
extern uint16_t g_mif_width;
extern uint16_t g_mif_height;

// Decodes a card image into g_background with its top-left corner at (x, y). A file that cannot
// be opened, or whose header is outside 1..480 x 1..272, draws nothing; a file that ends early
// draws what it holds.
void gfx_load_mif_background(int16_t x, int16_t y, const char *path);
// Decodes an image held in memory into the frame buffer; parts off the screen are dropped and
// nothing is read past image.size.
void gfx_draw_mif(int16_t x, int16_t y, const MifImage &image);
// Reads the next block of g_mif_file into g_mif_block.
void gfx_mif_refill();
void gfx_bg_put_pixel(int16_t x, int16_t y, uint8_t colour);
