/*
 * Turns the raw counts of the four auxiliary slots, the fuel-pressure input and the main current
 * sensor into display values, min/max records and alarm bits. ems_aux_slots_pass points
 * g_aux_temp_cfg, g_aux_press_cfg or g_aux_current_cfg at a slot's settings record, then calls
 * that slot's routine, which reads its settings only through the pointer. Temperatures and
 * pressures go through sender curves, either built in or user-calibrated, and sens_interp
 * evaluates them as straight segments. While g_alarm_holdoff is non-zero the display values still
 * update, but min/max records and alarm bits stay as they are.
 */
#include "unitdata/aux_inputs.h"

#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/engine.h"
#include "unitdata/hal.h"
#include "unitdata/minmax.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/ticks.h"

TempChannelSettings *g_aux_temp_cfg = &g_settings.aux_temperature[0];
PressureChannelSettings *g_aux_press_cfg = &g_settings.aux_pressure[0];
CurrentChannelSettings *g_aux_current_cfg = &g_settings.aux_current[0];

uint8_t g_aux_alt_input;

uint16_t g_aux_adc[AUX_SLOTS];
int16_t g_aux_press[AUX_SLOTS];
int16_t g_aux_temp[AUX_SLOTS];
int16_t g_aux_temp_c[AUX_SLOTS];
int16_t g_aux_current_tenths[AUX_SLOTS];
int16_t g_aux_current[AUX_SLOTS];
int16_t g_fuel_pressure;
int16_t g_current_tenths;
int16_t g_current;

namespace {

// A sender curve: display values against sender readings, in point order.
struct Curve {
    int count;
    int16_t value[SENDER_CAL_MAX_POINTS];
    int16_t reading[SENDER_CAL_MAX_POINTS];
};

// Built-in senders. Temperatures in degrees C.
const Curve CURVE_T0 = {10, {20, 30, 40, 50, 60, 70, 80, 90, 100, 110},
                        {1740, 1320, 972, 703, 504, 360, 264, 192, 144, 106}};
const Curve CURVE_T1 = {10, {10, 50, 66, 80, 100, 110, 120, 130, 140, 150},
                        {2000, 720, 432, 280, 156, 120, 92, 72, 56, 44}};
const Curve CURVE_T4 = {10, {10, 21, 43, 60, 77, 88, 99, 121, 149, 204},
                        {3273, 2880, 1976, 1344, 888, 672, 500, 284, 144, 37}};
const Curve CURVE_T5 = {10, {10, 30, 50, 60, 70, 80, 90, 100, 110, 120},
                        {1710, 928, 472, 332, 244, 179, 131, 96, 72, 56}};
// VDO pressure senders, "a" wiring and the "b" wiring of the OIL PRESSURE input.
const Curve CURVE_V0A = {5, {0, 5, 10, 15, 20}, {7, 162, 245, 308, 452}};
const Curve CURVE_V0B = {5, {0, 5, 10, 15, 20}, {12, 240, 360, 448, 644}};
const Curve CURVE_V1A = {6, {0, 10, 20, 30, 40, 50}, {24, 128, 212, 290, 364, 424}};
const Curve CURVE_V1B = {6, {0, 10, 20, 30, 40, 50}, {36, 188, 312, 420, 524, 607}};
const Curve CURVE_V2A = {6, {0, 20, 40, 60, 80, 100}, {20, 128, 216, 304, 372, 433}};
const Curve CURVE_V2B = {6, {0, 20, 40, 60, 80, 100}, {35, 192, 320, 440, 536, 620}};
// Pressure sender models.
const Curve CURVE_M0 = {8, {0, 10, 20, 30, 40, 50, 60, 70}, {160, 668, 1178, 1686, 2196, 2705, 3213, 3722}};
const Curve CURVE_M1 = {8, {0, 5, 10, 15, 20, 25, 30, 35}, {160, 676, 1203, 1727, 2245, 2770, 3280, 3814}};
const Curve CURVE_M3 = {13, {5, 6, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60},
                        {112, 159, 389, 668, 939, 1219, 1498, 1776, 2056, 2336, 2614, 2893, 3173}};
const Curve CURVE_M4 = {10, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90},
                        {160, 520, 890, 1252, 1612, 1981, 2343, 2704, 3073, 3436}};
const Curve CURVE_M5 = {8, {0, 20, 40, 60, 80, 100, 120, 150}, {160, 668, 1178, 1686, 2196, 2704, 3213, 3977}};

// Slot 1 is the OIL PRESSURE input, whose 4-20 mA and VDO wiring differ from the others.
constexpr int OIL_PRESSURE_SLOT = 1;

// When the stored count is below the minimum, the points past it are copied from the table as they
// stand.
Curve curve_from_cal(const SenderCalTable &cal)
{
    Curve c{};
    int n = cal.count;
    // a damaged record may hold any count: a curve needs two points and has at most sixteen
    if (n < SENDER_CAL_MIN_POINTS)
        n = SENDER_CAL_MIN_POINTS;
    if (n > SENDER_CAL_MAX_POINTS)
        n = SENDER_CAL_MAX_POINTS;
    c.count = n;
    for (int i = 0; i < n; i++) {
        c.value[i] = cal.points[i].value;
        c.reading[i] = cal.points[i].reading;
    }
    return c;
}

// Readings may rise or fall along the curve; outside it the end segments extrapolate.
int32_t curve_value(const Curve &c, int32_t x)
{
    // The direction is judged from the first two points only, and k starts at the last segment so
    // a reading past the far end lands there. Example, CURVE_T0 at x = 800: the loop stops at i =
    // 2 (972 >= 800 >= 703), giving 40 + (800 - 972) x 10 / (703 - 972) = 46.39, returned as 46.
    int last = c.count - 2;
    int k = last;
    if (c.reading[0] < c.reading[1]) {
        if (x < c.reading[0])
            k = 0;
        else if (x <= c.reading[c.count - 1])
            for (int i = 0; i <= last; i++)
                if (c.reading[i] <= x && x <= c.reading[i + 1]) {
                    k = i;
                    break;
                }
    } else {
        if (x > c.reading[0])
            k = 0;
        else if (x >= c.reading[c.count - 1])
            for (int i = 0; i <= last; i++)
                if (c.reading[i + 1] <= x && x <= c.reading[i]) {
                    k = i;
                    break;
                }
    }
    return sens_interp(c.reading[k], c.reading[k + 1], c.value[k], c.value[k + 1], x);
}

// Senders 0, 4 and 5 have their own tables. Sender 3 fills the caller's user buffer from the
// calibration and returns it, and any other number gets CURVE_T1. A returned user must outlive its
// use.
const Curve &temp_curve(const TempChannelSettings &cfg, Curve &user)
{
    switch (cfg.sender) {
    case 0: return CURVE_T0;
    case 3: user = curve_from_cal(cfg.cal); return user;
    case 4: return CURVE_T4;
    case 5: return CURVE_T5;
    default: return CURVE_T1;
    }
}

// Order of choice: a user calibration, then the model table of a PRESS_SENDER_OTHER (unknown
// models get CURVE_M0), then the VDO table of vdo_model in the a or b wiring.
const Curve &press_curve(const PressureChannelSettings &cfg, bool b_wiring, Curve &user)
{
    if (cfg.sender == PRESS_SENDER_USER) {
        user = curve_from_cal(cfg.cal);
        return user;
    }
    if (cfg.sender == PRESS_SENDER_OTHER) {
        switch (cfg.model) {
        case 1: return CURVE_M1;
        case 3: return CURVE_M3;
        case 4: return CURVE_M4;
        case 5: return CURVE_M5;
        default: return CURVE_M0;
        }
    }
    switch (cfg.vdo_model) {
    case 1: return b_wiring ? CURVE_V1B : CURVE_V1A;
    case 2: return b_wiring ? CURVE_V2B : CURVE_V2A;
    default: return b_wiring ? CURVE_V0B : CURVE_V0A;
    }
}

// A channel's value beyond the alarm limits it has switched on.
template <typename Channel> bool outside_alarms(int32_t value, const Channel &cfg)
{
    return alarm_outside(value, cfg.low_alarm, cfg.low_alarm_on, cfg.high_alarm, cfg.high_alarm_on);
}

int16_t clamp16(int32_t v, int32_t lo, int32_t hi)
{
    return int16_t(v < lo ? lo : v > hi ? hi : v);
}

uint16_t slot_input(int slot)
{
    switch (slot) {
    case 0: return g_sensor_aux1;
    case 1: return g_sensor_aux2;
    case 2: return g_sensor_aux3;
    default: return g_sensor_aux4;
    }
}

// Pressure of a channel from its counts, in the channel's display unit before clamping.
// `fuel` selects the fuel-pressure input's wiring and its bar conversion.
int32_t pressure_value(const PressureChannelSettings &cfg, int32_t counts, bool oil_input, bool fuel)
{
    Curve user;
    // A user curve's value is returned with no unit conversion.
    if (cfg.sender == PRESS_SENDER_USER)
        return curve_value(press_curve(cfg, false, user), counts);
    if (cfg.sender == PRESS_SENDER_OTHER && cfg.sender_type == PRESS_TYPE_4_20MA) {
        // 4-20 mA transmitter: the counts of 4 and 20 mA depend on the input's shunt
        int32_t x4, x20;
        // Counts between or beyond the two ends map onto that line. Example, first variant, not
        // the oil input, 0 at 4 mA and 100 at 20 mA: 1168 counts, halfway between 556 and 1780,
        // gives 50.
        if (g_hw_variant)
            x4 = oil_input ? 319 : 320, x20 = oil_input ? 1613 : 1601;
        else
            x4 = oil_input ? 664 : 556, x20 = oil_input ? 1852 : 1780;
        return sens_interp(x4, x20, cfg.press_at_4ma, cfg.press_at_20ma, counts);
    }
    if (cfg.sender == PRESS_SENDER_OTHER) {
        int32_t v = curve_value(press_curve(cfg, false, user), counts);
        // Each conversion truncates, then sens_round_tenths rounds the last digit. Example, model
        // 0, unit 0, not fuel, v = 30: 30 x 100 / 145 = 20, returned as 2. A unit without a case
        // returns v.
        switch (cfg.model) {
        case 0:
            if (cfg.unit == 0)
                return sens_round_tenths(v * (fuel ? 10 : 100) / 145);
            if (cfg.unit == 1)
                return sens_round_tenths(v);
            return v;
        case 3:
            if (cfg.unit == 0)
                return sens_round_tenths(v * 10000 / 2952);
            if (cfg.unit == 1)
                return sens_round_tenths(v * 10000 / 2036);
            if (cfg.unit == 2)
                return sens_round_tenths(v * 100000 / 2036);
            return v;
        case 1:
        case 2:
        case 4:
        case 5:
            if (cfg.unit == 0)
                return sens_round_tenths(v * 1000 / 145);
            if (cfg.unit == 2)
                return v * 10;
            return v;
        default:
            return v;
        }
    }
    // Any other sender is VDO, using the b wiring only on the OIL PRESSURE input and never for
    // fuel. Unit 1 scales by 1.45 and unit 2 by 14.5, so v = 5 in unit 2 gives 725, returned as
    // 73.
    int32_t v = curve_value(press_curve(cfg, oil_input && !fuel, user), counts);
    if (cfg.unit == 1)
        return sens_round_tenths(v * 145 / 10);
    if (cfg.unit == 2)
        return sens_round_tenths(v * 145);
    return v;
}

// Current in tenths of an ampere from counts, the zero (counts x 16) and the gain.
int16_t current_tenths(uint16_t counts, int16_t zero, uint16_t gain)
{
    // Each division truncates toward zero. Example, counts 2100, zero 32000, gain 1500: (33600 -
    // 32000) / 16 = 100, times 1500 / 1000 = 150, so 15.0 A.
    int32_t t = (int32_t(counts) * 16 - zero) / 16 * int32_t(gain) / 1000;
    return clamp16(t, INT16_MIN, INT16_MAX);
}

} // namespace

int32_t sens_interp(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t x)
{
    // two points at the same reading give no line: hold the first value
    if (x1 == x2)
        return y1;
    float m = float(y2 - y1) / float(x2 - x1);
    float b = float(y2) - m * float(x2);
    // Scaled by 10 so that the int32 cast, which truncates toward zero, keeps one decimal for
    // sens_round_tenths. The caps keep that cast within int32 for readings far out on an
    // extrapolated segment.
    float f = (m * float(x) + b) * 10.0f;
    if (f > 2.0e9f)
        f = 2.0e9f;
    if (f < -2.0e9f)
        f = -2.0e9f;
    return sens_round_tenths(int32_t(f));
}

int32_t sens_round_tenths(int32_t t)
{
    int32_t a = t < 0 ? -t : t;
    // Rounding the magnitude keeps the sign symmetric: 25 gives 3, -25 gives -3, 24 gives 2.
    int32_t q = a / 10 + (a % 10 >= 5 ? 1 : 0);
    return t < 0 ? -q : q;
}

int32_t ems_curve_value(const SenderCalTable &curve, int32_t reading)
{
    return curve_value(curve_from_cal(curve), reading);
}

int32_t ems_sender_curve(int32_t counts)
{
    // Uses whatever g_aux_temp_cfg points at, so the caller sets it first, as ems_aux_slots_pass
    // and ems_tc_channel do.
    Curve user;
    return curve_value(temp_curve(*g_aux_temp_cfg, user), counts);
}

int16_t ems_sender_temp(int32_t counts)
{
    return clamp16(ems_sender_curve(counts), INT16_MIN, INT16_MAX);
}

int16_t ems_temp_in_unit(int16_t c)
{
    // Only temp_unit 1 converts, clamping the input to -1000..3000 first; any other unit returns c
    // as it is.
    return g_settings.temp_unit == 1 ? sens_c_to_f(clamp16(c, -1000, 3000)) : c;
}

void ems_aux_temp(int slot)
{
    if (slot < 0 || slot >= AUX_SLOTS)
        return;
    const TempChannelSettings &cfg = *g_aux_temp_cfg;
    g_aux_adc[slot] = slot_input(slot);
    int32_t v;
    // Example: 2440 counts gives 297 - 273 = 24 before the offset.
    if (cfg.sender == 2)
        v = int32_t(g_aux_adc[slot]) * 1221 / 10000 - 273 + cfg.lm335_offset;   // LM335: 10 mV a kelvin
    else
        v = ems_sender_curve(g_aux_adc[slot]);
    g_aux_temp_c[slot] = clamp16(v, INT16_MIN, INT16_MAX);
    // USER curves are entered in the display unit already
    if (cfg.sender != 3)
        v = ems_temp_in_unit(g_aux_temp_c[slot]);
    int16_t t = v < -100 ? -99 : v > 999 ? 999 : int16_t(v);
    g_aux_temp[slot] = t;
    if (g_alarm_holdoff != 0)
        return;
    sens_minmax_raise(g_minmax.aux_temp_max[slot], t);
    alarm_follow(ALARM_AUX0 << slot, outside_alarms(t, cfg));
}

void ems_aux_press(int slot)
{
    if (slot < 0 || slot >= AUX_SLOTS)
        return;
    const PressureChannelSettings &cfg = *g_aux_press_cfg;
    g_aux_adc[slot] = slot_input(slot);
    // Slot 1 takes the OIL PRESSURE input's 4-20 mA counts and its b-wiring VDO curve.
    int16_t p = clamp16(pressure_value(cfg, g_aux_adc[slot], slot == OIL_PRESSURE_SLOT, false), 0, 999);
    g_aux_press[slot] = p;
    if (g_alarm_holdoff != 0)
        return;
    sens_minmax_raise(g_minmax.aux_press_max[slot], p);
    alarm_follow(ALARM_AUX0 << slot, outside_alarms(p, cfg));
}

void ems_aux_current(int slot)
{
    if (slot < 0 || slot >= AUX_SLOTS)
        return;
    const CurrentChannelSettings &cfg = *g_aux_current_cfg;
    g_aux_adc[slot] = slot_input(slot);
    g_aux_current_tenths[slot] = current_tenths(g_aux_adc[slot], g_calibration.aux_current_zero[slot], cfg.gain);
    // Whole amperes truncate toward zero: 159 tenths give 15, and -159 give -15.
    int16_t a = int16_t(g_aux_current_tenths[slot] / 10);
    g_aux_current[slot] = a;
    if (g_alarm_holdoff != 0)
        return;
    alarm_follow(ALARM_AUX0 << slot, outside_alarms(a, cfg));
    // A minimum is kept as well, since counts below the zero give a negative current.
    sens_minmax_lower(g_minmax.aux_current_min[slot], a);
    sens_minmax_raise(g_minmax.aux_current_max[slot], a);
}

void ems_fuel_press()
{
    const PressureChannelSettings &cfg = g_settings.fuel_pressure;
    // fuel = true keeps the VDO sender on its a wiring, and makes model 0 in unit 0 divide by 10
    // instead of 100.
    int16_t p = clamp16(pressure_value(cfg, g_sensor_fuel_press, false, true), 0, 999);
    g_fuel_pressure = p;
    if (g_alarm_holdoff != 0)
        return;
    sens_minmax_raise(g_minmax.fuel_press_max, p);
    alarm_follow(ALARM_FUEL_PRESS, outside_alarms(p, cfg));
}

void ems_current()
{
    const CurrentChannelSettings &cfg = g_settings.current;
    g_current_tenths = current_tenths(g_sensor_current, g_calibration.current_zero, cfg.gain);
    g_current = int16_t(g_current_tenths / 10);
    if (g_alarm_holdoff != 0)
        return;
    alarm_follow(ALARM_CURRENT, outside_alarms(g_current, cfg));
    sens_minmax_lower(g_minmax.current_min, g_current);
    sens_minmax_raise(g_minmax.current_max, g_current);
}

void ems_aux_slots_pass()
{
    for (int i = 0; i < AUX_SLOTS; i++) {
        // Type 1 is pressure, 2 temperature and 3 current. Any other type has no reading, and its
        // alarm bit is cleared so it cannot stay raised.
        switch (g_settings.aux_slot_type[i]) {
        case 1:
            g_aux_press_cfg = &g_settings.aux_pressure[i];
            ems_aux_press(i);
            break;
        case 2:
            g_aux_temp_cfg = &g_settings.aux_temperature[i];
            ems_aux_temp(i);
            break;
        case 3:
            g_aux_current_cfg = &g_settings.aux_current[i];
            ems_aux_current(i);
            break;
        default:
            alarm_clear(ALARM_AUX0 << i);
            break;
        }
    }
}

void ems_fuel_press_current_pass()
{
    // Each input is read only when its display setting is 1; otherwise its alarm is cleared and
    // its last value stays.
    if (g_settings.fuel_press_display == 1)
        ems_fuel_press();
    else
        alarm_clear(ALARM_FUEL_PRESS);
    if (g_settings.current_display == 1)
        ems_current();
    else
        alarm_clear(ALARM_CURRENT);
}
