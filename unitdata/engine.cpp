/*
 * Turns the engine inputs into display values: thermocouple channels with cold-junction correction
 * and the shared EGT/CHT alarm, leaning and cruise deltas against a per-channel reference,
 * manifold pressure, RPM and the two tank levels. Each routine reads its raw g_sensor_ value and
 * writes its g_ results. Min/max records and alarm bits change only while g_alarm_holdoff is zero,
 * except the thermocouple peaks. Both thermocouple conversions use the g_cjc_temp that sens_cjc
 * leaves. On the first board variant, ems_rpm divides the constant left by ems_rpm_constant_update
 * by the pulse period.
 */
#include "unitdata/engine.h"

#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/fuel_system.h"
#include "unitdata/hal.h"
#include "unitdata/minmax.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/thermocouple_tables.h"
#include "unitdata/ticks.h"

uint8_t g_hw_variant;

uint16_t g_cjc_adc;
int16_t g_cjc_temp;
int16_t g_tc_temp[TC_CHANNELS];
int16_t g_tc_temp_c[TC_CHANNELS];

int16_t g_egt_reference[TC_CHANNELS];
int16_t g_egt_delta[TC_CHANNELS];
int16_t g_egt_peak_order[TC_CHANNELS];
uint8_t g_egt_peak_next;
uint8_t g_lean_mode, g_cruise_mode;

uint16_t g_map_adc;
int16_t g_map_base;
int16_t g_map;
uint32_t g_map_filter_state;

int32_t g_rpm_constant;
int32_t g_rpm;
int32_t g_rpm_percent;

uint16_t g_tank1_adc, g_tank2_adc;
uint8_t g_tank1_fault, g_tank2_fault;
uint32_t g_tank1_filter_state, g_tank2_filter_state;
uint16_t g_tank1_level, g_tank2_level;

EngineDataRecord g_engine_data;

namespace {

const TcTable &tc_table(uint8_t type)
{
    // A probe type past the table list falls back to type K.
    return TC_TABLES[type < TC_TYPE_COUNT ? type : uint8_t(TC_TYPE_K)];
}

bool is_egt_channel(int i)
{
    return i < g_settings.egt_channels;
}

bool is_cht_channel(int i)
{
    return i >= g_settings.egt_channels && i < g_settings.egt_channels + g_settings.cht_channels;
}

// Open probes read far below any engine temperature.
constexpr int16_t TC_OPEN_PROBE = -100;

bool egt_cht_alarm_condition()
{
    for (int i = 0; i < TC_CHANNELS; i++) {
        int16_t t = g_tc_temp[i];
        if (is_egt_channel(i)) {
            if (t < TC_OPEN_PROBE || (g_settings.egt_high_alarm_on == 1 && t >= g_settings.egt_high_alarm))
                return true;
        } else if (is_cht_channel(i)) {
            if (t < TC_OPEN_PROBE || (g_settings.cht_high_alarm_on == 1 && t >= g_settings.cht_high_alarm))
                return true;
        }
    }
    return false;
}

void lean_find(int i)
{
    // Example, reference 1400, margin 10: 1395 gives delta -5 and no order, while 1390 gives -10
    // and takes g_egt_peak_next as its order. Order 0 marks a channel not yet peaked, so its
    // reference keeps following a rising EGT.
    int16_t margin = g_settings.temp_unit == 1 ? 15 : 10;
    int16_t t = g_tc_temp[i];
    int16_t r = g_egt_reference[i];
    if (t < r) {
        g_egt_delta[i] = int16_t(t - r);
        if (t <= r - margin && g_egt_peak_order[i] == 0) {
            g_egt_peak_order[i] = g_egt_peak_next;
            g_egt_peak_next++;
        }
    } else if (g_egt_peak_order[i] != 0) {
        g_egt_delta[i] = int16_t(t - r);
    } else {
        // still rising towards its peak: the reference follows
        g_egt_reference[i] = t;
        g_egt_delta[i] = 0;
    }
}

// Tank sender to contents by the six calibration points at 0, 20 ... 100 % of the tank size.
// The points may fall (the usual float sender reads backwards) or rise.
uint16_t tank_level_from_counts(int32_t v, const int16_t cal[6], uint16_t size)
{
    int32_t s = size;
    // fifth is a fifth of the size. Example, size 100, rising points 100, 200 ... 600, v = 250: k
    // = 2, u = 50, level 20 + 20 x 50 / 100 = 30. The chosen segment has cal[k] > v >= cal[k - 1],
    // so its span is positive.
    int32_t fifth = s * 10 / 50;
    if (cal[0] < cal[5]) {
        if (v <= cal[0])
            return 0;
        if (v >= cal[5])
            return size;
        for (int k = 1; k <= 5; k++)
            if (v < cal[k]) {
                int32_t u = v - cal[k - 1];
                return uint16_t(s * (k - 1) * 10 / 50 + fifth * u / (cal[k] - cal[k - 1]));
            }
    } else {
        if (v >= cal[0])
            return 0;
        if (v <= cal[5])
            return size;
        for (int k = 1; k <= 5; k++)
            if (cal[k] < v) {
                int32_t u = cal[k - 1] - v;
                return uint16_t(s * (k - 1) * 10 / 50 + fifth * u / (cal[k - 1] - cal[k]));
            }
    }
    return size;
}

struct TankIo {
    uint16_t counts;
    uint8_t mode, filter, low_alarm_on;
    uint16_t size, low_alarm;
    int16_t cal[6];
    uint16_t &adc;
    uint8_t &fault;
    uint32_t &state;
    uint16_t &level;
    uint32_t alarm_bit;
};

void tank_level(const TankIo &t)
{
    t.adc = t.counts;
    t.fault = 0;
    // Only sender mode computes a level and a fault; other modes keep the last level and report no
    // fault.
    if (t.mode == TANK_SENDER) {
        uint32_t c = t.counts;
        t.fault = c > 4000;
        uint32_t v = c;
        switch (t.filter) {
        case 0: break;
        // Filters 1, 2 and 3 move the state a half, an eighth and a thirty-second of the way to
        // the new counts. The state is held at 2, 8 or 32 times the counts and divided back.
        case 1: t.state = (2 * c + t.state) / 2; v = t.state / 2; break;
        case 2: t.state = (7 * t.state + 8 * c) / 8; v = t.state / 8; break;
        default: t.state = (31 * t.state + 32 * c) / 32; v = t.state / 32; break;
        }
        t.level = tank_level_from_counts(int32_t(v), t.cal, t.size);
    }
    if (g_alarm_holdoff == 0)
        alarm_follow(t.alarm_bit, t.mode != TANK_OFF && t.low_alarm_on == 1 && t.level < t.low_alarm);
}

} // namespace

int32_t sens_tc_mv_from_temp(int16_t t, uint8_t type)
{
    const TcTable &tab = tc_table(type);
    int32_t lo = tab.min_tenths_c / 10;
    int32_t last = tab.intervals - 2;
    // (t - lo - 1) / step puts a temperature on a boundary into the segment below. With lo 0 and
    // step 10, t = 30 gives s = 2 and ends exactly at uv[3]. Past either end, the end segment
    // extrapolates.
    int32_t s = t <= lo ? 0 : (t - lo - 1) / tab.step;
    if (s > last)
        s = last;
    int32_t ts = lo + tab.step * s;
    float v = float(tab.uv[s]) + float(tab.uv[s + 1] - tab.uv[s]) * float(t - ts) / float(tab.step);
    return int32_t(v);
}

int32_t sens_tc_temp_from_mv(int32_t uv, uint8_t type)
{
    const TcTable &tab = tc_table(type);
    // Adds back the cold junction's voltage in the same probe type before the lookup. A sum in no
    // segment uses the first segment when negative, otherwise the last. The result is in tenths of
    // a degree.
    int32_t sum = uv + sens_tc_mv_from_temp(g_cjc_temp, type);
    int32_t last = tab.intervals - 2;
    int32_t s = sum < 0 ? 0 : last;
    for (int32_t k = 0; k <= last; k++)
        if (tab.uv[k] <= sum && sum <= tab.uv[k + 1]) {
            s = k;
            break;
        }
    int32_t lo = tab.min_tenths_c / 10;
    int32_t span = tab.uv[s + 1] - tab.uv[s];
    float t = float(lo + tab.step * s);
    if (span != 0)
        t += float(sum - tab.uv[s]) * float(tab.step) / float(span);
    return int32_t(t * 10.0f);
}

void sens_cjc()
{
    g_cjc_adc = g_sensor_cjc;
    // The second variant delivers the temperature directly; the first gives counts, e.g. 2450 x
    // 1220 / 10000 - 273 = 25.
    g_cjc_temp = g_hw_variant ? int16_t(g_sensor_cjc) : int16_t(int32_t(g_sensor_cjc) * 1220 / 10000 - 273);
}

void ems_tc_channel(int i)
{
    if (i < 0 || i >= TC_CHANNELS)
        return;
    bool egt = is_egt_channel(i);
    bool cht = is_cht_channel(i);
    bool have_value = true;
    int16_t temperature = 0;
    // With CHT probe setting 3, the first CHT channel reads slot 3's sender and a second reads
    // slot 4's, each with that slot's record. Any further CHT channel keeps its last value.
    if (g_settings.cht_probe == 3 && cht) {
        // CHT senders on the temperature slots instead of thermocouples
        int first_cht = g_settings.egt_channels;
        if (i == first_cht) {
            g_aux_temp_cfg = &g_settings.aux_temperature[2];
            temperature = ems_sender_temp(g_sensor_aux3);
        } else if (i == first_cht + 1 && g_settings.cht_channels == 2) {
            g_aux_temp_cfg = &g_settings.aux_temperature[3];
            temperature = ems_sender_temp(g_sensor_aux4);
        } else {
            have_value = false;
        }
    } else {
        int16_t t = g_sensor_tc[i];
        if (g_hw_variant == 1)
            t = int16_t(t + g_cjc_temp);
        // The input is read as a type-K temperature and turned back into junction voltage relative
        // to the cold junction. The configured probe type's table then converts that voltage.
        int32_t uv = sens_tc_mv_from_temp(t, TC_TYPE_K) - sens_tc_mv_from_temp(g_cjc_temp, TC_TYPE_K);
        uint8_t probe = egt ? g_settings.egt_probe : g_settings.cht_probe;
        temperature = int16_t(sens_tc_temp_from_mv(uv, probe) / 10);
    }
    if (have_value) {
        g_tc_temp_c[i] = temperature;
        g_tc_temp[i] = ems_temp_in_unit(temperature);
    }

    // peaks are kept even while alarms are held off
    sens_minmax_raise(g_minmax.tc_max[i], g_tc_temp[i]);

    // Judged once a sweep, on the last channel, so every channel already has its new value.
    if (g_alarm_holdoff == 0 && i == TC_CHANNELS - 1)
        alarm_follow(ALARM_EGT_CHT, egt_cht_alarm_condition());

    if (g_lean_mode == 1 && egt)
        lean_find(i);
    if (g_cruise_mode == 1)
        g_egt_delta[i] = int16_t(g_tc_temp[i] - g_egt_reference[i]);
}

void ems_map()
{
    g_map_adc = g_sensor_map;
    int32_t v = int32_t(g_sensor_map) + g_calibration.map_cal;
    // Below 168 counts after calibration the base is 0. Otherwise v + 180 is filtered, filter 1
    // moving half and filter 2 a quarter of the way, then scaled by 100 / 163. Unfiltered, v =
    // 1000 gives 723, and unit 1 gives 723 x 100000 / 338638 = 213.
    if (v < 168) {
        g_map_base = 0;
    } else {
        uint32_t b = uint32_t(v + 180);
        switch (g_settings.map_filter) {
        case 1: g_map_filter_state = (2 * b + g_map_filter_state) / 2; b = g_map_filter_state / 2; break;
        case 2: g_map_filter_state = (3 * g_map_filter_state + 4 * b) / 4; b = g_map_filter_state / 4; break;
        default: break;
        }
        g_map_base = int16_t(b * 100 / 163);
    }
    g_map = g_settings.map_unit == 1 ? int16_t(int32_t(g_map_base) * 100000 / 338638) : g_map_base;
    if (g_alarm_holdoff != 0)
        return;
    sens_minmax_raise(g_minmax.map_max, g_map);
    sens_minmax_lower(g_minmax.map_min, g_map);
    const SettingsRecord &st = g_settings;
    if (st.map_display == 1)
        alarm_follow(ALARM_MAP, alarm_outside(g_map, st.map_low_alarm, st.map_low_alarm_on, st.map_high_alarm,
                                              st.map_high_alarm_on));
    else
        alarm_clear(ALARM_MAP);
}

void ems_rpm_constant_update()
{
    // Multiplied out before the one division, so a pulse count that does not divide 6000
    // keeps its precision (tenths of a pulse a revolution).
    const int64_t ppr = g_settings.rpm1_pulses_per_rev;
    // E.g. 20 gives 6000 x 15586 / 20 = 4675800, and 0 gives 0.
    g_rpm_constant = ppr == 0 ? 0 : int32_t(int64_t(6000) * 15586 / ppr);
}

void ems_rpm()
{
    static const int32_t steps[4] = {1, 5, 10, 50};
    uint32_t p = g_sensor_rpm;
    uint16_t ppr = g_settings.rpm1_pulses_per_rev;
    bool stopped;
    // The first variant measures a pulse period: a constant of 4675800 and a period of 2000 give
    // 2337. The second gives a count n, read above 50000 as p x 10 - 450000 so it meets the lower
    // range at 50000, with RPM n x 10 / pulses per revolution.
    if (g_hw_variant == 0) {
        // no pulses (period 0) or a period beyond the slowest engine: stopped
        stopped = p == 0 || p > 30000;
        if (!stopped)
            g_rpm = g_rpm_constant / int32_t(p);
    } else {
        int32_t n = p > 50000 ? int32_t(p) * 10 - 450000 : int32_t(p);
        stopped = ppr == 0;
        if (!stopped)
            g_rpm = n * 10 / ppr;
    }
    if (stopped) {
        g_rpm = 0;
        g_rpm_percent = 0;
    } else {
        if (g_rpm > 99999)
            g_rpm = 99999;
        // Rounded to the nearest step of the resolution, with an unknown resolution using 1: 2337
        // at step 10 gives 10 x ((5 + 2337) / 10) = 2340.
        int32_t s = steps[g_settings.rpm1_resolution < 4 ? g_settings.rpm1_resolution : 0];
        g_rpm = s * ((s / 2 + g_rpm) / s);
        uint32_t full = g_settings.rpm1_100pct;
        g_rpm_percent = full == 0 ? 0 : int32_t(int64_t(g_rpm) * 100 / full);
    }
    if (g_alarm_holdoff != 0)
        return;
    sens_minmax_raise(g_minmax.rpm_max, g_rpm);
    const SettingsRecord &st = g_settings;
    // rpm1_display 2 keeps the RPM alarm off.
    alarm_follow(ALARM_RPM, st.rpm1_display != 2 && alarm_outside(g_rpm, st.rpm1_low_alarm, st.rpm1_low_alarm_on,
                                                                 st.rpm1_high_alarm, st.rpm1_high_alarm_on));
}

void ems_tank1_level()
{
    const SettingsRecord &st = g_settings;
    tank_level({g_sensor_tank1, st.tank1_mode, st.tank1_filter, st.tank1_low_alarm_on, st.tank1_size, st.tank1_low_alarm,
                {st.tank1_cal[0], st.tank1_cal[1], st.tank1_cal[2], st.tank1_cal[3], st.tank1_cal[4], st.tank1_cal[5]},
                g_tank1_adc, g_tank1_fault, g_tank1_filter_state, g_tank1_level, ALARM_TANK1});
}

void ems_tank2_level()
{
    const SettingsRecord &st = g_settings;
    tank_level({g_sensor_tank2, st.tank2_mode, st.tank2_filter, st.tank2_low_alarm_on, st.tank2_size, st.tank2_low_alarm,
                {st.tank2_cal[0], st.tank2_cal[1], st.tank2_cal[2], st.tank2_cal[3], st.tank2_cal[4], st.tank2_cal[5]},
                g_tank2_adc, g_tank2_fault, g_tank2_filter_state, g_tank2_level, ALARM_TANK2});
}
