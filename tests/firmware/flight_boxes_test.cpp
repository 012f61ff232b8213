/*
 * Checks the flight-instrument boxes drawn by the ins_* routines by setting the unit's globals,
 * drawing, and reading the frame back with at, count, shows_text and shows_fixed. The tests share
 * state only through those globals. SetUp starts each test with blink on, standard QNH, no GPS
 * fix, no alarms and zero wind. TearDown clears the GPS fix and alarm flags again. Most tests walk
 * a table of cases, call clear() before each draw so pixels left by an earlier case cannot satisfy
 * a check, and print the case values when a check fails.
 */
#include "display/flight_boxes.h"
#include "nav/nav_state.h"
#include "tests/firmware/instrument_fixture.h"
#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/gps.h"
#include "unitdata/minmax.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/flight_log.h"
#include "unitdata/rtc.h"
#include "unitdata/ticks.h"
#include "unitdata/transponder.h"

namespace {

// Palette indices the boxes are expected to use; 0 is the unlit background that several checks
// compare against.
constexpr uint8_t WHITE = 15, RED = 247, YELLOW = 249;

// Fixture over InstrumentTest that puts the blink, pressure, GPS, alarm and wind globals into a
// known state around every test.
class FlightBoxesTest : public InstrumentTest {
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        // Blink phase 1 is the one in which blinking alarm elements are drawn; tests set 0 to
        // check the hidden phase.
        g_blink = 1;
        g_qnh = QNH_STANDARD;
        g_gps_valid = 0;
        g_gps_speed = g_gps_speed_mph = 0;
        g_alarm_flags = 0;
        // The wind maximum and wind speed start at zero so the wind tests can see exactly what
        // ins_wind_calc stores.
        g_minmax.wind_max = 0;
        g_wind_speed = 0;
    }
    void TearDown() override
    {
        // These globals outlive the fixture, so a fix or alarm set by one test would otherwise
        // leak into the next.
        g_gps_valid = 0;
        g_alarm_flags = 0;
        InstrumentTest::TearDown();
    }
};

} // namespace

// QNH_STANDARD reads 1013 mB with pressure_unit 0 and 29.92 IN with pressure_unit 1; the two at()
// checks sample both edges of the box on row 10.
TEST_F(FlightBoxesTest, AltimeterSettingInHectopascalsOrInches)
{
    ins_baro_box(409);
    EXPECT_TRUE(shows_text(434, 2, "1013", 9, 0, WHITE));
    EXPECT_TRUE(shows_text(455, 4, "mB", 8, 1, WHITE));
    EXPECT_EQ(at(409, 10), WHITE);
    EXPECT_EQ(at(479, 10), WHITE);
    g_settings.pressure_unit = 1;
    // Cleared so the hectopascal digits from the first draw cannot match the inches check.
    clear();
    ins_baro_box(409);
    EXPECT_TRUE(shows_text(434, 2, "29.92", 9, 0, WHITE));
    EXPECT_TRUE(shows_text(460, 4, "IN", 8, 1, WHITE));
}

TEST_F(FlightBoxesTest, DensityAltitudeNeedsAPlausibleTemperature)
{
    struct Case { int oat_c; const char *text; };
    // 99 and -99 °C are the outermost temperatures that still show the density altitude; 100 and
    // -100 show dashes instead.
    const Case cases[] = {{99, "3456"}, {-99, "3456"}, {100, "-----"}, {-100, "-----"}};
    for (auto c : cases) {
        g_oat_c = int16_t(c.oat_c);
        g_density_alt = 3456;
        clear();
        ins_density_alt_box(382);
        EXPECT_TRUE(shows_text(382, 190, c.text, 9, 2, WHITE)) << c.oat_c;
    }
}

TEST_F(FlightBoxesTest, TasGsAndGReadouts)
{
    g_tas = 123;
    ins_pfd_tas_box();
    EXPECT_TRUE(shows_text(3, 254, "TAS", 8, 1, WHITE));
    EXPECT_TRUE(shows_text(64, 253, "123", 9, 2, WHITE));
    ins_pfd_gs_box();
    // Without a GPS fix ground speed shows three dashes; with a fix, 87 is padded to the
    // three-character field as " 87".
    EXPECT_TRUE(shows_fixed(29, 4, "---", 12, WHITE));
    g_gps_valid = 1;
    g_gps_speed = 87;
    clear();
    ins_pfd_gs_box();
    EXPECT_TRUE(shows_fixed(29, 4, " 87", 12, WHITE));
    // g_gforce is in tenths of a G, so -12 reads "-1.2".
    g_gforce = -12;
    clear();
    ins_pfd_gforce(369);
    EXPECT_TRUE(shows_text(369, 210, "-1.2", 9, 2, WHITE));
    EXPECT_TRUE(shows_text(382, 212, "G", 8, 2, WHITE));
}

TEST_F(FlightBoxesTest, OatReadoutLimitsAndAlarms)
{
    // Alarms below 0 and above 60 (factory settings).
    struct Case { int unit, oat, blink; const char *text; bool red; };
    // Above 150 in unit 0 or 300 in unit 1 the reading shows "---" and is red. Inside those limits
    // the alarm band (below 0, above 60) is red only on blink phase 1: 61 is red with blink 1 and
    // not with blink 0. The pixel at (55, 70) samples the box fill.
    const Case cases[] = {
        {0, 150, 1, "150", true}, {0, 151, 1, "---", true}, {1, 300, 1, "300", true}, {1, 301, 1, "---", true},
        {0, 60, 1, "60", false},  {0, 61, 1, "61", true},   {0, 61, 0, "61", false},  {0, 0, 1, "0", false},
        {0, -1, 1, "-1", true},   {0, -1, 0, "-1", false},
    };
    for (auto c : cases) {
        g_settings.oat_unit = uint8_t(c.unit);
        g_oat = int16_t(c.oat);
        g_blink = uint8_t(c.blink);
        clear();
        ins_pfd_oat_box(56, 62);
        EXPECT_TRUE(shows_text(56, 62, c.text, 9, 1, WHITE)) << c.oat;
        EXPECT_EQ(at(55, 70) == RED, c.red) << "oat " << c.oat << " blink " << c.blink;
    }
    // With the high alarm switched off, 61 no longer colours the box.
    g_settings.oat_high_alarm_on = 0;
    g_oat = 61;
    clear();
    ins_pfd_oat_box(56, 62);
    EXPECT_NE(at(55, 70), RED);
}

TEST_F(FlightBoxesTest, VoltsCautionSteadyAlarmBlinking)
{
    // Alarms 10.0 / 15.0 V, cautions 11.0 / 14.0 V.
    struct Case { int volts, blink; uint8_t fill, text; };
    // Volts are in tenths. Below 10.0 or above 15.0 the box is red with white text on blink 1 and
    // unfilled on blink 0. From 10.0 to 10.9 and 14.1 to 15.0 it is steadily yellow with text in
    // colour 0 in either phase. From 11.0 to 14.0 it has no fill.
    const Case cases[] = {
        {99, 1, RED, WHITE},     {99, 0, 0, WHITE},       {100, 1, YELLOW, 0}, {100, 0, YELLOW, 0},
        {109, 1, YELLOW, 0},     {110, 1, 0, WHITE},      {140, 1, 0, WHITE},  {141, 0, YELLOW, 0},
        {150, 1, YELLOW, 0},     {151, 1, RED, WHITE},    {151, 0, 0, WHITE},
    };
    for (auto c : cases) {
        g_volts = uint16_t(c.volts);
        g_blink = uint8_t(c.blink);
        clear();
        ins_pfd_volts_box(56, 82);
        char text[8];
        // Expected text uses the same one-decimal format, e.g. 141 gives "14.1".
        std::snprintf(text, sizeof text, "%.1f", c.volts * 0.1);
        EXPECT_EQ(at(55, 90), c.fill) << "volts " << c.volts << " blink " << c.blink;
        EXPECT_TRUE(shows_text(56, 82, text, 9, 1, c.text)) << "volts " << c.volts;
    }
    g_settings.volts_low_alarm_on = 0;   // the limits hold whatever the alarm switches
    g_volts = 99;
    g_blink = 1;
    clear();
    ins_pfd_volts_box(56, 82);
    EXPECT_EQ(at(55, 90), RED);
}

TEST_F(FlightBoxesTest, StopwatchText)
{
    struct Case { int seconds; const char *text; };
    // The text is H:MM:SS with hours kept modulo 256. 3725 s is 1 h 2 min 5 s. 256 h + 1 s wraps
    // to 0:00:01, and negative counts read zero. 2147483647 s is 596523 h 14 min 7 s, and 596523
    // mod 256 = 43.
    const Case cases[] = {{3725, "1:02:05"}, {0, "0:00:00"}, {256 * 3600 + 1, "0:00:01"}, {-5, "0:00:00"},
                          {2147483647, "43:14:07"}};
    for (auto c : cases) {
        g_timer_seconds = c.seconds;
        char text[16];
        ins_format_stopwatch(text);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}

TEST_F(FlightBoxesTest, TimersShowStopwatchFlightAndLocalTime)
{
    g_timer_on = 1;
    g_timer_seconds = 65;
    g_flight_hours = 2;
    g_flight_minutes = 5;
    g_flight_running = 1;
    g_blink = 0;
    g_local_time.hour = 13;
    g_local_time.minute = 4;
    g_local_time.second = 9;
    ins_pfd_timers();
    EXPECT_TRUE(shows_text(77, 170, "0:01:05", 9, 1, WHITE));
    EXPECT_TRUE(shows_text(77, 190, "2", 9, 1, WHITE));
    // gfx_text returns where "2" ends, which is where the colon must start; the minutes begin 7
    // pixels further.
    const int end = gfx_text(77, 190, "2", 0, 9, 1, WHITE);
    EXPECT_TRUE(shows_text(end, 190, ":", 9, 1, WHITE));
    EXPECT_TRUE(shows_text(end + 7, 190, "05", 9, 1, WHITE));
    EXPECT_TRUE(shows_text(77, 210, "13:04:09", 9, 1, WHITE));
    g_blink = 1;   // the colon blinks during a flight
    clear();
    ins_pfd_timers();
    // With blink 1 the flight-time colon is not drawn.
    EXPECT_FALSE(shows_text(end, 190, ":", 9, 1, WHITE));
    // The fixture does not reset the timer globals, so they are restored here.
    g_timer_on = 0;
    g_timer_seconds = 0;
    g_flight_running = 0;
}

TEST_F(FlightBoxesTest, WindNeedsGroundSpeedAndTheMagneticSensor)
{
    g_tas = 100;
    g_gps_speed = 80;
    g_heading = 0;
    g_gps_track = 0;
    struct Case { int valid, mph, compass; bool shown; };
    // Wind is shown only with a GPS fix, a GPS speed above 5 mph (6 shows, 5 does not) and
    // compass_display 1. With TAS 100, ground speed 80 and heading equal to track, the result is a
    // 20 head wind; in every other case nothing is drawn and g_wind_speed stays 0.
    const Case cases[] = {{1, 6, 1, true}, {1, 5, 1, false}, {0, 80, 1, false}, {1, 80, 2, false}};
    for (auto c : cases) {
        g_gps_valid = uint8_t(c.valid);
        g_gps_speed_mph = uint16_t(c.mph);
        g_settings.compass_display = uint8_t(c.compass);
        // Reset per case so a speed left by the previous case cannot pass the check.
        g_wind_speed = 0;
        clear();
        ins_wind_calc(359, 40);
        ins_wind_draw(359, 85, 1);
        EXPECT_EQ(count(330, 30, 390, 110, WHITE) > 0, c.shown) << "mph " << c.mph << " compass " << c.compass;
        EXPECT_EQ(g_wind_speed, c.shown ? 20 : 0);
    }
}

TEST_F(FlightBoxesTest, WindSpeedArrowAndMaximum)
{
    g_gps_valid = 1;
    g_gps_speed_mph = 100;
    g_tas = 100;
    g_gps_speed = 100;
    g_heading = 90;
    g_gps_track = 0;   // 90 degrees of drift: a wind of 141 from the left
    ins_wind_calc(359, 40);
    // The speed is sqrt(100² + 100²) ≈ 141.4, stored as 141 and recorded as the new maximum.
    EXPECT_EQ(g_wind_speed, 141);
    EXPECT_EQ(g_minmax.wind_max, 141);
    EXPECT_TRUE(shows_text(359, 40, "141", 9, 0, WHITE));
    ins_wind_draw(359, 85, 1);
    // Equal TAS and ground speed on the same heading and track give zero wind, but the maximum
    // keeps 141.
    g_tas = 110;
    g_gps_speed = 110;
    g_heading = 0;
    ins_wind_calc(359, 40);
    EXPECT_EQ(g_wind_speed, 0);
    EXPECT_EQ(g_minmax.wind_max, 141);

    // A head wind: the arrow runs down the screen from its tail above to its head below.
    g_tas = 100;
    g_gps_speed = 80;
    clear();
    ins_wind_draw(359, 85, 1);
    // The head-wind arrow spans 20 pixels above and below its centre with nothing to the side;
    // with the last argument 0 it is shorter, lit at 13 below but not at 20.
    EXPECT_EQ(at(359, 85 - 20), WHITE);
    EXPECT_EQ(at(359, 85 + 20), WHITE);
    EXPECT_EQ(at(359 + 20, 85), 0);
    clear();
    ins_wind_draw(250, 70, 0);
    EXPECT_EQ(at(250, 70 + 13), WHITE);
    EXPECT_EQ(at(250, 70 + 20), 0);
}

TEST_F(FlightBoxesTest, CourseDeviationNeedleStopsAtItsTravel)
{
    struct Case { int scale, xtrack, needle; };
    // At cdi_scale 0 the needle moves 2.5 pixels per unit of xtrack (20 gives +50) and stops at
    // 145 and 335. At scale 3, 100 moves it only 25. The most negative xtrack still stops at 145.
    const Case cases[] = {{0, 0, 240}, {0, 20, 290}, {0, -20, 190}, {0, 100, 335}, {0, -100, 145},
                          {3, 100, 265}, {2, -2147483647, 145}};
    for (auto c : cases) {
        g_settings.cdi_scale = uint8_t(c.scale);
        g_nav_xtrack = c.xtrack;
        clear();
        ins_pfd_cdi(240);
        // The needle is checked 3 pixels either side of its position on row 237; the centre mark
        // and the dots at ±77 must draw in every case.
        EXPECT_EQ(at(c.needle - 3, 237), WHITE) << "xtrack " << c.xtrack;
        EXPECT_EQ(at(c.needle + 3, 237), WHITE) << "xtrack " << c.xtrack;
        EXPECT_EQ(at(240, 230), WHITE);           // centre mark
        EXPECT_EQ(at(240 - 77, 235), WHITE);      // dots
        EXPECT_EQ(at(240 + 77, 240), WHITE);
    }
    // With cdi_display 0 the CDI is not drawn and the destination name shows instead.
    g_settings.cdi_display = 0;
    std::snprintf(g_nav_dest_name, sizeof g_nav_dest_name, "LFPG");
    clear();
    ins_pfd_cdi(240);
    EXPECT_EQ(at(240, 230), 0);
    EXPECT_TRUE(shows_text(56, 102, "LFPG", 8, 1, WHITE));
}

TEST_F(FlightBoxesTest, CarbonMonoxideBoxBlinksOnItsAlarmAndIsCrossedWithoutItsLink)
{
    g_sensor_co_ppm = 35;
    g_co_link_ok = 1;
    ins_pfd_co_box(382);
    EXPECT_TRUE(shows_text(350, 172, "35", 9, 2, WHITE));
    EXPECT_TRUE(shows_text(382, 174, "PPM", 8, 2, WHITE));
    EXPECT_EQ(count(320, 170, 382, 190, RED), 0);
    g_alarm_flags = ALARM_CO;
    clear();
    ins_pfd_co_box(382);
    // Redrawn in colour 0 only to set g_text_x0, the value's left edge; the alarm marker is
    // expected on the pixel just left of it.
    gfx_text(350, 172, "35", 0, 9, 2, 0);   // where the value starts
    EXPECT_EQ(at(g_text_x0 - 1, 180), RED);
    // In blink phase 0 the alarm draws no red.
    g_blink = 0;
    clear();
    ins_pfd_co_box(382);
    EXPECT_EQ(count(320, 170, 382, 190, RED), 0);
    // Without the CO link the box is crossed out in red, so well over 20 red pixels appear.
    g_co_link_ok = 0;
    clear();
    ins_pfd_co_box(382);
    EXPECT_GT(count(320, 170, 382, 190, RED), 20);
}

TEST_F(FlightBoxesTest, TransponderBoxModeSquawkAndIdent)
{
    g_xpdr_link_ok = 1;
    // Mode 4 reads ALT, with the squawk 1200 beside it and no red while the link is up.
    g_xpdr_mode = 4;
    ins_pfd_xpdr_box();
    EXPECT_TRUE(shows_text(28, 212, "ALT", 8, 0, WHITE));
    EXPECT_TRUE(shows_text(3, 226, "1200", 9, 1, WHITE));
    EXPECT_EQ(count(0, 209, 56, 245, RED), 0);
    // A reply in blink phase 0 shows IDENT in place of the mode.
    g_xpdr_reply = 1;
    g_blink = 0;
    clear();
    ins_pfd_xpdr_box();
    EXPECT_TRUE(shows_text(28, 212, "IDENT", 8, 0, WHITE));
    // The R flag adds a red "R" after the squawk.
    g_xpdr_r_flag = 1;
    g_xpdr_mode = 200;   // out of range reads as "OFF"
    g_xpdr_reply = 0;
    clear();
    ins_pfd_xpdr_box();
    EXPECT_TRUE(shows_text(28, 212, "OFF", 8, 0, WHITE));
    EXPECT_TRUE(shows_text(43, 226, "R", 9, 1, RED));
    // A lost link marks the box red at (28, 227).
    g_xpdr_link_ok = 0;
    clear();
    ins_pfd_xpdr_box();
    EXPECT_EQ(at(28, 227), RED);
    // Restored because the fixture does not reset the transponder globals.
    g_xpdr_r_flag = 0;
    g_xpdr_mode = 0;
}

TEST_F(FlightBoxesTest, AutopilotLabel)
{
    // The autopilot label is drawn in red at a fixed place.
    ins_pfd_ap_label();
    EXPECT_TRUE(shows_text(102, 44, "AP", 10, 1, RED));
}
