// font-sheet: draws every character of every font through the firmware's own text functions and
// writes the frames, stacked, as one PNG to look at after changing tools/fontgen.
//
//   font-sheet OUT.png [SCALE [FRAME]]    (SCALE 1..8; FRAME: only that frame, from 0)
#include <iterator>
#include <string>
#include <vector>

#include "common/output_files.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "host/core/palette.h"
#include "host/core/png_image.h"
#include "common/tool_io.h"

namespace {

// Frames kept so far, each a copy of the frame buffer's GFX_PIXELS bytes, in drawing order: the
// proportional fonts first and then the fixed cells, so a frame's index here is the FRAME number
// given on the command line.
std::vector<std::vector<uint8_t>> s_frames;

// Every sheet function starts with this and ends with keep_frame, so each frame begins from a
// cleared screen with its title in font 8 along the top.
void new_frame(const std::string &title)
{
    gfx_clear_screen();
    gfx_text(2, 0, title.c_str(), 0, 8, GFX_ALIGN_LEFT, 249);
}

void keep_frame()
{
    // Copies the buffer, so drawing the next frame into g_frame_buffer leaves this one unchanged;
    // main must point g_frame_buffer at real storage before any sheet is drawn.
    s_frames.emplace_back(g_frame_buffer, g_frame_buffer + GFX_PIXELS);
}

struct PropFont {
    uint8_t id;
    const uint8_t *table;
};
const PropFont kPropFonts[] = {{8, FONT_8},   {9, FONT_9},   {10, FONT_10},
                               {12, FONT_12}, {16, FONT_16}, {20, FONT_20}};
// Six proportional fonts plus the fixed-cell frame gives 7, so FRAME runs from 0 to 6 and 6 is the
// fixed cells.
constexpr int kFrames = int(std::size(kPropFonts)) + 1;   // one a font, then the fixed cells
constexpr int kMaxScale = 8;

// Every code of a proportional font, wrapped at the frame's edge, then a line of sample text.
void sheet_prop(const PropFont &f)
{
    // Codes and height as the table's header gives them (gfx/fonts.h).
    const uint8_t *t = f.table;
    // The header stores the first and last codes as little-endian 16-bit values; for example,
    // bytes 2 and 3 of 0x20, 0x00 give a first code of 32.
    const int first = t[2] | t[3] << 8, last = t[4] | t[5] << 8, height = t[7];
    new_frame("font " + std::to_string(f.id));
    int x = 2, y = 18;
    for (int code = first; code <= last; code++) {
        char s[2] = {char(code), 0};
        int16_t end = gfx_text(int16_t(x), -100, s, 0, f.id, GFX_ALIGN_LEFT, 0);   // measure off screen
        // The measured end decides the wrap, so a character that would pass GFX_WIDTH - 2 moves to
        // the next line before it is drawn.
        if (end > GFX_WIDTH - 2) {
            x = 2;
            y += height + 2;
        }
        // gfx_text returns where the pen ends, so the next code starts just after this one.
        x = gfx_text(int16_t(x), int16_t(y), s, 0, f.id, GFX_ALIGN_LEFT, 15);
    }
    y += height + 6;
    // Each "\xb0" is closed off before "C" or "F", because both are hex digits and would otherwise
    // be read as part of the escape.
    const char *samples[] = {"ALT 12500 FT  QNH 1013", "Oil 85\xb0" "C  EGT 1320\xb0" "F",
                             "The quick brown fox jumps", "over the lazy dog. 0123456789"};
    for (const char *s : samples) {
        // The first sample that would cross the bottom edge stops the list, and so does every
        // sample after it.
        if (y + height > GFX_HEIGHT)
            break;
        gfx_text(2, int16_t(y), s, 0, f.id, GFX_ALIGN_LEFT, 15);
        y += height + 2;
    }
    keep_frame();
}

void sheet_fixed()
{
    new_frame("fixed cells 10, 12, 20, 30");
    gfx_text_fixed(2, 18, "+-. 0123456789", 0, 10, 15);
    gfx_text_fixed(2, 38, "!\"#$%&'()*+,-./0123456789:;<=>?@", 0, 12, 15);
    gfx_text_fixed(2, 58, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 12, 15);
    gfx_text_fixed(2, 80, "+-.0123456789", 0, 20, 15);
    gfx_text_fixed(2, 110, "-1.2345", 0, 30, 15);
    gfx_text_fixed(2, 145, "+67890", 0, 30, 252);
    keep_frame();
}

} // namespace

int main(int argc, char **argv)
{
    const std::string usage = "usage: font-sheet OUT.png [SCALE [FRAME]]\n"
                              "  SCALE: 1 to " + std::to_string(kMaxScale) + " pixels a frame-buffer pixel (default 1)\n"
                              "  FRAME: 0 to " + std::to_string(kFrames - 1) + ", only that frame (default all)\n";
    const std::vector<std::string> args = tool_arguments(argc, argv, usage, 1, 3);
    const auto scale = args.size() >= 2 ? parse_integer(args[1], 1, kMaxScale) : 1;
    const auto only = args.size() == 3 ? parse_integer(args[2], 0, kFrames - 1) : -1;
    // scale and only are empty when an argument is missing a number or lies outside its range; a
    // FRAME that is not given becomes -1, which still counts as a value.
    if (!scale || !only)
        exit_with_usage(usage);
    // Static, so the buffer's GFX_PIXELS bytes are not on the stack; all drawing goes into it.
    static uint8_t frame[GFX_PIXELS];
    g_frame_buffer = frame;

    for (const PropFont &f : kPropFonts)
        sheet_prop(f);
    sheet_fixed();
    // Every frame is drawn even when only one is asked for; the list is then cut down to that one,
    // whose index parse_integer has already bounded.
    if (*only >= 0)
        s_frames = {s_frames[size_t(*only)]};

    const int zoom = int(*scale);
    // Each frame takes GFX_HEIGHT + 4 rows before scaling; with a zoom of 2 and all 7 frames, h is
    // 7 * (GFX_HEIGHT + 4) * 2.
    int w = GFX_WIDTH * zoom, h = int(s_frames.size()) * (GFX_HEIGHT + 4) * zoom;
    // Only frame rows are overwritten, so the 4 * zoom rows after each frame keep this grey of 64.
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3, 64);   // grey bars between frames
    for (size_t f = 0; f < s_frames.size(); f++)
        for (int y = 0; y < GFX_HEIGHT * zoom; y++)
            for (int x = 0; x < w; x++) {
                // Each output pixel takes the frame pixel at (x / zoom, y / zoom), and
                // palette_colour gives it as 0xRRGGBB, which the three bytes below split apart.
                uint32_t c = palette_colour(s_frames[f][size_t(x / zoom + GFX_WIDTH * (y / zoom))]);
                size_t at = (size_t(f) * (GFX_HEIGHT + 4) * zoom + size_t(y)) * size_t(w) + size_t(x);
                rgb[at * 3] = uint8_t(c >> 16);
                rgb[at * 3 + 1] = uint8_t(c >> 8);
                rgb[at * 3 + 2] = uint8_t(c);
            }
    const std::string error =
        write_outputs({{args[0], [&](int fd) { return png_write_rgb(fd, w, h, rgb); }}});
    if (!error.empty()) {
        print_failure("font-sheet", error);
        return 1;
    }
    return 0;
}
