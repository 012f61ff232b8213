/*
 * Checks the frame buffer drawing primitives through the frame fixture's lit and at readers: pixel
 * and line plotting, clipping to the 480 by 272 frame, rectangles, dither, circles, the trig
 * tables and arc and tick offsets. Most cases clear g_frame_buffer first so the lit pixels belong
 * to that case alone. One test points g_frame_buffer into a larger guarded array and checks both
 * margins stay untouched, and the clipper test sets g_clip_width to narrow the window it clips to.
 */
#include <array>
#include <cmath>

#include "tests/firmware/frame_fixture.h"

using Pixels = std::set<std::pair<int, int>>;

// Valid coordinates are 0 to 479 by 0 to 271; anything outside, the int16 extremes included, must
// leave the frame blank.
TEST_F(FrameTest, PutPixelWritesOnlyInsideTheFrame)
{
    struct Case { int x, y; bool drawn; };
    const Case cases[] = {{0, 0, true}, {479, 271, true}, {480, 0, false}, {0, 272, false},
                          {-1, 5, false}, {5, -1, false}, {-32768, -32768, false}, {32767, 100, false}};
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        gfx_put_pixel(int16_t(c.x), int16_t(c.y), 9);
        EXPECT_EQ(lit().size(), c.drawn ? 1u : 0u) << c.x << "," << c.y;
    }
}

// A 3 by 1 line steps y once halfway along, and drawing it backwards must light the same set of
// pixels.
TEST_F(FrameTest, LinesFollowTheBresenhamWalk)
{
    struct Case { int x0, y0, x1, y1; Pixels expected; };
    const Case cases[] = {
        {5, 5, 5, 5, {{5, 5}}},
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {2, 2, 2, 4, {{2, 2}, {2, 3}, {2, 4}}},
    };
    for (const auto &c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        gfx_draw_line(int16_t(c.x0), int16_t(c.y0), int16_t(c.x1), int16_t(c.y1), 15);
        EXPECT_EQ(lit(), c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
}

// A zero-length thick line shows the pen: the point and its four neighbours.
TEST_F(FrameTest, ThickLinePlotsACrossAtEveryStep)
{
    gfx_draw_thick_line(10, 10, 10, 10, 15);
    EXPECT_EQ(lit(), (Pixels{{10, 10}, {9, 10}, {11, 10}, {10, 9}, {10, 11}}));
}

TEST_F(FrameTest, PrimitivesNeverWriteOutsideTheFrame)
{
    // Guard bytes on both sides of the frame catch any write past its ends.
    static uint8_t guarded[GFX_PIXELS + 2 * 4096];
    std::memset(guarded, 0xAA, sizeof guarded);
    // The frame starts 4096 bytes in, leaving a 4096-byte margin on each side.
    g_frame_buffer = guarded + 4096;
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    // Every call below reaches far past an edge or sits on row 272 or column -1 just outside, so
    // only clipping keeps the writes in bounds.
    gfx_draw_line(-500, -500, 900, 900, 1);
    gfx_draw_thick_line(-30000, 5, 30000, 300, 2);
    gfx_hline(-100, 700, 271, 3);
    gfx_hline(0, 10, 272, 3);
    gfx_vline(-100, 700, 479, 4);
    gfx_vline(0, 10, -1, 4);
    gfx_fill_rect(-50, -50, 600, 400, 5);
    gfx_draw_rect(-50, -50, 600, 400, 6);
    gfx_dither_rect(470, 260, 600, 400, 7);
    gfx_draw_circle(0, 0, 2000, 8);
    gfx_arc_points(479, 271, 30000, -360, 360, 9);
    gfx_radial_ticks(0, 0, 50, 600, 0, 360, 10);
    gfx_radial_ticks_mirror(479, 271, 50, 600, 0, 360, 10);
    for (int i = 0; i < 4096; i++) {
        ASSERT_EQ(guarded[i], 0xAA) << "before the frame at " << i;
        ASSERT_EQ(guarded[4096 + GFX_PIXELS + i], 0xAA) << "after the frame at " << i;
    }
}

// Fills cover rows y0 to y1 inclusive except when they are equal: 10 to 11 lights 2 rows of 3
// pixels (x 5 to 7), 10 to 14 lights 5 rows, 10 to 10 none. The outline likewise draws nothing for
// one row and leaves a taller rectangle's inside empty.
TEST_F(FrameTest, RectanglesAndFillsOfOneRowDrawNothing)
{
    struct Case { int y0, y1; size_t fill_rows; };
    const Case cases[] = {{10, 10, 0}, {10, 11, 2}, {10, 14, 5}};
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        gfx_fill_rect(5, int16_t(c.y0), 7, int16_t(c.y1), 3);
        EXPECT_EQ(lit().size(), c.fill_rows * 3) << "fill rows " << c.y0 << " to " << c.y1;
    }
    gfx_draw_rect(5, 20, 9, 20, 3);
    EXPECT_EQ(at(5, 20), 0);
    gfx_draw_rect(5, 20, 9, 23, 3);
    EXPECT_EQ(at(5, 20), 3);
    EXPECT_EQ(at(9, 23), 3);
    EXPECT_EQ(at(7, 21), 0);
}

// The dither clears its border to 0, and inside, the checkerboard phase follows the row offset k
// from y0, leaving the fill colour between lit pixels.
TEST_F(FrameTest, DitherLeavesACheckerboardInsideABlackFrame)
{
    gfx_fill_rect(0, 0, 20, 20, 9);
    gfx_dither_rect(2, 2, 10, 8, 15);
    for (int x = 2; x <= 10; x++) {
        EXPECT_EQ(at(x, 2), 0);
        EXPECT_EQ(at(x, 8), 0);
    }
    EXPECT_EQ(at(2, 5), 0);
    EXPECT_EQ(at(10, 5), 0);
    EXPECT_EQ(at(4, 4), 15);   // row k = 2: even columns from x0
    EXPECT_EQ(at(5, 5), 15);   // row k = 3: odd columns
    EXPECT_EQ(at(5, 4), 9);
    EXPECT_EQ(at(1, 1), 9);    // outside untouched
}

// A radius-10 circle lights points straight below and left of the centre but not the centre
// itself.
TEST_F(FrameTest, CircleOfRadiusZeroIsTheCentre)
{
    gfx_draw_circle(100, 100, 0, 15);
    EXPECT_EQ(lit(), (Pixels{{100, 100}}));
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    gfx_draw_circle(100, 100, 10, 15);
    EXPECT_EQ(at(100, 110), 15);
    EXPECT_EQ(at(90, 100), 15);
    EXPECT_EQ(at(100, 100), 0);
}

// gfx_clip_line returns 1 with the clipped ends in the g_clip globals when part of the segment
// lies in a window g_clip_width wide and 272 tall, else 0 with the globals zero; width 300 turns x
// 400 into 299.
TEST_F(FrameTest, ClipperMovesEndsOntoTheWindowEdges)
{
    struct Case { int x0, y0, x1, y1, width; int ok; int cx1, cy1, cx2, cy2; };
    const Case cases[] = {
        {-10, 100, 10, 100, 480, 1, 0, 100, 10, 100},
        {500, 10, 600, 20, 480, 0, 0, 0, 0, 0},
        {350, 10, 400, 20, 300, 0, 0, 0, 0, 0},
        {10, 10, 20, 20, 480, 1, 10, 10, 20, 20},
        {100, -50, 100, 400, 480, 1, 100, 0, 100, 271},
        {0, 50, 400, 50, 300, 1, 0, 50, 299, 50},
    };
    for (auto c : cases) {
        g_clip_width = int16_t(c.width);
        EXPECT_EQ(gfx_clip_line(int16_t(c.x0), int16_t(c.y0), int16_t(c.x1), int16_t(c.y1)), c.ok);
        EXPECT_EQ((std::array<int, 4>{g_clip_x1, g_clip_y1, g_clip_x2, g_clip_y2}),
                  (std::array<int, 4>{c.cx1, c.cy1, c.cx2, c.cy2}))
            << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
}

// Angles are whole degrees, negatives included, and g_sin_table holds one sine per degree, so
// entry 30 equals sin 30 degrees computed in double and rounded to float.
TEST_F(FrameTest, TrigTablesAndAnglesOutsideTheirRange)
{
    EXPECT_FLOAT_EQ(gfx_sin_deg(90), 1.0f);
    EXPECT_FLOAT_EQ(gfx_sin_deg(-90), -1.0f);
    EXPECT_FLOAT_EQ(gfx_cos_deg(-180), -1.0f);
    EXPECT_EQ(g_sin_table[30], float(std::sin(30 * (1.0 / 180.0) * M_PI)));
    // Angles past a full turn wrap instead of reading past the tables.
    EXPECT_FLOAT_EQ(gfx_sin_deg(450), 1.0f);
    EXPECT_FLOAT_EQ(gfx_sin_deg(-450), -1.0f);
    EXPECT_FLOAT_EQ(gfx_cos_deg(720 + 60), 0.5f);
}

// At 0 degrees radius 10 lands 10 to the right, at 90 degrees 10 below; mirrored ticks at 0
// degrees fall on the left, lighting x 90 and 92, and leave the right dark.
TEST_F(FrameTest, ArcsAndTicksUseTruncatedOffsets)
{
    gfx_arc_points(100, 100, 10, 0, 1, 15);
    EXPECT_EQ(lit(), (Pixels{{110, 100}}));
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    gfx_arc_points(100, 100, 10, 90, 91, 15);   // 90 degrees points down the screen
    EXPECT_EQ(lit(), (Pixels{{100, 110}}));
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    gfx_radial_ticks_mirror(100, 100, 2, 10, 0, 1, 15);
    EXPECT_EQ(at(90, 100), 15);
    EXPECT_EQ(at(92, 100), 15);
    EXPECT_EQ(at(110, 100), 0);
}
