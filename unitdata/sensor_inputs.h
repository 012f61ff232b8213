// The unit's raw sensor inputs, as the ADCs, counters and attitude unit deliver them. The host's
// sensor controls and serial receivers write them; the sensor processing reads them once a pass.
#pragma once
#include <cstdint>

// Air data and power (ADC counts 0..4095 unless stated).
extern uint16_t g_sensor_altitude;   // static pressure
extern uint16_t g_asi_adc;           // differential pressure
extern int32_t g_sensor_vsi;         // ft/min as the sensor gives it
extern uint16_t g_volts_adc;
extern uint16_t g_oat_adc;
extern uint16_t g_sensor_current;

// Engine.
extern int16_t g_sensor_tc[12];      // thermocouples as temperatures, -200..1200
extern uint16_t g_sensor_cjc;        // cold-junction sensor counts
extern uint16_t g_sensor_map;
extern uint16_t g_sensor_rpm;        // pulse period (a count on the other hardware variant)
extern uint16_t g_sensor_rpm2;
extern uint16_t g_sensor_flow1, g_sensor_flow2;   // flow sender inputs
extern uint16_t g_sensor_duty1, g_sensor_duty2;   // injector duty, 0.1 %
extern uint16_t g_sensor_tank1, g_sensor_tank2;   // tank sender counts
extern uint16_t g_sensor_fuel_press;
extern uint16_t g_sensor_aux1, g_sensor_aux2, g_sensor_aux3, g_sensor_aux4;
extern uint16_t g_sensor_co_ppm;     // 0..999

// Attitude and heading the unit flies by: from the attitude unit's frames or the simulated bars.
extern int16_t g_pitch, g_bank;      // whole degrees
extern int16_t g_slip, g_turn_rate;  // sensor units
extern int16_t g_gforce_raw;
extern int16_t g_pitch_offset;       // LEVEL PITCH: subtracted from every pitch the unit receives
extern uint8_t g_ahrs_timeout;       // slow ticks before the attitude unit counts as lost
extern int16_t g_heading;            // true heading 0..359
extern int16_t g_heading_mag;        // magnetic heading 0..359

// Second RPM input (rotor), whole RPM and percent of SettingsRecord.rpm2_100pct.
extern int32_t g_rotor_rpm;
extern int32_t g_rotor_percent;

// Heading in tenths of a degree, averaged over the last 4, 8 or 12 readings by the compass
// filter (SettingsRecord.compass_filter 1..3); filter 0 returns the reading unchanged.
int16_t sens_average_heading(int16_t tenths);
