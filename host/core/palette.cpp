/*
 * Builds the unit's palette at compile time in four runs: 16 basic colours, a red, green and blue
 * colour cube without black and white, 14 greys, and a tail of 17 fixed colours. That is 16 + 208
 * + 14 + 17 = 255 entries. The RGBA table for texture upload is derived from this palette.
 */
#include "host/core/palette.h"

#include <cstddef>

namespace {

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 16) | (g << 8) | b;
}

constexpr std::array<uint32_t, PALETTE_COLOURS> build_palette()
{
    std::array<uint32_t, PALETTE_COLOURS> p{};
    const uint32_t basic[16] = {0x000000, 0xa52a2a, 0x008000, 0x504000, 0x000080, 0x500080, 0x008080, 0x555555,
                                0xaaaaaa, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
    int n = 0;
    for (uint32_t c : basic)
        p[n++] = c;
    // Colour cube, red outermost; black and white are already in the basic set.
    const uint32_t reds[14] = {0x00, 0x14, 0x28, 0x3c, 0x50, 0x64, 0x78, 0x8c, 0xa0, 0xb4, 0xc8, 0xdc, 0xf0, 0xff};
    const uint32_t greens[5] = {0x00, 0x40, 0x80, 0xc0, 0xff};
    const uint32_t blues[3] = {0x00, 0x80, 0xff};
    // Blue varies fastest. The cube's first entry, (0,0,0), is skipped, so index 16 is 0x000080,
    // index 17 is 0x0000ff, and index 18 is 0x004000.
    for (uint32_t r : reds)
        for (uint32_t g : greens)
            for (uint32_t b : blues) {
                uint32_t c = rgb(r, g, b);
                if (c != 0x000000 && c != 0xffffff)
                    p[n++] = c;
            }
    for (uint32_t v = 0x20; v <= 0xf0; v += 0x10)
        p[n++] = rgb(v, v, v);
    const uint32_t tail[17] = {0xc89696, 0xd3a5a5, 0xd9b3b3, 0xe5c2c2, 0xefd5d5, 0xf7e7e7, 0xf5fafa, 0xfcfdfd,
                               0x0000ff, 0xff0000, 0xff00ff, 0xffff00, 0xc0c0c0, 0x00ffff, 0x00ff00, 0x8b4513,
                               0x008000};
    for (uint32_t c : tail)
        p[n++] = c;
    return p;
}

constexpr std::array<uint32_t, PALETTE_COLOURS> kPalette = build_palette();
// These asserts pin the run boundaries. The cube ends at index 223 with 0xffff80 because white is
// skipped, the greys start at index 224, and the last tail colour sits at index 254.
static_assert(kPalette[16] == 0x000080 && kPalette[17] == 0x0000ff && kPalette[18] == 0x004000);
static_assert(kPalette[223] == 0xffff80 && kPalette[224] == 0x202020 && kPalette[254] == 0x008000);

constexpr std::array<uint32_t, 256> build_rgba()
{
    std::array<uint32_t, 256> t{};
    for (int i = 0; i < 256; i++) {
        // Pixel value 255 has no palette entry and becomes opaque black.
        uint32_t c = i < PALETTE_COLOURS ? kPalette[std::size_t(i)] : 0;
        uint32_t r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
        t[std::size_t(i)] = r | (g << 8) | (b << 16) | 0xff000000u;   // little-endian R, G, B, A
    }
    return t;
}

constexpr std::array<uint32_t, 256> kRgba = build_rgba();

} // namespace

const std::array<uint32_t, PALETTE_COLOURS> g_palette = kPalette;
const std::array<uint32_t, 256> g_palette_rgba = kRgba;
