#include "unitdata/ahrs_link.h"

#include "unitdata/air_data.h"
#include "unitdata/gps.h"
#include "unitdata/hal.h"
#include "unitdata/ticks.h"

#include <climits>

AhrsFrame g_ahrs_tx;
uint8_t g_ahrs_rx_state;
uint8_t g_ahrs_ack;

namespace {

constexpr uint8_t ADDRESS_AHRS = 0xE4;
constexpr uint8_t ADDRESS_COMPASS = 0xE6;
// Longer than the host takes to abandon a half-received frame, so a stalled receiver is cleared
// before we give up.
constexpr uint32_t IDLE_WAIT_TICKS = 40;

// The pause the far end needs around a frame.
void ahrs_delay()
{
    for (int i = 0; i < 10000; i++)
        asm volatile("");
}

void build(uint8_t address, uint8_t length, uint8_t p0, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0,
           uint8_t p4 = 0)
{
    g_ahrs_tx = AhrsFrame{address, length, {p0, p1, p2, p3, p4}};
}

} // namespace

uint8_t ahrs_frame_checksum(const AhrsFrame &frame)
{
    uint8_t sum = uint8_t(0xA5 ^ frame.address ^ frame.length);
    for (uint8_t i = 0; i < frame.length && i < AHRS_FRAME_PAYLOAD; i++)
        sum ^= frame.payload[i];
    return sum;
}

void ahrs_send_command(uint8_t type, uint8_t a, uint8_t b)
{
    if (type <= 4) {
        build(ADDRESS_AHRS, 2, 0x34, uint8_t(type + 1));
    } else if (type == 5) {
        build(ADDRESS_AHRS, 3, 0x34, a, b);
    } else if (type == 6) {
        build(ADDRESS_AHRS, 3, 0x34, 10, a);
    } else if (type <= 11) {
        build(ADDRESS_AHRS, 3, 0x34, 21, uint8_t(type - 7));
    } else if (type == 12) {
        build(ADDRESS_COMPASS, 4, 0x35, 9, a, b);
    } else if (type == 13) {
        build(ADDRESS_COMPASS, 4, 0x35, 16, a, b);
    } else if (type == 14 || type == 16) {
        build(ADDRESS_COMPASS, 2, 0x35, 12);
    } else if (type == 15) {
        build(ADDRESS_COMPASS, 3, 0x35, 17, a);
    } else if (type == 17) {
        build(ADDRESS_COMPASS, 4, 0x35, 6, 5, 5);
    } else if (type == 18) {
        // The attitude unit is fed the speed it flies through the air, GPS when there is a fix.
        uint16_t speed = g_gps_valid == 1 ? g_gps_speed_mph : g_tas_mph;
        uint8_t lo = uint8_t(speed & 0xff), hi = uint8_t(speed >> 8);
        build(ADDRESS_COMPASS, 5, 1, 0x80, lo, hi, uint8_t(lo + hi));
    } else if (type == 19) {
        build(ADDRESS_AHRS, 2, 0x34, 50);
    } else if (type == 20) {
        build(ADDRESS_AHRS, 2, 0x34, 51);
    }
    ahrs_send_frame();
}

namespace {

// The receiver and the tick run only inside hal_process_messages, and they are what return the
// frame state to idle.
bool wait_receiver_idle()
{
    uint32_t start = g_tick_count;
    while (g_ahrs_rx_state != 0) {
        if (g_tick_count - start >= IDLE_WAIT_TICKS)
            return false;
        hal_process_messages();
    }
    return true;
}

} // namespace

void ahrs_send_frame()
{
    if (!wait_receiver_idle())
        return;
    // Once idle the line stays ours for the whole frame: nothing below lets the receiver run.
    // The wake byte makes the far end listen.
    hal_serial_send_byte(0xE5);
    ahrs_delay();
    hal_serial_send_byte(0x82);
    hal_serial_send_byte(g_ahrs_tx.address);
    hal_serial_send_byte(g_ahrs_tx.length);
    for (uint8_t i = 0; i < g_ahrs_tx.length && i < AHRS_FRAME_PAYLOAD; i++)
        hal_serial_send_byte(g_ahrs_tx.payload[i]);
    hal_serial_send_byte(ahrs_frame_checksum(g_ahrs_tx));
    hal_serial_send_byte(0x83);
    ahrs_delay();
}

uint8_t ahrs_reply_wait(uint8_t &reply, uint8_t type, uint8_t a, uint8_t b, uint8_t ticks)
{
    reply = 0;
    g_ahrs_wait_ticks = 0;
    uint8_t last_sent = 100;   // no send period the wait reaches
    while (reply == 0 && g_ahrs_wait_ticks < ticks) {
        const uint8_t period = uint8_t(g_ahrs_wait_ticks / AHRS_SEND_PERIOD_TICKS);
        if (period != last_sent && period < AHRS_SENDS) {
            ahrs_send_command(type, a, b);
            last_sent = period;
        }
        hal_process_messages();
    }
    return reply;
}

uint8_t ahrs_command_wait_ticks(uint8_t type, uint8_t a, uint8_t b, uint8_t ticks)
{
    return ahrs_reply_wait(g_ahrs_ack, type, a, b, ticks);
}

uint8_t ahrs_command_wait(uint8_t type, uint8_t a, uint8_t b)
{
    return ahrs_command_wait_ticks(type, a, b, AHRS_WAIT_TICKS);
}

long util_atol(const char *text)
{
    while (*text == ' ' || *text == '\t')
        text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        text++;
    long value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        int digit = *text - '0';
        if (negative ? value < (LONG_MIN + digit) / 10 : value > (LONG_MAX - digit) / 10)
            return negative ? LONG_MIN : LONG_MAX;
        value = value * 10 + (negative ? -digit : digit);
    }
    return value;
}
