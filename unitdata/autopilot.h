// The autopilot's servo link: command buffers for the bank and pitch servos on the servo bus,
// the servo test positions between the configured limits, and small helpers other modules share.
// Servo positions are 12-bit values on a circle: 0..4095, half a turn 2048.
#pragma once
#include <cstdint>

#include "unitdata/ticks.h"

constexpr int SERVO_CMD_BYTES = 5;
constexpr int32_t SERVO_TURN = 4096;
constexpr int32_t SERVO_HALF_TURN = 2048;
enum : uint8_t { SERVO_BANK = 0, SERVO_PITCH = 1 };

// Byte 0 command 4, byte 1 servo id (1 bank, 2 pitch), byte 2 torque nibble << 4 | engage,
// bytes 3 and 4 the position, low byte first.
extern uint8_t g_ap_bank_cmd[SERVO_CMD_BYTES];
extern uint8_t g_ap_pitch_cmd[SERVO_CMD_BYTES];
extern uint8_t g_ap_servo_sel;      // servo under test: SERVO_BANK or SERVO_PITCH
extern uint8_t g_ap_test_active;    // 1 while a test position is driven
extern uint8_t g_ap_bank_dir;       // servo direction flags
extern uint8_t g_ap_pitch_dir;

// Engaged state and the checks' outcome. Status bytes, answer ticks and reported positions are
// the servos' answers on the bus; no servo answers in this unit, so they stay 0.
enum : uint8_t { AP_OK = 0, AP_FAIL_NO_AHRS = 1, AP_FAIL_GPS_AHRS = 2, AP_FAIL_PITCH_SERVO = 3, AP_FAIL_BANK_SERVO = 4 };
constexpr uint8_t AP_SERVO_FAULT = 0x80;               // status bit
enum : uint8_t { AP_NAV_BUGS = 0, AP_NAV_WAYPOINT = 1 };
extern uint8_t g_ap_engaged;
extern uint8_t g_ap_fail_reason;           // AP_FAIL_..., shown by the autopilot window
extern uint8_t g_ap_nav_mode;              // lateral mode: AP_NAV_BUGS or AP_NAV_WAYPOINT
extern uint8_t g_ap_pitch_servo_status;
extern uint8_t g_ap_bank_servo_status;
extern uint32_t g_ap_pitch_servo_tick;     // g_tick_count of the servo's last answer
extern uint32_t g_ap_bank_servo_tick;
extern int16_t g_bank_servo_pos;           // position the servo reports
extern int16_t g_pitch_servo_pos;
extern uint8_t g_servo_bus_reply;          // 1 once a servo answered on the bus

// A servo that has not answered for this long counts as failed.
constexpr uint32_t AP_SERVO_SILENT_TICKS = 100 * SLOW_TICK_TICKS;   // 100 s

// Disengages when engaged; otherwise engages when the attitude source and every fitted servo
// pass their checks, else leaves the reason in g_ap_fail_reason and raises the autopilot alarm.
void ap_engage();

void ap_servo_command(uint8_t servo, uint8_t engage, uint16_t position, uint8_t torque);
void ap_servo_clear();
void ap_servo_directions();
// The position a quarter step c (1..3) of the way from a to b along the shorter arc.
int32_t ap_servo_interpolate(int32_t a, int32_t b, int32_t c);

// Servo test positions of the servo under test, between its limit 1 and limit 2.
void ap_servo_test_pos1_full();
void ap_servo_test_pos1_half();
void ap_servo_test_center();
void ap_servo_test_pos2_half();
void ap_servo_test_pos2_full();
void ap_servo_test_drive(uint16_t position);
void ap_servo_test_stop();

// The pre-flight test is offered only on the ground.
bool ap_preflight_hidden();

// A heading or altitude bug or an autopilot target changed; the servo computer would follow.
void ap_targets_changed();

// v brought into low .. low + span by one span each way; an angle of 360 stays 360, so callers
// that need 0..359 turn it into 0.
int32_t nav_wrap_range(int32_t v, int32_t low, int32_t span);
// A heading or track in 0..359.
int16_t nav_wrap_degrees(int32_t degrees);
