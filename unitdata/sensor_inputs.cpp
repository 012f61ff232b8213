/*
 * Storage for the raw sensor inputs, plus a heading filter. The filter keeps the last twelve
 * headings, newest first. Each new reading is shifted in, and the newest 4, 8 or 12 are averaged
 * after being unwrapped across north.
 */
#include "unitdata/sensor_inputs.h"

#include "unitdata/settings.h"

uint16_t g_sensor_altitude;
uint16_t g_asi_adc;
int32_t g_sensor_vsi;
uint16_t g_volts_adc;
uint16_t g_oat_adc;
uint16_t g_sensor_current;

int16_t g_sensor_tc[12];
uint16_t g_sensor_cjc;
uint16_t g_sensor_map;
uint16_t g_sensor_rpm;
uint16_t g_sensor_rpm2;
uint16_t g_sensor_flow1, g_sensor_flow2;
uint16_t g_sensor_duty1, g_sensor_duty2;
uint16_t g_sensor_tank1, g_sensor_tank2;
uint16_t g_sensor_fuel_press;
uint16_t g_sensor_aux1, g_sensor_aux2, g_sensor_aux3, g_sensor_aux4;
uint16_t g_sensor_co_ppm;

int16_t g_pitch, g_bank;
int16_t g_slip, g_turn_rate;
int16_t g_gforce_raw;
int16_t g_pitch_offset;
uint8_t g_ahrs_timeout;
int16_t g_heading;
int16_t g_heading_mag;

int32_t g_rotor_rpm;
int32_t g_rotor_percent;

namespace {

constexpr int HEADING_HISTORY = 12;
int16_t s_heading_history[HEADING_HISTORY];   // newest first

} // namespace

int16_t sens_average_heading(int16_t tenths)
{
    int depth = g_settings.compass_filter;
    if (depth == 0)
        return tenths;
    // A filter setting beyond HIGH averages as HIGH: the history holds no more.
    int count = 4 * (depth < 3 ? depth : 3);
    // The history moves only while a filter is on, so just after the filter is switched on the
    // older slots still hold readings from before, or the zeros of power-on.
    for (int i = HEADING_HISTORY - 1; i > 0; i--)
        s_heading_history[i] = s_heading_history[i - 1];
    s_heading_history[0] = tenths;
    // Unwrap each older reading against the one after it, so 359 and 1 average to 0, not 180.
    int32_t previous = s_heading_history[0];
    int32_t sum = previous;
    for (int i = 1; i < count; i++) {
        int32_t v = s_heading_history[i];
        if (v < previous - 1800)
            v += 3600;
        else if (v > previous + 1800)
            v -= 3600;
        sum += v;
        previous = v;
    }
    // Example with 4 readings, newest first 10, 5, 3595, 3590: 3595 is over 5 + 1800 and becomes
    // -5, 3590 becomes -10, the sum is 0 and the average 0. An average that unwrapping pushed
    // below zero is brought back into 0..3599.
    int32_t average = (sum / count) % 3600;
    return int16_t(average < 0 ? average + 3600 : average);
}
