// Lowest and highest flight and engine values since power-on or the last reset.
#pragma once
#include <cstdint>
#include <type_traits>

#include "unitdata/hal.h"

struct MinMaxRecord {
    uint16_t ias_max;            // speed unit
    uint16_t volts_min;          // 0.1 V
    uint16_t volts_max;
    int32_t altitude_max;        // altitude unit
    int16_t oat_min;             // OAT unit
    int16_t oat_max;
    int16_t map_min;
    int16_t map_max;
    int16_t gforce_min;          // tenths of G
    int16_t gforce_max;
    uint16_t wind_max;
    uint16_t gps_speed_max;
    int32_t rpm_max;
    int32_t rotor_rpm_max;
    int16_t tc_max[16];          // the first 12 are the thermocouple channels
    int16_t aux_press_max[4];
    int16_t aux_temp_max[4];
    int16_t aux_current_min[4];
    int16_t aux_current_max[4];
    int16_t fuel_press_max;
    int16_t current_min;
    int16_t current_max;
};

extern MinMaxRecord g_minmax;

// Every entry to the present value (power-on and the MIN/MAX window's RESET).
void sens_minmax_reset();

// Raise a maximum or lower a minimum; every change of an entry calls the idle hook.
template <class T>
void sens_minmax_raise(T &entry, std::type_identity_t<T> value)
{
    if (value > entry) {
        entry = value;
        hal_idle_hook();
    }
}

template <class T>
void sens_minmax_lower(T &entry, std::type_identity_t<T> value)
{
    if (value < entry) {
        entry = value;
        hal_idle_hook();
    }
}
