// The simulator's binary GPS record: position, heights, ground speed, track and the GPS
// flight-path attitude.
#include <gtest/gtest.h>

#include "unitdata/air_data.h"
#include "unitdata/gps.h"
#include "unitdata/minmax.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

// The fixture resets every global the GPS record code reads, so no test sees a speed, fix, compass
// or maximum left by another. Variation mode 1 with a manual variation of 0 keeps the magnetic
// track equal to the true track unless a case sets a variation.
class GpsRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        cfg_set_defaults();
        g_settings.compass_display = 1;
        g_settings.variation_mode = 1;
        g_settings.variation_manual = 0;
        g_compass_present = 0;
        g_gps_valid = 0;
        g_gps_fix = 0;
        g_ias_mph = 0;
        g_vsi = 0;
        g_minmax.gps_speed_max = 0;
        g_gps_raw_vspeed = 0;
    }
};

TEST_F(GpsRecord, PositionAndHeightsComeFromTheRecord)
{
    // Raw latitude and longitude are in 1e-7 degree and the altitude is in millimetres: 481170000
    // gives 48.117 degrees and 1000000 gives 1000 m. That is 3280.8 ft, read as 3280 because feet
    // are truncated.
    g_gps_raw_lat = 481170000;
    g_gps_raw_lon = -115167000;
    g_gps_raw_alt = 1000000;       // 1000 m
    g_gps_raw_height2 = 3000;      // 9.84 ft, truncated
    g_gps_raw_height3 = 304800;    // 1000 ft
    gps_binary_position();
    EXPECT_NEAR(g_gps_lat, 48.117, 1e-4);
    EXPECT_NEAR(g_gps_lon, -11.5167, 1e-4);
    EXPECT_EQ(g_gps_alt_m, 1000);
    EXPECT_EQ(g_gps_alt_ft, 3280);
    EXPECT_EQ(g_gps_alt2_ft, 9);
    EXPECT_EQ(g_gps_alt3_ft, 1000);
}

TEST_F(GpsRecord, GroundSpeedInTheSpeedUnitAndTrackInWholeDegrees)
{
    struct Case {
        int32_t speed_cms;
        uint32_t track;     // 1e-5 degree
        uint8_t unit;
        int16_t variation;
        uint16_t mph, speed;
        int16_t true_track, mag_track;
    };
    // Speeds are in cm/s: 1000 cm/s is 22.37 mph, 36.0 km/h or 19.4 knots, each truncated, and
    // 5000 cm/s is 111.8 mph. The magnetic track is the true track minus the variation, with east
    // positive: 5 - 10 = -5 wraps to 355, and 355 + 10 = 365 wraps to 5.
    const Case cases[] = {
        {1000, 18000000, 0, 0, 22, 22, 180, 180},
        {1000, 18000000, 1, 0, 22, 36, 180, 180},     // km/h
        {1000, 18000000, 2, 0, 22, 19, 180, 180},     // knots
        {5000, 36000000, 0, 0, 111, 111, 0, 0},       // a track of 360 is north, 0
        {5000, 500000, 0, 10, 111, 111, 5, 355},      // east variation below north wraps round
        {5000, 35500000, 0, -10, 111, 111, 355, 5},
    };
    for (const auto &c : cases) {
        g_settings.speed_unit = c.unit;
        g_settings.variation_manual = c.variation;
        g_gps_raw_speed = c.speed_cms;
        g_gps_raw_track = c.track;
        gps_track_update();
        EXPECT_EQ(g_gps_speed_mph, c.mph) << "speed " << c.speed_cms;
        EXPECT_EQ(g_gps_speed, c.speed) << "speed " << c.speed_cms << " unit " << int(c.unit);
        EXPECT_EQ(g_gps_track, c.true_track) << "track " << c.track;
        EXPECT_EQ(g_gps_track_mag, c.mag_track) << "track " << c.track << " variation " << c.variation;
    }
    // Checked after the loop: 111 mph is the largest speed of all the cases, so it is what the
    // maximum holds.
    EXPECT_EQ(g_minmax.gps_speed_max, 111) << "the GPS speed maximum follows";
}

TEST_F(GpsRecord, StandingStillWithACompassTheHeadingIsTheTrack)
{
    g_compass_present = 1;
    g_heading = 123;
    // At 100 cm/s (2 mph), a present compass makes the track copy g_heading. Without one, the raw
    // 30000000 reads as 300 degrees.
    g_gps_raw_speed = 100;     // 2 mph
    g_gps_raw_track = 30000000;
    gps_track_update();
    EXPECT_EQ(g_gps_track, 123);
    g_compass_present = 0;
    gps_track_update();
    EXPECT_EQ(g_gps_track, 300);
}

TEST_F(GpsRecord, GpsTrackModeDrivesTheHeading)
{
    // With compass_display 2 the GPS track drives the heading: 9000000 gives 90 degrees true and
    // 90 - 4 = 86 magnetic.
    g_settings.compass_display = 2;
    g_settings.variation_manual = 4;
    g_gps_raw_speed = 5000;
    g_gps_raw_track = 9000000;
    gps_track_update();
    EXPECT_EQ(g_heading, 90);
    EXPECT_EQ(g_heading_mag, 86);
}

TEST_F(GpsRecord, FlightPathAttitudeIsLevelBelowTwentyOneMphAndBankStopsAtNinety)
{
    g_settings.attitude_source = 1;
    g_gps_valid = 1;
    g_gps_fix = 3;
    g_gps_raw_speed = 5000;
    g_ahrs_present = 0;
    g_ias_mph = 20;
    // The first update stores the track a turn is measured from. At 20 mph indicated the second
    // update reads level, yet the GPS attitude still marks the attitude unit present with a
    // timeout of 3.
    g_gps_raw_track = 0;
    gps_track_update();
    g_gps_raw_track = 1000000;
    gps_track_update();
    EXPECT_EQ(g_ahrs_present, 1);
    EXPECT_EQ(g_ahrs_timeout, 3);
    EXPECT_EQ(g_gps_bank, 0);
    EXPECT_EQ(g_gps_pitch, 0);

    g_ias_mph = 200;
    g_gps_raw_track = 0;
    gps_track_update();          // the turn is measured from here
    g_gps_raw_track = 1000000;   // 10 degrees right in one step
    gps_track_update();
    // Bank is in tenths of a degree, and a turn to the right reads negative. Ten degrees in one
    // step at 200 mph stops at -900, and turning back the same amount gives +900.
    EXPECT_EQ(g_gps_bank, -900);
    g_gps_raw_track = 0;
    gps_track_update();
    EXPECT_EQ(g_gps_bank, 900);

    // A climb of 880 ft/min at 100 mph (8800 ft/min forward) is 5.7 degrees nose up, in tenths.
    g_ias_mph = 100;
    // Pitch uses the indicated 100 mph, not the GPS ground speed of 111 mph, and a negative raw
    // vertical speed is a climb.
    g_gps_raw_vspeed = -440;
    gps_track_update();
    EXPECT_EQ(g_gps_pitch, 57);

    // Attitude source 0 turns the GPS attitude off, and both bank and pitch read 0 again.
    g_settings.attitude_source = 0;
    gps_track_update();
    EXPECT_EQ(g_gps_bank, 0);
    EXPECT_EQ(g_gps_pitch, 0);
}

} // namespace
