// fontgen: renders the B612 typeface as the unit's one-bit fonts and writes them as C++ tables.
//
//   fontgen FONT_DIR OUT_DIR
//
// FONT_DIR holds B612-Regular.otf and B612-Bold.otf (Debian's fonts-b612 puts them in
// /usr/share/fonts/opentype/b612). OUT_DIR is the firmware's gfx/ folder: fonts_8.cpp ...
// fonts_20.cpp (proportional fonts) and fonts_fixed.cpp (fixed-cell fonts) are rewritten.
//
// Every layout of the unit is computed from the font metrics, so the widths that layouts rely
// on (digits, space, 'A', 'M', 'W') are fixed here and each glyph is fitted into its width: the
// ink is centred, and squeezed horizontally only when it would not fit.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/output_files.h"
#include "tools/common/font_file.h"
#include "common/tool_io.h"

namespace {

struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> px;   // 1 = ink
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && px[size_t(y * width + x)]; }
    void set(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            px[size_t(y * width + x)] = 1;
    }
};

// A rendered glyph: its ink trimmed to the inked columns, placed relative to the pen and baseline.
struct Ink {
    Bitmap bits;       // trimmed horizontally, full rendered height
    int left = 0;      // pen to the first inked column
    int top = 0;       // baseline to the bitmap's top row (positive up)
    double advance = 0;
    bool empty = true;
};

// Renders one character at `px` pixels to the em, squeezed horizontally by `sx`. Hinted
// monochrome rendering keeps stems one or two whole pixels wide at these sizes.
Ink render(FT_Face face, uint32_t code, double px, double sx)
{
    Ink ink;
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(px * 64)), 72, 72);
    FT_Matrix m = {FT_Fixed(std::lround(sx * 65536)), 0, 0, 0x10000};
    FT_Set_Transform(face, &m, nullptr);
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (!index || FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO))
        return ink;
    const FT_Bitmap &b = face->glyph->bitmap;
    ink.advance = face->glyph->advance.x / 64.0;
    int lo = int(b.width), hi = -1;
    for (unsigned y = 0; y < b.rows; y++)
        for (unsigned x = 0; x < b.width; x++)
            if (b.buffer[y * unsigned(b.pitch) + x / 8] & (0x80 >> (x % 8))) {
                lo = std::min(lo, int(x));
                hi = std::max(hi, int(x));
            }
    if (hi < 0)
        return ink;
    ink.empty = false;
    ink.bits.width = hi - lo + 1;
    ink.bits.height = int(b.rows);
    ink.bits.px.assign(size_t(ink.bits.width * ink.bits.height), 0);
    for (unsigned y = 0; y < b.rows; y++)
        for (int x = lo; x <= hi; x++)
            if (b.buffer[y * unsigned(b.pitch) + unsigned(x) / 8] & (0x80 >> (x % 8)))
                ink.bits.set(x - lo, int(y));
    ink.left = face->glyph->bitmap_left + lo;
    ink.top = face->glyph->bitmap_top;
    return ink;
}

// Renders a character whose ink must fit `max_width` columns: squeezed a little more each time
// until it does.
Ink render_fitted(FT_Face face, uint32_t code, double px, int max_width)
{
    double sx = 1.0;
    Ink ink = render(face, code, px, sx);
    while (!ink.empty && ink.bits.width > max_width && sx > 0.3) {
        sx *= 0.97;
        ink = render(face, code, px, sx);
    }
    return ink;
}

// Renders a character with its ink stretched or squeezed to `width` columns, as near as the
// rasteriser allows without going over.
Ink render_to_width(FT_Face face, uint32_t code, double px, int width)
{
    Ink natural = render(face, code, px, 1.0);
    if (natural.empty || natural.bits.width == width)
        return natural;
    double lo = 0.3, hi = 2.5;
    Ink best = render_fitted(face, code, px, width);
    for (int i = 0; i < 20; i++) {
        double sx = (lo + hi) / 2;
        Ink ink = render(face, code, px, sx);
        if (ink.bits.width > width) {
            hi = sx;
        } else {
            lo = sx;
            if (ink.bits.width > best.bits.width)
                best = ink;
            if (ink.bits.width == width)
                break;
        }
    }
    return best;
}

// Copies the ink into a glyph box with the baseline on row `baseline`; rows outside are lost.
void blit(const Ink &ink, Bitmap &box, int x, int baseline)
{
    for (int y = 0; y < ink.bits.height; y++)
        for (int xx = 0; xx < ink.bits.width; xx++)
            if (ink.bits.at(xx, y))
                box.set(x + xx, baseline - ink.top + y);
}

// ---------------------------------------------------------------------------------------------
// Proportional fonts.

struct PropFont {
    int id;
    int height;        // glyph rows
    int first, last;   // character codes
    double px;         // pixels to the em
    int baseline;      // row of the baseline (first row below the capitals)
    int digit, one, space, a, m, w;   // widths that layouts rely on
};

// The widths are the unit's; the sizes and baselines are chosen so that B612's own proportions
// come close to them and capitals and descenders fit the rows.
const PropFont kPropFonts[] = {
    {8, 16, 0, 255, 13.5, 12, 8, 7, 4, 9, 11, 13},
    {9, 19, 32, 127, 15.5, 14, 9, 9, 4, 11, 13, 15},
    {10, 21, 0, 255, 17.5, 16, 11, 11, 5, 13, 17, 17},
    {12, 24, 32, 127, 20.0, 18, 12, 12, 6, 15, 17, 21},
    {16, 33, 32, 127, 27.0, 25, 16, 16, 8, 19, 25, 27},
    {20, 41, 32, 127, 33.0, 31, 19, 19, 10, 23, 29, 33},
};

// The width a layout relies on, or -1 where the typeface decides.
int fixed_width(const PropFont &f, int code)
{
    if (code == '1')
        return f.one;
    if (code >= '0' && code <= '9')
        return f.digit;
    switch (code) {
    case ' ': return f.space;
    case 'A': return f.a;
    case 'M': return f.m;
    case 'W': return f.w;
    default: return -1;
    }
}

// Unicode of a code: the fonts with 256 codes are Latin-1; control codes have no glyph.
uint32_t unicode_of(int code)
{
    if (code < 32 || code == 127 || (code >= 128 && code < 160))
        return 0;
    return uint32_t(code);
}

Bitmap prop_glyph(FT_Face face, const PropFont &f, int code)
{
    Bitmap box;
    box.height = f.height;
    uint32_t uc = unicode_of(code);
    if (!uc)
        return box;   // width 0: advances one column, draws nothing
    int target = fixed_width(f, code);
    Ink ink = render(face, uc, f.px, 1.0);
    // The typeface's advance, less the gap the drawing adds.
    int natural = int(std::lround(ink.advance)) - 1;
    if (target >= 0 && !ink.empty) {
        // A glyph held to a width keeps its own side bearings: the ink takes up the difference,
        // so a wide 'A' does not stand apart from its neighbours.
        int ink_width = std::clamp(ink.bits.width + target - natural, 1, target);
        ink = render_to_width(face, uc, f.px, ink_width);
    }
    if (target >= 0)
        box.width = target;
    else
        box.width = std::max(natural, ink.empty ? 0 : ink.bits.width);
    box.px.assign(size_t(box.width * box.height), 0);
    if (ink.empty)
        return box;
    int x = target >= 0 ? (box.width - ink.bits.width) / 2 : std::clamp(ink.left, 0, box.width - ink.bits.width);
    blit(ink, box, x, f.baseline);
    return box;
}

std::string hex_lines(const std::vector<uint8_t> &bytes)
{
    std::ostringstream out;
    for (size_t i = 0; i < bytes.size(); i++) {
        if (i % 16 == 0)
            out << "    ";
        char b[8];
        std::snprintf(b, sizeof b, "0x%02x,", bytes[i]);
        out << b << (i % 16 == 15 || i + 1 == bytes.size() ? "\n" : " ");
    }
    return out.str();
}

const char kHeaderComment[] =
    "// Generated by tools/fontgen from the B612 typeface (Debian fonts-b612, SIL Open Font\n"
    "// License 1.1). Do not edit: change tools/fontgen/fontgen.cpp and run it again.\n";

Output prop_font_file(FT_Face face, const PropFont &f, const std::string &dir)
{
    int count = f.last - f.first + 1;
    std::vector<uint8_t> table(size_t(8 + 4 * count), 0);
    table[2] = uint8_t(f.first);
    table[3] = uint8_t(f.first >> 8);
    table[4] = uint8_t(f.last);
    table[5] = uint8_t(f.last >> 8);
    table[7] = uint8_t(f.height);
    for (int code = f.first; code <= f.last; code++) {
        Bitmap g = prop_glyph(face, f, code);
        uint32_t offset = uint32_t(table.size());
        uint8_t *e = &table[size_t(8 + 4 * (code - f.first))];
        e[0] = uint8_t(offset >> 16);
        e[1] = uint8_t(g.width);
        e[2] = uint8_t(offset);
        e[3] = uint8_t(offset >> 8);
        int row_bytes = (g.width + 7) / 8;
        for (int y = 0; y < g.height; y++)
            for (int b = 0; b < row_bytes; b++) {
                uint8_t v = 0;
                for (int k = 0; k < 8; k++)
                    if (g.at(8 * b + k, y))
                        v |= uint8_t(0x80 >> k);
                table.push_back(v);
            }
    }
    std::ostringstream out;
    out << kHeaderComment << "// Proportional font " << f.id << ": " << f.height << " rows, codes " << f.first
        << " to " << f.last << ".\n#include \"gfx/fonts.h\"\n\n"
        << "const uint32_t FONT_" << f.id << "_SIZE = " << table.size() << ";\n"
        << "const uint8_t FONT_" << f.id << "[" << table.size() << "] = {\n"
        << hex_lines(table) << "};\n";
    return file_output(dir + "/fonts_" + std::to_string(f.id) + ".cpp", out.str());
}

// ---------------------------------------------------------------------------------------------
// Fixed-cell fonts: digits and capitals in cells of whole columns, for readouts.

struct FixedFont {
    int cell;
    int cols, rows, stride;
    char last;
    int ink_height;   // height of digits and capitals
};

const FixedFont kFixedFonts[] = {
    {10, 8, 16, 16, '9', 12},
    {12, 10, 16, 32, 'Z', 12},
    {20, 16, 24, 48, '9', 19},
    {30, 23, 32, 92, '9', 26},
};

bool fixed_has_glyph(const FixedFont &f, int code)
{
    if (f.last == 'Z')
        return code > ' ' && code <= 'Z';
    return code == '+' || code == '-' || code == '.' || (code >= '0' && code <= '9');
}

Output fixed_fonts_file(FT_Face face, const std::string &dir)
{
    std::ostringstream out;
    out << kHeaderComment << "// Fixed-cell fonts: column-major glyphs, bit 0 the top row of each byte.\n"
        << "#include \"gfx/fonts.h\"\n";
    for (const FixedFont &f : kFixedFonts) {
        const double cap_height = 0.76;   // B612 capitals and digits, in ems
        double px = f.ink_height / cap_height;
        int top = (f.rows - f.ink_height) / 2;
        int baseline = top + f.ink_height;
        int glyphs = f.last - ' ' + 1;
        int column_bytes = f.rows / 8;
        std::vector<uint8_t> table(size_t(glyphs * f.stride), 0);
        for (int code = ' '; code <= f.last; code++) {
            if (!fixed_has_glyph(f, code))
                continue;
            Ink ink = render_fitted(face, uint32_t(code), px, f.cols - 1);
            Bitmap box;
            box.width = f.cols;
            box.height = f.rows;
            box.px.assign(size_t(f.cols * f.rows), 0);
            if (!ink.empty)
                blit(ink, box, (f.cols - ink.bits.width) / 2, baseline);
            uint8_t *g = &table[size_t((code - ' ') * f.stride)];
            for (int c = 0; c < f.cols; c++)
                for (int k = 0; k < column_bytes; k++)
                    for (int j = 0; j < 8; j++)
                        if (box.at(c, 8 * k + j))
                            g[c * column_bytes + k] |= uint8_t(1 << j);
        }
        out << "\n// Cell " << f.cell << ": " << f.cols << " x " << f.rows << ", codes ' ' to '" << f.last
            << "', " << f.stride << " bytes a glyph.\n"
            << "const uint8_t FIXED_FONT_" << f.cell << "[" << table.size() << "] = {\n"
            << hex_lines(table) << "};\n";
    }
    return file_output(dir + "/fonts_fixed.cpp", out.str());
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args = tool_arguments(argc, argv, "usage: fontgen FONT_DIR OUT_DIR\n", 2, 2);
    const std::string &fonts = args[0], &dir = args[1];
    FT_Library ft;
    if (const FT_Error code = FT_Init_FreeType(&ft)) {
        print_failure("fontgen", std::string("cannot start FreeType: ") + freetype_reason(code));
        return 1;
    }
    std::vector<uint8_t> regular_file, bold_file;   // what the faces read from
    std::string error;
    FT_Face regular = open_font(ft, fonts + "/B612-Regular.otf", regular_file, error);
    FT_Face bold = regular ? open_font(ft, fonts + "/B612-Bold.otf", bold_file, error) : nullptr;
    if (bold) {
        std::vector<Output> files;
        for (const PropFont &f : kPropFonts)
            files.push_back(prop_font_file(regular, f, dir));
        files.push_back(fixed_fonts_file(bold, dir));
        error = write_outputs(files);
    }
    FT_Done_FreeType(ft);   // frees the faces with it
    if (!error.empty()) {
        print_failure("fontgen", error);
        return 1;
    }
    return 0;
}
