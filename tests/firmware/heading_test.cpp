/*
 * Checks the heading tape, compass rose and navigation box by drawing them into the InstrumentTest
 * frame and reading back single pixels, pixel counts and rendered text. Each test sets the
 * heading, bug, GPS and destination globals before drawing, and the tape helpers clear the frame
 * first so each draw starts blank. Expected positions follow from the tape's five pixels a degree
 * around x 240, or 170 in the split layout, and from the rose centred at (410, 80).
 */
#include "display/compass_rose.h"
#include "display/heading_tape.h"
#include "nav/nav_state.h"
#include "tests/firmware/instrument_fixture.h"
#include "unitdata/gps.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/unit_state.h"

namespace {

// Palette indices the instruments draw with; 0 is the cleared background.
constexpr uint8_t WHITE = 15, RED = 247, MAGENTA = 248, YELLOW = 249, GREY = 250, CYAN = 251;

// SetUp zeroes heading, bug, track and destination with a compass present. TearDown turns the fix
// and destination off again because they are shared globals.
class HeadingTest : public InstrumentTest {
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        g_heading = g_heading_mag = 0;
        g_heading_bug = 0;
        g_gps_valid = 0;
        g_gps_track = g_gps_track_mag = 0;
        g_goto_active = 0;
        g_nav_xtrack = 0;
        g_compass_present = 1;
    }
    void TearDown() override
    {
        g_goto_active = 0;
        g_gps_valid = 0;
        InstrumentTest::TearDown();
    }

    static void heading(int h)
    {
        g_heading = g_heading_mag = int16_t(h);
    }
    // Full tape centred on x 240; split_tape draws a narrower tape centred on x 170.
    static void full_tape()
    {
        clear();
        ins_heading_tape(240, 60, 418, 70, 36);
    }
    static void split_tape()
    {
        clear();
        ins_heading_tape(170, 60, 278, 40, 22);
    }
    // Centre of the bug's bar on row 32 (ticks drawn later may cover its right half), or -1.
    static int bug_at(uint8_t colour)
    {
        // Scans left to right, so the first pixel found is the bar's left edge, and 15 more gives
        // its centre. Any other pixel of that colour on row 32 further left would be found
        // instead.
        for (int x = 0; x < GFX_WIDTH; x++)
            if (at(x, 32) == colour)
                return x + 15;
        return -1;
    }
};

} // namespace

TEST_F(HeadingTest, TapeShowsFiveDegreesAPixelWithLabelsEveryTen)
{
    g_settings.compass_tape = 0;
    heading(0);
    full_tape();
    // Heading 0 falls on the centre: 330 at x 90, 030 at x 390 (ticks and labels).
    EXPECT_EQ(at(90, 22), WHITE);
    // Ticks fall every 5 degrees, so 335 sits 25 px right of 330, and its short tick starts at row
    // 26.
    EXPECT_EQ(at(115, 26), WHITE);     // 335: short tick
    EXPECT_EQ(at(115, 25), 0);
    EXPECT_EQ(at(95, 30), 0);          // whole degrees carry no tick
    EXPECT_TRUE(shows_text(90, 3, "330", 9, 0, WHITE));
    EXPECT_TRUE(shows_text(340, 3, "020", 9, 0, WHITE));
    EXPECT_EQ(count(399, 0, 479, 32, WHITE), 0);   // nothing past x_right - 20
    // The left side mirrors the right: nothing is drawn left of x 70.
    EXPECT_EQ(count(0, 0, 69, 32, WHITE), 0);
}

TEST_F(HeadingTest, TapeLettersReplaceNumbersByTheTapeSetting)
{
    // Setting 1 shows numbers but names the cardinal points, so 270 reads W. Setting 2 also names
    // 60 as ENE and 120 as ESE.
    heading(90);
    g_settings.compass_tape = 1;
    full_tape();
    EXPECT_TRUE(shows_text(90, 3, "060", 9, 0, WHITE));
    g_settings.compass_tape = 2;
    full_tape();
    EXPECT_TRUE(shows_text(90, 3, "ENE", 9, 0, WHITE));
    heading(100);
    full_tape();
    EXPECT_TRUE(shows_text(340, 3, "ESE", 9, 0, WHITE));
    g_settings.compass_tape = 1;
    full_tape();
    EXPECT_TRUE(shows_text(340, 3, "120", 9, 0, WHITE));
    heading(0);
    g_settings.compass_tape = 1;
    full_tape();
    EXPECT_TRUE(shows_text(90, 3, "330", 9, 0, WHITE));
    heading(250);
    full_tape();
    EXPECT_TRUE(shows_text(340, 3, "W", 9, 0, WHITE));
}

TEST_F(HeadingTest, TapeWrapsThroughNorth)
{
    g_settings.compass_tape = 0;
    // 000 lies at 240 + (360 - h) * 5, which is 245 for heading 359, with 340 100 px left of it
    // and 010 50 px right.
    for (int h : {355, 359}) {
        heading(h);
        full_tape();
        const int x0 = 240 + (360 - h) * 5;   // 000
        EXPECT_TRUE(shows_text(x0 - 100, 3, "340", 9, 0, WHITE)) << h;
        EXPECT_TRUE(shows_text(x0 + 50, 3, "010", 9, 0, WHITE)) << h;
    }
}

TEST_F(HeadingTest, HeadingBugOnTheTapeOrParkedAtAnEnd)
{
    struct Case { bool split; int heading, bug; uint8_t colour; int x; };
    // The bar sits at 240 + 5 × (bug − heading) with the difference wrapped: bug 20 gives 340, and
    // bug 0 at heading 359 gives 245. On the full tape it stays yellow up to 33 degrees left (327
    // gives 75) and 32 right (400). Past that it turns cyan and parks at 400 or 75, and a bug 180
    // degrees away parks left. The split tape parks at 260 and 75.
    const Case cases[] = {
        {false, 0, 20, YELLOW, 340},  {false, 0, 0, YELLOW, 240},   {false, 359, 0, YELLOW, 245},
        {false, 0, 90, CYAN, 400},    {false, 0, 270, CYAN, 75},    {false, 0, 180, CYAN, 75},
        {false, 0, 35, CYAN, 400},    {false, 0, 326, CYAN, 75},    {false, 0, 32, YELLOW, 400},  {false, 0, 34, CYAN, 400},
        {false, 0, 327, YELLOW, 75},  {true, 0, 90, CYAN, 260},     {true, 0, 10, YELLOW, 220},
        {true, 10, 0, YELLOW, 120},   {true, 0, 340, CYAN, 75},
    };
    for (auto c : cases) {
        heading(c.heading);
        g_heading_bug = int16_t(c.bug);
        c.split ? split_tape() : full_tape();
        EXPECT_EQ(bug_at(c.colour), c.x) << "heading " << c.heading << " bug " << c.bug << " split " << c.split;
        // The bug must show in one colour only.
        EXPECT_EQ(bug_at(c.colour == YELLOW ? CYAN : YELLOW), -1) << "heading " << c.heading << " bug " << c.bug;
    }
    // heading_bug_on 0 hides the bar in both colours.
    g_settings.heading_bug_on = 0;
    full_tape();
    EXPECT_EQ(bug_at(YELLOW), -1);
    EXPECT_EQ(bug_at(CYAN), -1);
}

TEST_F(HeadingTest, TrackAndBearingMarksNeedAFixAndADestination)
{
    heading(0);
    g_gps_track_mag = 10;
    g_nav_bearing_mag = 20;
    full_tape();
    // Neither mark is drawn until there is both a fix and an active destination. Then the track
    // tip sits at 240 + 5 × 10 = 290 and the bearing chevron around 240 + 5 × 20 = 340.
    EXPECT_EQ(count(60, 24, 418, 31, MAGENTA), 0);
    g_gps_valid = 1;
    g_goto_active = 1;
    full_tape();
    EXPECT_EQ(at(290, 30), MAGENTA);   // track triangle tip
    EXPECT_EQ(at(284, 24), MAGENTA);
    EXPECT_EQ(at(336, 28), MAGENTA);   // bearing chevron
    EXPECT_EQ(at(344, 28), MAGENTA);
}

TEST_F(HeadingTest, HeadingBoxShowsTheHeadingAndCrossesOutAMissingSource)
{
    heading(7);
    full_tape();
    // Three zero-padded digits sit in a box spanning x 214 to 266, and red at its corners marks a
    // missing source.
    EXPECT_TRUE(shows_fixed(217, 2, "007", 20, WHITE));
    EXPECT_EQ(count(214, 0, 266, 23, RED), 0);

    g_compass_present = 0;
    full_tape();
    EXPECT_EQ(at(214, 0), RED);
    EXPECT_EQ(at(266, 0), RED);

    // GPS track mode: magenta digits, judged by the fix.
    g_settings.compass_display = 2;
    // In GPS track mode the cross follows the fix, not the compass: the compass is still absent,
    // yet a valid fix removes the cross.
    g_gps_valid = 1;
    full_tape();
    EXPECT_TRUE(shows_fixed(217, 2, "007", 20, MAGENTA));
    EXPECT_EQ(count(214, 0, 266, 23, RED), 0);
    g_gps_valid = 0;
    full_tape();
    EXPECT_EQ(at(214, 0), RED);
}

TEST_F(HeadingTest, TrueHeadingModeReadsTheTrueHeading)
{
    g_heading = 100;
    g_heading_mag = 90;
    // heading_mode 1 shows g_heading and 0 shows g_heading_mag.
    g_settings.heading_mode = 1;
    full_tape();
    EXPECT_TRUE(shows_fixed(217, 2, "100", 20, WHITE));
    g_settings.heading_mode = 0;
    full_tape();
    EXPECT_TRUE(shows_fixed(217, 2, "090", 20, WHITE));
}

TEST_F(HeadingTest, OutOfRangeHeadingsStayOnTheCard)
{
    g_settings.compass_tape = 0;
    // The readout wraps into 0 to 359: 360 reads 000, -1 reads 359, 32767 reads 007 and -32768
    // reads 352. The rose is drawn with the same extreme headings.
    for (int h : {360, -1, 32767, -32768}) {
        heading(h);
        full_tape();
        ins_compass_rose(410, 80);
        char text[8];
        std::snprintf(text, sizeof text, "%03d", ((h % 360) + 360) % 360);
        EXPECT_TRUE(shows_fixed(217, 2, text, 20, WHITE)) << h;
    }
}

// ---- compass rose -------------------------------------------------------------------------

TEST_F(HeadingTest, RoseCardTurnsWithTheHeading)
{
    struct Case { int heading; int nx, ny, ex, ey; };
    // Letters at radius 40, centred one pixel right of the point and 7 rows above it.
    const Case cases[] = {{0, 411, 33, 451, 73}, {90, 371, 73, 411, 33}, {180, 411, 113, 371, 73}};
    for (auto c : cases) {
        heading(c.heading);
        clear();
        ins_compass_rose(410, 80);
        EXPECT_TRUE(shows_text(c.nx, c.ny, "N", 8, 0, WHITE)) << c.heading;
        EXPECT_TRUE(shows_text(c.ex, c.ey, "E", 8, 0, WHITE)) << c.heading;
    }
    heading(0);
    clear();
    ins_compass_rose(410, 80);
    // At heading 0 the point right of the centre is 90 degrees, a multiple of 30, so its tick
    // lights radius 46 but not 44. The lubber line is at radius 50, straight up.
    EXPECT_EQ(at(410 + 46, 80), GREY);   // long tick at a multiple of 30 degrees
    EXPECT_EQ(at(410 + 44, 80), 0);
    EXPECT_EQ(at(410, 80 - 50), YELLOW); // lubber line
}

TEST_F(HeadingTest, RosePointerShowsTheCourseInItsColour)
{
    struct Case { int heading, bug, track; bool fix, dest; int bearing; int px, py; uint8_t colour; };
    // Pointer sample at radius 25 along the course.
    const Case cases[] = {
        {0, 0, 0, false, false, 0, 410, 55, YELLOW},     // bug dead ahead
        {90, 0, 0, false, false, 0, 385, 80, YELLOW},    // bug 90 left of the heading
        {0, 90, 0, true, false, 0, 435, 80, MAGENTA},    // bug 90 right of the track
        {0, 0, 90, true, true, 90, 410, 55, MAGENTA},    // on course to the destination
    };
    for (auto c : cases) {
        heading(c.heading);
        g_heading_bug = int16_t(c.bug);
        g_gps_valid = c.fix;
        g_gps_track = g_gps_track_mag = int16_t(c.track);
        g_goto_active = c.dest;
        g_nav_bearing = int16_t(c.bearing);
        clear();
        ins_compass_rose(410, 80);
        EXPECT_EQ(at(c.px, c.py), c.colour) << "heading " << c.heading << " bug " << c.bug;
    }
}

TEST_F(HeadingTest, RoseDeviationBarStopsAtItsTravel)
{
    struct Case { int scale, xtrack, x; };
    // At scale 3 one pixel is 10 units, so -200 gives 390; the bar stops 35 px from the centre, at
    // 375 and 445. At scale 0 one pixel is one unit, so 20 gives 430, and 2000000000 still stops
    // at 445.
    const Case cases[] = {{3, 0, 410}, {3, -200, 390}, {3, -1000, 375}, {3, 1000, 445}, {0, 20, 430},
                          {0, 2000000000, 445}};
    for (auto c : cases) {
        g_settings.cdi_scale = uint8_t(c.scale);
        g_nav_xtrack = c.xtrack;
        clear();
        ins_compass_rose(410, 80);
        EXPECT_EQ(at(c.x, 80), YELLOW) << "xtrack " << c.xtrack;
        EXPECT_EQ(at(c.x, 90), YELLOW) << "xtrack " << c.xtrack;
    }
}

TEST_F(HeadingTest, RoseBugMarksLeaveAGapAtTheBug)
{
    // At heading 90, bug 0 lies on the dial's left at x 360. Its marks, 3 to 6 degrees either
    // side, land above and below row 80 while the bug point itself stays open.
    heading(90);
    g_heading_bug = 0;   // to the left of the dial
    clear();
    ins_compass_rose(410, 80);
    EXPECT_NE(at(410 - 50, 80), YELLOW);
    EXPECT_EQ(count(356, 83, 364, 87, YELLOW) > 0, true);   // marks 3..6 degrees either side
    EXPECT_EQ(count(356, 73, 364, 77, YELLOW) > 0, true);
}

TEST_F(HeadingTest, NavBoxWithoutDestinationShowsDashes)
{
    // With no destination, every value reads as dashes.
    clear();
    ins_nav_box(410, 150);
    EXPECT_TRUE(shows_text(370, 165, "ETA:", 8, 1, GREY));
    EXPECT_TRUE(shows_text(415, 165, "--:--", 8, 1, WHITE));
    EXPECT_TRUE(shows_text(415, 180, "--:--", 8, 1, WHITE));
    EXPECT_TRUE(shows_text(415, 195, "---\xB0M", 8, 1, WHITE));
    EXPECT_TRUE(shows_text(415, 210, "-----", 8, 1, WHITE));
    EXPECT_TRUE(shows_text(415, 225, "---\xB0", 8, 1, WHITE));
}

TEST_F(HeadingTest, NavBoxWithDestinationShowsItsData)
{
    g_goto_active = 1;
    std::snprintf(g_nav_dest_name, sizeof g_nav_dest_name, "EGKA");
    // 100 km is 62.1 miles, shown as 62. At 100 mph that takes 0.621 h, 37 minutes, shown as 0:37.
    // Track and bearing show the magnetic 40 and 45.
    g_nav_distance_km = 100;
    g_nav_bearing_mag = 45;
    g_gps_valid = 1;
    g_gps_speed_mph = 100;
    g_gps_track_mag = 40;
    clear();
    ins_nav_box(410, 150);
    EXPECT_TRUE(shows_text(410, 150, "EGKA", 8, 0, WHITE));
    EXPECT_TRUE(shows_text(415, 180, "0:37", 8, 1, WHITE));
    EXPECT_TRUE(shows_text(415, 195, "40\xB0M", 8, 1, WHITE));
    EXPECT_TRUE(shows_text(415, 210, "62", 8, 1, WHITE));
    EXPECT_TRUE(shows_text(415, 225, "45\xB0M", 8, 1, WHITE));
}
