/*
 * Turns raw sensor counts into the air data once a main-loop pass, each step keeping its own
 * filter state between passes. The steps read one another's results: sens_airspeed uses g_baro_alt
 * from sens_altitude and g_vsi from sens_vsi, and density altitude uses the Celsius OAT, so the
 * call order matters. While g_alarm_holdoff is nonzero, alarms and min/max records are left alone
 * but the values are still updated. The flight log's maxima are updated in every case.
 */
#include "unitdata/air_data.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "unitdata/alarm_words.h"
#include "unitdata/minmax.h"
#include "unitdata/flight_log.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"

uint32_t g_qnh = QNH_STANDARD;

uint16_t g_volts;
int16_t g_oat_c;
int16_t g_oat;
uint32_t g_static_pressure;
int32_t g_press_alt;
int32_t g_baro_alt;
int32_t g_baro_alt_disp;
int32_t g_density_alt;
int16_t g_vsi;
int16_t g_vsi_disp;
uint16_t g_ias;
uint16_t g_ias_mph;
uint16_t g_tas_mph;
uint16_t g_tas;
int16_t g_glide_ratio;
int16_t g_gforce;
uint8_t g_gforce_source;
uint8_t g_ahrs_status;

uint32_t g_volts_filter;
uint32_t g_asi_filter_state;
int32_t g_press_alt_state;
int32_t g_baro_alt_state;
int32_t g_vsi_filter16;
int32_t g_vsi_filter2;

namespace {

constexpr int32_t ALT_JUMP_FT = 25;   // a bigger change is taken at once, not smoothed
constexpr uint16_t IAS_MAX_MPH = 250;
constexpr uint16_t IAS_MIN_MPH = 16;  // below this the pitot reading is noise
constexpr int16_t VSI_LIMIT = 9999;
constexpr int16_t GLIDE_MAX = 999;

bool held_off()
{
    return g_alarm_holdoff != 0;
}

int32_t feet_to_metres(int32_t ft)
{
    // Truncates toward zero, e.g. 3281 ft gives 1000 m and 100 ft gives 30 m.
    return ft * 1000 / 3281;
}

// Jumps to a reading that moved more than ALT_JUMP_FT, follows small changes by 1/8 a pass.
int32_t smooth_altitude(int32_t &state, int32_t raw)
{
    // state is 8 x the smoothed altitude: with state 8000 (1000 ft), a raw 1010 gives state 8010
    // and returns 1001, while a raw 1030 is more than 25 ft away and is returned as it is.
    int32_t now = state / 8;
    if (raw > now + ALT_JUMP_FT || raw < now - ALT_JUMP_FT) {
        state = 8 * raw;
        return raw;
    }
    state = (8 * raw + 7 * state) / 8;
    return state / 8;
}

uint16_t in_speed_unit(uint32_t mph)
{
    switch (g_settings.speed_unit) {
    // Unit 1 scales to kilometres per hour and unit 2 to knots, truncated: 100 mph gives 160 or
    // 86.
    case 1: return uint16_t(mph * 1609 / 1000);
    case 2: return uint16_t(mph * 869 / 1000);
    default: return uint16_t(mph);
    }
}

} // namespace

int16_t sens_c_to_f(int16_t c)
{
    // Integer division truncates toward zero: 25 C gives 77 F, and -1 C gives 31 F.
    return int16_t(c * 18 / 10 + 32);
}

uint32_t sens_isqrt(uint32_t n)
{
    // Digit-by-digit square root in base 4 that returns the floor, e.g. 15 gives 3: bit drops to
    // 4, n becomes 11 and root 4, then with bit 1 n becomes 6 and root 3.
    uint32_t root = 0;
    // The trial bit starts at the top pair, so every 32-bit value gets its true root.
    uint32_t bit = 1u << 30;
    while (bit > n)
        bit >>= 2;
    while (bit) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

int32_t sens_pressure_altitude(uint32_t static_pressure, uint32_t reference)
{
    // A zero reference would divide by zero, so it gives 0 ft.
    if (reference == 0)
        return 0;
    double ratio = double(static_pressure) / double(reference);
    // Both arguments are in the same unit, since 0.001 hPa is 0.1 Pa, so the ratio needs no
    // scaling; a ratio of 1 gives 0 ft, and a pressure below the reference gives a positive
    // altitude.
    return int32_t((1.0 - std::pow(ratio, 0.190263)) * 145440.688061);
}

void sens_volts()
{
    // Holds 4 x the smoothed counts, so each pass moves the reading a quarter of the way to the
    // new ADC value.
    g_volts_filter = (3 * g_volts_filter + 4u * g_volts_adc) / 4;
    // The 64-bit product keeps counts x 800 x calibration from overflowing, e.g. 1000 counts with
    // a calibration of 150 give 120, which is 12.0 V.
    g_volts = uint16_t(uint64_t(g_volts_filter / 4) * 800u * g_calibration.volts_cal / 1000000u);
    // The voltage is still updated while alarms are held off, but the alarm and the min/max
    // records are not.
    if (held_off())
        return;
    const SettingsRecord &s = g_settings;
    alarm_follow(ALARM_VOLTS, alarm_outside(g_volts, s.volts_low_alarm, s.volts_low_alarm_on, s.volts_high_alarm,
                                            s.volts_high_alarm_on));
    sens_minmax_lower(g_minmax.volts_min, g_volts);
    sens_minmax_raise(g_minmax.volts_max, g_volts);
}

void sens_oat()
{
    g_oat_c = int16_t(g_oat_adc * 1221 / 10000 - 273 + g_calibration.oat_cal);
    // Only the displayed value changes unit; g_oat_c stays in Celsius for density altitude.
    g_oat = g_settings.oat_unit == 1 ? sens_c_to_f(g_oat_c) : g_oat_c;
    if (held_off())
        return;
    sens_minmax_lower(g_minmax.oat_min, g_oat);
    sens_minmax_raise(g_minmax.oat_max, g_oat);
    const SettingsRecord &s = g_settings;
    alarm_follow(ALARM_OAT,
                 alarm_outside(g_oat, s.oat_low_alarm, s.oat_low_alarm_on, s.oat_high_alarm, s.oat_high_alarm_on));
}

void sens_altitude()
{
    // A calibration offset stops at the ends of the count range instead of wrapping round to
    // the other end of the pressure scale.
    int32_t counts = std::clamp(int32_t(g_sensor_altitude) + g_calibration.altitude_cal, 0, 0xFFFF);
    float volts = float(uint16_t(counts)) * 0.001221001221f;
    float kpa = (volts * 0.2f + 0.095f) * 111.111111f;
    // Kilopascals times 10000 gives 0.1 Pa, so 101.325 kPa becomes 1013250, the value of
    // QNH_STANDARD.
    g_static_pressure = uint32_t(kpa * 10000.0f);

    // Each altitude has its own smoothing state, so a change of g_qnh moves only g_baro_alt.
    g_press_alt = smooth_altitude(g_press_alt_state, sens_pressure_altitude(g_static_pressure, QNH_STANDARD));
    g_baro_alt = smooth_altitude(g_baro_alt_state, sens_pressure_altitude(g_static_pressure, g_qnh));

    g_baro_alt_disp = g_settings.altitude_unit == 1 ? feet_to_metres(g_baro_alt) : g_baro_alt;
    if (!held_off())
        sens_minmax_raise(g_minmax.altitude_max, g_baro_alt_disp);
    // The flight log maximum is kept even while alarms are held off.
    if (g_baro_alt_disp > g_flight_entry.max_altitude)
        g_flight_entry.max_altitude = g_baro_alt_disp;

    // Adds 118.6 ft for every degree above the standard temperature at this altitude, which falls
    // by about 1.98 C per 1000 ft: at 5000 ft and 15 C the standard is 5.1 C, giving 5000 + 9.9 x
    // 118.6 = 6174 ft.
    int32_t density = int32_t(g_baro_alt + 118.6 * (g_oat_c - (15.0 - 0.0019812 * g_baro_alt)));
    g_density_alt = g_settings.altitude_unit == 1 ? feet_to_metres(density) : density;
}

void sens_vsi()
{
    // The calibration is a percentage of the sensor rate.
    int32_t rate = int32_t(g_calibration.vsi_cal) * g_sensor_vsi / 100;
    // Two filters in a row: a 1/16 exponential average (state 16 x rate), then a two-pass average
    // (state 2 x rate).
    g_vsi_filter16 = (15 * g_vsi_filter16 + 16 * rate) / 16;
    int32_t v = g_vsi_filter16 / 16;
    g_vsi_filter2 = (2 * v + g_vsi_filter2) / 2;
    v = g_vsi_filter2 / 2;
    // Truncates toward zero to 10 ft/min steps: 347 gives 340 and -347 gives -340.
    v = v / 10 * 10;
    if (v > VSI_LIMIT)
        v = VSI_LIMIT;
    if (v < -VSI_LIMIT)
        v = -VSI_LIMIT;
    g_vsi = int16_t(v);
    // 1 ft/min is 0.508 hundredths of m/s, so 1000 ft/min shows as 508.
    g_vsi_disp = g_settings.vsi_unit == 1 ? int16_t(v * 0.508) : g_vsi;
    if (g_vsi_disp > g_flight_entry.max_vsi)
        g_flight_entry.max_vsi = g_vsi_disp;
    if (g_vsi_disp < g_flight_entry.min_vsi)
        g_flight_entry.min_vsi = g_vsi_disp;
}

void sens_airspeed()
{
    int32_t zero = g_calibration.asi_zero;
    uint32_t d = 0;
    // A reading below the zero, or more than 0x8000 above it, counts as no pressure difference.
    if (zero <= int32_t(g_asi_adc) && int32_t(g_asi_adc) - zero <= 0x8000)
        d = uint32_t(int32_t(g_asi_adc) - zero);

    // Setting 1 averages with the last pass (state 2 x d), setting 2 is a 1/4 exponential average
    // (state 4 x d), and any other value is unfiltered.
    switch (g_settings.asi_filter) {
    case 1:
        g_asi_filter_state = (2 * d + g_asi_filter_state) / 2;
        d = g_asi_filter_state / 2;
        break;
    case 2:
        g_asi_filter_state = (3 * g_asi_filter_state + 4 * d) / 4;
        d = g_asi_filter_state / 4;
        break;
    default:
        break;
    }

    // For example, d = 1500 gives the square root of 22500, which is 150, so 150 mph at a
    // calibration of 100.
    uint32_t ias = sens_isqrt(15 * d) * g_calibration.asi_cal / 100;
    if (ias > IAS_MAX_MPH)
        ias = IAS_MAX_MPH;
    if (ias < IAS_MIN_MPH)
        ias = 0;

    // The correction term is unsigned: a signed 16-bit product would turn negative above 187 mph.
    int32_t tas = int32_t(ias) + (g_baro_alt / 100) * int32_t(uint16_t(ias * 175)) / 100000;
    // A negative baro altitude can take TAS below zero.
    if (tas < 0)
        tas = 0;

    // Level flight keeps the last ratio.
    if (g_vsi != 0) {
        int32_t feet_per_minute = tas * 5280 / 60;
        // The ratio is in tenths: 60 mph is 5280 ft/min, so at -500 ft/min it gives 105, which is
        // 10.5:1.
        int32_t ratio = feet_per_minute * 10 / std::abs(int32_t(g_vsi));
        g_glide_ratio = int16_t(ratio > GLIDE_MAX ? GLIDE_MAX : ratio);
    }

    g_ias_mph = uint16_t(ias);
    g_tas_mph = uint16_t(tas);
    g_ias = in_speed_unit(ias);
    g_tas = in_speed_unit(uint32_t(tas));

    if (!held_off()) {
        sens_minmax_raise(g_minmax.ias_max, g_ias);
        // Compares g_ias, the speed in the chosen unit, with the VNE and VS1 settings; the stall
        // alarm only counts while a flight is running.
        alarm_follow(ALARM_AIRSPEED, (g_settings.vne_alarm_on == 1 && g_ias > g_settings.vne) ||
                                         (g_settings.vs_alarm_on == 1 && g_ias < g_settings.vs1 && g_flight_running == 1));
    }
    if (g_ias > g_flight_entry.max_ias)
        g_flight_entry.max_ias = g_ias;
}

void sens_gforce()
{
    if (g_gforce_source == 0) {
        uint16_t w = uint16_t(g_gforce_raw + 13);   // 8.8 fixed point, biased by the sensor's offset
        // Whole part times 10 plus the fraction in tenths: w = 0x0180 gives 10 + 5 = 15, which is
        // 1.5 G.
        int16_t g = int16_t((w / 256) * 10 + ((w % 256) * 10) / 256);
        g_gforce = (g_ahrs_status & 0x10) ? int16_t(-g) : g;
    } else {
        // Any other source's value is copied unconverted.
        g_gforce = g_gforce_raw;
    }
    if (held_off())
        return;
    sens_minmax_lower(g_minmax.gforce_min, g_gforce);
    sens_minmax_raise(g_minmax.gforce_max, g_gforce);
}
