/*
 * Storage for the compass's reply flags and magnetometer readings, all of them zero at start-up.
 */
#include "unitdata/ahrs_replies.h"

uint8_t g_compass_cal_state;
uint8_t g_compass_heading_seen;
uint8_t g_compass_heading_frame;
uint8_t g_compass_mag_frame;
int16_t g_compass_ew, g_compass_ew_min, g_compass_ew_max;
int16_t g_compass_ns, g_compass_ns_min, g_compass_ns_max;
int16_t g_compass_z, g_compass_z_min, g_compass_z_max;
