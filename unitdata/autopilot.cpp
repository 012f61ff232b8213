/*
 * Autopilot engagement, servo command frames and servo test drives between the configured limits,
 * with wrapping for servo positions and angles. ap_engage toggles: a call while engaged
 * disengages, and otherwise it checks the attitude source and each servo's health, engages only if
 * all pass, and mirrors a failure into ALARM_AUTOPILOT. Each command is written into the bank or
 * pitch buffer and handed to hal_servo_send; test drives clear both buffers first. Servo positions
 * live on a circle of SERVO_TURN counts.
 */
#include "unitdata/autopilot.h"

#include <cstring>

#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/flight_log.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

uint8_t g_ap_bank_cmd[SERVO_CMD_BYTES];
uint8_t g_ap_pitch_cmd[SERVO_CMD_BYTES];
uint8_t g_ap_servo_sel;
uint8_t g_ap_test_active;
uint8_t g_ap_bank_dir;
uint8_t g_ap_pitch_dir;
uint8_t g_ap_engaged;
uint8_t g_ap_fail_reason;
uint8_t g_ap_nav_mode;
uint8_t g_ap_pitch_servo_status;
uint8_t g_ap_bank_servo_status;
uint32_t g_ap_pitch_servo_tick;
uint32_t g_ap_bank_servo_tick;
int16_t g_bank_servo_pos;
int16_t g_pitch_servo_pos;
uint8_t g_servo_bus_reply;

namespace {

constexpr uint8_t SERVO_CMD_POSITION = 4;
constexpr uint8_t TORQUE_NIBBLE_MAX = 15;

// Any value as a position on the servo's circle.
int32_t servo_wrap(int32_t v)
{
    // C++ % keeps the sign of v, so a negative remainder is moved up by one turn: -1 becomes
    // SERVO_TURN - 1.
    v %= SERVO_TURN;
    return v < 0 ? v + SERVO_TURN : v;
}

struct ServoLimits {
    // l1 holds the left or down limit and l2 the right or up limit, as limits_of fills them.
    int32_t l1, l2;
};

ServoLimits limits_of(uint8_t servo)
{
    if (servo == SERVO_BANK)
        return {g_settings.ap_bank_left_limit, g_settings.ap_bank_right_limit};
    return {g_settings.ap_pitch_down_limit, g_settings.ap_pitch_up_limit};
}

uint8_t direction(ServoLimits l)
{
    // Returns 1 when the shorter arc from l1 to l2 runs toward lower counts, either directly or by
    // wrapping below zero; equal limits give 0.
    if (l.l1 > l.l2)
        return l.l1 - l.l2 < SERVO_HALF_TURN;
    return l.l2 - l.l1 >= SERVO_HALF_TURN;
}

void test_drive_between(int32_t c)
{
    ServoLimits l = limits_of(g_ap_servo_sel);
    ap_servo_test_drive(uint16_t(ap_servo_interpolate(l.l1, l.l2, c)));
}

// A servo silent for too long reads as faulty whatever its last status said.
bool servo_failed(uint8_t status, uint32_t last_answer)
{
    // status is a copy, so forcing a fault here leaves the stored status unchanged.
    if (last_answer + AP_SERVO_SILENT_TICKS < g_tick_count)
        status = AP_SERVO_FAULT;
    return (status & AP_SERVO_FAULT) != 0;
}

} // namespace

void ap_engage()
{
    g_ap_fail_reason = AP_OK;
    // Disengaging returns before the alarm is followed, so the alarm bit keeps its last state.
    if (g_ap_engaged) {
        g_ap_engaged = 0;
        return;
    }
    const SettingsRecord &s = g_settings;
    // Only attitude source 0 with an attitude unit present passes; source 1 and anything above it
    // fail.
    if (s.attitude_source >= 2 || (s.attitude_source == 0 && g_ahrs_present == 0))
        g_ap_fail_reason = AP_FAIL_NO_AHRS;
    else if (s.attitude_source == 1)
        g_ap_fail_reason = AP_FAIL_GPS_AHRS;
    // A silent pitch servo is named even when the attitude source failed as well.
    if (s.ap_pitch_servo && servo_failed(g_ap_pitch_servo_status, g_ap_pitch_servo_tick))
        g_ap_fail_reason = AP_FAIL_PITCH_SERVO;
    // The bank servo is checked only when nothing has failed so far.
    if (g_ap_fail_reason == AP_OK && s.ap_bank_servo && servo_failed(g_ap_bank_servo_status, g_ap_bank_servo_tick))
        g_ap_fail_reason = AP_FAIL_BANK_SERVO;
    if (g_ap_fail_reason == AP_OK) {
        // Directions are taken from the limits at engage time, so changed limits count from the
        // next engage.
        ap_servo_directions();
        g_ap_engaged = 1;
    }
    alarm_follow(ALARM_AUTOPILOT, g_ap_fail_reason != AP_OK);
}

void ap_servo_command(uint8_t servo, uint8_t engage, uint16_t position, uint8_t torque)
{
    uint8_t *cmd;
    if (servo == SERVO_BANK)
        cmd = g_ap_bank_cmd;
    else if (servo == SERVO_PITCH)
        cmd = g_ap_pitch_cmd;
    else
        return;
    // Torque is a percentage; above 100 it would spill out of its nibble into the engage bit.
    uint32_t nibble = (uint32_t(torque) * 40) >> 8;
    if (nibble > TORQUE_NIBBLE_MAX)
        nibble = TORQUE_NIBBLE_MAX;
    // Frame: command byte, servo number plus 1, torque in the high nibble with engage in bit 0,
    // then the position low byte first.
    cmd[0] = SERVO_CMD_POSITION;
    cmd[1] = uint8_t(servo + 1);
    cmd[2] = uint8_t(nibble << 4) | (engage ? 1 : 0);
    cmd[3] = uint8_t(position);
    cmd[4] = uint8_t(position >> 8);
    hal_servo_send();
}

void ap_servo_clear()
{
    std::memset(g_ap_bank_cmd, 0, sizeof g_ap_bank_cmd);
    std::memset(g_ap_pitch_cmd, 0, sizeof g_ap_pitch_cmd);
}

void ap_servo_directions()
{
    g_ap_bank_dir = direction(limits_of(SERVO_BANK));
    g_ap_pitch_dir = direction(limits_of(SERVO_PITCH));
}

int32_t ap_servo_interpolate(int32_t a, int32_t b, int32_t c)
{
    a = servo_wrap(a);
    b = servo_wrap(b);
    // The limits are unwrapped to lie within half a turn of each other, so the blend takes the
    // short way round.
    if (a < b && b - a >= SERVO_HALF_TURN)
        b -= SERVO_TURN;
    if (a >= b && a - b >= SERVO_HALF_TURN)
        a -= SERVO_TURN;
    int32_t d = c * (a - b);
    // Works out a + c x (b - a) / 4, rounded toward a: c 0 gives a, 2 the midpoint, 4 gives b. For
    // a = 100, b = 300, c = 1 it gives 150; for a = SERVO_TURN - 10, b = 10, c = 2, a becomes -10
    // and the midpoint is 0.
    int32_t result = b < a ? a - d / 4 : a + (-d) / 4;
    return servo_wrap(result);
}

void ap_servo_test_pos1_full()
{
    ap_servo_test_drive(uint16_t(servo_wrap(limits_of(g_ap_servo_sel).l1)));
}

void ap_servo_test_pos1_half()
{
    test_drive_between(1);
}

void ap_servo_test_center()
{
    test_drive_between(2);
}

void ap_servo_test_pos2_half()
{
    test_drive_between(3);
}

void ap_servo_test_pos2_full()
{
    ap_servo_test_drive(uint16_t(servo_wrap(limits_of(g_ap_servo_sel).l2)));
}

void ap_servo_test_drive(uint16_t position)
{
    // Both buffers are cleared so the servo not being tested carries no stale command; a
    // deselected or absent servo then gets nothing sent, though the test flag is still set.
    ap_servo_clear();
    g_ap_test_active = 1;
    if (g_ap_servo_sel == SERVO_BANK && g_settings.ap_bank_servo)
        ap_servo_command(SERVO_BANK, 1, position, g_settings.ap_bank_torque);
    else if (g_ap_servo_sel == SERVO_PITCH && g_settings.ap_pitch_servo)
        ap_servo_command(SERVO_PITCH, 1, position, g_settings.ap_pitch_torque);
}

void ap_servo_test_stop()
{
    ap_servo_clear();
    g_ap_test_active = 0;
}

bool ap_preflight_hidden()
{
    // Compares miles per hour whatever the speed unit is.
    return g_ias_mph > 30 || g_flight_running == 1;
}

void ap_targets_changed() {}

int32_t nav_wrap_range(int32_t v, int32_t low, int32_t span)
{
    // The result lies in [low, low + span], with both ends included; 64-bit arithmetic keeps low +
    // span from overflowing. One step handles values within a span, e.g. 370 in (0, 360) gives 10
    // and -10 gives 350, while -730 goes through the modulo to 350.
    if (span <= 0)
        return v;
    int64_t x = v, lo = low, hi = int64_t(low) + span;
    if (x < lo) {
        x += span;
        if (x < lo)
            x = lo + ((x - lo) % span + span) % span;
    } else if (x > hi) {
        x -= span;
        if (x > hi)
            x = lo + (x - lo) % span;
    }
    return int32_t(x);
}

int16_t nav_wrap_degrees(int32_t degrees)
{
    int32_t d = nav_wrap_range(degrees, 0, 360);
    // 360 stays 360 in nav_wrap_range, so it is folded to 0 here.
    return int16_t(d == 360 ? 0 : d);
}
