// The unit's timer interrupt: blink, slow tick, pop-up counts, EGT/CHT scan, stopwatch, time-outs
// and the Hobbs, maintenance and airframe timers.
#include <gtest/gtest.h>

#include "display/main_display.h"
#include "display/screen.h"
#include "host/core/host.h"
#include "host/core/timer_tick.h"
#include "unitdata/air_data.h"
#include "unitdata/alt_output.h"
#include "unitdata/engine.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

namespace {

// Every counter the tick touches is a global, so SetUp zeroes them all and loads default settings;
// without this, the order the tests run in would change their results.
class TimerTick : public testing::Test {
protected:
    void SetUp() override
    {
        cfg_set_defaults();
        g_tick_count = 0;
        g_blink_count = g_blink = 0;
        g_slow_tick_count = 0;
        g_flash_count = g_flash = 0;
        g_egt_scan_index = g_cht_scan_index = g_strip_shows_cht = 0;
        g_egt_scan_count = g_cht_scan_count = g_scan_dwell_count = 0;
        g_timer_seconds = 0;
        g_timer_on = g_timer_running = g_timer_up = 0;
        g_compass_timeout = 0;
        g_alarm_holdoff = 0;
        g_popup_timeout = g_popup2_timeout = 0;
        g_hobbs_ticks = g_maint_ticks = g_airframe_ticks = 0;
        g_hobbs_time = g_hobbs_hundredths = 0;
        g_maint_timer = g_maint_minutes = 0;
        g_airframe_timer = g_airframe_minutes = 0;
        g_kova_on = 0;
        g_main_page_index = 0;
    }

    static void ticks(int n)
    {
        for (int i = 0; i < n; i++)
            host_timer_tick();
    }

    // A slow tick is SLOW_TICK_TICKS timer ticks; the tests below imply 20 ticks of 50 ms, so one
    // slow tick is a second.
    static void slow_ticks(int n)
    {
        ticks(n * SLOW_TICK_TICKS);
    }
};

TEST_F(TimerTick, PopupCountDropsByOneEveryTwentyTicks)
{
    g_popup_timeout = 10;
    g_popup2_timeout = 1;
    // After 19 ticks nothing changes; the 20th tick, the first slow tick, decrements both counts.
    ticks(19);
    EXPECT_EQ(g_popup_timeout, 10);
    ticks(1);
    EXPECT_EQ(g_popup_timeout, 9);
    EXPECT_EQ(g_popup2_timeout, 0);
    ticks(20);
    EXPECT_EQ(g_popup2_timeout, 0) << "an expired count stays at 0";
}

TEST_F(TimerTick, QuickMenuClosesAfterTenSlowTicksWithoutKeys)
{
    g_popup_timeout = 10;
    slow_ticks(9);
    EXPECT_EQ(g_popup_timeout, 1);
    slow_ticks(1);
    EXPECT_EQ(g_popup_timeout, 0);
    // 10 slow ticks of 20 ticks each give the 200 ticks counted here.
    EXPECT_EQ(g_tick_count, 200u);
}

TEST_F(TimerTick, BlinkTogglesEveryElevenTicks)
{
    for (int i = 1; i <= 44; i++) {
        ticks(1);
        // g_blink flips on ticks 11, 22 and 33: ticks 1–10 read 0, ticks 11–21 read 1, and so on.
        EXPECT_EQ(g_blink, (i / 11) % 2) << "tick " << i;
    }
}

TEST_F(TimerTick, FlashShowsOnThreeSlowTicksOfEachEight)
{
    // Within each cycle of eight slow ticks, the flash is on for the first three.
    const uint8_t pattern[] = {1, 1, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 24; i++) {
        slow_ticks(1);
        EXPECT_EQ(g_flash, pattern[i % 8]) << "slow tick " << i + 1;
    }
}

TEST_F(TimerTick, StopwatchCountsUpAndStopsAtZeroCountingDown)
{
    g_timer_on = g_timer_running = 1;
    g_timer_up = 1;
    // Counting up, three slow ticks give 3 seconds. Counting down from 3 over five slow ticks
    // stops at 0 instead of wrapping.
    slow_ticks(3);
    EXPECT_EQ(g_timer_seconds, 3);
    g_timer_up = 0;
    slow_ticks(5);
    EXPECT_EQ(g_timer_seconds, 0);
    g_timer_running = 0;
    g_timer_up = 1;
    slow_ticks(2);
    EXPECT_EQ(g_timer_seconds, 0) << "a stopped stopwatch keeps its time";
}

TEST_F(TimerTick, CompassCountsAsAbsentWhenItsTimeOutRunsOut)
{
    // The timeout reaches 0 after two slow ticks and the compass is still present. It is marked
    // absent only on the next slow tick, which finds the timeout already at 0.
    g_compass_present = 1;
    g_compass_timeout = 2;
    slow_ticks(2);
    EXPECT_EQ(g_compass_present, 1);
    EXPECT_EQ(g_compass_timeout, 0);
    slow_ticks(1);
    EXPECT_EQ(g_compass_present, 0);
}

TEST_F(TimerTick, AlarmHoldOffRunsDownToZero)
{
    g_alarm_holdoff = 2;
    // Three slow ticks from 2 end at 0, not below it.
    slow_ticks(3);
    EXPECT_EQ(g_alarm_holdoff, 0);
}

TEST_F(TimerTick, EgtScanStepsThroughItsChannelsThenHandsOverToCht)
{
    // egt_scan_time 0 moves to the next channel on every slow tick.
    g_settings.egt_channels = 4;
    g_settings.cht_channels = 2;
    g_settings.egt_scan_time = 0;
    // Page 1 runs the phased scan: the EGT channels in turn, then the CHT channels, then back.
    g_main_page_index = 1;
    const uint8_t egt[] = {1, 2, 3, 0};
    for (uint8_t want : egt) {
        EXPECT_EQ(g_strip_shows_cht, 0);
        slow_ticks(1);
        EXPECT_EQ(g_egt_scan_index, want);
    }
    EXPECT_EQ(g_strip_shows_cht, 1);
    // CHT inputs are numbered after the EGT ones: with 4 EGT channels, the 2 CHT inputs are 4 and
    // 5.
    EXPECT_EQ(g_cht_scan_index, 4);
    slow_ticks(1);
    EXPECT_EQ(g_cht_scan_index, 5);
    slow_ticks(1);
    // After the last CHT input the index wraps to 4 and the strip goes back to EGT.
    EXPECT_EQ(g_cht_scan_index, 4);
    EXPECT_EQ(g_strip_shows_cht, 0);
}

TEST_F(TimerTick, ScanDelayAndDwellFollowTheSettings)
{
    g_settings.egt_channels = 2;
    g_settings.egt_scan_time = 1;   // 3 slow ticks a channel
    g_settings.cht_mode = 0;        // highest: the CHT graph stays 5 slow ticks
    g_main_page_index = 4;
    // Trace: slow ticks 1 and 2 keep channel 0, tick 3 moves to 1, and ticks 4–6 finish channel 1
    // and hand over to CHT. The CHT graph then holds through ticks 7–10 and ends on tick 11, five
    // slow ticks after it began.
    slow_ticks(2);
    EXPECT_EQ(g_egt_scan_index, 0);
    slow_ticks(1);
    EXPECT_EQ(g_egt_scan_index, 1);
    slow_ticks(3);
    EXPECT_EQ(g_strip_shows_cht, 1);
    slow_ticks(4);
    EXPECT_EQ(g_strip_shows_cht, 1);
    slow_ticks(1);
    EXPECT_EQ(g_strip_shows_cht, 0);
}

TEST_F(TimerTick, EnginePageStepsBothIndicesWithoutPhases)
{
    g_settings.egt_channels = 2;
    g_settings.cht_channels = 3;
    g_main_page_index = 5;
    const uint8_t egt[] = {1, 0, 1, 0};
    // With 2 EGT channels, the CHT inputs are 2 to 4. On page 5 both indices advance every slow
    // tick and the strip never switches to CHT.
    const uint8_t cht[] = {3, 4, 2, 3};
    for (int i = 0; i < 4; i++) {
        slow_ticks(1);
        EXPECT_EQ(g_egt_scan_index, egt[i]) << "slow tick " << i + 1;
        EXPECT_EQ(g_cht_scan_index, cht[i]) << "slow tick " << i + 1;
        EXPECT_EQ(g_strip_shows_cht, 0);
    }
}

TEST_F(TimerTick, OtherPagesLeaveTheScanAlone)
{
    g_main_page_index = 0;
    slow_ticks(10);
    EXPECT_EQ(g_egt_scan_index, 0);
    EXPECT_EQ(g_strip_shows_cht, 0);
}

TEST_F(TimerTick, ScanIndicesNameAnInputWhateverTheChannelCounts)
{
    struct Case { uint8_t egt, cht, scan_time; };
    // Channel counts of 0 and 255 and a long scan time must still keep both indices below
    // TC_CHANNELS.
    const Case cases[] = {{0, 0, 0}, {12, 0, 0}, {0, 12, 0}, {12, 12, 0}, {255, 255, 0}, {3, 255, 200}, {7, 5, 0}};
    for (auto c : cases) {
        for (uint8_t page : {1, 5}) {
            // Called by hand to reset every global between the cases run inside this one test.
            SetUp();
            g_settings.egt_channels = c.egt;
            g_settings.cht_channels = c.cht;
            g_settings.egt_scan_time = g_settings.cht_scan_time = c.scan_time;
            g_main_page_index = page;
            for (int i = 0; i < 200; i++) {
                slow_ticks(1);
                ASSERT_LT(g_egt_scan_index, TC_CHANNELS) << "egt " << int(c.egt) << " cht " << int(c.cht);
                ASSERT_LT(g_cht_scan_index, TC_CHANNELS) << "egt " << int(c.egt) << " cht " << int(c.cht);
            }
        }
    }
}

// host_unit_timers_tick takes an rpm and an airspeed, and the slow tick calls it once a second.
TEST_F(TimerTick, HobbsStopsAtTenThousandHours)
{
    g_kova_on = 1;
    g_hobbs_time = 10000;
    g_hobbs_hundredths = 99;
    // Trace: 35 calls leave the hundredths at 99. The 36th wraps them to 0, but the hours stay at
    // 10000 instead of rising past the cap.
    for (int i = 0; i < 35; i++)
        host_unit_timers_tick(1000, 0);
    EXPECT_EQ(g_hobbs_hundredths, 99);
    host_unit_timers_tick(1000, 0);
    EXPECT_EQ(g_hobbs_hundredths, 0);
    EXPECT_EQ(g_hobbs_time, 10000);
}

TEST_F(TimerTick, HobbsCountsAHundredthEveryThirtySixSlowTicks)
{
    g_hobbs_time = 5;
    g_hobbs_hundredths = 99;
    struct Case { uint8_t kova; int32_t rpm; bool counts; };
    // With kova on, rpm 1000 counts and 999 does not; with kova off, even 5000 does not; with kova
    // on, -1 counts.
    const Case cases[] = {{1, 1000, true}, {1, 999, false}, {0, 5000, false}, {1, -1, true}};
    for (auto c : cases) {
        g_kova_on = c.kova;
        uint8_t before = g_hobbs_ticks;
        host_unit_timers_tick(c.rpm, 0);
        EXPECT_EQ(g_hobbs_ticks != before, c.counts) << "kova " << int(c.kova) << " rpm " << c.rpm;
    }
    g_kova_on = 1;
    g_hobbs_ticks = 0;
    // 36 one-second calls make one hundredth of an hour, carrying 5.99 hours to 6.00.
    for (int i = 0; i < 36; i++)
        host_unit_timers_tick(1000, 0);
    EXPECT_EQ(g_hobbs_time, 6);
    EXPECT_EQ(g_hobbs_hundredths, 0);
}

TEST_F(TimerTick, MaintenanceTimerEndsAtZeroAndStaysThere)
{
    g_kova_on = 1;
    g_maint_timer = 0;
    g_maint_minutes = 1;
    // A minute is 60 calls: after 59 the minute remains; the 60th takes it to 0:00.
    for (int i = 0; i < 59; i++)
        host_unit_timers_tick(1000, 0);
    EXPECT_EQ(g_maint_minutes, 1);
    host_unit_timers_tick(1000, 0);
    EXPECT_EQ(g_maint_timer, 0);
    EXPECT_EQ(g_maint_minutes, 0);
    // Once at 0:00, the maintenance timer does not wrap below zero.
    for (int i = 0; i < 120; i++)
        host_unit_timers_tick(1000, 0);
    EXPECT_EQ(g_maint_timer, 0);
    EXPECT_EQ(g_maint_minutes, 0);
}

TEST_F(TimerTick, AirframeTimerRunsAtTheFlightDetectSpeed)
{
    // With the defaults from cfg_set_defaults, an airspeed of 29 does not count and 30 does. A
    // minute of counting from 2:00 gives 1:59.
    g_airframe_timer = 2;
    g_airframe_minutes = 0;
    for (int i = 0; i < 60; i++)
        host_unit_timers_tick(0, 29);
    EXPECT_EQ(g_airframe_timer, 2);
    for (int i = 0; i < 60; i++)
        host_unit_timers_tick(0, 30);
    EXPECT_EQ(g_airframe_timer, 1);
    EXPECT_EQ(g_airframe_minutes, 59);
}

TEST_F(TimerTick, SlowTickRunsTheUnitTimers)
{
    g_kova_on = 1;
    g_rpm = 2400;
    g_maint_timer = 1;
    g_airframe_timer = 1;
    g_settings.flight_detect_asi = 0;   // counts at any speed
    // 60 slow ticks are 60 seconds: both timers drop from 1:00 to 0:59, and the Hobbs gains one
    // hundredth, since 60 seconds passes the 36-second mark once.
    slow_ticks(60);
    EXPECT_EQ(g_airframe_timer, 0);
    EXPECT_EQ(g_airframe_minutes, 59);
    EXPECT_EQ(g_maint_timer, 0);
    EXPECT_EQ(g_maint_minutes, 59);
    EXPECT_EQ(g_hobbs_hundredths, 1);
    // Resets the global so later tests start with the engine stopped.
    g_rpm = 0;
}

TEST_F(TimerTick, AltitudeSentenceEveryTwoSecondsIsEchoedToTheMemoOneSentenceLater)
{
    host_memo_clear();
    g_alt_out_text[0] = 0;
    g_settings.alt_out_protocol = 2;
    g_press_alt = 1250;

    slow_ticks(1);   // output off: nothing built, nothing shown
    EXPECT_TRUE(host_memo_lines().empty());
    EXPECT_STREQ(g_alt_out_text, "");

    g_settings.alt_out_enabled = 1;
    ticks(39);   // 50 ms ticks: the first sentence 2 s after the output is switched on
    EXPECT_STREQ(g_alt_out_text, "");
    EXPECT_TRUE(host_memo_lines().empty());
    ticks(1);
    // With protocol 2, a pressure altitude of 1250 is written as "ALT 01250" followed by a
    // carriage return.
    EXPECT_STREQ(g_alt_out_text, "ALT 01250\r");
    ASSERT_EQ(host_memo_lines().size(), 1u);
    // The memo echoes the previous sentence, so the first echo is the text from before this one
    // was built.
    EXPECT_EQ(host_memo_lines().back(), "") << "the first echo shows the sentence not yet built";

    g_press_alt = -120;
    slow_ticks(1);
    // A sentence is built every two slow ticks, so the odd second changes neither the text nor the
    // memo.
    EXPECT_STREQ(g_alt_out_text, "ALT 01250\r") << "nothing new one second later";
    EXPECT_EQ(host_memo_lines().size(), 1u);
    slow_ticks(1);
    EXPECT_EQ(host_memo_lines().back(), "ALT 01250\r");
    // A negative altitude keeps five characters, with the sign in the first.
    EXPECT_STREQ(g_alt_out_text, "ALT -0120\r");
    slow_ticks(2);
    EXPECT_EQ(host_memo_lines().back(), "ALT -0120\r");
    EXPECT_EQ(host_memo_lines().size(), 3u);

    // The altitude, the output setting and the memo are shared, so they are reset here for later
    // tests.
    g_press_alt = 0;
    g_settings.alt_out_enabled = 0;
    host_memo_clear();
}

// The window's timer events against a clock the test moves.
class TicksByElapsedTime : public TimerTick {
protected:
    // The tick clock reads s_now. Restarting the ticks at 1000 makes ticks fall due at 1050, 1100,
    // and so on.
    void SetUp() override
    {
        TimerTick::SetUp();
        host_tick_clock_set([] { return s_now; });
        s_now = 1000;
        host_ticks_restart();
    }
    // Puts the host back on its own clock.
    void TearDown() override { host_tick_clock_set(nullptr); }

    static int64_t s_now;
};

int64_t TicksByElapsedTime::s_now;

TEST_F(TicksByElapsedTime, ALateTimerEventRunsEveryTickThatFellDueUpToTheCap)
{
    struct Step {
        int64_t at;
        int ticks;
    };
    // Ticks fall due every 50 ms from 1000. One event runs every tick already due, but never more
    // than TICK_CATCH_UP_MAX, and after capping it schedules afresh from the time it ran.
    const Step steps[] = {
        {1049, 0},                    // not yet due
        {1050, 1},                    // on time
        {1120, 1},                    // a little late: still one
        {1290, 3},                    // late: the ticks of 1150, 1200 and 1250
        {1290, 0},                    // a second event at the same moment runs none
        {9000, TICK_CATCH_UP_MAX},    // a long stall is made up only to the cap...
        {9049, 0},                    // ...and the schedule starts afresh after it
        {9050, 1},
    };
    uint32_t before = g_tick_count;
    int total = 0;
    for (const auto &st : steps) {
        s_now = st.at;
        EXPECT_EQ(host_ticks_run_due(), st.ticks) << "at " << st.at;
        total += st.ticks;
    }
    // g_tick_count must rise by exactly the number of ticks reported, so each one reported has
    // actually run.
    EXPECT_EQ(g_tick_count - before, uint32_t(total));
}

TEST_F(TicksByElapsedTime, StopwatchKeepsRealTimeWhenEveryTimerEventComesLate)
{
    // The loop's last event is at 60930. The one at 61000 runs the ticks still owed, so no
    // stopwatch second is lost to the late events.
    g_timer_on = g_timer_running = g_timer_up = 1;
    // A busy loop lets the timer in only every 130 ms for a minute.
    for (int64_t t = 130; t < 60000; t += 130) {
        s_now = 1000 + t;
        host_ticks_run_due();
    }
    s_now = 1000 + 60000;
    host_ticks_run_due();
    EXPECT_EQ(g_timer_seconds, 60);
}

} // namespace
