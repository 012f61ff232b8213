// COMPASS SETUP: which rows the settings show, value stepping and limits, the tilt mode sent to
// the compass, the calibration screens' waits for the compass, and the quick menu's way back to
// a running in-flight calibration.
#include <gtest/gtest.h>

#include <vector>

#include "display/alarm_banner.h"
#include "display/main_display.h"
#include "display/quick_menus.h"
#include "display/screen.h"
#include "menus/compass_setup.h"
#include "menus/efis_setup.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/ahrs_link.h"
#include "unitdata/ahrs_replies.h"
#include "unitdata/gps.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"

namespace {

// Drives the compass setup menus and calibration screens through the menu fixture's open and press
// helpers, with two host HAL hooks replaced so that each byte sent to the compass lands in s_sent
// and each message-processing call advances g_ahrs_wait_ticks. A wait is answered by pointing
// s_reply_flag at a reply flag and s_reply_tick at the tick it should rise on. frames_sent splits
// the captured bytes back into payloads for comparison. SetUp clears this shared state before each
// test, but cases within one test share it and reset what they depend on themselves.
std::vector<uint8_t> s_sent;
// Which reply arrives on which tick of a wait (0: never).
uint8_t s_reply_tick;
// Flag the fake reply raises; while it is null no reply comes, whatever s_reply_tick holds.
uint8_t *s_reply_flag;

// Stands in for the serial send hook, keeping every byte in order so frames can be rebuilt
// afterwards.
void capture_byte(uint8_t b) { s_sent.push_back(b); }

// Stands in for message processing during a wait: each call is one tick, and the flag rises only
// when the counter equals s_reply_tick exactly, so a tick already passed never answers.
void tick_and_maybe_reply()
{
    g_ahrs_wait_ticks++;
    if (s_reply_tick && s_reply_flag && g_ahrs_wait_ticks == s_reply_tick)
        *s_reply_flag = 1;
}

// The command bytes of each frame sent (the byte after the 0x34 or 0x35 command group).
std::vector<std::vector<uint8_t>> frames_sent()
{
    std::vector<std::vector<uint8_t>> frames;
    // Looks for the 0x82 start byte; the i + 3 bound skips a start byte too near the end to carry
    // a header.
    for (size_t i = 0; i + 3 < s_sent.size(); i++) {
        if (s_sent[i] != 0x82)
            continue;
        // The byte two after the start is the payload length, so 0x82, x, 2, 0x34, 2 yields the
        // payload {0x34, 2}.
        uint8_t len = s_sent[i + 2];
        std::vector<uint8_t> payload(s_sent.begin() + long(i) + 3, s_sent.begin() + long(i) + 3 + len);
        frames.push_back(payload);
        i += 3 + len;
    }
    return frames;
}

// Fixture that installs the capturing hooks and zeroes the calibration globals and GPS variation,
// so each test starts with no calibration running and nothing sent.
class CompassSetupTest : public MenuTest {
protected:
    // The whole HAL structure is saved before two hooks are replaced, so TearDown can restore
    // every hook the base fixture set.
    void SetUp() override
    {
        MenuTest::SetUp();
        saved_hal_ = g_hal_host;
        g_hal_host.process_messages = tick_and_maybe_reply;
        g_hal_host.serial_send_byte = capture_byte;
        s_sent.clear();
        s_reply_tick = 0;
        s_reply_flag = nullptr;
        g_compass_cal_active = 0;
        g_compass_cal_state = 0;
        g_ahrs_rx_state = 0;
        g_gps_variation = 0;
    }
    // Clears g_current_screen so no screen pointer set by this test is left behind.
    void TearDown() override
    {
        g_hal_host = saved_hal_;
        g_compass_cal_active = 0;
        g_compass_cal_state = 0;
        g_gps_variation = 0;
        g_current_screen = nullptr;
        MenuTest::TearDown();
    }

    // Sets only the four settings that decide which rows are listed; tape, filter and manual
    // variation keep whatever an earlier case left.
    void settings(uint8_t display, uint8_t type, uint8_t heading, uint8_t variation)
    {
        g_settings.compass_display = display;
        g_settings.compass_type = type;
        g_settings.heading_mode = heading;
        g_settings.variation_mode = variation;
    }

    HalHost saved_hal_{};
};

using K = CompassRowKind;

// From the cases: display 0 lists only display and heading mode, type 0 adds the tilt, deviation
// and alignment rows while type 1 adds in-flight calibration, display 2 keeps type and tape only,
// and variation rows appear with heading mode 1, the manual one only with variation mode 1.
TEST_F(CompassSetupTest, RowsFollowDisplayTypeAndHeadingMode)
{
    struct Case {
        uint8_t display, type, heading, variation;
        std::vector<uint8_t> kinds;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {K::COMPASS_ROW_DISPLAY, K::COMPASS_ROW_HEADING_MODE}},
        {1, 0, 0, 0,
         {K::COMPASS_ROW_DISPLAY, K::COMPASS_ROW_TYPE, K::COMPASS_ROW_TAPE, K::COMPASS_ROW_TILT,
          K::COMPASS_ROW_DEVIATION_START, K::COMPASS_ROW_DEVIATION_CLEAR, K::COMPASS_ROW_ALIGNMENT,
          K::COMPASS_ROW_FILTER, K::COMPASS_ROW_HEADING_MODE}},
        {1, 1, 0, 0,
         {K::COMPASS_ROW_DISPLAY, K::COMPASS_ROW_TYPE, K::COMPASS_ROW_TAPE, K::COMPASS_ROW_IN_FLIGHT_CAL,
          K::COMPASS_ROW_FILTER, K::COMPASS_ROW_HEADING_MODE}},
        {2, 0, 1, 0,
         {K::COMPASS_ROW_DISPLAY, K::COMPASS_ROW_TYPE, K::COMPASS_ROW_TAPE, K::COMPASS_ROW_HEADING_MODE,
          K::COMPASS_ROW_VARIATION}},
        {0, 0, 1, 1,
         {K::COMPASS_ROW_DISPLAY, K::COMPASS_ROW_HEADING_MODE, K::COMPASS_ROW_VARIATION,
          K::COMPASS_ROW_MANUAL_VARIATION}},
    };
    for (const auto &c : cases) {
        settings(c.display, c.type, c.heading, c.variation);
        // Sized for the largest row count; only the first n entries are meaningful.
        uint8_t kinds[COMPASS_MAX_ROWS];
        uint8_t n = menu_compass_rows(kinds);
        EXPECT_EQ(std::vector<uint8_t>(kinds, kinds + n), c.kinds)
            << "display " << int(c.display) << " type " << int(c.type) << " heading " << int(c.heading);
    }
}

// MINUS from row 0 must wrap to the last listed row and PLUS back to 0; with heading mode 1 and
// variation mode 0 that is three rows, as the automatic variation text below them is not a row.
TEST_F(CompassSetupTest, CursorWrapsOverTheRowsShownAndNeverReachesTheAutoVariationLine)
{
    struct Case { uint8_t display, heading, variation, rows; };
    const Case cases[] = {{0, 0, 0, 2}, {1, 0, 0, 9}, {0, 1, 0, 3}};
    for (auto c : cases) {
        settings(c.display, 0, c.heading, c.variation);
        open(menu_compass_setup, 0);
        press(KEY_MINUS);
        EXPECT_EQ(g_menu_pos, c.rows - 1) << "rows " << int(c.rows);
        press(KEY_PLUS);
        EXPECT_EQ(g_menu_pos, 0) << "rows " << int(c.rows);
    }
}

// Negative variation reads W and positive E, split into degrees and minutes: -3.5 gives 3 degrees
// 30W, 12.25 gives 12 degrees 15E, and 4.9999 must round to 5 degrees 0E rather than 4 degrees 60.
TEST_F(CompassSetupTest, AutoVariationLineShowsDegreesMinutesAndSide)
{
    settings(0, 0, 1, 0);
    struct Case { float variation; const char *text; };
    const Case cases[] = {{-3.5f, "AUTO LOCAL VARIATION: 3\xB0" "30W"},
                          {12.25f, "AUTO LOCAL VARIATION: 12\xB0" "15E"},
                          {4.9999f, "AUTO LOCAL VARIATION: 5\xB0" "0E"}};
    for (auto c : cases) {
        g_gps_variation = c.variation;
        // Cleared so shows_text sees only what this case draws.
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        open(menu_compass_setup, 0);
        g_current_screen();
        EXPECT_TRUE(shows_text(100, 104, c.text, 8, GFX_ALIGN_LEFT, 15)) << c.text;
    }
}

// Each case enters edit mode with PUSH, presses one key and reads the field back; row indexes
// follow the listed rows, so row 3 is tilt with display 1 and type 0 but manual variation with
// heading and variation mode 1.
TEST_F(CompassSetupTest, ValuesStepWrapOrStopAtTheirLimits)
{
    struct Case {
        const char *what;
        uint8_t display, type, heading, variation;
        uint8_t row;
        uint8_t key;
        int start, expected;
        int (*get)();
        void (*set)(int);
    };
// Builds a getter and setter for one field, going through int so signed and unsigned fields share
// one signature.
#define FIELD(expr, type) [] { return int(expr); }, [](int v) { expr = type(v); }
    // Filter runs 0 to 3 and wraps both ways, manual variation steps by one and stops at 180 and
    // -180, and tilt, held in g_compass_cal_state, cycles 1 to 3 with 0 stepping up to 1.
    const Case cases[] = {
        {"display wraps up", 1, 0, 0, 0, 0, KEY_PLUS, 2, 0, FIELD(g_settings.compass_display, uint8_t)},
        {"display wraps down", 0, 0, 0, 0, 0, KEY_MINUS, 0, 2, FIELD(g_settings.compass_display, uint8_t)},
        {"type toggles", 1, 0, 0, 0, 1, KEY_PLUS, 0, 1, FIELD(g_settings.compass_type, uint8_t)},
        {"tape wraps", 1, 0, 0, 0, 2, KEY_PLUS, 2, 0, FIELD(g_settings.compass_tape, uint8_t)},
        {"filter wraps over four", 1, 0, 0, 0, 7, KEY_PLUS, 3, 0, FIELD(g_settings.compass_filter, uint8_t)},
        {"filter wraps down", 1, 0, 0, 0, 7, KEY_MINUS, 0, 3, FIELD(g_settings.compass_filter, uint8_t)},
        {"heading mode toggles", 0, 0, 0, 0, 1, KEY_MINUS, 0, 1, FIELD(g_settings.heading_mode, uint8_t)},
        {"variation mode toggles", 0, 0, 1, 0, 2, KEY_PLUS, 0, 1, FIELD(g_settings.variation_mode, uint8_t)},
        {"manual variation up", 0, 0, 1, 1, 3, KEY_PLUS, -5, -4, FIELD(g_settings.variation_manual, int16_t)},
        {"manual variation stops at 180", 0, 0, 1, 1, 3, KEY_PLUS, 180, 180, FIELD(g_settings.variation_manual, int16_t)},
        {"manual variation stops at -180", 0, 0, 1, 1, 3, KEY_MINUS, -180, -180, FIELD(g_settings.variation_manual, int16_t)},
        {"tilt 3 up is 1", 1, 0, 0, 0, 3, KEY_PLUS, 3, 1, FIELD(g_compass_cal_state, uint8_t)},
        {"tilt 1 down is 3", 1, 0, 0, 0, 3, KEY_MINUS, 1, 3, FIELD(g_compass_cal_state, uint8_t)},
        {"tilt unknown up is 1", 1, 0, 0, 0, 3, KEY_PLUS, 0, 1, FIELD(g_compass_cal_state, uint8_t)},
    };
#undef FIELD
    for (const auto &c : cases) {
        settings(c.display, c.type, c.heading, c.variation);
        c.set(c.start);
        open(menu_compass_setup, c.row);
        press(KEY_PUSH);
        EXPECT_EQ(g_menu_edit, 1) << c.what;
        press(c.key);
        EXPECT_EQ(c.get(), c.expected) << c.what;
        EXPECT_EQ(g_menu_pos, c.row) << c.what << ": the cursor stays while editing";
    }
}

// One PLUS on the tilt row from mode 3 must send command 10 carrying the new mode 1 at once, with
// no confirming PUSH.
TEST_F(CompassSetupTest, TiltModeGoesToTheCompassAtOnce)
{
    settings(1, 0, 0, 0);
    g_compass_cal_state = 3;
    open(menu_compass_setup, 3, 1);
    press(KEY_PLUS);
    const std::vector<std::vector<uint8_t>> expected = {{0x34, 10, 1}};
    EXPECT_EQ(frames_sent(), expected);
}

// A manual variation of -5 reads as 5 degrees with W; the sign becomes the side letter.
TEST_F(CompassSetupTest, ManualVariationReadsDegreesAndSide)
{
    settings(0, 0, 1, 1);
    g_settings.variation_manual = -5;
    open(menu_compass_setup, 0);
    g_current_screen();
    EXPECT_TRUE(shows_text(100, 104, "MANUAL LOCAL VARIATION: 5\xB0W", 8, GFX_ALIGN_LEFT, 15));
}

// Each action screen opens with its cursor at 0, and leaving it without acting returns to the
// setup row it came from with nothing sent.
TEST_F(CompassSetupTest, ActionRowsOpenTheirScreensAndComeBackToTheirRow)
{
    struct Case { uint8_t row; ScreenFn screen; uint8_t back_key; uint8_t back_row; };
    const Case cases[] = {{4, menu_compass_deviation_start_confirm, KEY_PUSH, 4},
                          {5, menu_compass_deviation_clear_confirm, KEY_PUSH, 5},
                          {6, menu_compass_alignment, KEY_SOFT2, 6}};
    settings(1, 0, 0, 0);
    for (auto c : cases) {
        open(menu_compass_setup, c.row);
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, c.screen) << "row " << int(c.row);
        EXPECT_EQ(g_menu_pos, 0);
        press(c.back_key);   // "NO" on the confirmations, BACK on the alignment
        EXPECT_EQ(g_current_screen, menu_compass_setup) << "row " << int(c.row);
        EXPECT_EQ(g_menu_pos, c.back_row);
        EXPECT_TRUE(s_sent.empty()) << "nothing goes to the compass on the way back";
    }
}

// The start resends command 2 every other tick until the magnetometer flag rises, so reply tick 2
// gives (2 + 1) / 2 = 1 send; DONE then sends 3 and CANCEL 4 and both wait for a heading frame.
// Silence at either wait shows the communication error, whose return is the setup page on row 4.
TEST_F(CompassSetupTest, DeviationCalibrationWaitsForTheCompassFrames)
{
    struct Case {
        const char *what;
        uint8_t mag_tick;       // tick of the first magnetometer frame (0: never)
        uint8_t heading_tick;   // tick of the heading frame that ends the calibration
        uint8_t choice;         // 0 CANCEL, 1 DONE
        ScreenFn after_start;
        ScreenFn at_end;
        uint8_t end_command;
    };
    const Case cases[] = {
        {"compass answers, DONE", 2, 3, 1, menu_compass_deviation_calibrate, scr_msg_done, 3},
        {"compass answers, CANCEL", 1, 1, 0, menu_compass_deviation_calibrate, scr_msg_done, 4},
        {"compass silent at the start", 0, 0, 1, scr_msg_comm_error, nullptr, 0},
        {"compass silent at the end", 1, 0, 1, menu_compass_deviation_calibrate, scr_msg_comm_error, 3},
    };
    settings(1, 0, 0, 0);
    for (const auto &c : cases) {
        s_sent.clear();
        open(menu_compass_deviation_start_confirm, 0);
        press(KEY_PLUS);   // "YES"
        // Armed only after YES, since that press just moves the cursor and the PUSH below starts
        // the wait.
        s_reply_tick = c.mag_tick;
        s_reply_flag = &g_compass_mag_frame;
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, c.after_start) << c.what;
        // With no reply the wait runs to AHRS_WAIT_TICKS, and PUSH on the error screen goes back
        // to the deviation row.
        if (c.mag_tick == 0) {
            EXPECT_EQ(g_ahrs_wait_ticks, AHRS_WAIT_TICKS) << c.what << ": gives up after two seconds";
            EXPECT_EQ(frames_sent().size(), 10u) << c.what << ": every other tick for the first second";
            EXPECT_EQ(g_return_screen, menu_compass_setup);
            press(KEY_PUSH);
            EXPECT_EQ(g_current_screen, menu_compass_setup) << c.what;
            EXPECT_EQ(g_menu_pos, 4) << c.what;
            continue;
        }
        EXPECT_EQ(frames_sent().size(), (c.mag_tick + 1u) / 2) << c.what << ": one send each two ticks";
        EXPECT_EQ(frames_sent().back(), (std::vector<uint8_t>{0x34, 2})) << c.what << ": command 1";
        EXPECT_EQ(g_menu_pos, 0) << c.what << ": CANCEL first";
        // The calibration screen opens on CANCEL, so one PLUS selects DONE.
        if (c.choice == 1)
            press(KEY_PLUS);
        // Cleared so the frames checked below come only from the end wait.
        s_sent.clear();
        s_reply_tick = c.heading_tick;
        s_reply_flag = &g_compass_heading_frame;
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, c.at_end) << c.what;
        EXPECT_EQ(frames_sent().back(), (std::vector<uint8_t>{0x34, c.end_command})) << c.what;
        EXPECT_EQ(g_menu_pos, 4) << c.what;
        EXPECT_EQ(g_return_screen, menu_compass_setup) << c.what;
    }
}

// Clearing deviation and each alignment row send one command and wait for g_ahrs_ack: an ack shows
// the done message, silence the error, and either returns to the page the action came from. The
// alignment row index goes into the third payload byte, so row 3 sends {0x34, 21, 3}.
TEST_F(CompassSetupTest, ClearAndAlignmentWaitForTheAcknowledgement)
{
    struct Case {
        const char *what;
        ScreenFn screen;
        uint8_t row;
        uint8_t ack_tick;
        std::vector<uint8_t> payload;
        ScreenFn shows;
        ScreenFn returns_to;
    };
    const Case cases[] = {
        {"clear deviation", menu_compass_deviation_clear_confirm, 1, 2, {0x34, 1}, scr_msg_done, menu_compass_setup},
        {"clear deviation, silent", menu_compass_deviation_clear_confirm, 1, 0, {0x34, 1}, scr_msg_comm_error,
         menu_compass_setup},
        {"set north", menu_compass_alignment, 0, 1, {0x34, 21, 0}, scr_msg_done, menu_compass_alignment},
        {"set west", menu_compass_alignment, 3, 1, {0x34, 21, 3}, scr_msg_done, menu_compass_alignment},
        {"clear alignment, silent", menu_compass_alignment, 4, 0, {0x34, 21, 4}, scr_msg_comm_error,
         menu_compass_alignment},
    };
    for (const auto &c : cases) {
        s_sent.clear();
        s_reply_tick = c.ack_tick;
        s_reply_flag = &g_ahrs_ack;
        open(c.screen, c.row);
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, c.shows) << c.what;
        EXPECT_EQ(g_return_screen, c.returns_to) << c.what;
        // ASSERT stops the case before back() would read from an empty list.
        ASSERT_FALSE(frames_sent().empty()) << c.what;
        EXPECT_EQ(frames_sent().back(), c.payload) << c.what;
    }
}

// Row 3 with display 1 and type 1 toggles on g_compass_cal_active: idle, it sends 50 and an ack
// marks the calibration active and shows the main display; active, it sends 51 and an ack clears
// the flag. Without an ack the flag keeps its value and the error screen shows.
TEST_F(CompassSetupTest, InFlightCalibrationStartsAndEndsOnTheCompassAcknowledgement)
{
    settings(1, 1, 0, 0);
    struct Case {
        const char *what;
        uint8_t active_before;
        uint8_t ack_tick;
        uint8_t active_after;
        ScreenFn shows;
        uint8_t command;
    };
    const Case cases[] = {
        {"start acknowledged", 0, 1, 1, scr_main_display, 50},
        {"start unanswered", 0, 0, 0, scr_msg_comm_error, 50},
        {"end acknowledged", 1, 3, 0, scr_msg_done, 51},
        {"end unanswered", 1, 0, 1, scr_msg_comm_error, 51},
    };
    for (const auto &c : cases) {
        s_sent.clear();
        g_compass_cal_active = c.active_before;
        s_reply_tick = c.ack_tick;
        s_reply_flag = &g_ahrs_ack;
        open(menu_compass_setup, 3);   // display, type, tape, then the calibration
        press(KEY_PUSH);
        EXPECT_EQ(g_compass_cal_active, c.active_after) << c.what;
        EXPECT_EQ(g_current_screen, c.shows) << c.what;
        EXPECT_EQ(frames_sent().back(), (std::vector<uint8_t>{0x34, c.command})) << c.what;
    }
}

// Without a calibration the quick menu opens the main menu; with one it opens the compass page, on
// row 3 only while the calibration row is still listed, otherwise on row 0.
TEST_F(CompassSetupTest, QuickMenuDuringInFlightCalibrationOpensTheCalibrationRow)
{
    // Display, type, then which page opens and on which row; the compass settings may have been
    // changed since the calibration started.
    struct Case { const char *what; uint8_t active, display, type; ScreenFn screen; uint8_t row; };
    const Case cases[] = {
        {"no calibration", 0, 1, 1, menu_main, 0},
        {"calibration row shown", 1, 1, 1, menu_compass_setup, 3},
        {"ground calibration chosen since", 1, 1, 0, menu_compass_setup, 0},
        {"GPS track chosen since", 1, 2, 1, menu_compass_setup, 0},
        {"compass display off since", 1, 0, 1, menu_compass_setup, 0},
    };
    for (auto c : cases) {
        settings(c.display, c.type, 0, 0);
        g_compass_cal_active = c.active;
        // A stale cursor of 7 proves every path sets the row rather than leaving it.
        g_menu_pos = 7;
        pop_quick_menu_open_main_menu();
        EXPECT_EQ(g_current_screen, c.screen) << c.what;
        EXPECT_EQ(g_menu_pos, c.row) << c.what;
    }
}

} // namespace
