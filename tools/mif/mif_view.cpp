// mif-view: a MIF image as a PNG, decoded by the unit's own decoder, to check card images.
//
//   mif-view IN.mif OUT.png
//
// A damaged image is reported and makes no PNG.
#include <string>

#include "common/output_files.h"
#include "gfx/draw.h"
#include "gfx/mif.h"
#include "host/core/palette.h"
#include "host/core/png_image.h"
#include "common/tool_io.h"
#include "tools/mif/mif_file.h"

int main(int argc, char **argv)
{
    const std::vector<std::string> args = tool_arguments(argc, argv, "usage: mif-view IN.mif OUT.png\n", 2, 2);
    std::vector<uint8_t> mif;
    std::string error;
    if (!read_file(args[0], mif, error)) {
        print_failure("mif-view", error);
        return 1;
    }
    const std::string fault = mif_check(mif);
    if (!fault.empty()) {
        print_failure("mif-view", args[0] + ": " + fault);
        return 1;
    }
    const int width = mif[0] | mif[1] << 8, height = mif[2] | mif[3] << 8;   // checked: within the frame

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
    error = write_outputs({{args[1], [&](int fd) { return png_write_rgb(fd, width, height, rgb); }}});
    if (!error.empty()) {
        print_failure("mif-view", error);
        return 1;
    }
    return 0;
}
