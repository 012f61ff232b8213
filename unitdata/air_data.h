// Air data: volts, outside air temperature, altitudes, vertical speed, airspeeds, glide ratio
// and G, turned from raw sensor counts into the unit's fixed units once a main-loop pass.
#pragma once
#include <cstdint>

// Altimeter setting, thousandths of a hectopascal.
constexpr uint32_t QNH_STANDARD = 1013250;
extern uint32_t g_qnh;

extern uint16_t g_volts;            // 0.1 V
extern int16_t g_oat_c;             // degrees C, calibrated
extern int16_t g_oat;               // in the OAT unit (C or F)
extern uint32_t g_static_pressure;  // 0.1 Pa
extern int32_t g_press_alt;         // ft against 1013.25 hPa, smoothed
extern int32_t g_baro_alt;          // ft against g_qnh, smoothed
extern int32_t g_baro_alt_disp;     // g_baro_alt in the altitude unit (ft or m)
extern int32_t g_density_alt;       // in the altitude unit
extern int16_t g_vsi;               // ft/min in 10 ft/min steps, -9999..9999
extern int16_t g_vsi_disp;          // g_vsi, or hundredths of m/s in metric mode
extern uint16_t g_ias;              // indicated airspeed in the speed unit
extern uint16_t g_ias_mph;
extern uint16_t g_tas_mph;
extern uint16_t g_tas;              // true airspeed in the speed unit
extern int16_t g_glide_ratio;       // tenths, at most 999
extern int16_t g_gforce;            // tenths of G
extern uint8_t g_gforce_source;     // 0: G from the attitude unit's 8.8 value

// Status byte of the last attitude frame (the serial decoder writes it); 0x10 flags negative G.
extern uint8_t g_ahrs_status;

// Filter states; they start at zero and are never reset.
extern uint32_t g_volts_filter;     // 4 x volts counts
extern uint32_t g_asi_filter_state;
extern int32_t g_press_alt_state;   // 8 x altitude
extern int32_t g_baro_alt_state;    // 8 x altitude
extern int32_t g_vsi_filter16;      // 16 x rate
extern int32_t g_vsi_filter2;       // 2 x rate

// The sensor steps of the main-loop pass, in the order the pass calls them (sens_gforce runs
// among the engine steps).
void sens_volts();
void sens_oat();
void sens_altitude();
void sens_vsi();
void sens_airspeed();
void sens_gforce();

int16_t sens_c_to_f(int16_t c);
uint32_t sens_isqrt(uint32_t n);
// Unsmoothed altitude in feet of a static pressure (0.1 Pa) against a reference (0.001 hPa).
int32_t sens_pressure_altitude(uint32_t static_pressure, uint32_t reference);
