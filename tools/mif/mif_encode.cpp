// mif-encode: a PNG picture as a MIF image, each pixel the nearest colour of the unit's palette.
//
//   mif-encode IN.png OUT.mif
#include <string>

#include "common/output_files.h"
#include "host/core/palette.h"
#include "host/core/png_image.h"
#include "common/tool_io.h"
#include "tools/mif/mif_file.h"

namespace {

// Compares squared RGB distance against every palette entry; the strict < keeps the lowest index
// when two entries tie, and best_d of -1 marks that nothing has been compared yet. For example,
// channel differences of 5, 5 and 5 give a distance of 75.
uint8_t nearest_index(uint8_t r, uint8_t g, uint8_t b)
{
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < PALETTE_COLOURS; i++) {
        uint32_t c = g_palette[size_t(i)];
        long dr = long(c >> 16 & 0xff) - r, dg = long(c >> 8 & 0xff) - g, db = long(c & 0xff) - b;
        long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return uint8_t(best);
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args = tool_arguments(argc, argv, "usage: mif-encode IN.png OUT.mif\n", 2, 2);
    const std::string &in = args[0];
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::string error;
    if (!png_read_rgb(in, width, height, rgb, error)) {
        print_failure("mif-encode", "cannot read " + in + " as PNG: " + error);
        return 1;
    }
    // The size is checked before encoding, because a MIF image is limited to MIF_MAX_WIDTH x
    // MIF_MAX_HEIGHT.
    if (width < 1 || width > MIF_MAX_WIDTH || height < 1 || height > MIF_MAX_HEIGHT) {
        print_failure("mif-encode", in + " is " + std::to_string(width) + " x " + std::to_string(height) +
                                        "; images are at most 480 x 272");
        return 1;
    }
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    // png_read_rgb's buffer holds three bytes a pixel in row-major order, so pixel i starts at
    // byte 3 * i.
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = nearest_index(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    const std::vector<uint8_t> mif = mif_encode(width, height, pixels);
    error = write_outputs({file_output(args[1], std::string(mif.begin(), mif.end()))});
    if (!error.empty()) {
        print_failure("mif-encode", error);
        return 1;
    }
    return 0;
}
