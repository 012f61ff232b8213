// The autopilot's servo link: command buffers for the bank and pitch servos on the servo bus,
// the servo test positions between the configured limits, and small helpers other modules share.
// Servo positions are 12-bit values on a circle: 0..4095, half a turn 2048.
#pragma once
#include <cstdint>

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

// Letters a..z in upper case, every other character unchanged.
char sd_char_upper(char c);
