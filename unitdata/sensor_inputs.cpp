#include "unitdata/sensor_inputs.h"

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
