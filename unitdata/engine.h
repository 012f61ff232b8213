// Engine sensor processing: cold junction, the twelve thermocouple channels with lean-find and
// cruise states, manifold pressure, RPM and the tank senders, once a main-loop pass.
#pragma once
#include <cstdint>

#include "unitdata/settings.h"

extern uint8_t g_hw_variant;          // 1: the other hardware's input conversions

extern uint16_t g_cjc_adc;            // cold-junction counts as read
extern int16_t g_cjc_temp;            // cold junction, degrees C
extern int16_t g_tc_temp[TC_CHANNELS];     // temperature unit; EGT channels first, then CHT
extern int16_t g_tc_temp_c[TC_CHANNELS];   // the same in degrees C

// Lean-find and cruise state; the lean and cruise pop-ups start and stop the modes.
extern int16_t g_egt_reference[TC_CHANNELS];
extern int16_t g_egt_delta[TC_CHANNELS];    // channel minus its reference
extern int16_t g_egt_peak_order[TC_CHANNELS];   // 0 not yet peaked, else 1, 2, ... in peak order
extern uint8_t g_egt_peak_next;
extern uint8_t g_lean_mode, g_cruise_mode;

extern uint16_t g_map_adc;
extern int16_t g_map_base;            // hectopascal
extern int16_t g_map;                 // in the MAP unit (hPa, or tenths of inHg)
extern uint32_t g_map_filter_state;

extern int32_t g_rpm_constant;        // pulse period x RPM
extern int32_t g_rpm;                 // 0..99999, rounded to the RPM step
extern int32_t g_rpm_percent;         // percent of rpm1_100pct

extern uint16_t g_tank1_adc, g_tank2_adc;
extern uint8_t g_tank1_fault, g_tank2_fault;     // sender reading above 4000 counts
extern uint32_t g_tank1_filter_state, g_tank2_filter_state;
extern uint16_t g_tank1_level, g_tank2_level;    // contents in the fuel unit

// Status of an electronically controlled engine as its control unit last sent it. No link to
// such a control unit is fitted, so it stays zero.
struct EngineDataRecord {
    uint8_t lanes;                 // bit 0: lane A data present, bit 1: lane B
    uint32_t engine_status;
    float engine_hours;
    float ecu_hours;
    uint32_t sensor_status_a, sensor_status_b;
    uint32_t device_status_a, device_status_b;
    int32_t throttle_position;     // percent
    int32_t ambient_pressure;      // hPa
};
extern EngineDataRecord g_engine_data;

// Thermocouple conversions through the ITS-90 tables (type 0 K, 1 J, 2 E; others read as K).
int32_t sens_tc_mv_from_temp(int16_t t, uint8_t type);   // whole degrees C to microvolts
int32_t sens_tc_temp_from_mv(int32_t uv, uint8_t type);  // junction microvolts to 0.1 C

void sens_cjc();
void ems_tc_channel(int index);
void ems_map();
void ems_rpm_constant_update();
void ems_rpm();
void ems_tank1_level();
void ems_tank2_level();
