/*
 * Draws the altitude, vertical-speed and airspeed tapes into the frame buffer using the
 * InstrumentTest fixture, then checks pixel colours at chosen points, or compares a window against
 * the ink a reference text call would leave there. SetUp zeroes the displayed altitude, the bug,
 * the vertical speed, the airspeed, blink and the flight-running flag, so each test sets only what
 * it varies. white_in collects the white pixels the tape drew inside an inclusive box. expected_in
 * runs a reference draw through ink_of and keeps its points inside the same box. When the two are
 * equal, the tape drew exactly those glyphs there and nothing else in white.
 */
#include <climits>

#include "display/tapes.h"
#include "tests/firmware/instrument_fixture.h"
#include "unitdata/air_data.h"
#include "unitdata/flight_log.h"
#include "unitdata/ticks.h"

namespace {

// Palette indices the tapes are checked against.
constexpr uint8_t WHITE = 15, RED = 247, MAGENTA = 248, YELLOW = 249, CYAN = 251, GREEN = 252;
// X origins of the full-width altitude tape, its narrow form on split pages, and the VSI tape.
constexpr int ALT_X = 347, ALT_X_SPLIT = 210, VSI_X = 385;

class TapesTest : public InstrumentTest {
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        g_baro_alt_disp = 0;
        g_altitude_bug = 0;
        g_vsi = g_vsi_disp = 0;
        g_ias = 0;
        g_blink = 0;
        g_flight_running = 0;
    }

    // White pixels of a band of the altitude window, drawn by the tape and alone.
    static std::vector<std::pair<int, int>> white_in(int x0, int y0, int x1, int y1)
    {
        std::vector<std::pair<int, int>> v;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                if (at(x, y) == WHITE)
                    v.push_back({x, y});
        return v;
    }
    template <typename Draw>
    static std::vector<std::pair<int, int>> expected_in(int x0, int y0, int x1, int y1, Draw draw)
    {
        std::vector<std::pair<int, int>> v;
        for (auto p : ink_of(draw))
            if (p.first >= x0 && p.first <= x1 && p.second >= y0 && p.second <= y1)
                v.push_back(p);
        return v;
    }
};

} // namespace

TEST_F(TapesTest, AltitudeDigitsRollAcrossAThousand)
{
    const int x = ALT_X;
    struct Case { int alt; const char *hundreds_now, *hundreds_next; const char *thousands_now, *thousands_next; };
    // Near a carry, the hundreds digit rolls to the next value and the thousands digit rolls with
    // it. At 999 a blank thousands place rolls into a 1.
    const Case cases[] = {{1995, "9", "0", "1", "2"}, {999, "9", "0", " ", "1"}};
    for (auto c : cases) {
        g_baro_alt_disp = c.alt;
        clear();
        ins_altitude_tape(int16_t(x));
        // 1995 gives a roll of 95 × 246 / 100 = 233, and 999 gives 99 × 246 / 100 = 243 after
        // integer truncation.
        const int r = (c.alt % 100) * 246 / 100;   // roll of the drum
        auto hundreds = expected_in(x + 49, 120, x + 64, 152, [&] {
            // The current digit sits at r - 95 and the incoming one 25 rows above it, at r - 120.
            // For 1995 that is rows 138 and 113, clipped to the window.
            gfx_digits24_clip_band(int16_t(x + 49), int16_t(r - 95), c.hundreds_now, 16);
            gfx_digits24_clip_band(int16_t(x + 49), int16_t(r - 120), c.hundreds_next, 16);
        });
        EXPECT_EQ(white_in(x + 49, 120, x + 64, 152), hundreds) << c.alt;
        auto thousands = expected_in(x + 26, 120, x + 48, 152, [&] {
            gfx_text_fixed_clip(int16_t(x + 26), int16_t(r - 84), c.thousands_now, 0, 30, WHITE, 0, 479, 120, 152);
            gfx_text_fixed_clip(int16_t(x + 26), int16_t(r - 121), c.thousands_next, 0, 30, WHITE, 0, 479, 120, 152);
        });
        EXPECT_EQ(white_in(x + 26, 120, x + 48, 152), thousands) << c.alt;
    }
}

TEST_F(TapesTest, AltitudeDigitsStandStillAwayFromACarry)
{
    const int x = ALT_X;
    struct Case { int alt; const char *hundreds, *thousands, *ten_thousands; };
    // Away from a carry the digits stand still. Unused leading places are blank, and a negative
    // altitude puts its minus sign in the first unused place: -50 shows '-' in the hundreds, and
    // -1250 shows it in the ten thousands.
    const Case cases[] = {{1950, "9", "1", " "}, {50, "0", " ", " "}, {0, " ", " ", " "}, {12340, "3", "2", "1"},
                          {-50, "-", " ", " "}, {-1250, "2", "1", "-"}};
    for (auto c : cases) {
        g_baro_alt_disp = c.alt;
        clear();
        ins_altitude_tape(int16_t(x));
        auto expect = [&](int x0, int x1, int y0, int y1, const char *text, int cell, int y) {
            auto e = expected_in(x0, y0, x1, y1, [&] { gfx_text_fixed(int16_t(x0), int16_t(y), text, 0, uint8_t(cell), WHITE); });
            EXPECT_EQ(white_in(x0, y0, x1, y1), e) << c.alt << " digit '" << text << "' at " << x0;
        };
        expect(x + 49, x + 64, 120, 152, c.hundreds, 20, 127);
        // Thousands and ten thousands use the larger 30 cell at row 122, the hundreds the 20 cell
        // at row 127.
        expect(x + 26, x + 48, 120, 152, c.thousands, 30, 122);
        expect(x + 4, x + 25, 120, 152, c.ten_thousands, 30, 122);
    }
}

TEST_F(TapesTest, AltitudeDrumShowsTheLastTwoDigits)
{
    const int x = ALT_X;
    struct Case { int alt; const char *label; int y; };
    // Label rows 205 - 25k + roll, roll = L2 x 246 / 100.
    const Case cases[] = {{0, "00", 130}, {50, "50", 128}, {-50, "50", 128}, {1210, "10", 129}};
    for (auto c : cases) {
        g_baro_alt_disp = c.alt;
        clear();
        ins_altitude_tape(int16_t(x));
        auto e = expected_in(x + 65, c.y, x + 97, c.y + 23,
                             [&] { gfx_digits24_clip_band(int16_t(x + 65), int16_t(c.y), c.label, 34); });
        EXPECT_EQ(white_in(x + 65, c.y, x + 97, c.y + 23), e) << c.alt;
    }
}

TEST_F(TapesTest, AltitudeBugOnTheScaleOrParkedAboveAndBelow)
{
    struct Case { int alt, bug; bool on; uint8_t colour; int row; };
    // Within view, the marker centre sits at 136 - (bug - altitude) / 2: 1100 over 1000 gives 86,
    // and 900 gives 186. A bug farther away turns cyan and parks at row 50 above or row 230 below,
    // and 1171 and 812 already count as parked.
    const Case cases[] = {
        {1000, 2000, true, CYAN, 50},   {1000, 1171, true, CYAN, 50},  {1000, 812, true, CYAN, 230},
        {1000, 1100, true, YELLOW, 86}, {1000, 1000, true, YELLOW, 136}, {1000, 900, true, YELLOW, 186},
        {-500, -400, true, YELLOW, 86}, {1000, 2000, false, 0, 0},
    };
    for (auto c : cases) {
        g_baro_alt_disp = c.alt;
        g_altitude_bug = c.bug;
        g_settings.altitude_bug_on = c.on;
        clear();
        ins_altitude_tape(ALT_X);
        // Counts marker pixels of either colour in the bug's columns, which must be none when the
        // bug is switched off.
        const int marker_cols = count(ALT_X + 100, 0, ALT_X + 107, 271, YELLOW) + count(ALT_X + 100, 0, ALT_X + 107, 271, CYAN);
        if (!c.on) {
            EXPECT_EQ(marker_cols, 0);
            continue;
        }
        EXPECT_EQ(at(ALT_X + 104, c.row - 10), c.colour) << "alt " << c.alt << " bug " << c.bug;
        EXPECT_EQ(at(ALT_X + 104, c.row + 10), c.colour) << "alt " << c.alt << " bug " << c.bug;
        // The marker covers ±10 rows in column 104, with a notch at column 103 on its centre row,
        // and nothing 16 rows away.
        EXPECT_NE(at(ALT_X + 103, c.row), c.colour) << "notch, bug " << c.bug;
        EXPECT_NE(at(ALT_X + 104, c.row - 16), c.colour) << "alt " << c.alt << " bug " << c.bug;
    }
}

TEST_F(TapesTest, AnyAltitudeOrBugDrawsWithoutFault)
{
    // Extreme altitudes and bugs must still leave white tape ink in the window. This is the only
    // check made here.
    for (int32_t alt : {INT32_MAX, INT32_MIN, 99999, -99999}) {
        for (int32_t bug : {INT32_MAX, INT32_MIN, 0}) {
            g_baro_alt_disp = alt;
            g_altitude_bug = bug;
            clear();
            ins_altitude_tape(ALT_X);
            EXPECT_GT(count(ALT_X, 100, ALT_X + 107, 172, WHITE), 0);
        }
    }
}

TEST_F(TapesTest, AltitudeTapeNarrowFormOnTheSplitPages)
{
    g_main_page_index = 1;
    g_baro_alt_disp = 4560;
    clear();
    ins_altitude_tape(ALT_X_SPLIT);
    // Main page 1 selects the narrow form: the frame sits 15 columns in, and the tape's x origin
    // stays dark.
    EXPECT_EQ(at(ALT_X_SPLIT + 15, 136), WHITE);   // narrow frame
    EXPECT_EQ(at(ALT_X_SPLIT, 136), 0);
    auto e = expected_in(ALT_X_SPLIT + 33, 122, ALT_X_SPLIT + 48, 150,
                         [&] { gfx_text_fixed(ALT_X_SPLIT + 33, 127, "4", 0, 20, WHITE); });
    EXPECT_EQ(white_in(ALT_X_SPLIT + 33, 122, ALT_X_SPLIT + 48, 150), e);
}

TEST_F(TapesTest, VsiBarFullScaleBothWays)
{
    // The zero tick is drawn over the bar's first row.
    struct Case { int scale, vsi, top, bottom; };
    // The bar is magenta in column VSI_X + 80. A climb fills upward from row 135 and a descent
    // downward from 137. Values past full scale stop at rows 37 and 235, -32768 included, and zero
    // draws no bar.
    const Case cases[] = {{0, 1500, 37, 135},  {0, -1500, 137, 235}, {0, 1000, 37, 135}, {1, 1000, 87, 135},
                          {2, -4000, 137, 235}, {2, 400, 127, 135},  {7, 200, 127, 135}, {0, -32768, 137, 235},
                          {0, 0, -1, -1}};
    for (auto c : cases) {
        g_settings.vsi_scale = uint8_t(c.scale);
        g_vsi = g_vsi_disp = int16_t(c.vsi);
        clear();
        ins_vsi_tape(VSI_X);
        int top = -1, bottom = -1;
        for (int y = 0; y < GFX_HEIGHT; y++)
            if (at(VSI_X + 80, y) == MAGENTA) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        EXPECT_EQ(top, c.top) << "scale " << c.scale << " vsi " << c.vsi;
        EXPECT_EQ(bottom, c.bottom) << "scale " << c.scale << " vsi " << c.vsi;
    }
}

TEST_F(TapesTest, VsiReadoutWithItsSignAndUnit)
{
    g_vsi_disp = 1500;
    clear();
    ins_vsi_tape(VSI_X);
    // The readout carries an explicit plus sign.
    EXPECT_TRUE(shows_text(VSI_X + 63, 252, "+1500", 9, 2, WHITE));
    EXPECT_TRUE(shows_text(VSI_X + 93, 254, "fpm", 8, 2, WHITE));
    g_settings.vsi_unit = 1;
    g_vsi_disp = -254;
    clear();
    ins_vsi_tape(VSI_X);
    // In the second unit, -254 reads as -2.5 with one decimal, and the unit label becomes m/s.
    EXPECT_TRUE(shows_text(VSI_X + 63, 252, " -2.5", 9, 2, WHITE));
    EXPECT_TRUE(shows_text(VSI_X + 93, 254, "m/s", 8, 2, WHITE));
}

TEST_F(TapesTest, AirspeedArcsInTheirColours)
{
    // In view 100 %: 250 / 219 units a pixel.
    g_settings.asi_in_view = 100;
    struct Case { int ias, y; uint8_t colour; };
    const Case cases[] = {
        {200, 100, RED}, {200, 130, YELLOW}, {200, 200, GREEN},                  // Vne 220, Vno 180
        {40, 100, GREEN}, {40, 150, WHITE}, {40, 160, RED},                     // Vs1 30, Vs0 20
    };
    for (auto c : cases) {
        g_ias = uint16_t(c.ias);
        clear();
        ins_asi_tape();
        EXPECT_EQ(at(47, c.y), c.colour) << "ias " << c.ias << " row " << c.y;
    }
    // The flap arc is the inner half only.
    g_ias = 40;
    clear();
    ins_asi_tape();
    // At row 144, column 46 lies in the white arc and column 41 in the green one.
    EXPECT_EQ(at(46, 144), WHITE);
    EXPECT_EQ(at(41, 144), GREEN);
}

TEST_F(TapesTest, AirspeedRowsFollowTheSpanAndShareInView)
{
    struct Case { int span, in_view, ias, speed, row; };
    // The speed equal to g_ias lands on the centre row 136. Rows stop at 26 at the top and 245 at
    // the bottom, which also covers a zero span, a zero in-view share, and g_ias at 65535.
    const Case cases[] = {
        {250, 100, 100, 100, 136}, {250, 100, 100, 120, 118}, {250, 30, 100, 110, 107},
        {200, 100, 100, 120, 114},   // spans below 219 keep a fractional scale
        {10, 10, 0, 1, 26},          {0, 0, 100, 120, 26},       {450, 100, 65535, 0, 245},
    };
    for (auto c : cases) {
        g_settings.asi_span = uint16_t(c.span);
        g_settings.asi_in_view = uint8_t(c.in_view);
        g_ias = uint16_t(c.ias);
        EXPECT_EQ(ins_asi_row(uint16_t(c.speed)), c.row) << "span " << c.span << " speed " << c.speed;
        clear();
        // No result is checked here, only that the tape draws for each of these spans.
        ins_asi_tape();   // any span draws without fault
    }
}

TEST_F(TapesTest, AirspeedReadoutWarnsAboveVneAndVno)
{
    struct Case { int ias, flight, blink; uint8_t box, text; };
    // Above 220 the box is red, and only while blink is set. From 181 to 220 it is yellow with the
    // digits in colour 0. At 180 there is no box. Below 30 the box is red and blinking, but only
    // while a flight is running, and 30 itself is clear. The arrow at (45, 136) always takes the
    // box colour.
    const Case cases[] = {
        {221, 0, 1, RED, WHITE}, {221, 0, 0, 0, WHITE},   {220, 0, 1, YELLOW, 0}, {181, 0, 1, YELLOW, 0},
        {180, 0, 1, 0, WHITE},   {29, 1, 1, RED, WHITE},  {29, 1, 0, 0, WHITE},   {29, 0, 1, 0, WHITE},
        {30, 1, 1, 0, WHITE},
    };
    for (auto c : cases) {
        g_ias = uint16_t(c.ias);
        g_flight_running = uint8_t(c.flight);
        g_blink = uint8_t(c.blink);
        clear();
        ins_asi_tape();
        EXPECT_EQ(at(110, 120), c.box) << "ias " << c.ias << " blink " << c.blink;
        EXPECT_EQ(at(45, 136), c.box) << "ias " << c.ias << " arrow";
        char text[8];
        // Pads the speed to three places, as the readout does, so 95 reads " 95".
        std::snprintf(text, sizeof text, "%3u", unsigned(c.ias));
        EXPECT_TRUE(shows_fixed(53, 122, text, 30, c.text)) << "ias " << c.ias;
    }
    // Page 2 uses the smaller 20 cell at row 127 and a narrower box.
    g_main_page_index = 2;
    g_ias = 95;
    clear();
    ins_asi_tape();
    EXPECT_TRUE(shows_fixed(53, 127, " 95", 20, WHITE));
    EXPECT_EQ(at(103, 136), WHITE);   // narrow box edge
}

TEST_F(TapesTest, AirspeedScaleLabelsEveryTen)
{
    g_ias = 100;
    clear();
    ins_asi_tape();
    // 100 sits on the centre row; 10 a label at 250 / 219 x 0.3 units a pixel.
    EXPECT_EQ(at(36, 136), WHITE);
    // Labels stand 29 rows apart for every ten units.
    EXPECT_EQ(at(36, 136 - 29), WHITE);   // 110
    // Odd fives get only a short tick starting at column 39, so column 36 stays dark there.
    EXPECT_EQ(at(39, 136 - 14), WHITE);   // 105, short tick
    EXPECT_EQ(at(36, 136 - 14), 0);
}
