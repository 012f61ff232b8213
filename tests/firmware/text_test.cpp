// Fonts and text drawing: the metrics every layout relies on, alignment, extents and clipping.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/fonts.h"
#include "gfx/text.h"
#include "tests/firmware/frame_fixture.h"

namespace {

// Maps a font id to its glyph table and returns nullptr for any id not listed. The tests pass only
// listed ids.
const uint8_t *prop_table(int id)
{
    switch (id) {
    case 8: return FONT_8;
    case 9: return FONT_9;
    case 10: return FONT_10;
    case 12: return FONT_12;
    case 16: return FONT_16;
    case 20: return FONT_20;
    }
    return nullptr;
}

// Byte size of the same table, used to bound glyph offsets.
uint32_t prop_size(int id)
{
    switch (id) {
    case 8: return FONT_8_SIZE;
    case 9: return FONT_9_SIZE;
    case 10: return FONT_10_SIZE;
    case 12: return FONT_12_SIZE;
    case 16: return FONT_16_SIZE;
    case 20: return FONT_20_SIZE;
    }
    return 0;
}

int glyph_width(const uint8_t *t, int code)
{
    // Bytes 2 and 3 hold the first code, low byte first. Entries start at byte 8, four bytes per
    // code, with the width in each entry's byte 1.
    int first = t[2] | t[3] << 8;
    return t[8 + 4 * (code - first) + 1];
}

struct FontCase {
    int id, height, first, last, digit, one, space, a, m, w;
};
// Per font, in order: id, row height, first and last code, then the widths of digits, '1', space,
// 'A', 'M' and 'W'. Only fonts 8 and 10 cover codes 0 to 255.
const FontCase kFonts[] = {
    {8, 16, 0, 255, 8, 7, 4, 9, 11, 13},    {9, 19, 32, 127, 9, 9, 4, 11, 13, 15},
    {10, 21, 0, 255, 11, 11, 5, 13, 17, 17}, {12, 24, 32, 127, 12, 12, 6, 15, 17, 21},
    {16, 33, 32, 127, 16, 16, 8, 19, 25, 27}, {20, 41, 32, 127, 19, 19, 10, 23, 29, 33},
};

// Every glyph lies inside its table, and no bit beyond a glyph's width is set (the drawing tests
// every bit of a row's last byte).
void expect_glyphs_sound(const FontCase &f)
{
    const uint8_t *t = prop_table(f.id);
    for (int code = f.first; code <= f.last; code++) {
        const uint8_t *e = t + 8 + 4 * (code - f.first);
        // The glyph offset takes entry byte 0 as its high byte, then bytes 3 and 2.
        uint32_t offset = uint32_t(e[0]) << 16 | uint32_t(e[3]) << 8 | e[2];
        int width = e[1], row_bytes = (width + 7) / 8;
        // ASSERT ends this font's checks at the first glyph that overruns the table, so the
        // spare-bit reads below never go past it.
        ASSERT_LE(offset + uint32_t(f.height * row_bytes), prop_size(f.id)) << "font " << f.id << " code " << code;
        if (width % 8 == 0)
            continue;
        // The unused low bits of a row's last byte: width 7 gives 0xFF >> 7 = 0x01, and width 9
        // (two row bytes) gives 0xFF >> 1 = 0x7F.
        uint8_t spare = uint8_t(0xFF >> (width % 8));
        for (int r = 0; r < f.height; r++)
            EXPECT_EQ(t[offset + uint32_t(r * row_bytes + row_bytes - 1)] & spare, 0)
                << "font " << f.id << " code " << code << " row " << r;
    }
}

TEST(Fonts, ProportionalFontsHaveTheRowsRangesAndWidthsLayoutsRelyOn)
{
    for (const FontCase &f : kFonts) {
        SCOPED_TRACE("font " + std::to_string(f.id));
        const uint8_t *t = prop_table(f.id);
        // Bytes 0 and 1 must be zero, and byte 7 holds the row height.
        EXPECT_EQ(t[0] | t[1] << 8, 0);
        EXPECT_EQ(t[2] | t[3] << 8, f.first);
        EXPECT_EQ(t[4] | t[5] << 8, f.last);
        EXPECT_EQ(t[7], f.height);
        for (char d = '0'; d <= '9'; d++)
            EXPECT_EQ(glyph_width(t, d), d == '1' ? f.one : f.digit) << "digit " << d;
        EXPECT_EQ(glyph_width(t, ' '), f.space);
        EXPECT_EQ(glyph_width(t, 'A'), f.a);
        EXPECT_EQ(glyph_width(t, 'M'), f.m);
        EXPECT_EQ(glyph_width(t, 'W'), f.w);
        expect_glyphs_sound(f);
    }
}

class TextTest : public FrameTest {
protected:
    static int min_x()
    {
        // With nothing lit, min_x returns GFX_WIDTH and max_x returns -1.
        int m = GFX_WIDTH;
        for (auto [x, y] : lit())
            m = std::min(m, x);
        return m;
    }
    static int max_x()
    {
        int m = -1;
        for (auto [x, y] : lit())
            m = std::max(m, x);
        return m;
    }
};

TEST_F(TextTest, DegreeSignIsDrawnAtCode176InTheFullRangeFonts)
{
    // Only fonts 8 and 10 reach code 176, so only they can draw it.
    for (uint8_t id : {8, 10}) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        gfx_text(10, 10, "\xb0", 0, id, GFX_ALIGN_LEFT, 15);
        EXPECT_FALSE(lit().empty()) << "font " << int(id);
    }
}

TEST_F(TextTest, EmptyStringDrawsNothingAndEndsWhereItStarts)
{
    for (uint8_t align : {GFX_ALIGN_LEFT, GFX_ALIGN_RIGHT, GFX_ALIGN_CENTRE}) {
        g_text_x0 = g_text_x1 = -1;
        // For all three alignments, an empty string returns its x and leaves both extents there.
        EXPECT_EQ(gfx_text(200, 50, "", 0, 12, align, 15), 200) << "alignment " << int(align);
        EXPECT_EQ(g_text_x0, 200);
        EXPECT_EQ(g_text_x1, 200);
    }
    EXPECT_TRUE(lit().empty());
}

TEST_F(TextTest, TenInFont8LeftAlignedAt100EndsAt117)
{
    // '1' is 7 wide and '0' is 8, each followed by a one-pixel gap: 100 + 8 + 9 = 117, and the
    // last ink falls at 115.
    EXPECT_EQ(gfx_text(100, 20, "10", 0, 8, GFX_ALIGN_LEFT, 15), 117);
    EXPECT_EQ(g_text_x0, 100);
    EXPECT_EQ(g_text_x1, 117);
    EXPECT_GE(min_x(), 100);
    EXPECT_LE(max_x(), 115);   // the last gap pixel at 116 stays clear
}

TEST_F(TextTest, RightAlignedTextAt479KeepsItsLastInkOffTheEdge)
{
    EXPECT_EQ(gfx_text(479, 100, "WAM 1013", 0, 10, GFX_ALIGN_RIGHT, 15), 479);
    // The glyph widths sum to 104 and each of the 8 characters adds a one-pixel gap, so the text
    // starts at 479 - 112 = 367. The final gap takes column 479.
    EXPECT_EQ(g_text_x0, 479 - (17 + 13 + 17 + 5 + 11 + 11 + 11 + 11 + 8));
    EXPECT_LE(max_x(), 478);
}

TEST_F(TextTest, CentredTextStartsHalfItsWidthLeftOfX)
{
    // "MW" in font 16 is (25 + 1) + (27 + 1) = 54 wide.
    EXPECT_EQ(gfx_text(240, 100, "MW", 0, 16, GFX_ALIGN_CENTRE, 15), 240 - 27 + 54);
    EXPECT_EQ(g_text_x0, 213);
    // An odd total is halved by truncation: "AA " in font 8 is 10 + 10 + 5 = 25 wide.
    gfx_text(100, 10, "AA ", 0, 8, 0, 15);
    EXPECT_EQ(g_text_x0, 100 - 12);
    EXPECT_EQ(g_text_x1, 100 - 12 + 25);
}

TEST_F(TextTest, TextIsTransparentAndDrawnInOneColour)
{
    // A background of 7 shows that untouched pixels keep their colour.
    std::memset(g_frame_buffer, 7, GFX_PIXELS);
    gfx_text(10, 10, "M", 0, 12, GFX_ALIGN_LEFT, 249);
    int ink = 0;
    for (int i = 0; i < GFX_PIXELS; i++) {
        ASSERT_TRUE(g_frame_buffer[i] == 7 || g_frame_buffer[i] == 249);
        ink += g_frame_buffer[i] == 249;
    }
    EXPECT_GT(ink, 0);
}

TEST_F(TextTest, CharacterOutsideTheFontDrawsNothingAndTakesNoRoom)
{
    // Font 9 stops at 127, so 0xB0 adds nothing. Font 20 draws 0x7F, its last code, then skips
    // 0xB0.
    EXPECT_EQ(gfx_text(100, 10, "\xb0", 0, 9, GFX_ALIGN_LEFT, 15), 100);
    EXPECT_EQ(gfx_text(100, 10, "\x7f\xb0", 0, 20, GFX_ALIGN_LEFT, 15), 100 + glyph_width(FONT_20, 127) + 1);
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    gfx_text_fixed(10, 10, "A", 0, 10, 15);   // cell 10 holds no letters
    gfx_text_fixed(10, 10, "a", 0, 12, 15);   // nor cell 12 lower case
    EXPECT_TRUE(lit().empty());
}

TEST_F(TextTest, TextAcrossTheFrameEdgesIsClipped)
{
    // Each call straddles a frame edge, so only part of its ink can land.
    gfx_text(-20, -10, "WWW", 0, 20, GFX_ALIGN_LEFT, 15);
    gfx_text(470, 260, "WWW", 0, 20, GFX_ALIGN_LEFT, 15);
    gfx_text_fixed(470, 260, "888", 0, 30, 15);
    gfx_text_fixed(-30, -20, "888", 0, 30, 15);
    EXPECT_FALSE(lit().empty());   // the sanitizers watch the writes
}

TEST_F(TextTest, FixedCellTextAdvancesOneCellACharacter)
{
    struct Cell {
        uint8_t id;
        int columns;
    };
    // Each cell id has a fixed advance: 8, 10, 16 or 23 columns. A leading space shifts the whole
    // glyph by exactly one advance, and both characters fit within two.
    for (Cell c : {Cell{10, 8}, Cell{12, 10}, Cell{20, 16}, Cell{30, 23}}) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        gfx_text_fixed(0, 0, "8", 0, c.id, 15);
        auto one = lit();
        ASSERT_FALSE(one.empty()) << "cell " << int(c.id);
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        gfx_text_fixed(0, 0, " 8", 0, c.id, 15);
        auto shifted = lit();
        std::set<std::pair<int, int>> expect;
        for (auto [x, y] : one)
            expect.insert({x + c.columns, y});
        EXPECT_EQ(shifted, expect) << "cell " << int(c.id);
        EXPECT_LT(max_x(), 2 * c.columns);
    }
}

TEST_F(TextTest, FixedCellGlyphsHaveInkExactlyWhereTheFontHasCharacters)
{
    struct Cell {
        uint8_t id;
        char last;
        bool letters;
    };
    for (Cell c : {Cell{10, '9', false}, Cell{12, 'Z', true}, Cell{20, '9', false}, Cell{30, '9', false}}) {
        for (char ch = ' '; ch <= c.last; ch++) {
            std::memset(g_frame_buffer, 0, GFX_PIXELS);
            char s[2] = {ch, 0};
            gfx_text_fixed(0, 0, s, 0, c.id, 15);
            // Cell 12 has ink for every printable character up to 'Z' except space. The other
            // cells have ink only for digits and + - .
            bool inked = c.letters ? ch != ' ' : (ch == '+' || ch == '-' || ch == '.' || (ch >= '0' && ch <= '9'));
            EXPECT_EQ(!lit().empty(), inked) << "cell " << int(c.id) << " '" << ch << "'";
        }
    }
}

TEST_F(TextTest, HiddenOrUnknownFixedCellTextDrawsNothing)
{
    // Hide flag 1 suppresses drawing, and cell 16 is not a fixed cell.
    gfx_text_fixed(10, 10, "123", 1, 30, 15);
    gfx_text_fixed(10, 10, "123", 0, 16, 15);
    gfx_text_fixed_clip(10, 10, "123", 1, 30, 15, 0, 479, 0, 271);
    EXPECT_TRUE(lit().empty());
}

TEST_F(TextTest, ClipWindowsKeepOnlyTheirPixels)
{
    // Heading tape: limit 90 leaves the single column 70.
    gfx_text_center_clip_x(70, 10, "MWM", 90);
    ASSERT_FALSE(lit().empty());
    for (auto [x, y] : lit())
        EXPECT_EQ(x, 70);

    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    g_text_x0 = g_text_x1 = 5;
    gfx_text_center_clip_x(240, 10, "090", 479);
    EXPECT_EQ(g_text_x0, 5);   // records no extents
    EXPECT_EQ(g_text_x1, 5);

    // Large readout digits: only cell 30 keeps to the window.
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    gfx_text_fixed_clip(0, 0, "888", 0, 30, 15, 10, 30, 5, 12);
    ASSERT_FALSE(lit().empty());
    for (auto [x, y] : lit()) {
        EXPECT_TRUE(x >= 10 && x <= 30) << x;
        EXPECT_TRUE(y >= 5 && y <= 12) << y;
    }
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    // Cell 10 ignores the window, so ink appears left of x = 10.
    gfx_text_fixed_clip(0, 0, "888", 0, 10, 15, 10, 12, 5, 6);
    EXPECT_LT(min_x(), 10);

    // Rolling digits: a band of rows 136 - h to 136 + h.
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    // With h = 3 the band is rows 133 to 139.
    gfx_digits24_clip_band(100, 125, "888", 3);
    ASSERT_FALSE(lit().empty());
    for (auto [x, y] : lit())
        EXPECT_TRUE(y >= 133 && y <= 139) << y;

    // Cell-12 text between two rows.
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    // Only rows 6 to 8 survive, all in the given colour.
    gfx_text10x16_clip_y(0, 0, "ABC", 249, 6, 8);
    ASSERT_FALSE(lit().empty());
    for (auto [x, y] : lit()) {
        EXPECT_TRUE(y >= 6 && y <= 8) << y;
        EXPECT_EQ(at(x, y), 249);
    }
}

} // namespace
