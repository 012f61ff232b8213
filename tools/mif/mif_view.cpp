// mif-view: a MIF image as a PNG, decoded by the unit's own decoder, to check card images.
//
//   mif-view IN.mif OUT.png
#include <cstdio>

#include "gfx/draw.h"
#include "gfx/mif.h"
#include "host/core/png_image.h"
#include "host/core/palette.h"
#include "tools/mif/mif_file.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mif-view IN.mif OUT.png\n");
        return 2;
    }
    std::vector<uint8_t> mif;
    if (!read_file(argv[1], mif)) {
        std::fprintf(stderr, "mif-view: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string fault = mif_check(mif);
    if (!fault.empty())
        std::fprintf(stderr, "mif-view: %s: %s\n", argv[1], fault.c_str());
    if (mif.size() < 4)
        return 1;
    int width = mif[0] | mif[1] << 8, height = mif[2] | mif[3] << 8;
    if (width > GFX_WIDTH)
        width = GFX_WIDTH;
    if (height > GFX_HEIGHT)
        height = GFX_HEIGHT;
    if (width < 1 || height < 1)
        return 1;

    static uint8_t frame[GFX_PIXELS];
    g_frame_buffer = frame;
    gfx_draw_mif(0, 0, MifImage{mif.data(), uint32_t(mif.size())});
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t c = palette_colour(frame[x + GFX_WIDTH * y]);
            size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
            rgb[at] = uint8_t(c >> 16);
            rgb[at + 1] = uint8_t(c >> 8);
            rgb[at + 2] = uint8_t(c);
        }
    if (!png_write_rgb(argv[2], width, height, rgb)) {
        std::fprintf(stderr, "mif-view: cannot write %s\n", argv[2]);
        return 1;
    }
    return fault.empty() ? 0 : 1;
}
