/*
 * Exercises the air-data step functions against fixed expectations. Each test writes raw counts,
 * calibration and settings into the shared globals, calls one sens_ step, and reads back the
 * computed values, alarm bits and min/max record. The fixture resets every global these steps read
 * or accumulate, because the steps keep filter states, alarm words and extremes between calls.
 * Table rows sit one count either side of each limit, so a change in rounding or in a strict
 * comparison shows up as a single failing row. The square-root, Fahrenheit and pressure-altitude
 * helpers are checked on their own first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/minmax.h"
#include "unitdata/flight_log.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"

namespace {

// Factory settings, no alarms, no flight, filters at rest.
class AirDataTest : public ::testing::Test {
protected:
    // Every filter state and accumulator is zeroed because the sens_ steps carry them across
    // calls. Without this, one test's readings would leak into the next test's first pass and
    // shift its expected values.
    void SetUp() override
    {
        cfg_calibration_defaults();
        cfg_set_defaults();
        g_alarm_flags = 0;
        g_alarm_ack = 0;
        g_alarm_holdoff = 0;
        g_flight_running = 0;
        g_qnh = QNH_STANDARD;
        g_volts_filter = 0;
        g_asi_filter_state = 0;
        g_press_alt_state = g_baro_alt_state = 0;
        g_vsi_filter16 = g_vsi_filter2 = 0;
        g_vsi = 0;
        g_baro_alt = 0;
        g_glide_ratio = 0;
        g_gforce_raw = 0;
        g_ahrs_status = 0;
        std::memset(&g_minmax, 0, sizeof g_minmax);
    }

    // Reads only the live alarm word, so an alarm that is set but acknowledged still counts as set
    // here.
    static bool alarm(uint32_t bit) { return (g_alarm_flags & bit) != 0; }

    // The airspeed step with the ASI filter off, so one pass shows the reading.
    static void airspeed(uint16_t adc)
    {
        // Because this forces the filter off, the filter test calls sens_airspeed directly instead
        // of going through this helper.
        g_settings.asi_filter = 0;
        g_asi_adc = adc;
        sens_airspeed();
    }
};

TEST(AirDataHelpers, IntegerSquareRootIsTheFloorOfTheRoot)
{
    struct Case { uint32_t n, root; };
    // Each root is the largest whose square does not exceed n: 220² is 48400, so 48404 still gives
    // 220 until 48841, which is 221². The top rows reach the 32-bit limit, where 65535² still
    // fits.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {255, 15}, {256, 16}, {48404, 220}, {48841, 221},
                          {65535, 255}, {0x7FFFFFFF, 46340}, {0xFFFFFFFF, 65535}};
    for (auto c : cases)
        EXPECT_EQ(sens_isqrt(c.n), c.root) << c.n;
}

TEST(AirDataHelpers, CelsiusToFahrenheitTruncates)
{
    struct Case { int16_t c, f; };
    // The expected values match 9/5 of the Celsius value truncated toward zero, plus 32. For
    // example, 16 gives 144/5 = 28, so 60; -1 gives -9/5 = -1, so 31 rather than 30.
    const Case cases[] = {{0, 32}, {100, 212}, {-40, -40}, {16, 60}, {17, 62}, {-1, 31}};
    for (auto c : cases)
        EXPECT_EQ(sens_c_to_f(c.c), c.f) << c.c;
}

TEST(AirDataHelpers, StandardPressureIsZeroFeetAndLowerPressureIsHigher)
{
    // Pressure and setting share one scaled unit, and 1013250 matches the standard setting. Equal
    // values give 0 ft, and a setting below the pressure gives a negative altitude.
    EXPECT_EQ(sens_pressure_altitude(1013250, 1013250), 0);
    EXPECT_EQ(sens_pressure_altitude(1013250, QNH_STANDARD), sens_pressure_altitude(1013250, 1013250));
    EXPECT_NEAR(sens_pressure_altitude(795000, QNH_STANDARD), 6560, 20);   // about 2000 m
    EXPECT_LT(sens_pressure_altitude(1013250, 1006250), 0);
    EXPECT_EQ(sens_pressure_altitude(1013250, 0), 0) << "no division by a zero setting";
}

TEST_F(AirDataTest, VoltsAndTheirAlarmAtTheLimitsOneCountEitherSide)
{
    // 0.08 V a count at 100 %; limits 10.0 V and 15.0 V, comparisons strict.
    struct Case { uint16_t adc; uint8_t cal; uint16_t volts; bool alarm; };
    // At 100 %, 1250 counts × 0.08 gives 100 (10.0 V, no alarm), but 1249 gives 99.92, truncated
    // to 99, which is under the limit. 1888 gives 151.04, which becomes 151 and is over 150. At 50
    // %, 1700 counts give 68, and at 150 %, 4095 counts give 491.
    const Case cases[] = {
        {1250, 100, 100, false}, {1249, 100, 99, true}, {1875, 100, 150, false}, {1888, 100, 151, true},
        {1700, 100, 136, false}, {1700, 50, 68, true}, {0, 100, 0, true}, {4095, 150, 491, true},
    };
    for (auto c : cases) {
        g_calibration.volts_cal = c.cal;
        g_volts_adc = c.adc;
        // The filter holds four times the raw count, so seeding it with 4 × adc makes one pass
        // report the reading itself rather than a step toward it.
        g_volts_filter = 4u * c.adc;   // at rest on the reading
        sens_volts();
        EXPECT_EQ(g_volts, c.volts) << "adc " << c.adc;
        EXPECT_EQ(alarm(ALARM_VOLTS), c.alarm) << "adc " << c.adc;
    }
}

TEST_F(AirDataTest, VoltsAlarmNeedsItsEnable)
{
    g_settings.volts_low_alarm_on = 0;
    g_volts_adc = 1000;
    g_volts_filter = 4000;
    sens_volts();
    EXPECT_FALSE(alarm(ALARM_VOLTS));
}

TEST_F(AirDataTest, VoltsFilterRisesTowardTheReading)
{
    // From the zeroed filter the value climbs. A quarter of 1700 counts is 425, and 425 × 0.08
    // gives 34 after the first pass.
    g_volts_adc = 1700;
    sens_volts();
    EXPECT_EQ(g_volts, 34) << "the first pass goes a quarter of the way";
    for (int i = 0; i < 100; i++)
        sens_volts();
    EXPECT_EQ(g_volts, 135) << "rising, it settles one count short";
    // Rising stops one count short of 136, while falling lands exactly on 80. Any change to the
    // filter arithmetic moves these two values.
    g_volts_adc = 1000;
    for (int i = 0; i < 100; i++)
        sens_volts();
    EXPECT_EQ(g_volts, 80) << "falling, it settles on the reading";
}

TEST_F(AirDataTest, OatInBothUnitsAndItsAlarmAtTheLimits)
{
    // 0.1221 degrees a count from -273; limits 0 and 60 in the display unit.
    struct Case { uint16_t adc; int8_t cal; uint8_t unit; int16_t celsius, shown; bool alarm; };
    // At 0 calibration, 2237 counts are about 0 °C, and 2229 fall just below, raising the low
    // alarm. 2728 gives 60 and 2737 gives 61, over the high limit. Calibration adds whole degrees,
    // so -5 takes 2237 under the limit. With unit 1 the limits apply to the Fahrenheit value: 16
    // °C shows 60 and passes, while 17 °C shows 62 and alarms.
    const Case cases[] = {
        {2237, 0, 0, 0, 0, false},    {2229, 0, 0, -1, -1, true},  {2728, 0, 0, 60, 60, false},
        {2737, 0, 0, 61, 61, true},   {2237, -5, 0, -5, -5, true}, {2237, 20, 0, 20, 20, false},
        {2367, 0, 1, 16, 60, false},  {2376, 0, 1, 17, 62, true},  {2237, 0, 1, 0, 32, false},
    };
    for (auto c : cases) {
        g_calibration.oat_cal = c.cal;
        g_settings.oat_unit = c.unit;
        g_oat_adc = c.adc;
        sens_oat();
        EXPECT_EQ(g_oat_c, c.celsius) << "adc " << c.adc;
        EXPECT_EQ(g_oat, c.shown) << "adc " << c.adc;
        EXPECT_EQ(alarm(ALARM_OAT), c.alarm) << "adc " << c.adc;
    }
}

TEST_F(AirDataTest, AlarmEndsInBothWordsWhenTheConditionEnds)
{
    // This raises and acknowledges the low-OAT alarm, then brings the reading back to 0 °C. Both
    // the alarm bit and its acknowledgement must drop, so no acknowledgement is kept for a
    // condition that has ended.
    g_oat_adc = 2229;
    sens_oat();
    g_alarm_ack |= ALARM_OAT;
    g_oat_adc = 2237;
    sens_oat();
    EXPECT_FALSE(alarm(ALARM_OAT));
    EXPECT_EQ(g_alarm_ack & ALARM_OAT, 0u);
}

TEST_F(AirDataTest, HoldOffLeavesAlarmsAndMinMaxAloneButComputes)
{
    // While the hold-off count is nonzero the value is still computed (80), but neither the alarm
    // word nor the record changes. Once the count is zero, the same reading raises the alarm and
    // lowers only the minimum.
    g_alarm_holdoff = 3;
    g_minmax.volts_min = g_minmax.volts_max = 120;
    g_volts_adc = 1000;
    g_volts_filter = 4000;
    sens_volts();
    EXPECT_EQ(g_volts, 80);
    EXPECT_FALSE(alarm(ALARM_VOLTS));
    EXPECT_EQ(g_minmax.volts_min, 120);
    g_alarm_holdoff = 0;
    sens_volts();
    EXPECT_TRUE(alarm(ALARM_VOLTS));
    EXPECT_EQ(g_minmax.volts_min, 80);
    EXPECT_EQ(g_minmax.volts_max, 120);
}

TEST_F(AirDataTest, PressureAndQnhAltitudeFromTheStaticCounts)
{
    // With the standard setting, pressure altitude comes out near 0 ft and the setting-corrected
    // altitude equals it.
    g_sensor_altitude = 3345;   // close to 1013 hPa
    sens_altitude();
    EXPECT_NEAR(int(g_static_pressure), 1013250, 300);
    EXPECT_NEAR(g_press_alt, 0, 10);
    EXPECT_EQ(g_baro_alt, g_press_alt) << "with the standard setting both agree";

    g_qnh = 1023250;   // 10 hPa more: about 270 ft higher
    // Zeroing the state makes the step from it larger than the jump threshold, so the new
    // corrected altitude is taken at once rather than smoothed in.
    g_baro_alt_state = 0;
    sens_altitude();
    EXPECT_NEAR(g_baro_alt - g_press_alt, 275, 10);
    // In feet the display value equals the corrected altitude, and the altitude maximum is kept in
    // that display unit.
    EXPECT_EQ(g_baro_alt_disp, g_baro_alt);
    EXPECT_EQ(g_minmax.altitude_max, g_baro_alt_disp);

    g_settings.altitude_unit = 1;
    sens_altitude();
    // Unit 1 converts feet with integer arithmetic as ft × 1000 / 3281.
    EXPECT_EQ(g_baro_alt_disp, g_baro_alt * 1000 / 3281);
}

TEST_F(AirDataTest, AltitudeJumpsOnBigStepsAndSmoothsSmallOnes)
{
    g_sensor_altitude = 2500;
    sens_altitude();
    // The state holds eight times the altitude. Starting from zero, the first reading is far
    // enough away to be taken whole.
    int32_t r = g_press_alt;
    EXPECT_EQ(r * 8, g_press_alt_state) << "the first reading is taken at once";

    // With the state 26 ft below the reading, the gap is at or over the jump threshold and is
    // taken in one pass.
    g_press_alt_state = 8 * (r - 26);
    sens_altitude();
    EXPECT_EQ(g_press_alt, r) << "26 ft is taken at once";

    // At 25 ft the state gap is 200, and an eighth of it (25) moves the state to 8r − 175.
    // Dividing by 8 gives r − 21.875, rounded down to r − 22.
    g_press_alt_state = 8 * (r - 25);
    sens_altitude();
    EXPECT_EQ(g_press_alt, r - 22) << "25 ft closes by an eighth a pass";
}

TEST_F(AirDataTest, NegativeAltitudeCalibrationStopsAtZeroCounts)
{
    // Zero counts is the lowest static reading. With a -10 calibration, 3 counts would fall below
    // zero and are held at zero, so the pressure matches the zero-count case and the altitude
    // passes 40000 ft.
    g_sensor_altitude = 0;
    sens_altitude();
    uint32_t at_zero = g_static_pressure;
    g_sensor_altitude = 3;
    g_calibration.altitude_cal = -10;
    sens_altitude();
    EXPECT_EQ(g_static_pressure, at_zero);
    EXPECT_GT(g_press_alt, 40000);
}

TEST_F(AirDataTest, DensityAltitudeFollowsTemperature)
{
    g_sensor_altitude = 3345;
    g_oat_adc = 2360;   // 15 C
    sens_oat();
    sens_altitude();
    EXPECT_NEAR(g_density_alt, g_baro_alt, 10) << "standard day";
    g_oat_adc = 2524;   // 35 C
    sens_oat();
    sens_altitude();
    // A day 20 °C above standard puts density altitude about 2372 ft above the corrected altitude.
    EXPECT_NEAR(g_density_alt - g_baro_alt, 2372, 5);
    g_settings.altitude_unit = 1;
    // Density altitude uses the same 1000/3281 metre conversion as the display altitude.
    int32_t feet = g_density_alt;
    sens_altitude();
    EXPECT_EQ(g_density_alt, feet * 1000 / 3281);
}

TEST_F(AirDataTest, VerticalSpeedInTenFootStepsWithinFourDigits)
{
    struct Case { int32_t sensor; uint8_t cal; uint8_t unit; int16_t vsi, shown; };
    // The rate is cut toward zero to whole tens (1234 → 1230, -1234 → -1230, 5 → 0) and clamped to
    // ±9999. That is why 10005 shows 9999 while 9999 itself shows 9990. Unit 1 shows 1000 as 508,
    // while g_vsi stays in the input unit.
    const Case cases[] = {
        {1234, 100, 0, 1230, 1230}, {-1234, 100, 0, -1230, -1230}, {10005, 100, 0, 9999, 9999},
        {-10005, 100, 0, -9999, -9999}, {9999, 100, 0, 9990, 9990}, {1000, 150, 0, 1500, 1500},
        {1000, 100, 1, 1000, 508}, {5, 100, 0, 0, 0},
    };
    for (auto c : cases) {
        g_calibration.vsi_cal = c.cal;
        g_settings.vsi_unit = c.unit;
        g_sensor_vsi = c.sensor;
        // The filter input is the sensor reading scaled by the calibration percent, so 1000 at 150
        // % gives 1500. Both filter states are seeded at their multiples of it, so one pass
        // returns it unchanged.
        int32_t r = int32_t(c.cal) * c.sensor / 100;
        g_vsi_filter16 = 16 * r;   // filters at rest on the reading
        g_vsi_filter2 = 2 * r;
        sens_vsi();
        EXPECT_EQ(g_vsi, c.vsi) << "sensor " << c.sensor;
        EXPECT_EQ(g_vsi_disp, c.shown) << "sensor " << c.sensor;
    }
}

TEST_F(AirDataTest, VerticalSpeedSettlesJustBelowASteadyReading)
{
    // From zeroed filters a steady 500 settles one step of ten below the reading, at 490.
    g_sensor_vsi = 500;
    for (int i = 0; i < 300; i++)
        sens_vsi();
    EXPECT_EQ(g_vsi, 490);
}

TEST_F(AirDataTest, IndicatedAirspeedInEachUnitWithItsCap)
{
    struct Case { uint16_t adc; int16_t zero; uint8_t cal; uint8_t unit; uint16_t ias, ias_mph; };
    // 1000 counts give 122 mph. The zero offset is subtracted first, so 1100 with offset 100 reads
    // the same, and a result below zero reads 0. 17 counts read 0 but 18 read 16, so the smallest
    // readings are cut to zero. Calibrated speed is capped at 250 mph, and the capped value is
    // then converted: unit 1 shows 402 and unit 2 shows 217, while g_ias_mph stays in mph. 40000
    // counts read 0.
    const Case cases[] = {
        {1000, 0, 100, 0, 122, 122},  {1100, 100, 100, 0, 122, 122}, {50, 100, 100, 0, 0, 0},
        {17, 0, 100, 0, 0, 0},        {18, 0, 100, 0, 16, 16},       {1000, 0, 50, 0, 61, 61},
        {4095, 0, 100, 0, 247, 247},  {4095, 0, 150, 0, 250, 250},   {4095, 0, 150, 1, 402, 250},
        {4095, 0, 150, 2, 217, 250},  {1000, 0, 100, 1, 196, 122},   {1000, 0, 100, 2, 106, 122},
        {40000, 0, 100, 0, 0, 0},
    };
    for (auto c : cases) {
        g_calibration.asi_zero = c.zero;
        g_calibration.asi_cal = c.cal;
        g_settings.speed_unit = c.unit;
        airspeed(c.adc);
        EXPECT_EQ(g_ias, c.ias) << "adc " << c.adc << " unit " << int(c.unit);
        EXPECT_EQ(g_ias_mph, c.ias_mph) << "adc " << c.adc;
    }
}

TEST_F(AirDataTest, AirspeedAlarmAtVneAlwaysAndBelowVs1OnlyInFlight)
{
    // Vne 220, Vs1 30; the adc values give exactly the speeds named.
    struct Case { uint16_t adc; uint16_t ias; uint8_t flying; bool alarm; };
    // Above Vne the alarm is raised whether or not a flight is running. Below Vs1 it is raised
    // only while g_flight_running is set, down to 0 mph. Readings exactly at either limit do not
    // alarm.
    const Case cases[] = {
        {3227, 220, 0, false}, {3257, 221, 0, true}, {3257, 221, 1, true}, {60, 30, 1, false},
        {57, 29, 1, true},     {57, 29, 0, false},   {0, 0, 1, true},       {0, 0, 0, false},
    };
    for (auto c : cases) {
        g_flight_running = c.flying;
        airspeed(c.adc);
        EXPECT_EQ(g_ias, c.ias) << "adc " << c.adc;
        EXPECT_EQ(alarm(ALARM_AIRSPEED), c.alarm) << "adc " << c.adc << " flying " << int(c.flying);
    }
}

TEST_F(AirDataTest, TrueAirspeedGrowsWithAltitudeAboveAndBelow187Mph)
{
    struct Case { uint16_t adc; int32_t alt; uint16_t ias, tas; };
    // TAS equals IAS at 0 ft, rises above it with altitude, and falls slightly below it under sea
    // level, so -1000 ft gives 197 from 200. The 187 and 188 mph rows at 10000 ft give 219 and
    // 220.
    const Case cases[] = {
        {2667, 0, 200, 200},     {2667, 10000, 200, 235}, {1000, 10000, 122, 143},
        {2334, 10000, 187, 219}, {2357, 10000, 188, 220}, {2667, -1000, 200, 197},
        {4095, 20000, 247, 333},
    };
    for (auto c : cases) {
        g_baro_alt = c.alt;
        airspeed(c.adc);
        EXPECT_EQ(g_ias, c.ias) << "adc " << c.adc;
        EXPECT_EQ(g_tas_mph, c.tas) << "adc " << c.adc << " at " << c.alt << " ft";
        EXPECT_EQ(g_tas, c.tas);
    }
    g_settings.speed_unit = 2;
    g_baro_alt = 10000;
    airspeed(2667);
    EXPECT_EQ(g_tas_mph, 235);
    // With unit 2, g_tas_mph stays in mph and the shown TAS is scaled by 869/1000, so 235 becomes
    // 204.
    EXPECT_EQ(g_tas, 235 * 869 / 1000);
}

TEST_F(AirDataTest, GlideRatioFromTasAndVsiKeepsItsLastValueInLevelFlight)
{
    // 100 mph is 8800 ft/min, and 8800 / 500 is 17.6, kept in tenths as 176. A zero rate leaves
    // the last ratio in place. At full-scale airspeed with +10 ft/min the result is 999.
    g_vsi = -500;
    airspeed(672);   // 100 mph
    ASSERT_EQ(g_tas_mph, 100);
    EXPECT_EQ(g_glide_ratio, 176);
    g_vsi = 0;
    airspeed(672);
    EXPECT_EQ(g_glide_ratio, 176);
    g_vsi = 10;
    airspeed(4095);
    EXPECT_EQ(g_glide_ratio, 999);
}

TEST_F(AirDataTest, AirspeedFiltersApproachTheReading)
{
    // The filter is set here rather than through the helper, so it stays on. The first pass falls
    // short of 122, and 50 passes bring either setting within one.
    g_settings.asi_filter = 1;
    g_asi_adc = 1000;
    sens_airspeed();
    EXPECT_LT(g_ias, 122);
    for (int i = 0; i < 50; i++)
        sens_airspeed();
    EXPECT_NEAR(g_ias, 122, 1);
    g_settings.asi_filter = 2;
    for (int i = 0; i < 50; i++)
        sens_airspeed();
    EXPECT_NEAR(g_ias, 122, 1);
}

TEST_F(AirDataTest, AirspeedMaximumKeptInTheDisplayUnit)
{
    // 1000 counts in unit 1 record 196 as the maximum, and a slower later reading does not lower
    // it.
    g_settings.speed_unit = 1;
    airspeed(1000);
    EXPECT_EQ(g_minmax.ias_max, 196);
    airspeed(500);
    EXPECT_EQ(g_minmax.ias_max, 196);
}

TEST_F(AirDataTest, GForceFromTheEightEightValueAndItsSign)
{
    struct Case { int16_t raw; uint8_t status; int16_t g; };
    // Raw 243 reads 10, 499 reads 20, 115 reads 5 and -13 reads 0. Status bit 0x10 negates the
    // result and bit 0x01 has no effect. Across the rows the record keeps -10 as the minimum and
    // 20 as the maximum.
    const Case cases[] = {{243, 0, 10}, {243, 0x10, -10}, {115, 0, 5}, {-13, 0, 0}, {499, 0, 20}, {243, 0x01, 10}};
    for (auto c : cases) {
        g_gforce_raw = c.raw;
        g_ahrs_status = c.status;
        sens_gforce();
        EXPECT_EQ(g_gforce, c.g) << "raw " << c.raw;
    }
    EXPECT_EQ(g_minmax.gforce_min, -10);
    EXPECT_EQ(g_minmax.gforce_max, 20);
}

TEST_F(AirDataTest, MinMaxResetTakesThePresentValues)
{
    // The reset copies each present value into both ends of its record, and copies airspeed and
    // altitude into their maxima.
    g_ias = 88;
    g_volts = 131;
    g_baro_alt_disp = 1234;
    g_oat = -7;
    g_gforce = 12;
    sens_minmax_reset();
    EXPECT_EQ(g_minmax.ias_max, 88);
    EXPECT_EQ(g_minmax.volts_min, 131);
    EXPECT_EQ(g_minmax.volts_max, 131);
    EXPECT_EQ(g_minmax.altitude_max, 1234);
    EXPECT_EQ(g_minmax.oat_min, -7);
    EXPECT_EQ(g_minmax.oat_max, -7);
    EXPECT_EQ(g_minmax.gforce_min, 12);
    EXPECT_EQ(g_minmax.gforce_max, 12);
}

} // namespace
