// infopage-gen: draws the sample card's info pages (fictional data for a generic two-seat
// trainer) with the unit's own fonts, as 480 x 272 PNGs in the unit's palette; mif-encode turns
// each into the card's INFOPAGE folder:
//
//   infopage-gen tools/infopagegen
//   for p in VSPEEDS FUELPLAN Codes; do
//     mif-encode tools/infopagegen/$p.png card/SDCARD/INFOPAGE/$p.mif; done
//
// (Codes.mif keeps its mixed-case name: the unit finds info pages whatever the case.)
#include <cstdio>
#include <string>
#include <vector>

#include "common/output_files.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "host/core/png_image.h"
#include "common/tool_io.h"

namespace {

// The one buffer that all three pages are drawn into in turn; main points g_frame_buffer here
// before drawing.
uint8_t s_frame[GFX_PIXELS];

// Each page starts with this: it clears the screen, draws a SKY bar over rows 0 to 33, puts the
// title on the left in font 20, and right-aligns the subtitle to end at x 472.
void title(const char *text, const char *subtitle)
{
    gfx_clear_screen();
    gfx_fill_rect(0, 0, 479, 33, SKY);
    gfx_text(8, 4, text, 0, 20, GFX_ALIGN_LEFT, WHITE);
    gfx_text(472, 10, subtitle, 0, 10, GFX_ALIGN_RIGHT, WHITE);
}

void footer(const char *text)
{
    // The rule at row 252 and the centred text at row 257 sit below the lowest content of every
    // page.
    gfx_hline(0, 479, 252, LABEL_GREY);
    gfx_text(240, 257, text, 0, 8, GFX_ALIGN_CENTRE, LABEL_GREY);
}

void vspeeds()
{
    title("V-SPEEDS", "TRAINER 2-SEAT  KT IAS");
    struct Row { const char *name; const char *kt; const char *what; uint8_t colour; };
    // A row's colour is used for its name and speed; its description is always WHITE.
    const Row rows[] = {
        {"VSO", "45", "STALL, FLAPS DOWN", WHITE},   {"VS1", "50", "STALL, CLEAN", GREEN},
        {"VR", "55", "ROTATE", WHITE},               {"VX", "62", "BEST ANGLE OF CLIMB", WHITE},
        {"VY", "74", "BEST RATE OF CLIMB", WHITE},   {"VG", "68", "BEST GLIDE", WHITE},
        {"VFE", "85", "MAX FLAPS EXTENDED", WHITE},  {"VA", "97", "MANOEUVRING", WHITE},
        {"VNO", "110", "MAX STRUCTURAL CRUISE", YELLOW}, {"VNE", "145", "NEVER EXCEED", RED},
    };
    // The ten rows step 20 pixels from 42, so the last one starts at 222, above the footer rule.
    int16_t y = 42;
    for (const Row &r : rows) {
        gfx_text(20, y, r.name, 0, 12, GFX_ALIGN_LEFT, r.colour);
        // Right-aligning the speed at x 120 lines the digits up whether a speed has two or three
        // of them.
        gfx_text(120, y, r.kt, 0, 12, GFX_ALIGN_RIGHT, r.colour);
        gfx_text(140, y, r.what, 0, 10, GFX_ALIGN_LEFT, WHITE);
        y = int16_t(y + 20);
    }
    // The airspeed indicator's arcs from 40 to 150 kt, 1.8 pixels a knot.
    const int16_t x0 = 360, top = 44;
    // Integer arithmetic gives 9/5 = 1.8 pixels a knot; for example, 145 kt maps to 44 + 105 * 9 /
    // 5 = 233, and 150 kt maps to 242, still above the footer rule.
    auto at = [&](int kt) { return int16_t(top + (kt - 40) * 9 / 5); };
    auto arc = [&](int from, int to, int16_t x, int16_t w, uint8_t colour) {
        gfx_fill_rect(x, at(from), int16_t(x + w), at(to), colour);
    };
    // The white arc fills the left column; green and yellow share the column at x0 + 12 and meet
    // at 110 kt.
    arc(45, 85, x0, 8, WHITE);
    arc(50, 110, int16_t(x0 + 12), 8, GREEN);
    arc(110, 145, int16_t(x0 + 12), 8, YELLOW);
    // The red bar runs across both columns, from x0 to x0 + 20, over rows 233 to 235.
    gfx_fill_rect(x0, at(145), int16_t(x0 + 20), int16_t(at(145) + 2), RED);
    for (int kt = 40; kt <= 150; kt += 10) {
        char s[8];
        std::snprintf(s, sizeof s, "%d", kt);
        int16_t ty = at(kt);
        gfx_hline(int16_t(x0 + 24), int16_t(x0 + 30), ty, LABEL_GREY);
        // Each label starts at x0 + 34, past the tick's end, and is placed 5 rows above its tick's
        // row.
        gfx_text(int16_t(x0 + 34), int16_t(ty - 5), s, 0, 8, GFX_ALIGN_LEFT, LABEL_GREY);
    }
    footer("FICTIONAL SAMPLE DATA - USE YOUR AIRCRAFT'S FLIGHT MANUAL");
}

void fuelplan()
{
    title("FUEL PLANNING", "100 L USABLE");
    // Headings and cells share these x positions, so each column lines up.
    const int16_t cols[] = {20, 130, 230, 330};
    const char *heads[] = {"POWER", "RPM", "FLOW L/H", "ENDURANCE"};
    for (int c = 0; c < 4; c++)
        gfx_text(cols[c], 42, heads[c], 0, 10, GFX_ALIGN_LEFT, LABEL_GREY);
    gfx_hline(10, 470, 58, LABEL_GREY);
    struct Row { const char *power, *rpm, *flow, *endurance; };
    const Row rows[] = {
        {"75 %", "2500", "28", "3 H 00"},
        {"65 %", "2350", "24", "3 H 30"},
        {"55 %", "2200", "20", "4 H 15"},
        {"LOITER", "2000", "16", "5 H 15"},
    };
    // The four data rows fall at 64, 86, 108 and 130, so they end above the rule at row 152.
    int16_t y = 64;
    for (const Row &r : rows) {
        const char *cells[] = {r.power, r.rpm, r.flow, r.endurance};
        for (int c = 0; c < 4; c++)
            gfx_text(cols[c], y, cells[c], 0, 12, GFX_ALIGN_LEFT, WHITE);
        y = int16_t(y + 22);
    }
    gfx_hline(10, 470, 152, LABEL_GREY);
    gfx_text(20, 160, "TAXI AND TAKE-OFF ALLOWANCE", 0, 10, GFX_ALIGN_LEFT, WHITE);
    gfx_text(460, 160, "4 L", 0, 10, GFX_ALIGN_RIGHT, WHITE);
    gfx_text(20, 180, "RESERVE: 45 MIN AT CRUISE", 0, 10, GFX_ALIGN_LEFT, YELLOW);
    gfx_text(460, 180, "18 L", 0, 10, GFX_ALIGN_RIGHT, YELLOW);
    gfx_text(20, 200, "REQUIRED = TRIP + ALLOWANCE + RESERVE", 0, 10, GFX_ALIGN_LEFT, GREEN);
    gfx_text(20, 220, "ENDURANCE = (USABLE - ALLOWANCE) / FLOW", 0, 10, GFX_ALIGN_LEFT, GREEN);
    footer("FICTIONAL SAMPLE DATA - USE YOUR AIRCRAFT'S FLIGHT MANUAL");
}

void codes()
{
    title("CODES", "SQUAWK AND FREQUENCIES");
    struct Row { const char *code; const char *what; uint8_t colour; };
    const Row rows[] = {
        {"7700", "EMERGENCY", RED},
        {"7600", "RADIO FAILURE", YELLOW},
        {"7500", "UNLAWFUL INTERFERENCE", RED},
        {"7000", "VFR CONSPICUITY (BY REGION)", WHITE},
        {"121.5", "EMERGENCY FREQUENCY, MHZ", RED},
        {"123.45", "AIR-TO-AIR (BY REGION)", WHITE},
    };
    int16_t y = 46;
    for (const Row &r : rows) {
        gfx_text(20, y, r.code, 0, 16, GFX_ALIGN_LEFT, r.colour);
        gfx_text(130, int16_t(y + 4), r.what, 0, 10, GFX_ALIGN_LEFT, WHITE);
        y = int16_t(y + 32);
    }
    footer("CHECK THE RULES OF THE AIRSPACE YOU FLY IN");
}

// The page just drawn, as the PNG DIR/NAME.png.
Output page(const std::string &dir, const char *name)
{
    // The init-capture converts the frame when page is called and keeps the result in the writer,
    // so drawing a later page into the shared buffer does not change this one.
    return {dir + "/" + name + ".png", [rgb = frame_rgb(g_frame_buffer)](int fd) {
                return png_write_rgb(fd, GFX_WIDTH, GFX_HEIGHT, rgb);
            }};
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args = tool_arguments(argc, argv, "usage: infopage-gen OUT_DIR\n", 1, 1);
    g_frame_buffer = s_frame;
    g_clip_width = GFX_WIDTH;
    const std::string &dir = args[0];
    std::vector<Output> pages;
    // Each page is taken right after it is drawn, because the next drawing function overwrites
    // s_frame.
    vspeeds();
    pages.push_back(page(dir, "VSPEEDS"));
    fuelplan();
    pages.push_back(page(dir, "FUELPLAN"));
    codes();
    pages.push_back(page(dir, "Codes"));
    // All three pages go to write_outputs together, and any failure is reported as one message.
    const std::string error = write_outputs(pages);
    if (!error.empty()) {
        print_failure("infopage-gen", error);
        return 1;
    }
    return 0;
}
