/*
 * Derives a fuel-system type from the flow and tank settings, and that type decides which flows
 * drain which tanks. Each ems_fuel_computer pass turns the flow inputs into flows in tenths an
 * hour. It integrates them over the ticks elapsed into used-fuel and calculated-tank totals
 * counted in sender pulses, then derives tank levels, range, endurance and fuel at destination.
 * ems_fuel_flow_init must run first so the tick baseline and the four carries start clean. The
 * s_carry_* and s_shown_* state persists between passes.
 */
#include "unitdata/fuel_system.h"

#include "nav/nav_state.h"
#include "unitdata/air_data.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/engine.h"
#include "unitdata/gps.h"
#include "unitdata/hal.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"

uint8_t g_fuel_system_type;
uint32_t g_fuel_flow_timebase;
uint16_t g_fuel_flow_in1, g_fuel_flow_in2;
uint16_t g_fuel_flow1, g_fuel_flow2;
int32_t g_fuel_used1, g_fuel_used2;
uint32_t g_fuel_used1_disp, g_fuel_used2_disp;
int32_t g_fuel_remaining1, g_fuel_remaining2;
uint16_t g_fuel_range;
uint16_t g_fuel_endurance;
int32_t g_fuel_at_destination;

namespace {

uint32_t s_last_tick;
// Parts of a pulse not yet counted, per increment, so that short passes lose nothing.
int64_t s_carry_a, s_carry_b, s_carry_c, s_carry_d;
uint16_t s_shown_level1, s_shown_level2;
uint32_t s_shown_used1, s_shown_used2;

// Pulses of one increment over `elapsed_ms`: scale x flow / 9000 for each reference period.
int32_t increment(int32_t scale, uint16_t flow, uint32_t elapsed_ms, int64_t &carry)
{
    // Example: scale 1000, flow 100 (10.0 an hour) and 4000 ms give 400000000 / 36000000 = 11
    // pulses. The remainder 4000000 stays in carry, so the fractions add up over later passes
    // instead of being lost.
    int64_t num = int64_t(scale) * flow * elapsed_ms + carry;
    const int64_t den = int64_t(9000) * FUEL_REFERENCE_PERIOD_MS;
    carry = num % den;
    return int32_t(num / den);
}

int32_t add_saturating(int32_t total, int64_t add)
{
    int64_t s = int64_t(total) + add;
    // Clamps to the int32 range instead of wrapping. Calls with total 0 only narrow an already
    // floored 64-bit value.
    return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : int32_t(s);
}

uint16_t flow_from_input(uint16_t in, int32_t scale)
{
    uint32_t tb = g_fuel_flow_timebase;
    // A zero or out-of-range timebase, or a non-positive scale, gives no flow rather than a
    // division by zero.
    if (tb == 0 || tb >= 100000 || scale <= 0)
        return 0;
    // Example: timebase 10000, input 50 and scale 1000 give 36000 × 50 / 1000 = 1800 tenths an
    // hour. Results above 0xFFFF saturate.
    int64_t f = int64_t(360000000 / tb) * in / scale;
    return f > 0xFFFF ? uint16_t(0xFFFF) : uint16_t(f);
}

uint16_t duty_input(uint16_t duty)
{
    if (duty > 1000)
        return 0;
    // A duty above 1000 reads as no input. With injector setting 1 the duty is inverted.
    return g_settings.injector == 1 ? uint16_t(1000 - duty) : duty;
}

uint16_t level_from_remaining(int32_t remaining, int32_t scale, uint16_t size)
{
    if (scale <= 0)
        return 0;
    // Pulses are scaled by 100 for tenths units, else by 10, before sens_round_tenths. The level
    // is capped at the tank size.
    int64_t per = ems_fuel_in_tenths() ? 100 : 10;
    int64_t level = sens_round_tenths(int32_t(int64_t(remaining) * per / scale));
    return level > size ? size : uint16_t(level);
}

// Flow (tenths an hour) the range computation uses, and the fuel it counts on, by type.
// Returns false for the types that have no range.
bool range_flow_and_fuel(int32_t &flow, int32_t &fuel)
{
    const SettingsRecord &st = g_settings;
    // A tank counts toward range only when its add-to-range setting is 1.
    int32_t f1 = st.tank1_add_to_range == 1 ? g_tank1_level : 0;
    int32_t f2 = st.tank2_add_to_range == 1 ? g_tank2_level : 0;
    int32_t q1 = g_fuel_flow1, q2 = g_fuel_flow2;
    // Flow mode 1 makes the combined flow the difference of the two senders, otherwise their sum.
    // A negative result is raised to 0 below.
    int32_t combined = st.flow_mode == 1 ? q1 - q2 : q1 + q2;
    switch (g_fuel_system_type) {
    case 0: flow = q1; fuel = f1; break;
    case 1: flow = q2; fuel = f2; break;
    case 10: flow = q1 + q2; fuel = f1 + f2; break;
    case 11:
        if (st.flow_mode == 1 || (st.flow1_on == 1 && st.flow2_on == 1))
            flow = combined;
        else
            flow = st.flow1_on == 1 ? q1 : q2;
        // A calculated tank's contents are left out, and only the other tank counts.
        if (st.tank1_mode == TANK_CALCULATED)
            fuel = f2;
        else if (st.tank2_mode == TANK_CALCULATED)
            fuel = f1;
        else
            fuel = f1 + f2;
        break;
    case 12: flow = combined; fuel = f1; break;
    case 13: flow = combined; fuel = f2; break;
    case 14:
        flow = st.flow1_on == 1 ? q1 : st.flow2_on == 1 ? q2 : 0;
        fuel = f1 + f2;
        break;
    default: return false;   // level-only and flow-only systems
    }
    if (flow < 0)
        flow = 0;
    return true;
}

uint16_t clamp_available(int64_t v)
{
    // Keeps a real result below FUEL_NOT_AVAILABLE so that it is never read as that marker.
    return v < 0 ? 0 : v >= FUEL_NOT_AVAILABLE ? uint16_t(FUEL_NOT_AVAILABLE - 1) : uint16_t(v);
}

void range_and_endurance()
{
    int32_t flow = 0, fuel = 0;
    if (!range_flow_and_fuel(flow, fuel)) {
        g_fuel_range = FUEL_NOT_AVAILABLE;
        g_fuel_endurance = FUEL_NOT_AVAILABLE;
        g_fuel_at_destination = 0;
        return;
    }
    const SettingsRecord &st = g_settings;
    // The speed is in mph, from GPS when selected and valid, otherwise true airspeed. It is then
    // converted to knots for fuel units 2 and 3, and to km/h for 4 and 5.
    int64_t v = (st.speed_source == 1 && g_gps_valid == 1) ? g_gps_speed_mph : g_tas_mph;
    if (st.fuel_unit == 2 || st.fuel_unit == 3)
        v = v * 8689 / 10000;
    else if (st.fuel_unit == 4 || st.fuel_unit == 5)
        v = v * 1609 / 1000;
    // Empty tanks give zero range and endurance. Fuel with zero flow gives not available.
    if (fuel == 0) {
        g_fuel_range = 0;
        g_fuel_endurance = 0;
    } else if (flow == 0) {
        g_fuel_range = FUEL_NOT_AVAILABLE;
        g_fuel_endurance = FUEL_NOT_AVAILABLE;
    } else if (!ems_fuel_in_tenths()) {
        // Flow is in tenths, fuel in whole units. Example: speed 100, fuel 20, flow 100 gives
        // range 100 × 20 × 10 / 100 = 200 and endurance 20 × 600 / 100 = 120 minutes.
        g_fuel_range = clamp_available(v * fuel * 10 / flow);
        g_fuel_endurance = clamp_available(int64_t(fuel) * 600 / flow);
    } else {
        g_fuel_range = clamp_available(v * fuel / flow);
        g_fuel_endurance = clamp_available(int64_t(fuel) * 60 / flow);
    }
    // Fuel at destination only changes while a goto is active with nonzero speed; otherwise it
    // keeps its last value. The integer division by speed comes before the multiply by flow.
    if (g_goto_active == 1 && v != 0) {
        int64_t distance = nav_distance_to_unit(uint32_t(g_nav_distance_km < 0 ? 0 : g_nav_distance_km));
        int64_t left = fuel - distance * 100 / v * flow / 1000;
        g_fuel_at_destination = int32_t(left < INT32_MIN ? INT32_MIN : left);
    }
}

} // namespace

bool ems_fuel_has_endurance()
{
    const uint8_t type = g_fuel_system_type;
    return type == 0 || type == 1 || (type >= 10 && type <= 14);
}

bool ems_fuel_in_gallons()
{
    return g_settings.fuel_unit % 2 == 1;
}

bool ems_fuel_in_tenths()
{
    return ems_fuel_in_gallons() || g_settings.tank_litre_resolution != 0;
}

void ems_fuel_system_type_update()
{
    SettingsRecord &st = g_settings;
    bool f1 = st.flow1_on == 1, f2 = st.flow2_on == 1;
    uint8_t t1 = st.tank1_mode, t2 = st.tank2_mode;
    bool use1 = t1 < TANK_OFF, use2 = t2 < TANK_OFF;
    uint8_t m = st.flow_mode;
    uint8_t type;
    // With no flow sensor, the type follows the senders: 4 both, 2 tank 1 only, 3 tank 2 only,
    // else 9.
    if (!f1 && !f2) {
        if (t1 == TANK_SENDER && t2 == TANK_SENDER)
            type = 4;
        else if (t1 == TANK_SENDER && t2 == TANK_OFF)
            type = 2;
        else if (t1 == TANK_OFF && t2 == TANK_SENDER)
            type = 3;
        else
            type = 9;
    } else if (!use1 && !use2) {
        if (f1 && f2)
            type = m == 0 ? 7 : 8;
        else
            type = f1 ? 5 : 6;
        // Flow-only systems have no tanks, so this writes litre resolution off into the settings.
        st.tank_litre_resolution = 0;
    } else if (f1 && f2) {
        if (use1 && use2)
            type = m == 0 ? 10 : 11;
        else if (use1)
            type = m == 0 ? 9 : 12;
        else
            type = m == 0 ? 9 : 13;
    } else if (use1 && use2) {
        if (t1 == TANK_SENDER && t2 == TANK_SENDER) {
            type = 11;
        } else {
            // one sender feeds both calculated tanks: both K-factors must be the same
            type = 14;
            if (f1)
                st.flow2_kfactor = st.flow1_kfactor;
            else
                st.flow1_kfactor = st.flow2_kfactor;
        }
    } else if (f1 && use1) {
        type = 0;
    } else if (f2 && use2) {
        type = 1;
    } else {
        type = 9;
    }
    // Two calculated tanks always end as type 9, overriding every case above.
    if (t1 == TANK_CALCULATED && t2 == TANK_CALCULATED)
        type = 9;
    g_fuel_system_type = type;
}

int32_t ems_fuel_volume_scale(int32_t kfactor)
{
    int32_t v = kfactor;
    if (g_settings.fuel_mode == 1)
        v *= 10;
    if (ems_fuel_in_gallons())
        v = int32_t(int64_t(v) * 37854 / 10000);
    return v;
}

void ems_fuel_flow_init()
{
    g_fuel_flow_timebase = 10000;
    // Sets the baseline so the first computer pass integrates only the time since init.
    s_last_tick = g_tick_count;
    s_carry_a = s_carry_b = s_carry_c = s_carry_d = 0;
}

void ems_fuel_computer()
{
    const SettingsRecord &st = g_settings;
    uint16_t in1, in2;
    if (st.fuel_mode == 0) {
        in1 = g_sensor_flow1;
        in2 = g_sensor_flow2;
    } else {
        in1 = duty_input(g_sensor_duty1);
        in2 = duty_input(g_sensor_duty2);
    }
    g_fuel_flow_in1 = in1;
    g_fuel_flow_in2 = in2;
    int32_t scale1 = ems_fuel_volume_scale(st.flow1_kfactor);
    int32_t scale2 = ems_fuel_volume_scale(st.flow2_kfactor);
    g_fuel_flow1 = flow_from_input(in1, scale1);
    g_fuel_flow2 = flow_from_input(in2, scale2);

    // an hour at most, whatever stalled the loop
    uint32_t ticks = g_tick_count - s_last_tick;
    s_last_tick = g_tick_count;
    const uint32_t max_ticks = 3600000 / FUEL_TICK_MS;
    uint32_t elapsed_ms = (ticks > max_ticks ? max_ticks : ticks) * FUEL_TICK_MS;

    uint8_t type = g_fuel_system_type;
    int32_t a, b;
    // Type 14 has one sender feeding both tanks, so its increment counts for both a and b.
    if (type == 14 && st.flow1_on == 1) {
        a = b = increment(scale1, g_fuel_flow1, elapsed_ms, s_carry_a);
    } else if (type == 14) {
        a = b = increment(scale2, g_fuel_flow2, elapsed_ms, s_carry_b);
    } else {
        a = increment(scale1, g_fuel_flow1, elapsed_ms, s_carry_a);
        b = increment(scale2, g_fuel_flow2, elapsed_ms, s_carry_b);
    }

    if (st.tank1_mode == TANK_CALCULATED) {
        int64_t r = g_fuel_remaining1;
        // c is flow 2 measured with tank 1's scale. Type 11 with tank 2 on a sender adds it in
        // flow mode 1 and subtracts it in mode 2.
        int64_t c = increment(scale1, g_fuel_flow2, elapsed_ms, s_carry_c);
        if (type == 11 && st.tank2_mode == TANK_SENDER) {
            if (st.flow_mode == 1)
                r = r - a + c;
            else if (st.flow_mode == 2)
                r = r - a - c;
        } else {
            r -= a;
            if (type == 12)
                r = st.flow_mode == 1 ? r + c : r - c;
        }
        // A negative remainder is floored at 0 before narrowing.
        g_fuel_remaining1 = add_saturating(0, r < 0 ? 0 : r);
        g_tank1_level = level_from_remaining(g_fuel_remaining1, scale1, st.tank1_size);
    }

    // Used totals in tenths units are stored ×10 so that dividing by the scale yields tenths.
    int32_t per = ems_fuel_in_tenths() ? 10 : 1;
    g_fuel_used1 = add_saturating(g_fuel_used1, int64_t(a) * per);
    g_fuel_used2 = add_saturating(g_fuel_used2, int64_t(b) * per);
    g_fuel_used1_disp = scale1 > 0 ? uint32_t(g_fuel_used1 / scale1) : 0;
    g_fuel_used2_disp = scale2 > 0 ? uint32_t(g_fuel_used2 / scale2) : 0;

    if (st.tank2_mode == TANK_CALCULATED) {
        int64_t r = g_fuel_remaining2;
        // d is flow 1 measured with tank 2's scale, used as the cross flow for types 11 and 13.
        int64_t d = increment(scale2, g_fuel_flow1, elapsed_ms, s_carry_d);
        if (type == 11 && st.tank1_mode == TANK_SENDER) {
            if (st.flow_mode == 1)
                r = r + b - d;
            else if (st.flow_mode == 2)
                r = r - b - d;
        } else if (type == 13) {
            r = st.flow_mode == 1 ? r - d + b : r - d - b;
        } else {
            r -= b;
        }
        g_fuel_remaining2 = add_saturating(0, r < 0 ? 0 : r);
        g_tank2_level = level_from_remaining(g_fuel_remaining2, scale2, st.tank2_size);
    }

    range_and_endurance();

    // hal_fuel_changed fires only when a shown level or used total differs from the last one
    // notified.
    if (g_tank1_level != s_shown_level1 || g_tank2_level != s_shown_level2 || g_fuel_used1_disp != s_shown_used1 ||
        g_fuel_used2_disp != s_shown_used2) {
        s_shown_level1 = g_tank1_level;
        s_shown_level2 = g_tank2_level;
        s_shown_used1 = g_fuel_used1_disp;
        s_shown_used2 = g_fuel_used2_disp;
        hal_fuel_changed();
    }
}
