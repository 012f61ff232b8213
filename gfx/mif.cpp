/*
 * Decodes run-length MIF images: a card file into the background layer, or an image held in memory
 * into the frame buffer. Both paths share decode, which takes a byte source and a pixel sink.
 * decode reads the image size from g_mif_width and g_mif_height, so each caller stores the header
 * there first. The file source streams through g_mif_block, which is filled once before decoding
 * and refilled by file_next_byte as it runs out.
 */
#include "gfx/mif.h"

#include "gfx/draw.h"
#include "unitdata/hal.h"

FILE *g_mif_file;
MifBlock g_mif_block;
uint16_t g_mif_width;
uint16_t g_mif_height;

namespace {

// The image held in memory that gfx_draw_mif is decoding.
const uint8_t *s_mem_data;
uint32_t s_mem_size;
uint32_t s_mem_pos;

bool file_next_byte(uint8_t &b)
{
    // A short block means fread reached the end. With 300 packet bytes the blocks hold 128, 128
    // and 44; after the 44th byte is taken, the next call returns false without reading again.
    if (g_mif_block.cursor >= g_mif_block.count) {
        if (g_mif_block.count < MIF_BLOCK_SIZE)
            return false;   // the last refill already hit the end of the file
        gfx_mif_refill();
        if (g_mif_block.count == 0)
            return false;
    }
    b = g_mif_block.bytes[g_mif_block.cursor++];
    return true;
}

bool mem_next_byte(uint8_t &b)
{
    if (s_mem_pos >= s_mem_size)
        return false;
    b = s_mem_data[s_mem_pos++];
    return true;
}

void bg_put(int x, int y, uint8_t colour)
{
    if (x < GFX_WIDTH && y < GFX_HEIGHT)
        gfx_bg_put_pixel(int16_t(x), int16_t(y), colour);
}

void frame_put(int x, int y, uint8_t colour)
{
    if (x < GFX_WIDTH && y < GFX_HEIGHT)
        gfx_put_pixel(int16_t(x), int16_t(y), colour);
}

// The packet loop both decoders share. It ends early when the stream runs out, so a short
// image draws what it holds and nothing else.
void decode(int x, int y, bool (*next_byte)(uint8_t &), void (*put)(int, int, uint8_t))
{
    for (int r = 0; r < g_mif_height; r++) {
        int c = 0;
        do {
            uint8_t n, v;
            if (!next_byte(n))
                return;
            // Control byte 0x80 takes its value byte but draws nothing, and 0x00 takes no bytes at
            // all; neither moves c, so the row continues with the next packet.
            if (n & 0x80) {
                if (!next_byte(v))
                    return;
                for (int i = 0; i < (n & 0x7F); i++, c++)
                    put(x + c, y + r, v);
            } else {
                for (int i = 0; i < n; i++, c++) {
                    if (!next_byte(v))
                        return;
                    put(x + c, y + r, v);
                }
            }
        } while (c < g_mif_width);
    }
}

} // namespace

void gfx_bg_put_pixel(int16_t x, int16_t y, uint8_t colour)
{
    if (x >= 0 && y >= 0 && x < GFX_WIDTH && y < GFX_HEIGHT)
        g_background[x + GFX_WIDTH * y] = colour;
}

void gfx_mif_refill()
{
    g_mif_block.count = uint8_t(std::fread(g_mif_block.bytes, 1, MIF_BLOCK_SIZE, g_mif_file));
    g_mif_block.cursor = 0;
}

void gfx_load_mif_background(int16_t x, int16_t y, const char *path)
{
    g_mif_file = hal_card_open(path, "rb");
    if (!g_mif_file)
        return;
    uint8_t header[MIF_HEADER_SIZE];
    // A file shorter than the header decodes nothing but is still closed below.
    if (std::fread(header, 1, sizeof header, g_mif_file) == sizeof header) {
        g_mif_width = uint16_t(header[0] | header[1] << 8);
        g_mif_height = uint16_t(header[2] | header[3] << 8);
        if (g_mif_width >= 1 && g_mif_width <= GFX_WIDTH && g_mif_height >= 1 && g_mif_height <= GFX_HEIGHT) {
            gfx_mif_refill();
            decode(x, y, file_next_byte, bg_put);
        }
    }
    std::fclose(g_mif_file);
    g_mif_file = nullptr;
}

void gfx_draw_mif(int16_t x, int16_t y, const MifImage &image)
{
    if (!image.data || image.size < MIF_HEADER_SIZE)
        return;
    // No size limits are applied here: a height of 0 draws nothing, and frame_put drops pixels
    // past the right and bottom edges.
    g_mif_width = uint16_t(image.data[0] | image.data[1] << 8);
    g_mif_height = uint16_t(image.data[2] | image.data[3] << 8);
    s_mem_data = image.data;
    s_mem_size = image.size;
    s_mem_pos = MIF_HEADER_SIZE;
    decode(x, y, mem_next_byte, frame_put);
    s_mem_data = nullptr;
}
