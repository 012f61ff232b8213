/*
 * Checks how raw converter counts become temperatures, pressures and currents, and when their
 * alarms are raised. Each test writes counts into a g_sensor_* input and settings for the channel,
 * then runs one conversion or pass and reads the result globals and alarm bits. The common step is
 * linear interpolation over a calibration curve of value and reading points, rounded half away
 * from zero. Aux slots clamp their shown values, e.g. -99 and 999. CHT senders fill thermocouple
 * channels 2 and 3.
 */
#include "tests/firmware/engine_fixture.h"

namespace {

// Builds a table from value, reading pairs in order. The count is given apart from the points so
// tests can set counts that do not match them, and unset points stay zero.
SenderCalTable curve(std::initializer_list<std::pair<int16_t, int16_t>> points, uint8_t count)
{
    SenderCalTable t{};
    int i = 0;
    for (auto p : points) {
        t.points[i].value = p.first;
        t.points[i].reading = p.second;
        i++;
    }
    t.count = count;
    return t;
}

} // namespace

// From 720 to 432 counts the curve spans 50 to 66; 576 is halfway, so the result is 50 + 8 = 58.
// Equal readings return the first value for any input.
TEST(SenderCurves, InterpolationRoundsHalfAwayFromZero)
{
    struct Case { int32_t x1, x2, y1, y2, x, y; };
    const Case cases[] = {
        {0, 10, 0, 1, 5, 1},      // 0.5 rounds up
        {0, 10, 0, -1, 5, -1},    // and down on the negative side
        {0, 100, 0, 1, 44, 0},
        {720, 432, 50, 66, 576, 58},
        {5, 5, 30, 90, 5, 30},    // equal readings: the first value, no division
        {5, 5, 30, 90, 4000, 30},
    };
    for (auto c : cases)
        EXPECT_EQ(sens_interp(c.x1, c.x2, c.y1, c.y2, c.x), c.y) << c.x1 << ".." << c.x2 << " at " << c.x;
    // Converts tenths to whole units, with halves going away from zero: 15 gives 2, -15 gives -2
    // and 14 gives 1.
    EXPECT_EQ(sens_round_tenths(15), 2);
    EXPECT_EQ(sens_round_tenths(-15), -2);
    EXPECT_EQ(sens_round_tenths(14), 1);
}

// A count under 2 still uses two points, and the line extends past them, so 300 gives 30. Equal
// readings give a point's value instead of a division: 20 on the three-point curve and 10 on the
// two-point one. A count over 16 is capped at 16, so the zero points beyond the given ones take
// part.
TEST(SenderCurves, DegenerateCurvesNeverDivideByZero)
{
    struct Case { SenderCalTable t; int32_t reading, value; };
    const Case cases[] = {
        {curve({{10, 100}, {20, 200}}, 0), 150, 15},     // count below 2 reads as 2
        {curve({{10, 100}, {20, 200}}, 1), 300, 30},
        {curve({{10, 100}, {20, 100}, {30, 200}}, 3), 100, 20},   // equal readings
        {curve({{10, 100}, {20, 100}}, 2), 500, 10},
        {curve({{10, 100}, {20, 200}}, 255), 150, 0},    // count above 16 reads as 16: the zero points beyond
        {curve({}, 16), 1000, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ems_curve_value(c.t, c.reading), c.value) << "count " << int(c.t.count) << " at " << c.reading;
}

// The default sender reads 720 counts as 50, 576 as 58, 432 as 66, 44 as 150 and 0 as 187.
TEST_F(EngineTest, TemperatureSlotThroughTheDefaultSender)
{
    g_aux_temp_cfg = &g_settings.aux_temperature[0];
    struct Case { uint16_t counts; int16_t temp; };
    const Case cases[] = {{2000, 10}, {3000, -21}, {44, 150}, {576, 58}, {720, 50}, {432, 66}, {0, 187}};
    for (auto c : cases) {
        g_sensor_aux1 = c.counts;
        ems_aux_temp(0);
        EXPECT_EQ(g_aux_temp[0], c.temp) << "counts " << c.counts;
    }
}

// Sender 2 reads 2237 counts as 0 C, adds its offset, and converts to 32 F in unit 1. The USER
// sender 3 reads through the channel's curve. On -200..0, 25 counts is -150, shown clamped at -99
// and left in Celsius. On 1000..1300, 67 counts is 1201, clamped at 999.
TEST_F(EngineTest, TemperatureSlotSendersAndLimits)
{
    TempChannelSettings &cfg = g_settings.aux_temperature[2];
    g_aux_temp_cfg = &cfg;
    struct Case { uint8_t sender; int8_t offset; uint8_t unit; uint16_t counts; int16_t temp; };
    const Case cases[] = {
        {2, 0, 0, 2237, 0},    {2, 5, 0, 2237, 5},    {2, 0, 1, 2237, 32},
        {0, 0, 0, 1740, 20},   {4, 0, 0, 37, 204},    {5, 0, 0, 56, 120},
        {3, 0, 1, 25, -99},    // USER curve of -200..0 degrees: -150 shows -99 and is not converted
        {3, 0, 0, 67, 999},
    };
    for (auto c : cases) {
        cfg.sender = c.sender;
        cfg.lm335_offset = c.offset;
        g_settings.temp_unit = c.unit;
        // The count 67 picks a curve that reads past the top clamp.
        cfg.cal = c.counts == 67 ? curve({{1000, 0}, {1300, 100}}, 2) : curve({{-200, 0}, {0, 100}}, 2);
        g_sensor_aux3 = c.counts;
        ems_aux_temp(2);
        EXPECT_EQ(g_aux_temp[2], c.temp) << "sender " << int(c.sender) << " counts " << c.counts;
    }
}

// With an identity curve the counts are the pressure. 15 and 80 pass, 14 and 81 alarm, and the
// shown pressure stays at or below 999 even at 4095 counts.
TEST_F(EngineTest, AuxSlotAlarmsOneCountEitherSideOfTheirLimits)
{
    // a USER pressure curve that reads the counts themselves
    g_settings.aux_slot_type[1] = 1;
    PressureChannelSettings &cfg = g_settings.aux_pressure[1];
    cfg.sender = 1;
    cfg.cal = curve({{0, 0}, {1000, 1000}}, 2);
    struct Case { uint16_t counts; bool alarm; };
    const Case cases[] = {{14, true}, {15, false}, {80, false}, {81, true}, {1000, true}, {4095, true}};
    for (auto c : cases) {
        g_sensor_aux2 = c.counts;
        ems_aux_slots_pass();
        // ALARM_AUX0 shifted by the slot number gives that slot's alarm bit.
        EXPECT_EQ(alarm(ALARM_AUX0 << 1), c.alarm) << "counts " << c.counts;
        EXPECT_LE(g_aux_press[1], 999);
    }
    g_settings.aux_slot_type[1] = 0;   // a slot switched off drops its alarm
    ems_aux_slots_pass();
    EXPECT_FALSE(alarm(ALARM_AUX0 << 1));
}

TEST_F(EngineTest, PressureSendersAndUnits)
{
    struct Case { int slot; uint8_t sender, type, model, vdo, unit; uint16_t counts; int16_t press; };
    const Case cases[] = {
        {1, 2, 2, 0, 0, 0, 664, 0},   {1, 2, 2, 0, 0, 0, 1852, 100}, {1, 2, 2, 0, 0, 0, 100, 0},
        {0, 2, 2, 0, 0, 0, 556, 0},   {0, 2, 2, 0, 0, 0, 1780, 100}, {0, 2, 2, 0, 0, 0, 4000, 281},
        {0, 0, 0, 0, 2, 0, 433, 100}, {1, 0, 0, 0, 2, 0, 620, 100},  {1, 0, 0, 0, 2, 1, 620, 145},
        {0, 0, 0, 0, 0, 2, 452, 290},    // 20 on the V0a curve, x 145 in tenths
        {0, 2, 1, 0, 0, 0, 3722, 5},     // model 0: 70 x 100 / 145 = 48, rounded to 5
        {0, 2, 1, 3, 0, 1, 3173, 29},    // model 3: 60 x 10000 / 2036 = 294.7 rounds to 29
        {0, 2, 1, 5, 0, 2, 3977, 999},   // 150 x 10, clamped
    };
    for (auto c : cases) {
        PressureChannelSettings &cfg = g_settings.aux_pressure[c.slot];
        cfg.sender = c.sender;
        cfg.sender_type = c.type;
        cfg.model = c.model;
        cfg.vdo_model = c.vdo;
        cfg.unit = c.unit;
        g_aux_press_cfg = &cfg;
        // Both inputs carry the counts, so slot 0 and slot 1 see the same reading.
        g_sensor_aux1 = g_sensor_aux2 = c.counts;
        ems_aux_press(c.slot);
        EXPECT_EQ(g_aux_press[c.slot], c.press) << "slot " << c.slot << " sender " << int(c.sender) << " counts "
                                                 << c.counts;
    }
}

// Fuel pressure reads its own input and, for the same sender, gives the same as aux slot 0: 556
// counts is 0 and 1780 is 100. With its display off, the pass drops its alarm.
TEST_F(EngineTest, FuelPressureUsesItsOwnWiringAndBarConversion)
{
    PressureChannelSettings &cfg = g_settings.fuel_pressure;
    struct Case { uint8_t sender, type, model, unit; uint16_t counts; int16_t press; };
    const Case cases[] = {
        {2, 2, 0, 0, 556, 0}, {2, 2, 0, 0, 1780, 100}, {2, 1, 0, 0, 3722, 0}, {0, 0, 0, 0, 433, 100},
    };
    for (auto c : cases) {
        cfg.sender = c.sender;
        cfg.sender_type = c.type;
        cfg.model = c.model;
        cfg.vdo_model = 2;
        cfg.unit = c.unit;
        g_sensor_fuel_press = c.counts;
        ems_fuel_press_current_pass();
        EXPECT_EQ(g_fuel_pressure, c.press) << "counts " << c.counts;
    }
    g_settings.fuel_press_display = 0;
    g_alarm_flags = ALARM_FUEL_PRESS;
    ems_fuel_press_current_pass();
    EXPECT_FALSE(alarm(ALARM_FUEL_PRESS));
}

// The stored zero is sixteen times the counts: 16000 for 1000. With gain 100, each count is a
// tenth of an amp, so 4000 counts is 400 tenths and 40 A with no alarm, and 4100 counts is 41 A
// with an alarm. A huge gain saturates the tenths at INT16_MAX, giving 3276 A.
TEST_F(EngineTest, CurrentSensorsFromTheirZero)
{
    g_settings.current_display = 1;
    g_calibration.current_zero = 1000 * 16;
    struct Case { uint16_t counts; uint16_t gain; int16_t tenths, amps; bool alarm; };
    const Case cases[] = {
        {1000, 100, 0, 0, false}, {1010, 100, 1, 0, false}, {990, 100, -1, 0, false},
        {1000 + 4000, 100, 400, 40, false}, {1000 + 4100, 100, 410, 41, true},
        {4095, 65535, INT16_MAX, 3276, true},
    };
    for (auto c : cases) {
        g_settings.current.gain = c.gain;
        g_sensor_current = c.counts;
        ems_fuel_press_current_pass();
        EXPECT_EQ(g_current_tenths, c.tenths) << "counts " << c.counts;
        EXPECT_EQ(g_current, c.amps) << "counts " << c.counts;
        EXPECT_EQ(alarm(ALARM_CURRENT), c.alarm) << "counts " << c.counts;
    }
    // slot 3 is a current slot at the factory
    g_calibration.aux_current_zero[3] = 100 * 16;
    g_sensor_aux4 = 0;
    ems_aux_slots_pass();
    EXPECT_EQ(g_aux_current_tenths[3], -10);
    EXPECT_EQ(g_minmax.aux_current_min[3], -1);
}

// CHT probe 3 reads aux3 and aux4 through the default sender into channels 2 and 3. With 3 CHT
// channels, channel 3 is left untouched.
TEST_F(EngineTest, ChtSendersReplaceThermocouplesOnTheFirstTwoChtChannels)
{
    g_settings.cht_probe = 3;
    g_sensor_aux3 = 44;    // 150 C on the default sender
    g_sensor_aux4 = 720;   // 50 C
    engine_pass();
    EXPECT_EQ(g_tc_temp[2], 150);
    EXPECT_EQ(g_tc_temp[3], 50);
    g_settings.cht_channels = 3;   // the second sender serves only a two-channel engine
    g_tc_temp[3] = 77;
    engine_pass();
    EXPECT_EQ(g_tc_temp[3], 77);
}

// The curve gives 691 C per count from 4000 counts, and readings past its ends saturate at the
// int16 limits. For example, 4047 counts is 100 + 47 x 691 = 32577, while 4048 would be 33268 and
// shows INT16_MAX. In Fahrenheit the shown value is capped at 3000 C (5432 F) and -1000 C (-1768
// F), and 2864 C shows 5187. A reading below the curve alarms, as does one above the 500 limit.
TEST_F(EngineTest, ChtSenderCurvesPastTheirEndReadOutOfRangeNeverWrapped)
{
    // a USER curve the set-up check accepts, steep enough to pass 16 bits at the converter's top
    g_settings.cht_probe = 3;
    g_settings.aux_temperature[2].sender = 3;
    g_settings.aux_temperature[2].cal = curve({{100, 4000}, {791, 4001}}, 2);
    g_settings.cht_high_alarm = 500;
    g_sensor_aux4 = 720;   // the second CHT quiet at 50 C
    struct Case { uint8_t unit; uint16_t counts; int16_t c, shown; bool alarm; };
    const Case cases[] = {
        {0, 4000, 100, 100, false},     {0, 4001, 791, 791, true},
        {0, 4047, 32577, 32577, true},  {0, 4048, INT16_MAX, INT16_MAX, true},
        {0, 4095, INT16_MAX, INT16_MAX, true},   // wrapped, it read 209
        {0, 3999, -591, -591, true},    {0, 0, INT16_MIN, INT16_MIN, true},
        {1, 4000, 100, 212, false},     {1, 4004, 2864, 5187, true},
        {1, 4005, 3555, 5432, true},    // 3000 C is as far as the conversion goes
        {1, 4040, 27740, 5432, true},   // wrapped, it read -15572
        {1, 3999, -591, -1031, true},   {1, 0, INT16_MIN, -1768, true},
    };
    for (auto c : cases) {
        g_settings.temp_unit = c.unit;
        g_sensor_aux3 = c.counts;
        g_alarm_flags = 0;
        engine_pass();
        EXPECT_EQ(g_tc_temp_c[2], c.c) << "unit " << int(c.unit) << " counts " << c.counts;
        EXPECT_EQ(g_tc_temp[2], c.shown) << "unit " << int(c.unit) << " counts " << c.counts;
        EXPECT_EQ(alarm(ALARM_EGT_CHT), c.alarm) << "unit " << int(c.unit) << " counts " << c.counts;
    }
}
