// splash-gen: draws the unit's start-up picture (an attitude-indicator emblem and the name
// "TALVEX EFIS") as a 480 x 272 PNG in colours of the unit's palette; mif-encode turns it into
// the card's SPLASH.MIF:
//
//   splash-gen /usr/share/fonts/opentype/b612 tools/splashgen/splash.png
//   mif-encode tools/splashgen/splash.png card/SDCARD/SPLASH.MIF
//
// The bottom rows stay black: power-on writes the registration, serial number and version there.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/output_files.h"
#include "host/core/png_image.h"
#include "tools/common/font_file.h"
#include "common/tool_io.h"

namespace {

constexpr int W = 480, H = 272;
constexpr double PI = 3.14159265358979323846;

struct Rgb {
    uint8_t r, g, b;
};

// Palette colours (the encoder maps every pixel to the nearest one).
constexpr Rgb BLACK = {0, 0, 0}, WHITE = {255, 255, 255}, SKY = {0x00, 0x80, 0xff}, GROUND = {0x8b, 0x45, 0x13},
              YELLOW = {255, 255, 0}, BEZEL = {0x60, 0x60, 0x60}, CYAN = {0x00, 0xc0, 0xff},
              GREY = {0xa0, 0xa0, 0xa0};

std::vector<uint8_t> s_rgb(size_t(W) * H * 3, 0);

void put(int x, int y, Rgb c)
{
    if (x < 0 || y < 0 || x >= W || y >= H)
        return;
    size_t at = (size_t(y) * W + size_t(x)) * 3;
    s_rgb[at] = c.r;
    s_rgb[at + 1] = c.g;
    s_rgb[at + 2] = c.b;
}

// Blends towards `c` by coverage 0..255 (text edges on black become greys of the palette).
void blend(int x, int y, Rgb c, int coverage)
{
    if (x < 0 || y < 0 || x >= W || y >= H)
        return;
    size_t at = (size_t(y) * W + size_t(x)) * 3;
    s_rgb[at] = uint8_t((s_rgb[at] * (255 - coverage) + c.r * coverage) / 255);
    s_rgb[at + 1] = uint8_t((s_rgb[at + 1] * (255 - coverage) + c.g * coverage) / 255);
    s_rgb[at + 2] = uint8_t((s_rgb[at + 2] * (255 - coverage) + c.b * coverage) / 255);
}

void fill_rect(int x0, int y0, int x1, int y1, Rgb c)
{
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            put(x, y, c);
}

// Text with its baseline at y; returns the pen's end.
int text(FT_Face face, int px, int x, int y, const char *s, Rgb c, int spacing = 0)
{
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    for (const char *p = s; *p; p++) {
        if (FT_Load_Char(face, FT_ULong(uint8_t(*p)), FT_LOAD_RENDER))
            continue;
        const FT_Bitmap &b = face->glyph->bitmap;
        for (unsigned r = 0; r < b.rows; r++)
            for (unsigned k = 0; k < b.width; k++)
                if (int v = b.buffer[r * unsigned(b.pitch) + k])
                    blend(x + face->glyph->bitmap_left + int(k), y - face->glyph->bitmap_top + int(r), c, v);
        x += int(face->glyph->advance.x >> 6) + spacing;
    }
    return x;
}

int text_width(FT_Face face, int px, const char *s, int spacing = 0)
{
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    int w = 0;
    for (const char *p = s; *p; p++)
        if (!FT_Load_Char(face, FT_ULong(uint8_t(*p)), FT_LOAD_DEFAULT))
            w += int(face->glyph->advance.x >> 6) + spacing;
    return w - spacing;
}

// The emblem: an attitude indicator banked 15 degrees and pitched a little up, in a bezel.
void emblem(int cx, int cy, int r)
{
    const double bank = 15 * PI / 180, pitch_px = 8;
    const double s = std::sin(bank), c = std::cos(bank);
    for (int y = cy - r - 6; y <= cy + r + 6; y++)
        for (int x = cx - r - 6; x <= cx + r + 6; x++) {
            double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
            if (d > r + 5)
                continue;
            if (d > r) {
                put(x, y, BEZEL);
                continue;
            }
            // Distance below the horizon line in the indicator's own frame.
            double v = -dx * s + dy * c - pitch_px;
            double u = dx * c + dy * s;
            Rgb col = v < 0 ? SKY : GROUND;
            if (std::fabs(v) < 1.2)
                col = WHITE;
            // Pitch ladder: every 12 pixels, short and long bars by turns.
            for (int k = -3; k <= 3; k++) {
                if (k == 0)
                    continue;
                double half = (k % 2) ? 10 : 20;
                if (std::fabs(v - 12 * k) < 0.8 && std::fabs(u) < half)
                    col = WHITE;
            }
            put(x, y, col);
        }
    // Bank pointer at the top of the bezel.
    for (int k = 0; k < 7; k++)
        for (int x = -k; x <= k; x++)
            put(cx + x, cy - r + 2 + k, YELLOW);
    // Aircraft symbol: wings and a centre dot, fixed to the case.
    fill_rect(cx - 44, cy - 1, cx - 14, cy + 1, YELLOW);
    fill_rect(cx + 14, cy - 1, cx + 44, cy + 1, YELLOW);
    fill_rect(cx - 14, cy - 1, cx - 12, cy + 8, YELLOW);
    fill_rect(cx + 12, cy - 1, cx + 14, cy + 8, YELLOW);
    fill_rect(cx - 2, cy - 2, cx + 2, cy + 2, YELLOW);
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args = tool_arguments(argc, argv, "usage: splash-gen FONT_DIR OUT.png\n", 2, 2);
    const std::string &dir = args[0];
    std::vector<uint8_t> bold_file, regular_file;   // what the faces read from, kept until FreeType is done
    // FreeType is done on every way out, and takes the faces opened in it along.
    FT_Library started = nullptr;
    const FT_Error code = FT_Init_FreeType(&started);
    std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> lib(code == 0 ? started : nullptr, FT_Done_FreeType);
    if (!lib) {
        print_failure("splash-gen", std::string("cannot start FreeType: ") + freetype_reason(code));
        return 1;
    }
    std::string error;
    FT_Face bold = open_font(lib.get(), dir + "/B612-Bold.otf", bold_file, error);
    FT_Face regular = bold ? open_font(lib.get(), dir + "/B612-Regular.otf", regular_file, error) : nullptr;
    if (!regular) {
        print_failure("splash-gen", error);
        return 1;
    }

    fill_rect(0, 0, W - 1, H - 1, BLACK);
    emblem(118, 116, 82);

    const int left = 232;
    text(bold, 60, left, 104, "TALVEX", WHITE, 2);
    int efis_w = text_width(bold, 46, "EFIS", 6);
    text(bold, 46, left, 162, "EFIS", CYAN, 6);
    fill_rect(left + efis_w + 14, 143, 462, 145, CYAN);
    fill_rect(left, 122, 462, 122, GREY);
    text(regular, 16, left, 194, "GENERATION 1", GREY, 2);

    error = write_outputs({{args[1], [](int fd) { return png_write_rgb(fd, W, H, s_rgb); }}});
    if (!error.empty()) {
        print_failure("splash-gen", error);
        return 1;
    }
    return 0;
}
