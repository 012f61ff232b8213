// Commands to the attitude unit and the remote compass, which share the unit's serial line.
// The host's receiver answers through g_ahrs_rx_state and g_ahrs_ack.
#pragma once
#include <cstdint>

#include "unitdata/ticks.h"

constexpr uint8_t AHRS_FRAME_PAYLOAD = 5;
// The far end expects a waited command once every tenth of a second for the first second, and
// is given two seconds to answer.
constexpr uint8_t AHRS_SEND_PERIOD_TICKS = SLOW_TICK_TICKS / 10;
constexpr uint8_t AHRS_SENDS = 10;
constexpr uint8_t AHRS_WAIT_TICKS = 2 * SLOW_TICK_TICKS;   // 2 s

struct AhrsFrame {
    uint8_t address;
    uint8_t length;                        // payload bytes, the command byte included
    uint8_t payload[AHRS_FRAME_PAYLOAD];
};

extern AhrsFrame g_ahrs_tx;                // the frame last built
extern uint8_t g_ahrs_rx_state;            // receiver: 0 idle, else inside an incoming frame
extern uint8_t g_ahrs_ack;                 // set by the receiver when an acknowledgement arrives

// Builds command `type` (0..20) with its arguments and sends it; any other type re-sends the
// frame last built.
void ahrs_send_command(uint8_t type, uint8_t a, uint8_t b);
// Puts g_ahrs_tx on the line once the receiver is idle. A receiver that stays busy for two
// seconds (a line full of noise) costs the frame, not the unit.
void ahrs_send_frame();
uint8_t ahrs_frame_checksum(const AhrsFrame &frame);

// Sends the command every tenth of a second for the first second until it is acknowledged; gives
// up after two seconds. Returns g_ahrs_ack (1: acknowledged).
uint8_t ahrs_command_wait(uint8_t type, uint8_t a, uint8_t b);
// The same with another wait: the command goes out every tenth of a second (at most 10 sends)
// while fewer than `ticks` ticks have passed.
uint8_t ahrs_command_wait_ticks(uint8_t type, uint8_t a, uint8_t b, uint8_t ticks);
// The same wait for another reply flag the receiver sets (a compass frame that confirms the
// command): cleared first, returned at the end.
uint8_t ahrs_reply_wait(uint8_t &reply, uint8_t type, uint8_t a, uint8_t b, uint8_t ticks);

// Decimal text to a number: leading blanks, an optional sign, then digits up to the first
// other character. Saturates instead of overflowing; no digits give 0.
long util_atol(const char *text);
