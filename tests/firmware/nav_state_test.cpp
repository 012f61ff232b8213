/*
 * Checks the navigation state functions against worked cases: the time-to-go and arrival texts and
 * the seconds they leave in g_nav_ete_seconds, distance in each speed unit, great-circle distance
 * and initial bearing, cross-track and magnetic bearing from nav_update and nav_pass, and the
 * sorted nearest list. Each test writes the shared globals the functions read (GPS position, speed
 * and fix, destination, leg start, settings), then checks the globals or text they produce. The
 * globals keep their values from one test to the next, so each test sets every input it depends
 * on.
 */
#include <gtest/gtest.h>

#include "nav/nav_state.h"
#include "unitdata/gps.h"
#include "unitdata/rtc.h"
#include "unitdata/settings.h"

TEST(NavTexts, TimeToGoAndArrivalNeedGroundSpeedAndAFix)
{
    cfg_set_defaults();
    struct Case { int km, mph, valid; const char *ete; uint32_t seconds; };
    // 200 km at 100 mph is about 74.6 minutes, and it comes out as 4440 s, "1:14", so the time is
    // cut to whole minutes. 20000 km still yields 124 h 16 min in seconds, but the text shows
    // dashes. No speed or no fix gives dashes and 0 s. Zero distance gives "0:00".
    const Case cases[] = {{200, 100, 1, "1:14", 4440}, {20000, 100, 1, "--:--", 124 * 3600 + 16 * 60},
                          {200, 0, 1, "--:--", 0},     {200, 100, 0, "--:--", 0},
                          {0, 100, 1, "0:00", 0}};
    for (auto c : cases) {
        g_nav_distance_km = c.km;
        g_gps_speed_mph = uint16_t(c.mph);
        g_gps_valid = uint8_t(c.valid);
        char text[8];
        nav_format_ete(text);
        EXPECT_STREQ(text, c.ete) << c.km << " km at " << c.mph;
        EXPECT_EQ(g_nav_ete_seconds, c.seconds) << c.km << " km at " << c.mph;
    }
    // A local time of 12:50 plus the 1:14 time-to-go is the expected arrival of "14:04".
    g_local_seconds = 12 * 3600 + 50 * 60;
    g_nav_distance_km = 200;
    g_gps_speed_mph = 100;
    g_gps_valid = 1;
    char ete[8], eta[8];
    nav_format_ete(ete);
    nav_format_eta(eta);
    EXPECT_STREQ(eta, "14:04");
    g_gps_valid = 0;
    nav_format_eta(eta);
    EXPECT_STREQ(eta, "--:--");
    EXPECT_EQ(g_nav_ete_seconds, 0u);
}

TEST(NavTexts, DistanceInThePilotsUnit)
{
    cfg_set_defaults();
    // Units 0, 1 and 2 turn 100 km into 62 statute miles, 100 km and 53 nautical miles. Each
    // result is truncated: 62.1 becomes 62 and 53.99 becomes 53.
    const int32_t expected[3] = {62, 100, 53};
    for (uint8_t unit = 0; unit < 3; unit++) {
        g_settings.speed_unit = unit;
        EXPECT_EQ(nav_distance_to_unit(100), expected[unit]) << int(unit);
    }
}

TEST(NavComputations, GreatCircleDistances)
{
    struct Case { float lat1, lon1, lat2, lon2, km, tolerance; };
    const Case cases[] = {
        {47.25f, 8.3f, 47.25f, 8.3f, 0, 0.001f},      // a point and itself
        {0, 0, 0, 1, 111.23f, 0.05f},                 // a degree along the equator
        {50, 10, 51, 10, 111.23f, 0.05f},             // a degree along a meridian
        {60, 0, 60, 1, 55.61f, 0.05f},                // half as far at 60 degrees north
        {0, 0, 90, 0, 10010.5f, 1},                   // equator to pole
        {0, 0, 0, 180, 20021.0f, 1},                  // antipodes: never NaN
        {10, 180, -10, 0, 20021.0f, 1},               // antipodes away from the equator
        {0, 179.5f, 0, -179.5f, 111.23f, 0.05f},      // across the antimeridian
    };
    // The tolerances allow for float rounding. The antipodal cases check that the result is a
    // finite half circumference and not NaN.
    for (auto c : cases)
        EXPECT_NEAR(nav_distance_km(c.lat1, c.lon1, c.lat2, c.lon2), c.km, c.tolerance)
            << "(" << c.lat1 << ", " << c.lon1 << ") to (" << c.lat2 << ", " << c.lon2 << ")";
}

TEST(NavComputations, InitialBearingsInWholeDegrees)
{
    struct Case { float lat1, lon1, lat2, lon2; int16_t deg; };
    // Bearings are cut to whole degrees. Due east at 50°N starts slightly north of east, so it
    // gives 89. South-west from (10, 10) is just under 225, so it gives 224.
    const Case cases[] = {
        {50, 10, 51, 10, 0},    {50, 10, 50, 11, 89},   {51, 10, 50, 10, 180}, {50, 11, 50, 10, 270},
        {10, 10, 9, 9, 224},    {0, 179.5f, 0, -179.5f, 90}, {0, -179.5f, 0, 179.5f, 270},
        // Positions on the equator or the prime meridian are real positions.
        {0, 0, 0, 1, 90},       {0, 0, 1, 0, 0},        {1, 0, 0, 0, 180},     {50, 1, 50, 0, 270},
    };
    for (auto c : cases)
        EXPECT_EQ(nav_bearing_deg(c.lat1, c.lon1, c.lat2, c.lon2), c.deg)
            << "(" << c.lat1 << ", " << c.lon1 << ") to (" << c.lat2 << ", " << c.lon2 << ")";
}

TEST(NavComputations, CrossTrackIsPositiveRightOfTheLegAndZeroOnIt)
{
    // Leg along the equator from (0, 0) eastward to (0, 1); the aircraft halfway along.
    struct Case { float lat; int32_t low, high; };
    // Aircraft 0.1° north of the eastward leg, about 6.0 nm off, reads +55..+65 in tenths. South
    // of it reads negative, and on the leg reads 0.
    const Case cases[] = {{0.1f, 55, 65}, {-0.1f, -65, -55}, {0, 0, 0}};
    for (auto c : cases) {
        g_nav_dest_lat = 0;
        g_nav_dest_lon = 1;
        g_nav_leg_start_lat = 0;
        g_nav_leg_start_lon = 0;
        g_gps_lat = c.lat;
        g_gps_lon = 0.5f;
        nav_update();
        EXPECT_GE(g_nav_xtrack, c.low) << c.lat;
        EXPECT_LE(g_nav_xtrack, c.high) << c.lat;
        // From 0.1° off at longitude 0.5, the destination at (0, 1) is about half a degree away,
        // or 56 km.
        EXPECT_NEAR(g_nav_distance_km, 56, 1) << c.lat;
        // The integer cross-track is the nautical-mile value times ten, truncated.
        EXPECT_EQ(g_nav_xtrack, int32_t(g_nav_xtrack_nm * 10)) << c.lat;
    }
}

TEST(NavComputations, MainLoopBearingsUseTheVariation)
{
    cfg_set_defaults();
    g_goto_active = 1;
    g_gps_lat = 50;
    g_gps_lon = 10;
    g_nav_dest_lat = 50;
    g_nav_dest_lon = 11;
    g_nav_leg_start_lat = 50;
    g_nav_leg_start_lon = 10;
    struct Case { uint8_t valid, mode; float gps_var; int16_t manual, mag; };
    // True bearing is 89. In mode 0 with a fix, the GPS variation is truncated toward zero and
    // subtracted: 3.9 gives 89 − 3 = 86, and −2.5 gives 89 + 2 = 91. In mode 0 without a fix, the
    // manual −5 is used instead, giving 94. Mode 1 always uses the manual value, so 3.9 is
    // ignored. 89 − 95 wraps to 354.
    const Case cases[] = {{1, 0, 3.9f, 0, 86}, {1, 0, -2.5f, 0, 91}, {0, 0, 3.9f, -5, 94},
                          {1, 1, 3.9f, 89, 0}, {1, 1, 0, 95, 354}};
    for (auto c : cases) {
        g_gps_valid = c.valid;
        g_settings.variation_mode = c.mode;
        g_gps_variation = c.gps_var;
        g_settings.variation_manual = c.manual;
        nav_pass();
        EXPECT_EQ(g_nav_bearing, 89);
        EXPECT_EQ(g_nav_bearing_mag, c.mag) << "valid " << int(c.valid) << " mode " << int(c.mode);
    }
    // One degree of longitude at 50°N is 111.23 × cos 50° ≈ 71.5 km, which truncates to 71.
    EXPECT_EQ(g_nav_distance_km, 71);
    g_goto_active = 0;
}

TEST(NearestList, KeepsTheHundredNearestInOrder)
{
    g_nearest_count = 0;
    for (uint32_t d : {5u, 3u, 5u, 1u})
        nav_nearest_insert(d, int32_t(d * 100 + g_nearest_count), NEAREST_USER);
    ASSERT_EQ(g_nearest_count, 4u);
    const uint32_t order[] = {1, 3, 5, 5};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(g_nearest_list[i].distance, order[i]) << i;
    EXPECT_EQ(g_nearest_list[2].offset, 500) << "equal distances keep their order";
    EXPECT_EQ(g_nearest_list[3].offset, 502);

    g_nearest_count = 0;
    for (uint32_t i = 0; i < NEAREST_MAX; i++)
        nav_nearest_insert(i < 99 ? 20 : 50, int32_t(i), NEAREST_NAVDATA);
    nav_nearest_insert(60, -1, NEAREST_USER);
    EXPECT_EQ(g_nearest_count, 100u);
    EXPECT_EQ(g_nearest_list[99].distance, 50u) << "a farther candidate is dropped";
    // A nearer candidate goes to the front and the 50 at the end is pushed out, leaving 20 in the
    // last place.
    nav_nearest_insert(10, -2, NEAREST_USER);
    EXPECT_EQ(g_nearest_count, 100u);
    EXPECT_EQ(g_nearest_list[0].offset, -2);
    EXPECT_EQ(g_nearest_list[99].distance, 20u) << "the farthest falls off";
}
