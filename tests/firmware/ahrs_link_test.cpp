#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "unitdata/ahrs_link.h"
#include "unitdata/air_data.h"
#include "unitdata/gps.h"
#include "unitdata/hal.h"
#include "unitdata/ticks.h"

namespace {

std::vector<uint8_t> s_sent;
void record_byte(uint8_t b) { s_sent.push_back(b); }

class AhrsLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = g_hal_host;
        g_hal_host.serial_send_byte = record_byte;
        s_sent.clear();
        g_ahrs_rx_state = 0;
    }
    void TearDown() override { g_hal_host = saved_; }
    HalHost saved_{};
};

TEST_F(AhrsLinkTest, FirstCommandIsTheDocumentedFrame)
{
    ahrs_send_command(0, 0, 0);
    EXPECT_EQ(s_sent, (std::vector<uint8_t>{0xE5, 0x82, 0xE4, 0x02, 0x34, 0x01, 0x76, 0x83}));
}

TEST_F(AhrsLinkTest, AirspeedGoesToTheAttitudeUnitFromGpsWhenItHasAFix)
{
    g_tas_mph = 300;
    g_gps_speed_mph = 0x1FF;
    g_gps_valid = 1;
    ahrs_send_command(18, 0, 0);
    ASSERT_EQ(s_sent.size(), 11u);
    EXPECT_EQ(std::vector<uint8_t>(s_sent.begin() + 4, s_sent.begin() + 9),
              (std::vector<uint8_t>{0x01, 0x80, 0xFF, 0x01, 0x00}));
    g_gps_valid = 0;
}

TEST_F(AhrsLinkTest, CommandsGoOutAsFramesWithTheirChecksum)
{
    g_gps_valid = 0;
    g_tas_mph = 300;
    // Address, then the payload; the wake byte, start, length, checksum and end are added below.
    struct Case { uint8_t type, a, b; std::vector<uint8_t> body; };
    Case cases[] = {
        {0, 0, 0, {0xE4, 0x34, 1}},
        {1, 0, 0, {0xE4, 0x34, 2}},
        {2, 0, 0, {0xE4, 0x34, 3}},
        {3, 0, 0, {0xE4, 0x34, 4}},
        {4, 0, 0, {0xE4, 0x34, 5}},
        {5, 7, 9, {0xE4, 0x34, 7, 9}},
        {6, 33, 0, {0xE4, 0x34, 10, 33}},
        {7, 0, 0, {0xE4, 0x34, 21, 0}},
        {9, 0, 0, {0xE4, 0x34, 21, 2}},
        {11, 0, 0, {0xE4, 0x34, 21, 4}},
        {12, 0x12, 0x34, {0xE6, 0x35, 9, 0x12, 0x34}},
        {13, 1, 2, {0xE6, 0x35, 16, 1, 2}},
        {14, 0, 0, {0xE6, 0x35, 12}},
        {15, 200, 0, {0xE6, 0x35, 17, 200}},
        {16, 0, 0, {0xE6, 0x35, 12}},
        {17, 0, 0, {0xE6, 0x35, 6, 5, 5}},
        {18, 0, 0, {0xE6, 0x01, 0x80, 0x2C, 0x01, 0x2D}},
        {19, 0, 0, {0xE4, 0x34, 50}},
        {20, 0, 0, {0xE4, 0x34, 51}},
        {99, 0, 0, {0xE4, 0x34, 51}},   // an unknown type repeats the last frame
    };
    for (auto &c : cases) {
        std::vector<uint8_t> frame = {0xE5, 0x82, c.body[0], uint8_t(c.body.size() - 1)};
        uint8_t sum = uint8_t(0xA5 ^ frame[2] ^ frame[3]);
        for (size_t i = 1; i < c.body.size(); i++) {
            frame.push_back(c.body[i]);
            sum ^= c.body[i];
        }
        frame.push_back(sum);
        frame.push_back(0x83);
        c.body = frame;
    }
    for (const auto &c : cases) {
        s_sent.clear();
        ahrs_send_command(c.type, c.a, c.b);
        EXPECT_EQ(s_sent, c.body) << "type " << int(c.type);
    }
}

int s_waits;
void receiver_finishes_its_frame()
{
    if (++s_waits == 3)
        g_ahrs_rx_state = 0;
}

TEST_F(AhrsLinkTest, FrameWaitsUntilTheReceiverIsIdle)
{
    g_hal_host.process_messages = receiver_finishes_its_frame;
    s_waits = 0;
    g_ahrs_rx_state = 4;
    ahrs_send_command(19, 0, 0);
    EXPECT_EQ(s_waits, 3);
    ASSERT_FALSE(s_sent.empty());
    EXPECT_EQ(s_sent.front(), 0xE5);
}

// The host as the wait sees it: each call for messages is one tick; an answer may come on a
// given tick.
int s_ack_on_tick;
int s_calls;
void tick_and_maybe_answer()
{
    s_calls++;
    g_ahrs_wait_ticks++;
    g_tick_count++;
    if (s_calls == s_ack_on_tick)
        g_ahrs_ack = 1;
}

size_t frames_sent()
{
    size_t n = 0;
    for (uint8_t b : s_sent)
        n += b == 0xE5;
    return n;
}

TEST_F(AhrsLinkTest, WaitedCommandRepeatsEveryOtherTickUntilAnswered)
{
    g_hal_host.process_messages = tick_and_maybe_answer;
    struct Case { int ack_on_tick; uint8_t wait_ticks; size_t frames; int calls; uint8_t result; };
    const Case cases[] = {
        {0, AHRS_WAIT_TICKS, 10, 40, 0},   // never answered: ten sends, the wait ends after 2 s
        {3, AHRS_WAIT_TICKS, 2, 3, 1},     // answered on the third tick, after the second send
        {1, AHRS_WAIT_TICKS, 1, 1, 1},
        {0, SLOW_TICK_TICKS, 10, 20, 0},   // the one-second wait of the realign action
    };
    for (const auto &c : cases) {
        s_sent.clear();
        s_calls = 0;
        s_ack_on_tick = c.ack_on_tick;
        g_ahrs_ack = 1;   // an old answer does not count
        uint8_t result = ahrs_command_wait_ticks(19, 0, 0, c.wait_ticks);
        EXPECT_EQ(result, c.result) << "answer on tick " << c.ack_on_tick;
        EXPECT_EQ(frames_sent(), c.frames) << "answer on tick " << c.ack_on_tick;
        EXPECT_EQ(s_calls, c.calls) << "answer on tick " << c.ack_on_tick;
    }
    s_sent.clear();
    s_calls = 0;
    s_ack_on_tick = 0;
    EXPECT_EQ(ahrs_command_wait(20, 0, 0), 0);
    EXPECT_EQ(s_calls, AHRS_WAIT_TICKS);
    EXPECT_EQ(frames_sent(), 10u);
}

// The host as it runs: a tick once 50 ms of real time have passed since the last one; a late
// tick comes once, as a late timer does.
using Clock = std::chrono::steady_clock;
Clock::time_point s_last_tick;
std::vector<Clock::time_point> s_frame_times;

void tick_by_the_clock()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto now = Clock::now();
    if (now - s_last_tick >= std::chrono::milliseconds(50)) {
        s_last_tick = now;
        g_ahrs_wait_ticks++;
        g_tick_count++;
    }
}

void record_frame_start(uint8_t b)
{
    if (b == 0xE5)
        s_frame_times.push_back(Clock::now());
}

TEST_F(AhrsLinkTest, UnansweredCommandGoesOutTenTimesATenthOfASecondApartAndGivesUpAfterTwoSeconds)
{
    using std::chrono::milliseconds;
    g_hal_host.process_messages = tick_by_the_clock;
    g_hal_host.serial_send_byte = record_frame_start;
    s_frame_times.clear();
    const auto start = Clock::now();
    s_last_tick = start;
    EXPECT_EQ(ahrs_command_wait(20, 0, 0), 0);
    const auto waited = Clock::now() - start;

    // Each tick comes at least 50 ms after the one before, so the lower bounds always hold; the
    // upper ones leave room for a loaded machine.
    ASSERT_EQ(s_frame_times.size(), 10u);
    for (size_t i = 1; i < s_frame_times.size(); i++) {
        const auto gap = s_frame_times[i] - s_frame_times[i - 1];
        EXPECT_GE(gap, milliseconds(75)) << "frame " << i;
        EXPECT_LT(gap, milliseconds(1000)) << "frame " << i;
    }
    EXPECT_GE(s_frame_times.back() - s_frame_times.front(), milliseconds(850));
    EXPECT_GE(waited, milliseconds(2000));
    EXPECT_LT(waited, milliseconds(5000));
}

TEST_F(AhrsLinkTest, ReceiverThatNeverGoesIdleCostsTheFrameNotTheUnit)
{
    g_hal_host.process_messages = tick_and_maybe_answer;
    s_calls = 0;
    s_ack_on_tick = 0;
    g_ahrs_rx_state = 6;   // a frame whose end never comes, and no host time-out to clear it
    ahrs_send_command(0, 0, 0);
    EXPECT_TRUE(s_sent.empty());
    EXPECT_EQ(s_calls, 40);
    g_ahrs_rx_state = 0;
}

TEST(UtilAtol, ReadsDecimalTextAsGpsFieldsHoldIt)
{
    struct Case { const char *text; long value; };
    const Case cases[] = {
        {"0", 0}, {"123", 123}, {"-45", -45}, {"+7", 7}, {"  12", 12}, {"0042", 42},
        {"12.5", 12}, {"1,2", 1}, {"", 0}, {"abc", 0}, {"-", 0},
        {"99999999999999999999999", LONG_MAX}, {"-99999999999999999999999", LONG_MIN},
    };
    for (const auto &c : cases)
        EXPECT_EQ(util_atol(c.text), c.value) << "'" << c.text << "'";
}

} // namespace
