/*
 * Tests the fuel computer. `ems_fuel_system_type_update` derives `g_fuel_system_type` from the two
 * flow sender switches, the flow mode and each tank's mode (sender, calculated or off). For some
 * combinations it also copies a k-factor or clears the litre resolution. `ems_fuel_computer` turns
 * sender pulse rates or injector duty into flow, then into fuel used, calculated tank levels,
 * range, endurance and fuel at the destination. Tests call the type update before the computer
 * whenever the result depends on the type. `ems_fuel_flow_init` restarts the elapsed-time base
 * that fuel used is measured from.
 */
#include "tests/firmware/engine_fixture.h"
#include "unitdata/air_data.h"
#include "nav/nav_state.h"
#include "unitdata/gps.h"

namespace {

// These values are written to `tank1_mode` and `tank2_mode`.
enum : uint8_t { S = 0, C = 1, O = 2 };   // tank SENDER, CALCULATED, OFF

// Expected type for tank 1 (rows) and tank 2 (columns), each S, C, O.
struct TypeGrid { uint8_t flow1, flow2, flow_mode; uint8_t type[3][3]; };
// Both tanks calculated (`[1][1]`) gives 9 in every grid. With both senders on, flow modes 1 and 2
// give the same grid. For example, flow 1 alone with tanks S and C gives `type[0][1]` = 14.
const TypeGrid TYPE_GRIDS[] = {
    {0, 0, 0, {{4, 9, 2}, {9, 9, 9}, {3, 9, 9}}},
    {0, 0, 1, {{4, 9, 2}, {9, 9, 9}, {3, 9, 9}}},
    {1, 1, 0, {{10, 10, 9}, {10, 9, 9}, {9, 9, 7}}},
    {1, 1, 1, {{11, 11, 12}, {11, 9, 12}, {13, 13, 8}}},
    {1, 1, 2, {{11, 11, 12}, {11, 9, 12}, {13, 13, 8}}},
    {1, 0, 0, {{11, 14, 0}, {14, 9, 0}, {9, 9, 5}}},
    {1, 0, 2, {{11, 14, 0}, {14, 9, 0}, {9, 9, 5}}},
    {0, 1, 0, {{11, 14, 9}, {14, 9, 9}, {1, 1, 6}}},
    {0, 1, 1, {{11, 14, 9}, {14, 9, 9}, {1, 1, 6}}},
};

} // namespace

TEST_F(EngineTest, FuelSystemTypeForEveryFlowSenderAndTankCombination)
{
    // 9 grids of 3 × 3 tank modes check 81 combinations, each after a fresh type update.
    for (const auto &g : TYPE_GRIDS)
        for (uint8_t t1 = 0; t1 < 3; t1++)
            for (uint8_t t2 = 0; t2 < 3; t2++) {
                g_settings.flow1_on = g.flow1;
                g_settings.flow2_on = g.flow2;
                g_settings.flow_mode = g.flow_mode;
                g_settings.tank1_mode = t1;
                g_settings.tank2_mode = t2;
                ems_fuel_system_type_update();
                EXPECT_EQ(g_fuel_system_type, g.type[t1][t2])
                    << "flows " << int(g.flow1) << int(g.flow2) << " mode " << int(g.flow_mode) << " tanks "
                    << int(t1) << int(t2);
            }
}

TEST_F(EngineTest, FactoryFuelSettingsGiveOneFlowAndOneTank)
{
    // By the grid, type 0 is flow 1 alone with tank 1 on a sender and tank 2 off, which the
    // fixture's factory settings give.
    EXPECT_EQ(g_fuel_system_type, 0);
}

TEST_F(EngineTest, OneSenderForTwoTanksCopiesItsKFactor)
{
    struct Case { uint8_t flow1, flow2, t1, t2, type; uint16_t k1, k2; };
    // With one sender and one calculated tank, the active sender's k-factor is copied to the
    // other: 5000 into flow 2, or 8000 into flow 1. With both tanks calculated (type 9) the copy
    // still happens. With both tanks on senders (type 11) the k-factors stay separate.
    const Case cases[] = {
        {1, 0, S, C, 14, 5000, 5000}, {0, 1, C, S, 14, 8000, 8000},
        {1, 0, C, C, 9, 5000, 5000},   // both calculated: type 9, the copy stays
        {1, 0, S, S, 11, 5000, 8000},
    };
    for (auto c : cases) {
        g_settings.flow1_kfactor = 5000;
        g_settings.flow2_kfactor = 8000;
        g_settings.flow1_on = c.flow1;
        g_settings.flow2_on = c.flow2;
        g_settings.tank1_mode = c.t1;
        g_settings.tank2_mode = c.t2;
        ems_fuel_system_type_update();
        EXPECT_EQ(g_fuel_system_type, c.type);
        EXPECT_EQ(uint16_t(g_settings.flow1_kfactor), c.k1);
        EXPECT_EQ(uint16_t(g_settings.flow2_kfactor), c.k2);
    }
}

TEST_F(EngineTest, FlowOnlySystemsDropLitreResolution)
{
    struct Case { uint8_t flow1, flow2, t1, t2; uint8_t resolution; };
    // The resolution is cleared only when both tanks are off and at least one flow sender is on.
    const Case cases[] = {{1, 1, O, O, 0}, {1, 0, O, O, 0}, {0, 1, O, O, 0}, {1, 0, S, O, 1}, {0, 0, O, O, 1}};
    for (auto c : cases) {
        g_settings.tank_litre_resolution = 1;
        g_settings.flow1_on = c.flow1;
        g_settings.flow2_on = c.flow2;
        g_settings.tank1_mode = c.t1;
        g_settings.tank2_mode = c.t2;
        ems_fuel_system_type_update();
        EXPECT_EQ(g_settings.tank_litre_resolution, c.resolution);
    }
}

TEST_F(EngineTest, FuelFlowFromSenderPulsesAndInjectorDuty)
{
    struct Case { uint8_t mode, injector, unit; uint16_t kfactor, input; uint32_t timebase; uint16_t flow; };
    // Flow is reported in tenths: 100 Hz × 3600 s/hr ÷ 3600 pulses a litre = 100.0 L/hr, giving
    // 1000. The timebase scales the input as a frequency: 100 × 10000 ÷ 99999 ≈ 10 Hz gives 100. A
    // timebase of 0 or 100000 gives 0. 65535 pulses at k-factor 10 saturates at 0xFFFF. In
    // injector mode at k-factor 360, a duty of 500 gives 5000, an inverted duty of 200 counts as
    // 800 and gives 8000, and 1001 gives 0.
    const Case cases[] = {
        {0, 0, 0, 3600, 100, 10000, 1000},   // 100 Hz at 3600 pulses a litre: 100.0 L/hr
        {0, 0, 1, 3600, 100, 10000, 264},    // 13627 pulses a gallon: 26.4 G/hr
        {0, 0, 0, 7000, 0, 10000, 0},
        {0, 0, 0, 10, 65535, 10000, 0xFFFF},
        {0, 0, 0, 3600, 100, 0, 0},          {0, 0, 0, 3600, 100, 100000, 0},
        {0, 0, 0, 3600, 100, 99999, 100},
        {1, 0, 0, 360, 500, 10000, 5000},    // injector: half open
        {1, 1, 0, 360, 200, 10000, 8000},    // inverted duty
        {1, 0, 0, 360, 1001, 10000, 0},      // duty out of range
    };
    for (auto c : cases) {
        g_settings.fuel_mode = c.mode;
        g_settings.injector = c.injector;
        g_settings.fuel_unit = c.unit;
        g_settings.flow1_kfactor = c.kfactor;
        g_sensor_flow1 = c.input;
        // Both inputs get the same value so the case holds whether the mode reads the sender count
        // or the duty.
        g_sensor_duty1 = c.input;
        g_fuel_flow_timebase = c.timebase;
        ems_fuel_computer();
        EXPECT_EQ(g_fuel_flow1, c.flow) << "kfactor " << c.kfactor << " input " << c.input;
    }
}

TEST_F(EngineTest, FuelUsedFollowsElapsedTimeNotThePassRate)
{
    g_settings.flow1_kfactor = 3600;
    g_sensor_flow1 = 100;   // 100 L/hr: one litre every 36 s (720 ticks of 50 ms)
    struct Case { int passes; uint32_t ticks_a_pass; uint32_t litres; };
    // 720 ticks burn one litre whether they come in 1 pass or 720. Passes without elapsed ticks
    // burn nothing. 3 × 2400 = 7200 ticks burn 10 L, and 1440 × 1 = 1440 ticks burn 2 L.
    const Case cases[] = {{1, 720, 1}, {720, 1, 1}, {7200, 0, 0}, {3, 2400, 10}, {1440, 1, 2}};
    for (auto c : cases) {
        g_fuel_used1 = 0;
        // This restarts the time base so ticks counted before this case add no fuel.
        ems_fuel_flow_init();
        for (int i = 0; i < c.passes; i++) {
            g_tick_count += c.ticks_a_pass;
            ems_fuel_computer();
        }
        EXPECT_EQ(g_fuel_used1_disp, c.litres) << c.passes << " passes of " << c.ticks_a_pass << " ticks";
    }
}

TEST_F(EngineTest, CalculatedTankCountsDownWithTheFlow)
{
    struct Case { uint8_t unit, resolution; int32_t entry_scaled; uint16_t level_after; uint32_t used; };
    // 100 L/hr for 360 s burns 10 L; 26.4 G/hr for 360 s burns 2.6 G
    const Case cases[] = {{0, 0, 40 * 3600, 30, 10}, {0, 1, 40 * 3600, 300, 100}, {1, 0, 400 * 13627 / 10, 374, 26}};
    for (auto c : cases) {
        g_settings.fuel_unit = c.unit;
        g_settings.tank_litre_resolution = c.resolution;
        g_settings.tank1_mode = 1;
        g_settings.tank1_size = 450;
        g_settings.flow1_kfactor = 3600;
        // The update has to run so tank 1 counts as calculated before the computer runs.
        ems_fuel_system_type_update();
        g_fuel_remaining1 = c.entry_scaled;
        g_fuel_used1 = 0;
        g_sensor_flow1 = 100;
        ems_fuel_flow_init();
        for (int i = 0; i < 10; i++) {
            // 10 passes of 720 ticks is 7200 ticks, 360 s at 50 ms a tick.
            g_tick_count += 720;
            ems_fuel_computer();
        }
        EXPECT_EQ(g_tank1_level, c.level_after) << "unit " << int(c.unit);
        EXPECT_EQ(g_fuel_used1_disp, c.used) << "unit " << int(c.unit);
    }
}

TEST_F(EngineTest, CalculatedTankStopsAtEmpty)
{
    g_settings.tank1_mode = 1;
    g_settings.flow1_kfactor = 3600;
    ems_fuel_system_type_update();
    g_fuel_remaining1 = 3600;   // one litre
    g_sensor_flow1 = 100;
    // 7200 ticks at 100 L/hr burn 10 L from the 1 L left, so the remaining fuel stops at 0 rather
    // than going negative.
    g_tick_count += 7200;
    ems_fuel_computer();
    EXPECT_EQ(g_fuel_remaining1, 0);
    EXPECT_EQ(g_tank1_level, 0);
}

TEST_F(EngineTest, RangeAndEnduranceForEachFuelSystemType)
{
    // 100 mph true airspeed, 100.0 L/hr on each sender, 45 L in each tank
    struct Case { uint8_t flow1, flow2, t1, t2, flow_mode; uint8_t type; uint16_t range, endurance; };
    // Endurance is in minutes. Types 2 to 9 give 0xFFFF for both. Types 10 and 11 burn 90 L at 200
    // L/hr, which is 0.45 h: 45 miles and 27 minutes. With one sender and both tanks, 90 L at 100
    // L/hr is 0.9 h: 90 miles and 54 minutes. Types 12 and 13 burn 45 L at 200 L/hr: 22 miles and
    // 13 minutes, truncated.
    const Case cases[] = {
        {1, 0, S, O, 0, 0, 45, 27},     {0, 1, O, S, 0, 1, 45, 27},
        {0, 0, S, O, 0, 2, 0xFFFF, 0xFFFF}, {0, 0, O, S, 0, 3, 0xFFFF, 0xFFFF},
        {0, 0, S, S, 0, 4, 0xFFFF, 0xFFFF}, {1, 0, O, O, 0, 5, 0xFFFF, 0xFFFF},
        {0, 1, O, O, 0, 6, 0xFFFF, 0xFFFF}, {1, 1, O, O, 0, 7, 0xFFFF, 0xFFFF},
        {1, 1, O, O, 1, 8, 0xFFFF, 0xFFFF}, {1, 1, S, O, 0, 9, 0xFFFF, 0xFFFF},
        {1, 1, S, S, 0, 10, 45, 27},     // 90 L at 200 L/hr
        {1, 1, S, S, 2, 11, 45, 27},     // summation
        {1, 1, S, S, 1, 11, 0xFFFF, 0xFFFF},   // differential with equal flows: no net flow
        {1, 0, S, S, 0, 11, 90, 54},
        {1, 1, S, O, 2, 12, 22, 13},     {1, 1, O, S, 2, 13, 22, 13},
        {1, 0, S, C, 0, 14, 90, 54},
    };
    for (auto c : cases) {
        g_settings.speed_source = 0;
        g_tas_mph = 100;
        g_settings.flow1_kfactor = g_settings.flow2_kfactor = 3600;
        g_settings.flow1_on = c.flow1;
        g_settings.flow2_on = c.flow2;
        g_settings.tank1_mode = c.t1;
        g_settings.tank2_mode = c.t2;
        g_settings.flow_mode = c.flow_mode;
        ems_fuel_system_type_update();
        ASSERT_EQ(g_fuel_system_type, c.type);
        g_sensor_flow1 = g_sensor_flow2 = 100;
        // Both the displayed levels and the scaled remaining fuel are set, so either source reads
        // 45 L.
        g_tank1_level = g_tank2_level = 45;
        g_fuel_remaining1 = g_fuel_remaining2 = 45 * 3600;
        ems_fuel_computer();
        EXPECT_EQ(g_fuel_range, c.range) << "type " << int(c.type);
        EXPECT_EQ(g_fuel_endurance, c.endurance) << "type " << int(c.type);
    }
}

TEST_F(EngineTest, RangeNeedsFlowAndFuel)
{
    g_settings.speed_source = 1;
    g_gps_valid = 1;
    g_gps_speed_mph = 120;
    g_settings.flow1_kfactor = 3600;
    struct Case { uint16_t flow_in; uint16_t level; uint8_t unit; uint16_t range, endurance; };
    // No flow gives 0xFFFF, and no fuel gives 0. 45 L at 100 L/hr lasts 0.45 h, or 27 minutes. At
    // 120 mph that is 54 statute miles; fuel units 2 and 4 give the range as 46 nautical miles and
    // 86 km, truncated.
    const Case cases[] = {
        {0, 45, 0, 0xFFFF, 0xFFFF}, {100, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
        {100, 45, 0, 54, 27},   // statute miles from GPS speed
        {100, 45, 2, 46, 27},   // nautical miles
        {100, 45, 4, 86, 27},   // kilometres
    };
    for (auto c : cases) {
        g_settings.fuel_unit = c.unit;
        g_sensor_flow1 = c.flow_in;
        g_tank1_level = c.level;
        ems_fuel_computer();
        EXPECT_EQ(g_fuel_range, c.range) << "flow " << c.flow_in << " level " << c.level;
        EXPECT_EQ(g_fuel_endurance, c.endurance) << "flow " << c.flow_in << " level " << c.level;
    }
}

TEST_F(EngineTest, FuelLeftAtTheDestination)
{
    g_settings.speed_source = 0;
    g_settings.speed_unit = 0;
    g_tas_mph = 100;
    g_settings.flow1_kfactor = 3600;
    g_sensor_flow1 = 100;   // 100.0 L/hr
    g_tank1_level = 45;
    g_nav_distance_km = 100;   // 62 statute miles: 0.62 h at 100 mph
    struct Case { uint8_t goto_active; uint16_t tas; int32_t expected; };
    // 100 km is 62 statute miles, so at 100 mph the trip burns 62 L of the 45 L and leaves -17; at
    // 200 mph it burns 31 L. With no goto, or with a TAS of 0, the preset 7 is left untouched.
    const Case cases[] = {{1, 100, 45 - 62}, {1, 200, 45 - 31}, {0, 100, 7}, {1, 0, 7}};
    for (auto c : cases) {
        g_fuel_at_destination = 7;
        g_goto_active = c.goto_active;
        g_tas_mph = c.tas;
        ems_fuel_computer();
        EXPECT_EQ(g_fuel_at_destination, c.expected) << "goto " << int(c.goto_active) << " tas " << c.tas;
    }
    // `g_goto_active` is a shared global, so it is cleared to keep it from leaking into later
    // tests.
    g_goto_active = 0;
}
