// TIMERS SETUP: the Hobbs-code lock and its change, the timer entries, the page's values and
// the date and time fields.
#include <gtest/gtest.h>

#include <cstring>

#include "display/main_display.h"
#include "display/popups.h"
#include "display/screen.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "menus/timers_setup.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

namespace {

// PUSH on row 1 opens the Hobbs hours entry, behind the code lock when one is set; PUSH on row 2
// starts the code change.
constexpr uint8_t ROW_HOBBS_TIME = 1;
constexpr uint8_t ROW_HOBBS_CODE = 2;

// Each test starts on row 0 with the Hobbs hours and hundredths at zero. The stored code, the
// ticks and the other timers are not reset, so each test sets the ones it reads.
class TimersSetupTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        open_row(0);
        g_hobbs_time = 0;
        g_hobbs_hundredths = 0;
    }

    static void open_row(uint8_t row) { open(menu_timers_setup, row); }

    // Turns each digit (starting from 0) to the wanted one and pushes on to the next.
    void enter(const char *digits)
    {
        // Each character is its count of PLUS presses before PUSH, so "0352" presses 0, 3, 5 and 2
        // times. The presses add to what a digit already holds, so a preloaded digit must be
        // zeroed first.
        for (const char *d = digits; *d; d++) {
            for (int i = 0; i < *d - '0'; i++)
                press(KEY_PLUS);
            press(KEY_PUSH);
        }
    }
};

TEST_F(TimersSetupTest, WithoutACodeSetHobbsTimeOpensTheHoursAndTenths)
{
    // With code 0 there is no lock: 123 hours and 47 hundredths load as hour digits 0, 1, 2, 3 and
    // a tenths digit 4.
    g_settings.hobbs_code = 0;
    g_hobbs_time = 123;
    g_hobbs_hundredths = 47;
    open_row(ROW_HOBBS_TIME);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_hobbs_time_adjust);
    const uint8_t expected[5] = {0, 1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(g_code_digits, expected, 5), 0);
    EXPECT_EQ(g_menu_pos, 0);
}

TEST_F(TimersSetupTest, HobbsCodeUnlocksSetHobbsTimeOnlyWhenRight)
{
    struct Case { const char *entered; bool opens; };
    // Only 0352 opens the entry. The master 9406, which the code change accepts, does not open it
    // here, and neither does all zeros; each ends at result 0.
    const Case cases[] = {{"0352", true}, {"9067", false}, {"9406", false}, {"0000", false}};
    for (auto c : cases) {
        g_settings.hobbs_code = 352;
        g_hobbs_time = 77;
        open_row(ROW_HOBBS_TIME);
        press(KEY_PUSH);
        ASSERT_EQ(g_current_screen, menu_hobbs_code_enter) << c.entered;
        enter(c.entered);
        if (c.opens) {
            EXPECT_EQ(g_current_screen, menu_hobbs_time_adjust) << c.entered;
            // 77 hours fill the hour digits as 0, 0, 7, 7.
            EXPECT_EQ(g_code_digits[3], 7) << "the digits show the Hobbs time";
        } else {
            EXPECT_EQ(g_current_screen, menu_hobbs_code_result) << c.entered;
            EXPECT_EQ(g_code_result, 0) << c.entered;
            // SOFT4 returns to the list on row 2, not on the row the attempt began on.
            press(KEY_SOFT4);
            EXPECT_EQ(g_current_screen, menu_timers_setup) << c.entered;
            EXPECT_EQ(g_menu_pos, ROW_HOBBS_CODE) << c.entered;
        }
        // Passing the lock alone stores no hours.
        EXPECT_EQ(g_hobbs_time, 77) << c.entered;
    }
}

TEST_F(TimersSetupTest, ChangingTheCodeNeedsTheCurrentOrMasterCodeAndAMatchingConfirmation)
{
    struct Case { const char *current, *fresh, *confirm; uint16_t stored_after; int16_t result; };
    // A wrong current code skips the new-code and confirmation stages and ends at result 0. A
    // confirmation one digit off keeps 352.
    const Case cases[] = {
        {"0352", "1234", "1234", 1234, 1},
        {"9406", "0000", "0000", 0, 1},      // the master code; a new code 0 removes the lock
        {"1111", nullptr, nullptr, 352, 0},  // wrong current code
        {"0352", "1234", "1235", 352, 0},    // the confirmation differs
    };
    for (auto c : cases) {
        g_settings.hobbs_code = 352;
        open_row(ROW_HOBBS_CODE);
        press(KEY_PUSH);
        ASSERT_EQ(g_current_screen, menu_hobbs_code_current) << c.current;
        enter(c.current);
        if (c.fresh) {
            ASSERT_EQ(g_current_screen, menu_hobbs_code_new) << c.current;
            enter(c.fresh);
            ASSERT_EQ(g_current_screen, menu_hobbs_code_confirm) << c.fresh;
            enter(c.confirm);
        }
        EXPECT_EQ(g_current_screen, menu_hobbs_code_result) << c.current;
        EXPECT_EQ(g_code_result, c.result) << c.current;
        // Unary plus promotes the stored code to int for the comparison.
        EXPECT_EQ(+g_settings.hobbs_code, c.stored_after) << c.current;
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, menu_timers_setup);
        EXPECT_EQ(g_menu_pos, ROW_HOBBS_CODE);
    }

    // With the lock removed SET HOBBS TIME needs no code.
    open_row(ROW_HOBBS_TIME);
    // The last case left 352 stored, so the lock still holds until the code is set to 0 by hand.
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_hobbs_code_enter) << "lock still 352 after the last case";
    g_settings.hobbs_code = 0;
    open_row(ROW_HOBBS_TIME);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_hobbs_time_adjust);
}

TEST_F(TimersSetupTest, TimerEntriesSetTheTimersAndComeBackToTheirRow)
{
    // Entering 0, 1, 2, 3, 4 stores 123 hours and 40 hundredths, and ticks preset to 20 drop to 0.
    g_hobbs_ticks = 20;
    open_row(ROW_HOBBS_TIME);
    press(KEY_PUSH);
    enter("01234");
    EXPECT_EQ(g_hobbs_time, 123);
    EXPECT_EQ(g_hobbs_hundredths, 40);
    EXPECT_EQ(g_hobbs_ticks, 0);
    EXPECT_EQ(g_current_screen, menu_timers_setup);
    EXPECT_EQ(g_menu_pos, ROW_HOBBS_TIME);

    struct Case { uint8_t row; ScreenFn screen; uint16_t *timer; uint8_t *minutes; };
    // Rows 3 and 4 preload 5 hours, shown in the third digit. Typing 250 after zeroing that digit
    // stores 250 hours and resets the minutes.
    const Case cases[] = {{3, menu_maint_timer_adjust, &g_maint_timer, &g_maint_minutes},
                          {4, menu_airframe_timer_adjust, &g_airframe_timer, &g_airframe_minutes}};
    for (auto c : cases) {
        *c.timer = 5;
        *c.minutes = 33;
        open_row(c.row);
        press(KEY_PUSH);
        ASSERT_EQ(g_current_screen, c.screen);
        EXPECT_EQ(g_code_digits[2], 5) << "the digits start from the timer";
        // Without this, the 5 would remain under the 0 typed for this digit.
        g_code_digits[2] = 0;
        enter("250");
        EXPECT_EQ(*c.timer, 250) << "row " << int(c.row);
        EXPECT_EQ(*c.minutes, 0) << "row " << int(c.row);
        EXPECT_EQ(g_current_screen, menu_timers_setup);
        EXPECT_EQ(g_menu_pos, c.row);
    }
}

TEST_F(TimersSetupTest, ConfirmingTheHobbsTimeUnchangedKeepsEveryValueTheTimerCanHave)
{
    struct Case { uint16_t hours; uint8_t hundredths; };
    // The hours run up to UINT16_MAX, with the highest hundredths. Pushing through the unchanged
    // digits must return the exact hundredths, not their tenths, and must leave the ticks alone.
    const Case cases[] = {{0, 0}, {9999, 99}, {10000, 0}, {12345, 47}, {UINT16_MAX, 99}};
    for (auto c : cases) {
        g_hobbs_time = c.hours;
        g_hobbs_hundredths = c.hundredths;
        g_hobbs_ticks = 20;
        open_row(ROW_HOBBS_TIME);
        press(KEY_PUSH);
        ASSERT_EQ(g_current_screen, menu_hobbs_time_adjust) << c.hours;
        // The loop stops once the screen leaves the entry, so no push lands on the list.
        for (int push = 0; push < 8 && g_current_screen == menu_hobbs_time_adjust; push++)
            press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, menu_timers_setup) << c.hours;
        EXPECT_EQ(g_hobbs_time, c.hours);
        EXPECT_EQ(g_hobbs_hundredths, c.hundredths) << c.hours;
        EXPECT_EQ(g_hobbs_ticks, 20) << c.hours;
    }
}

TEST_F(TimersSetupTest, HobbsHoursPastFourDigitsGetAFifthDigit)
{
    g_hobbs_time = 12345;
    g_hobbs_hundredths = 47;
    open_row(ROW_HOBBS_TIME);
    press(KEY_PUSH);
    // Past 9999 a fifth hour digit appears: 1, 2, 3, 4, 5, then the tenth 4.
    const uint8_t shown[6] = {1, 2, 3, 4, 5, 4};
    EXPECT_EQ(std::memcmp(g_code_digits, shown, 6), 0);
    g_current_screen();
    EXPECT_TRUE(shows_text(165, 160, "1", 20, 1, 247)) << "the leading digit sits left of the four";
    EXPECT_TRUE(shows_text(276, 160, "4", 20, 1, 15)) << "the tenths stay where they were";

    struct Case { uint8_t first_digit; uint16_t hours; };
    // Only the leading digit changes. 7 would give 72345, past what uint16_t holds, and stores
    // UINT16_MAX. Any change sets the hundredths to the tenth times 10, here 40.
    const Case cases[] = {{2, 22345}, {6, 62345}, {7, UINT16_MAX}, {0, 2345}};
    for (auto c : cases) {
        g_hobbs_time = 12345;
        open_row(ROW_HOBBS_TIME);
        press(KEY_PUSH);
        // Reaching 0 from 1 relies on the 9 to 0 wrap checked in the next test.
        while (g_code_digits[0] != c.first_digit)
            press(KEY_PLUS);
        for (int push = 0; push < 6; push++)
            press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, menu_timers_setup);
        EXPECT_EQ(g_hobbs_time, c.hours) << int(c.first_digit);
        EXPECT_EQ(g_hobbs_hundredths, 40) << "a changed entry sets the tenths as shown";
    }
}

TEST_F(TimersSetupTest, DigitsWrapAndBackDiscardsTheEntry)
{
    g_settings.hobbs_code = 352;
    open_row(ROW_HOBBS_CODE);
    press(KEY_PUSH);
    press(KEY_MINUS);
    EXPECT_EQ(g_code_digits[0], 9);
    press(KEY_PLUS);
    EXPECT_EQ(g_code_digits[0], 0);

    struct Case { uint8_t row; uint8_t back_row; };
    // With no code, each row opens an entry, and rtc_source 0 makes row 8 present. SOFT2 after a
    // PLUS returns to that row and leaves the maintenance timer at 9.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {8, 8}};
    g_settings.rtc_source = 0;
    for (auto c : cases) {
        g_settings.hobbs_code = 0;
        g_maint_timer = 9;
        open_row(c.row);
        press(KEY_PUSH);
        ASSERT_NE(g_current_screen, menu_timers_setup) << "row " << int(c.row);
        press(KEY_PLUS);
        press(KEY_SOFT2);
        EXPECT_EQ(g_current_screen, menu_timers_setup) << "row " << int(c.row);
        EXPECT_EQ(g_menu_pos, c.back_row);
        EXPECT_EQ(g_maint_timer, 9);
    }
}

TEST_F(TimersSetupTest, PageValuesStepWithinTheirLimits)
{
    struct Case { uint8_t row; uint16_t step; uint8_t key; int64_t from, to; };
    // Row 0 steps the RPM by ten times g_menu_step and wraps between 100 and 99000, so 98950 plus
    // 100 comes to 100. Row 6 steps the UTC offset by 30 and stops at 780 and -780.
    const Case cases[] = {
        {0, 1, KEY_PLUS, 99000, 100}, {0, 1, KEY_MINUS, 100, 99000}, {0, 10, KEY_PLUS, 1000, 1100},
        {0, 1, KEY_MINUS, 1000, 990}, {0, 10, KEY_PLUS, 98950, 100},
        {6, 1, KEY_PLUS, 780, 780}, {6, 1, KEY_MINUS, -780, -780}, {6, 1, KEY_PLUS, 0, 30}, {6, 1, KEY_MINUS, 0, -30},
        {5, 1, KEY_PLUS, 1, 0}, {7, 1, KEY_MINUS, 0, 1},
    };
    for (auto c : cases) {
        // set and get let one table cover fields of different types; get falls through to
        // rtc_source for row 7.
        auto set = [&](int64_t v) {
            if (c.row == 0) g_settings.hobbs_min_rpm = uint32_t(v);
            if (c.row == 6) g_settings.utc_offset = int16_t(v);
            if (c.row == 5) g_settings.flight_timer_display = uint8_t(v);
            if (c.row == 7) g_settings.rtc_source = uint8_t(v);
        };
        auto get = [&]() -> int64_t {
            return c.row == 0 ? int64_t(g_settings.hobbs_min_rpm) : c.row == 6 ? g_settings.utc_offset
                 : c.row == 5 ? g_settings.flight_timer_display : g_settings.rtc_source;
        };
        set(c.from);
        open_row(c.row);
        g_menu_step = c.step;
        // PUSH starts editing before the key changes the value.
        press(KEY_PUSH);
        press(c.key);
        EXPECT_EQ(get(), c.to) << "row " << int(c.row) << " from " << c.from;
    }

    // Key 3 changes the RPM step on row 0 only.
    open_row(0);
    g_menu_step = 1;
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 10);
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 1);
    open_row(6);
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 1);
}

TEST_F(TimersSetupTest, SetDateAndTimeOnlyWithTheInternalClock)
{
    struct Case { uint8_t source; uint8_t rows; };
    // rtc_source 0 gives nine rows and 1 gives eight, so MINUS from row 0 wraps to the last row.
    const Case cases[] = {{0, 9}, {1, 8}};
    for (auto c : cases) {
        g_settings.rtc_source = c.source;
        open_row(0);
        press(KEY_MINUS);
        EXPECT_EQ(g_menu_pos, c.rows - 1) << "source " << int(c.source);
        press(KEY_PLUS);
        EXPECT_EQ(g_menu_pos, 0);
    }

    g_settings.rtc_source = 0;
    g_utc_time = DateTime{12, 34, 5, 6, 7, 2026};
    // Opening row 8 copies g_utc_time into g_rtc_set_time, which the field keys then edit.
    open_row(8);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_utc_datetime_set);
    EXPECT_EQ(g_rtc_set_time.year, 2026);
    EXPECT_EQ(g_rtc_set_time.minute, 34);
}

TEST_F(TimersSetupTest, DateAndTimeFieldsWrapAtTheirEnds)
{
    struct Case { uint8_t field; uint16_t step; uint8_t key; DateTime from; DateTime to; };
    // with changes one field of base. The fields are numbered as g_menu_pos numbers them on the
    // date screen, 0 for the year through 5 for the second.
    const DateTime base{0, 0, 0, 1, 1, 2050};
    auto with = [&](int field, int v) {
        DateTime t = base;
        switch (field) {
        case 0: t.year = uint16_t(v); break;
        case 1: t.month = uint8_t(v); break;
        case 2: t.day = uint8_t(v); break;
        case 3: t.hour = uint8_t(v); break;
        case 4: t.minute = uint8_t(v); break;
        default: t.second = uint8_t(v); break;
        }
        return t;
    };
    // A step of 10 that passes an end lands on the other end, not beyond it: 2095 goes to 2000 and
    // second 5 goes to 59.
    const Case cases[] = {
        {0, 1, KEY_PLUS, with(0, 2100), with(0, 2000)}, {0, 1, KEY_MINUS, with(0, 2000), with(0, 2100)},
        {0, 10, KEY_PLUS, with(0, 2095), with(0, 2000)}, {0, 10, KEY_PLUS, with(0, 2026), with(0, 2036)},
        {1, 1, KEY_PLUS, with(1, 12), with(1, 1)}, {1, 1, KEY_MINUS, with(1, 1), with(1, 12)},
        {2, 1, KEY_MINUS, with(2, 1), with(2, 31)}, {2, 1, KEY_PLUS, with(2, 31), with(2, 1)},
        {3, 1, KEY_PLUS, with(3, 23), with(3, 0)}, {3, 1, KEY_MINUS, with(3, 0), with(3, 23)},
        {4, 10, KEY_PLUS, with(4, 55), with(4, 0)}, {4, 1, KEY_MINUS, with(4, 0), with(4, 59)},
        {5, 10, KEY_MINUS, with(5, 5), with(5, 59)}, {5, 1, KEY_PLUS, with(5, 59), with(5, 0)},
    };
    for (auto c : cases) {
        g_rtc_set_time = c.from;
        // Setting the screen and field directly leaves only the key press under test to act.
        g_current_screen = menu_utc_datetime_set;
        g_menu_pos = c.field;
        g_menu_step = c.step;
        press(c.key);
        const DateTime &t = g_rtc_set_time;
        bool same = t.year == c.to.year && t.month == c.to.month && t.day == c.to.day && t.hour == c.to.hour &&
                    t.minute == c.to.minute && t.second == c.to.second;
        EXPECT_TRUE(same) << "field " << int(c.field) << " step " << c.step << " key " << int(c.key);
    }

    g_current_screen = menu_utc_datetime_set;
    g_menu_pos = 0;
    // Six pushes pass the six fields and return to row 8.
    for (int i = 0; i < 6; i++)
        press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_timers_setup);
    EXPECT_EQ(g_menu_pos, 8);
}

TEST_F(TimersSetupTest, BackAndExitLeaveTheTimersPage)
{
    // SOFT2 backs out to the main menu on its timers entry; SOFT1 jumps to the main display.
    open_row(3);
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_main);
    EXPECT_EQ(g_menu_pos, MAIN_MENU_TIMERS_ENTRY);
    open_row(3);
    press(KEY_SOFT1);
    EXPECT_EQ(g_current_screen, scr_main_display);
}

} // namespace
