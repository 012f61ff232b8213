/*
 * Checks the engine-monitor computations against worked values. It covers thermocouple tables and
 * conversions, cold-junction compensation, EGT and CHT alarms, lean-find and cruise deltas,
 * manifold pressure, RPM and its percentage, tank levels and filters, and arithmetic at the setup
 * limits. Apart from the table test, every test runs on the EngineTest fixture. Most feed raw
 * sensor counts through engine_pass or one ems_ step and compare the resulting globals and alarm
 * bits. Case tables put each boundary one count on either side.
 */
#include <cmath>

#include "tests/firmware/engine_fixture.h"
#include "unitdata/thermocouple_tables.h"

namespace {

// ITS-90 reference table values (mV to three places, as published) at whole degrees.
struct TcPoint { uint8_t type; int16_t c; int32_t uv; };
// Voltages are in microvolts.
const TcPoint NIST_POINTS[] = {
    {TC_TYPE_K, -200, -5891}, {TC_TYPE_K, -100, -3554}, {TC_TYPE_K, 0, 0}, {TC_TYPE_K, 25, 1000},
    {TC_TYPE_K, 100, 4096}, {TC_TYPE_K, 200, 8138}, {TC_TYPE_K, 500, 20644}, {TC_TYPE_K, 1000, 41276},
    {TC_TYPE_J, -200, -7890}, {TC_TYPE_J, -100, -4633}, {TC_TYPE_J, 100, 5269}, {TC_TYPE_J, 500, 27393},
    {TC_TYPE_J, 760, 42919}, {TC_TYPE_J, 1000, 57953},
    {TC_TYPE_E, -200, -8825}, {TC_TYPE_E, -100, -5237}, {TC_TYPE_E, 100, 6319}, {TC_TYPE_E, 500, 37005},
    {TC_TYPE_E, 900, 68787}, {TC_TYPE_E, 1000, 76373},
};

} // namespace

TEST(ThermocoupleTables, HoldTheUnitsTableHeads)
{
    // The step is in whole degrees and the range in tenths. For type K, (13700 + 2700) / 100 gives
    // 164 intervals; J gives (12000 + 2100) / 100 = 141, and E gives (10000 + 2700) / 100 = 127.
    struct Case { uint8_t type; int intervals; int min, max; int32_t first; };
    const Case cases[] = {{TC_TYPE_K, 164, -2700, 13700, -6458},
                          {TC_TYPE_J, 141, -2100, 12000, -8096},
                          {TC_TYPE_E, 127, -2700, 10000, -9835}};
    for (auto c : cases) {
        const TcTable &t = TC_TABLES[c.type];
        EXPECT_EQ(t.intervals, c.intervals) << int(c.type);
        EXPECT_EQ(t.step, 10);
        EXPECT_EQ(t.min_tenths_c, c.min);
        EXPECT_EQ(t.max_tenths_c, c.max);
        EXPECT_EQ(t.uv[0], c.first);
        // The loop reads index intervals, so each table holds intervals + 1 points, and every step
        // must rise. ASSERT stops at the first fall.
        for (int i = 0; i < t.intervals; i++)
            ASSERT_LT(t.uv[i], t.uv[i + 1]) << "type " << int(c.type) << " rises at " << i;
    }
}

TEST_F(EngineTest, ThermocoupleVoltagesMatchTheReferenceTables)
{
    g_sensor_cjc = 2240;
    sens_cjc();
    for (auto p : NIST_POINTS) {
        // the tables are floored to whole microvolts and interpolated over 10 degrees
        EXPECT_NEAR(sens_tc_mv_from_temp(p.c, p.type), p.uv, 2) << int(p.type) << " at " << p.c;
        EXPECT_NEAR(sens_tc_temp_from_mv(p.uv, p.type), p.c * 10, 3) << int(p.type) << " at " << p.uv;
    }
}

TEST_F(EngineTest, UnknownProbeTypeReadsAsTypeK)
{
    // Type 7 matches no table and must give the same voltage as type K.
    EXPECT_EQ(sens_tc_mv_from_temp(500, 7), sens_tc_mv_from_temp(500, TC_TYPE_K));
}

TEST_F(EngineTest, ThermocoupleChannelsReadTheirTemperatureWhateverTheColdJunction)
{
    struct Case { uint16_t cjc_counts; int16_t cjc_c; int16_t input; uint8_t probe; int16_t expected; };
    // Counts of 2240, 2443 and 2600 must read 0, 25 and 44 degrees, and each channel's reading
    // must equal its input across them. The last row shows probe setting 1 turning the same input
    // of 500 into 378.
    const Case cases[] = {
        {2240, 0, 0, 0, 0},       {2240, 0, 700, 0, 700},  {2443, 25, 700, 0, 700},
        {2443, 25, -150, 0, -150}, {2600, 44, 1200, 0, 1200}, {2240, 0, 500, 1, 378},
    };
    for (auto c : cases) {
        g_sensor_cjc = c.cjc_counts;
        sens_cjc();
        EXPECT_EQ(g_cjc_temp, c.cjc_c);
        g_settings.egt_probe = c.probe;
        g_sensor_tc[0] = c.input;
        ems_tc_channel(0);
        EXPECT_NEAR(g_tc_temp_c[0], c.expected, 1) << "input " << c.input << " cjc " << c.cjc_c;
    }
}

TEST_F(EngineTest, FahrenheitChannelsConvertAndKeepTheirPeak)
{
    g_settings.temp_unit = 1;
    // With temp_unit 1, an input of 100 reads 212.
    g_sensor_tc[0] = 100;
    engine_pass();
    EXPECT_NEAR(g_tc_temp[0], 212, 1);
    g_sensor_tc[0] = 50;
    g_alarm_holdoff = 3;   // peaks are kept also while alarms are held off
    engine_pass();
    EXPECT_NEAR(g_minmax.tc_max[0], 212, 1);
}

TEST_F(EngineTest, EgtAlarmAtOrAboveTheLimitAndForOpenProbes)
{
    struct Case { int channel; int16_t temp; bool alarm; };
    // With the default 2 EGT and 2 CHT, channels 0 and 1 alarm from 800 up and channels 2 and 3
    // from 130 up. A reading of -110 on any of them is an open probe, while -90 is not.
    const Case cases[] = {
        {0, 799, false}, {0, 800, true}, {1, 800, true}, {0, -110, true}, {0, -90, false},
        {2, 129, false}, {2, 130, true}, {3, -110, true},
        {4, -150, false},   // no such channel with 2 EGT and 2 CHT
    };
    for (auto c : cases) {
        std::memset(g_sensor_tc, 0, sizeof g_sensor_tc);
        g_sensor_tc[c.channel] = c.temp;
        engine_pass();
        EXPECT_EQ(alarm(ALARM_EGT_CHT), c.alarm) << "channel " << c.channel << " at " << c.temp;
    }
    // With the EGT high alarm off, 900 on channel 0 raises nothing.
    g_settings.egt_high_alarm_on = 0;
    std::memset(g_sensor_tc, 0, sizeof g_sensor_tc);
    g_sensor_tc[0] = 900;
    engine_pass();
    EXPECT_FALSE(alarm(ALARM_EGT_CHT));
}

TEST_F(EngineTest, LeanFindNumbersChannelsInTheOrderTheyPeak)
{
    g_settings.egt_channels = 4;
    g_settings.cht_channels = 0;
    g_lean_mode = 1;
    // Numbering starts at 1.
    g_egt_peak_next = 1;
    // each row is one pass of EGT 1..4
    const int16_t passes[][4] = {
        {700, 700, 700, 700}, {720, 710, 730, 710}, {710, 720, 730, 700}, {700, 710, 740, 690}, {730, 740, 740, 730},
    };
    for (auto &p : passes) {
        for (int i = 0; i < 4; i++)
            g_sensor_tc[i] = p[i];
        engine_pass();
    }
    // EGT 1 and 4 fell 10 below their peaks on the third pass, EGT 2 on the fourth, EGT 3 never
    EXPECT_EQ(g_egt_peak_order[0], 1);
    EXPECT_EQ(g_egt_peak_order[1], 3);
    EXPECT_EQ(g_egt_peak_order[2], 0);
    EXPECT_EQ(g_egt_peak_order[3], 2);
    // EGT 3 never dropped, so its reference is its running peak of 740 and its delta is 0.
    // Numbered EGT 1 reads 730 on the fifth pass against its kept 720 peak, giving 10.
    EXPECT_EQ(g_egt_reference[2], 740);
    EXPECT_EQ(g_egt_delta[0], 10);   // a numbered channel keeps its delta against its peak
    EXPECT_EQ(g_egt_delta[1], 20);
    EXPECT_EQ(g_egt_delta[2], 0);
    EXPECT_EQ(g_egt_delta[3], 20);
}

TEST_F(EngineTest, CruiseModeShowsEachChannelAgainstItsReference)
{
    g_cruise_mode = 1;
    for (int i = 0; i < 4; i++)
        g_egt_reference[i] = 600;
    // The delta is the reading minus the reference: 620 - 600 = 20 and 590 - 600 = -10.
    g_sensor_tc[0] = 620;
    g_sensor_tc[3] = 590;
    engine_pass();
    EXPECT_EQ(g_egt_delta[0], 20);
    EXPECT_EQ(g_egt_delta[3], -10);
}

TEST_F(EngineTest, ManifoldPressureFromCountsWithItsAlarms)
{
    // With filter 0, one ems_map call gives the final value.
    g_settings.map_filter = 0;
    g_settings.map_unit = 0;
    struct Case { int counts; int8_t cal; int16_t map; bool alarm; };
    // Below 168 counts the reading is 0. The calibration adds to the counts, so 160 with +8 reads
    // like 168. The low alarm clears between 272 and 274 counts, and the high alarm sets at 495.
    const Case cases[] = {
        {167, 0, 0, true}, {168, 0, 213, true}, {160, 8, 213, true}, {0, -50, 0, true},
        {272, 0, 277, true}, {274, 0, 278, false}, {494, 0, 413, false}, {495, 0, 414, true},
        {4095, 50, 2653, true},
    };
    for (auto c : cases) {
        g_sensor_map = uint16_t(c.counts);
        g_calibration.map_cal = c.cal;
        ems_map();
        EXPECT_EQ(g_map, c.map) << "counts " << c.counts;
        EXPECT_EQ(alarm(ALARM_MAP), c.alarm) << "counts " << c.counts;
    }
    // With the MAP display off, no alarm is raised even though the last case alarmed.
    g_settings.map_display = 0;
    ems_map();
    EXPECT_FALSE(alarm(ALARM_MAP));
    g_settings.map_unit = 1;   // tenths of inHg
    g_calibration.map_cal = 0;
    // In tenths of inHg, 1450 counts read 295 against a base of 1000.
    g_sensor_map = 1450;
    ems_map();
    EXPECT_EQ(g_map_base, 1000);
    EXPECT_EQ(g_map, 295);
}

TEST_F(EngineTest, RpmFromThePulsePeriod)
{
    struct Case { uint8_t variant; uint16_t ppr; uint8_t resolution; uint16_t period; int32_t rpm, percent; };
    // The readings are g_rpm_constant divided by the period. With 60 pulse tenths the constant is
    // 1558600, so 520 reads 2997 and 30000 reads 51. Past 30000, or at 0, the engine is stopped,
    // and 1 caps at 99999. Resolution 2 turns 2997 into 3000, and resolution 3 sets 2524 to 2500
    // and 2525 to 2550. The percentages fit rpm x 100 / 6000 truncated, e.g. 2997 gives 49.
    const Case cases[] = {
        {0, 60, 0, 30000, 51, 0},      {0, 60, 0, 30001, 0, 0},   {0, 60, 0, 0, 0, 0},
        {0, 60, 0, 1, 99999, 1666},    {0, 60, 0, 520, 2997, 49}, {0, 60, 2, 520, 3000, 50},
        {1, 10, 3, 2524, 2500, 41},    {1, 10, 3, 2525, 2550, 42}, {1, 10, 0, 60000, 99999, 1666},
        {1, 0, 0, 3000, 0, 0},          {0, 0, 0, 3000, 0, 0},     {0, 7, 0, 3000, 4453, 74},
    };
    for (auto c : cases) {
        g_hw_variant = c.variant;
        g_settings.rpm1_pulses_per_rev = c.ppr;
        g_settings.rpm1_resolution = c.resolution;
        ems_rpm_constant_update();
        g_sensor_rpm = c.period;
        ems_rpm();
        EXPECT_EQ(g_rpm, c.rpm) << "period " << c.period;
        EXPECT_EQ(g_rpm_percent, c.percent) << "period " << c.period;
    }
}

TEST_F(EngineTest, RpmConstantKeepsItsPrecisionAtEveryPulseCount)
{
    // Tenths of a pulse a revolution; the exact constant is 6000 x 15586 / pulses, truncated.
    struct Case { uint16_t ppr; int32_t constant; };
    // 6000 x 15586 = 93516000, so one pulse tenth gives that value. Seven give 93516000 / 7 =
    // 13359428 after truncation, 65535 gives 1426, and 0 gives 0 without dividing.
    const Case cases[] = {{1, 93516000}, {7, 13359428}, {35, 2671885}, {60, 1558600},
                          {4500, 20781}, {5000, 18703}, {UINT16_MAX, 1426}, {0, 0}};
    for (auto c : cases) {
        g_settings.rpm1_pulses_per_rev = c.ppr;
        ems_rpm_constant_update();
        EXPECT_EQ(g_rpm_constant, c.constant) << "pulses/rev x10 " << c.ppr;
    }
}

TEST_F(EngineTest, StoppedEngineDropsThePercentageToo)
{
    // Passing the stopped period clears the percentage as well as the RPM.
    g_settings.rpm1_display = 1;
    g_sensor_rpm = 520;
    ems_rpm();
    EXPECT_EQ(g_rpm_percent, 49);
    g_sensor_rpm = 30001;
    ems_rpm();
    EXPECT_EQ(g_rpm, 0);
    EXPECT_EQ(g_rpm_percent, 0);
}

TEST_F(EngineTest, RpmAlarmOneCountEitherSideOfItsLimits)
{
    g_hw_variant = 1;   // RPM equals the count with 1.0 pulses a revolution
    g_settings.rpm1_pulses_per_rev = 10;
    g_settings.rpm1_low_alarm_on = 1;
    struct Case { uint16_t rpm; uint8_t display; bool alarm; };
    // With display 0 or 1, the low alarm sets under 500 and the high alarm above 5800; display 2
    // raises neither.
    const Case cases[] = {{499, 0, true}, {500, 0, false}, {5800, 0, false}, {5801, 0, true},
                          {5801, 1, true}, {5801, 2, false}, {499, 2, false}};
    for (auto c : cases) {
        g_settings.rpm1_display = c.display;
        g_sensor_rpm = c.rpm;
        ems_rpm();
        EXPECT_EQ(alarm(ALARM_RPM), c.alarm) << c.rpm << " display " << int(c.display);
    }
    g_alarm_holdoff = 1;   // held off: the alarm stays as it was
    g_sensor_rpm = 3000;
    ems_rpm();
    EXPECT_FALSE(alarm(ALARM_RPM));
    g_sensor_rpm = 5900;
    ems_rpm();
    EXPECT_FALSE(alarm(ALARM_RPM));
    // The maximum stays at 5801, so the held-off 5900 reading is not recorded either.
    EXPECT_EQ(g_minmax.rpm_max, 5801);
}

TEST_F(EngineTest, TankLevelFromTheSenderCurve)
{
    g_settings.tank1_filter = 0;
    struct Case { uint16_t counts; uint16_t level; bool alarm; uint8_t fault; };
    // The sender falls: more counts mean less fuel. 809 counts read empty, 4000 is still a
    // reading, and 4001 flags a fault. 662 is the first count to read 10, where the low-fuel alarm
    // clears, and 251 or fewer read the full 45.
    const Case cases[] = {
        {809, 0, true, 0},  {4000, 0, true, 0}, {4001, 0, true, 1}, {681, 8, true, 0},  {680, 9, true, 0},
        {663, 9, true, 0},  {662, 10, false, 0}, {520, 18, false, 0}, {251, 45, false, 0}, {0, 45, false, 0},
    };
    for (auto c : cases) {
        g_sensor_tank1 = c.counts;
        ems_tank1_level();
        EXPECT_EQ(g_tank1_level, c.level) << "counts " << c.counts;
        EXPECT_EQ(alarm(ALARM_TANK1), c.alarm) << "counts " << c.counts;
        EXPECT_EQ(g_tank1_fault, c.fault) << "counts " << c.counts;
    }
    g_settings.tank1_mode = 2;   // no tank: no low-fuel alarm
    g_sensor_tank1 = 809;
    ems_tank1_level();
    EXPECT_FALSE(alarm(ALARM_TANK1));
}

TEST_F(EngineTest, RisingTankSenderAndFilters)
{
    // Six evenly spaced points over a size of 100 make each step 20. So 350 counts, halfway
    // between 300 (40) and 400 (60), read 50.
    const int16_t rising[6] = {100, 200, 300, 400, 500, 600};
    for (int i = 0; i < 6; i++)
        g_settings.tank2_cal[i] = rising[i];
    g_settings.tank2_mode = 0;
    g_settings.tank2_size = 100;
    struct Case { uint8_t filter; uint16_t counts; int passes; uint16_t level; };
    const Case cases[] = {{0, 100, 1, 0}, {0, 350, 1, 50}, {0, 600, 1, 100}, {1, 350, 1, 15}, {1, 350, 20, 49},
                          {3, 600, 1, 0}, {3, 600, 400, 99}};   // the filters settle a count short
    for (auto c : cases) {
        g_settings.tank2_filter = c.filter;
        // Zeroing the state makes every filtered reading climb from empty. Filter 1 reaches 15 in
        // one pass and 49 in 20, and filter 3 needs 400 passes to reach 99.
        g_tank2_filter_state = 0;
        g_sensor_tank2 = c.counts;
        for (int i = 0; i < c.passes; i++)
            ems_tank2_level();
        EXPECT_EQ(g_tank2_level, c.level) << "filter " << int(c.filter) << " counts " << c.counts;
    }
}

TEST_F(EngineTest, SensorArithmeticStaysInRangeAtTheSetupLimits)
{
    // Settings at the ends of their ranges are combined with saturated fuel remainders, the top
    // MAP count with +50 calibration, an inverted tank curve and a one-count RPM period. Three
    // passes 72000 ticks apart must then give capped results.
    g_settings.fuel_mode = 1;
    g_settings.fuel_unit = 5;
    g_settings.flow1_kfactor = 60000;
    g_settings.flow2_kfactor = 10;
    g_settings.flow2_on = 1;
    g_settings.tank1_mode = 1;
    g_settings.tank2_mode = 1;
    g_settings.tank1_size = 999;
    g_settings.tank2_size = 65535;
    g_settings.rpm1_100pct = 1;
    ems_fuel_system_type_update();
    g_fuel_remaining1 = INT32_MAX;
    g_fuel_remaining2 = INT32_MAX;
    g_fuel_flow_timebase = 1;
    g_sensor_duty1 = 0;
    g_sensor_duty2 = 999;
    g_sensor_map = 4095;
    g_calibration.map_cal = 50;
    g_sensor_rpm = 1;
    g_settings.tank1_cal[0] = 4095;
    g_settings.tank1_cal[5] = -4096;
    for (int i = 0; i < 3; i++) {
        g_tick_count += 72000;
        engine_pass();
    }
    // Flow 2 saturates at 0xFFFF, tank 1 stays within its size of 999, and RPM caps at 99999. With
    // rpm1_100pct at 1, the percentage is 99999 x 100 = 9999900.
    EXPECT_EQ(g_fuel_flow2, 0xFFFF);
    EXPECT_LE(g_tank1_level, 999);
    EXPECT_EQ(g_rpm, 99999);
    EXPECT_EQ(g_rpm_percent, 9999900);
}
