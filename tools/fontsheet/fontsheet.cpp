// font-sheet: draws every character of every font through the firmware's own text functions and
// writes the frames, stacked, as one PNG to look at after changing tools/fontgen.
//
//   font-sheet OUT.png [SCALE [FRAME]]    (FRAME: only that frame, from 0)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/draw.h"
#include "gfx/text.h"
#include "host/core/palette.h"
#include "host/core/png_image.h"

namespace {

std::vector<std::vector<uint8_t>> s_frames;

void new_frame(const std::string &title)
{
    gfx_clear_screen();
    gfx_text(2, 0, title.c_str(), 0, 8, GFX_ALIGN_LEFT, 249);
}

void keep_frame()
{
    s_frames.emplace_back(g_frame_buffer, g_frame_buffer + GFX_PIXELS);
}

// Every code of a proportional font, wrapped at the frame's edge, then a line of sample text.
void sheet_prop(uint8_t id, int first, int last, int height)
{
    new_frame("font " + std::to_string(id));
    int x = 2, y = 18;
    for (int code = first; code <= last; code++) {
        char s[2] = {char(code), 0};
        int16_t end = gfx_text(int16_t(x), -100, s, 0, id, GFX_ALIGN_LEFT, 0);   // measure off screen
        if (end > GFX_WIDTH - 2) {
            x = 2;
            y += height + 2;
        }
        x = gfx_text(int16_t(x), int16_t(y), s, 0, id, GFX_ALIGN_LEFT, 15);
    }
    y += height + 6;
    const char *samples[] = {"ALT 12500 FT  QNH 1013", "Oil 85\xb0" "C  EGT 1320\xb0" "F",
                             "The quick brown fox jumps", "over the lazy dog. 0123456789"};
    for (const char *s : samples) {
        if (y + height > GFX_HEIGHT)
            break;
        gfx_text(2, int16_t(y), s, 0, id, GFX_ALIGN_LEFT, 15);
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
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: font-sheet OUT.png [SCALE [FRAME]]\n");
        return 2;
    }
    int scale = argc >= 3 ? std::atoi(argv[2]) : 1;
    int only = argc == 4 ? std::atoi(argv[3]) : -1;
    if (scale < 1 || scale > 8)
        scale = 1;
    static uint8_t frame[GFX_PIXELS];
    g_frame_buffer = frame;

    sheet_prop(8, 0, 255, 16);
    sheet_prop(9, 32, 127, 19);
    sheet_prop(10, 0, 255, 21);
    sheet_prop(12, 32, 127, 24);
    sheet_prop(16, 32, 127, 33);
    sheet_prop(20, 32, 127, 41);
    sheet_fixed();
    if (only >= 0 && only < int(s_frames.size()))
        s_frames = {s_frames[size_t(only)]};

    int w = GFX_WIDTH * scale, h = int(s_frames.size()) * (GFX_HEIGHT + 4) * scale;
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3, 64);   // grey bars between frames
    for (size_t f = 0; f < s_frames.size(); f++)
        for (int y = 0; y < GFX_HEIGHT * scale; y++)
            for (int x = 0; x < w; x++) {
                uint32_t c = palette_colour(s_frames[f][size_t(x / scale + GFX_WIDTH * (y / scale))]);
                size_t at = (size_t(f) * (GFX_HEIGHT + 4) * scale + size_t(y)) * size_t(w) + size_t(x);
                rgb[at * 3] = uint8_t(c >> 16);
                rgb[at * 3 + 1] = uint8_t(c >> 8);
                rgb[at * 3 + 2] = uint8_t(c);
            }
    if (!png_write_rgb(argv[1], w, h, rgb)) {
        std::fprintf(stderr, "font-sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
