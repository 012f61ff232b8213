/*
 * Checks the attitude instruments by drawing each into the FrameTest frame and reading pixels
 * back: the horizon fill, both bank scales, the slip ball, turn bar, failure crosses, centre
 * symbol and pitch ladder. The full layout centres the attitude on x 240 with the area ending at
 * 479; the split layout uses 170 and 352. The horizon is compared with an exact line through row
 * 136, moved 4 px per degree of pitch and rotated by bank. The fill cases cover each way that
 * clipped line can cross the area's border.
 */
#include <cmath>

#include "display/horizon.h"
#include "display/main_display.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

constexpr uint8_t SKY = 246, GROUND = 253, WHITE = 15, RED = 247, TURN = 248;

class HorizonTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The horizon point globals are pointed at static arrays of HORIZON_PTS entries that
        // outlive each test. TearDown sets them back to null.
        static int16_t xs[HORIZON_PTS], ys[HORIZON_PTS];
        g_horizon_pts_x = xs;
        g_horizon_pts_y = ys;
        cfg_set_defaults();
        g_pitch = g_bank = g_slip = g_turn_rate = 0;
        g_main_page_index = 0;
        g_ahrs_present = 1;
        g_compass_present = 1;
    }
    void TearDown() override
    {
        g_horizon_pts_x = g_horizon_pts_y = nullptr;
        g_main_page_index = 0;
    }

    struct Layout { int16_t cx, right; };
    static Layout layout(bool split) { return split ? Layout{170, 352} : Layout{240, 479}; }

    void draw_horizon(bool split)
    {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        // The clip width is one past the right edge, so the fill stops at the layout's border.
        g_clip_width = int16_t(layout(split).right + 1);
        ins_horizon(layout(split).cx, layout(split).right);
    }

    // Signed distance of a pixel below the ideal horizon, in the turned frame of the aircraft.
    static double below_horizon(int x, int y, int cx, int pitch, int bank)
    {
        // Rotates the pixel by the bank about (cx, 136) and subtracts 4 px per degree of pitch; a
        // positive result lies below the line, on the ground. For example, at pitch 5 and bank 0,
        // a pixel 20 rows below the centre gives 20 - 20 = 0, on the line.
        const double b = bank * M_PI / 180;
        const double yr = -(x - cx) * std::sin(b) + (y - 136) * std::cos(b);
        return yr - 4.0 * pitch;
    }
};

} // namespace

TEST_F(HorizonTest, SkyAboveAndGroundBelowTheHorizonInEveryFillCase)
{
    // One attitude for each way the clipped horizon can cross the area's border, both layouts,
    // with bank 180 and the extremes.
    struct Case { bool split; int pitch, bank; const char *crossing; };
    const Case cases[] = {
        {false, 0, 0, "left to right"},           {false, 0, 180, "right to left, inverted"},
        {false, 0, -155, "right to left"},        {false, 0, 30, "top to bottom"},
        {false, 0, -30, "bottom to top"},         {false, -5, -150, "bottom to left"},
        {false, 5, 30, "left to bottom"},         {false, 5, -30, "bottom to right"},
        {false, -5, 150, "right to bottom"},      {false, -5, -30, "left to top"},
        {false, 5, 150, "top to left"},           {false, -5, 30, "top to right"},
        {false, 5, -150, "right to top"},         {false, 0, 90, "vertical"},
        {false, 0, -180, "inverted"},             {false, 30, 45, "nose high banked"},
        {true, 0, 0, "split left to right"},      {true, 0, 180, "split inverted"},
        {true, 0, 40, "split top to bottom"},     {true, 0, -40, "split bottom to top"},
        {true, -5, -140, "split bottom to left"}, {true, 5, 35, "split left to bottom"},
        {true, 5, -35, "split bottom to right"},  {true, -5, 140, "split right to bottom"},
        {true, -5, -35, "split left to top"},     {true, 5, 140, "split top to left"},
        {true, -5, 35, "split top to right"},     {true, 5, -140, "split right to top"},
    };
    for (const auto &c : cases) {
        g_pitch = int16_t(c.pitch);
        g_bank = int16_t(c.bank);
        draw_horizon(c.split);
        const Layout l = layout(c.split);
        // A white pixel within 1 px of the ideal line counts toward the horizon line. A pixel more
        // than 2.5 px away must be sky above or ground below; the band between is left free for
        // the line's width and rounding.
        int wrong = 0, line_pixels = 0;
        for (int y = 0; y < GFX_HEIGHT; y++) {
            for (int x = 0; x <= l.right; x++) {
                const double d = below_horizon(x, y, l.cx, c.pitch, c.bank);
                if (std::fabs(d) < 1.0 && at(x, y) == WHITE)
                    line_pixels++;
                if (std::fabs(d) > 2.5 && at(x, y) != (d < 0 ? SKY : GROUND))
                    wrong++;
            }
        }
        EXPECT_EQ(wrong, 0) << c.crossing << ": pixels on the wrong side";
        EXPECT_GT(line_pixels, 50) << c.crossing << ": white horizon line";
    }
}

TEST_F(HorizonTest, HorizonOutOfViewFillsTheWholeFrame)
{
    struct Case { int pitch, bank; uint8_t colour; };
    // ±40 degrees moves the horizon 160 px from row 136, off the frame. The int16 extremes must
    // give the same fill, and -40 with bank 180 is still all ground.
    const Case cases[] = {{40, 0, SKY}, {-40, 0, GROUND}, {90, 0, SKY}, {-90, 0, GROUND},
                          {32767, 0, SKY}, {-32768, 0, GROUND}, {-40, 180, GROUND}};
    for (auto c : cases) {
        g_pitch = int16_t(c.pitch);
        g_bank = int16_t(c.bank);
        draw_horizon(false);
        EXPECT_EQ(at(0, 0), c.colour) << c.pitch;
        EXPECT_EQ(at(479, 271), c.colour) << c.pitch;
        EXPECT_EQ(at(240, 136), c.colour) << c.pitch;
    }
}

TEST_F(HorizonTest, AnyBankFromTheSourceDrawsLikeItsAngleWithinATurn)
{
    // Adding 720 is two whole turns, so the frame must match byte for byte.
    for (int bank : {20, 200, -160}) {
        g_bank = int16_t(bank);
        draw_horizon(false);
        std::vector<uint8_t> a(g_frame_buffer, g_frame_buffer + GFX_PIXELS);
        g_bank = int16_t(bank + 720);
        draw_horizon(false);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), g_frame_buffer)) << bank;
    }
}

TEST_F(HorizonTest, GroundColourFollowsTheSetting)
{
    g_settings.ground_color = 1;
    draw_horizon(false);
    // ground_color 1 paints the ground with palette 254 instead of 253.
    EXPECT_EQ(at(240, 200), 254);
    EXPECT_EQ(at(240, 100), SKY);
}

TEST_F(HorizonTest, FixedBankPointerPointsUpAtWingsLevelAndRightAtBank90)
{
    ins_bank_indicator_fixed(240);
    // The pointer tip is 68 px above row 136; at bank 90 it points right, to x 309.
    EXPECT_EQ(at(241, 68), WHITE);     // tip straight above the centre
    EXPECT_EQ(at(240, 48), WHITE);     // zero mark
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    g_bank = 90;
    ins_bank_indicator_fixed(240);
    EXPECT_EQ(at(240 + 68 + 1, 136), WHITE);
    EXPECT_EQ(at(241, 68), 0);
}

TEST_F(HorizonTest, RotatingBankScaleTurnsWithTheHorizon)
{
    // The stem lies at radius 76 from (240, 136): at (240, 60) when level and at (316, 136) at
    // bank 90, while the fixed pointer at (240, 76) stays.
    ins_bank_indicator_rotating(240);
    EXPECT_EQ(at(240, 60), WHITE);     // stem of the zero mark, straight up
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    g_bank = 90;
    ins_bank_indicator_rotating(240);
    EXPECT_EQ(at(240 + 76, 136), WHITE);   // the stem now points right
    EXPECT_EQ(at(240, 76), WHITE);         // the fixed pointer stays
}

TEST_F(HorizonTest, SlipBallFollowsSlipWithinItsTravel)
{
    struct Case { int slip, zero, sensitivity, centre; };
    // The ball centre is 240 + (slip − slip_zero) px, doubled at sensitivity 1 and limited to 150
    // px. So 30 gives 270, (10 − 4) × 2 = 12 gives 252, 200 and 32767 − (−32768) stop at 390, and
    // −200 stops at 90.
    const Case cases[] = {{0, 0, 0, 240}, {30, 0, 0, 270}, {200, 0, 1, 390}, {-200, 0, 0, 90},
                          {10, 4, 1, 252}, {32767, -32768, 1, 390}};
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_slip = int16_t(c.slip);
        g_settings.slip_zero = int16_t(c.zero);
        g_settings.slip_sensitivity = uint8_t(c.sensitivity);
        // Rows 250 to 271 are filled with 9 so that a 0 at the ball's centre shows the ball clears
        // its inside.
        std::memset(g_frame_buffer + 250 * GFX_WIDTH, 9, 22 * GFX_WIDTH);
        ins_slip_ball(240);
        EXPECT_EQ(at(c.centre, 261), 0) << "slip " << c.slip;
        EXPECT_EQ(at(c.centre - 8, 261), WHITE) << "slip " << c.slip;
        EXPECT_EQ(at(c.centre + 8, 261), WHITE) << "slip " << c.slip;
        EXPECT_EQ(at(c.centre, 253), WHITE) << "slip " << c.slip;
        EXPECT_EQ(at(230, 251), WHITE);   // reference lines
        EXPECT_EQ(at(250, 271), WHITE);
    }
}

TEST_F(HorizonTest, TurnBarGrowsFromTheCentreTowardTheTurn)
{
    struct Case { int turn, first, last; };
    // The bar grows 2 px per unit from a 3 px stub at 239 to 241 and stops at 70 px: 10 reaches
    // 259, 40 stops at 309, and -40 and -32768 stop at 171.
    const Case cases[] = {{0, 239, 241}, {10, 239, 259}, {-40, 171, 241}, {40, 239, 309}, {-32768, 171, 241}};
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_turn_rate = int16_t(c.turn);
        ins_turn_rate_bar(240, 35);
        int first = -1, last = -1;
        for (int x = 150; x < 330; x++)
            if (at(x, 40) == TURN) {
                if (first < 0)
                    first = x;
                last = x;
            }
        EXPECT_EQ(first, c.first) << "turn " << c.turn;
        EXPECT_EQ(last, c.last) << "turn " << c.turn;
        EXPECT_EQ(at(180, 35), WHITE);
        EXPECT_EQ(at(300, 44), WHITE);
    }
}

TEST_F(HorizonTest, MissingAttitudeUnitCrossesOutItsInstruments)
{
    // Each cross is two diagonals; the rectangle's centre lies on both.
    struct Case { bool split; int ahrs, source; bool attitude, slip, turn, g; };
    // With the attitude unit missing and source 0, every instrument is crossed, and a present unit
    // crosses none. Source 1 crosses attitude and turn but not slip and G, and source 2 crosses
    // nothing. The cross centres are (cx, 136), (cx, 261), the turn bar at row 39 or 40, and G at
    // x 362 or 243 on row 219.
    const Case cases[] = {
        {false, 0, 0, true, true, true, true},
        {true, 0, 0, true, true, true, true},
        {false, 1, 0, false, false, false, false},
        {false, 0, 1, true, false, true, false},
        {false, 0, 2, false, false, false, false},
    };
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_main_page_index = c.split ? 1 : 0;
        g_ahrs_present = uint8_t(c.ahrs);
        g_settings.attitude_source = uint8_t(c.source);
        const int cx = c.split ? 170 : 240;
        ins_attitude_exceeded(int16_t(cx));
        EXPECT_EQ(at(cx, 136) == RED, c.attitude) << "split " << c.split << " source " << c.source;
        EXPECT_EQ(at(cx, 261) == RED, c.slip) << "split " << c.split << " source " << c.source;
        EXPECT_EQ(at(cx, 39) == RED || at(cx, 40) == RED, c.turn) << "split " << c.split;
        const int gx = c.split ? 243 : 362;
        EXPECT_EQ(at(gx, 219) == RED, c.g) << "split " << c.split << " source " << c.source;
    }
}

TEST_F(HorizonTest, CentreSymbolSitsOnTheAttitudeCentre)
{
    ins_center_symbol(170);
    // The ring has radius 12 and an open middle, the fin tip is 29 px above the centre, and the
    // wings end 40 px either side at 130 and 210.
    EXPECT_EQ(at(170, 124), WHITE);   // ring top
    EXPECT_EQ(at(170, 136), 0);       // open middle
    EXPECT_EQ(at(170, 107), WHITE);   // fin tip
    EXPECT_EQ(at(130, 136), WHITE);   // wing tips
    EXPECT_EQ(at(210, 136), WHITE);
    EXPECT_EQ(at(129, 136), 0);
}

TEST_F(HorizonTest, PitchLadderMovesWithPitch)
{
    ins_pitch_ladder(240);
    // Four pixels a degree: the mark for 10 is 40 px below the centre and the mark for -20 is 80
    // px above. The ticks are 10 px long and point toward the horizon, and pitch 5 moves every
    // mark 20 px down.
    EXPECT_EQ(at(240, 136 + 40), WHITE);   // p = 10, 40 pixels below
    EXPECT_EQ(at(240, 136 - 80), WHITE);   // p = -20
    EXPECT_EQ(at(200, 136 + 40 - 11), 0);   // ticks of a lower mark point up toward the horizon
    EXPECT_EQ(at(200, 136 + 40 - 10), WHITE);
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    g_pitch = 5;
    ins_pitch_ladder(240);
    EXPECT_EQ(at(240, 136 + 60), WHITE);
}
