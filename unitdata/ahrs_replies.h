// What the attitude/compass unit's frames leave for the firmware besides the command answer
// (g_ahrs_ack, unitdata/ahrs_link.h) and the attitude unit's status byte (g_ahrs_status,
// unitdata/air_data.h): the compass's reply flags and readings. The host's serial receiver writes
// them; attitude and heading themselves go into the sensor inputs.
#pragma once
#include <cstdint>

extern uint8_t g_compass_cal_state;        // tilt compensation: 1 2D, 2 3D A, 3 3D G
extern uint8_t g_compass_heading_seen;     // a heading frame has arrived: attitude frames no longer set the heading
extern uint8_t g_compass_heading_frame;    // reply flags: heading frame arrived
extern uint8_t g_compass_mag_frame;        //              magnetometer frame arrived
// Magnetometer readings with their extremes, raw sensor counts.
extern int16_t g_compass_ew, g_compass_ew_min, g_compass_ew_max;
extern int16_t g_compass_ns, g_compass_ns_min, g_compass_ns_max;
extern int16_t g_compass_z, g_compass_z_min, g_compass_z_max;
