// EFIS SETUP, its air-data pages and HORIZON SETUP: value stepping and limits, the V-speed
// order, the serial output's claim on the port, the encoder test, and the attitude actions.
#include <gtest/gtest.h>

#include <vector>

#include "display/main_display.h"
#include "display/screen.h"
#include "menus/efis_setup.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "menus/volts_oat_setup.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/ahrs_link.h"
#include "unitdata/air_data.h"
#include "unitdata/alt_output.h"
#include "unitdata/hal.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

namespace {

// Keeps a copy of the HAL hook table taken after the base setup and restores it before the base
// teardown, so hooks a test replaces, as the horizon test does, do not carry into the next test.
class EfisSetupTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        saved_hal_ = g_hal_host;
    }
    void TearDown() override
    {
        g_hal_host = saved_hal_;
        MenuTest::TearDown();
    }

    HalHost saved_hal_{};
};

// One field of a page: how to read and set it.
struct Field {
    int (*get)();
    void (*set)(int);
};

// The lambdas capture nothing, so they convert to the plain function pointers a Field holds; expr
// must therefore name a global. The getter widens to int and the setter casts back through type,
// so an int8_t field set to -125 reads back as -125.
#define FIELD(expr, type) Field{[]() { return int(expr); }, [](int v) { expr = type(v); }}

// Per case: defaults are reset, the page is opened on the row, the step and start value are set,
// and PUSH enters edit mode. The key is then pressed once per entry of after, with the value
// checked after each press. Editing must leave the cursor and the page where they were.
TEST_F(EfisSetupTest, ValuesStepWithinTheirLimits)
{
    struct Case {
        const char *what;
        ScreenFn page;
        uint8_t row;
        uint16_t step;
        Field field;
        int start;
        uint8_t key;
        std::vector<int> after;   // the value after each press
    };
    // Traces with Vne at 220 and step 10: span 445 + 10 = 455 is past 450, so it becomes 220, then
    // 230; 225 - 10 = 215 is below Vne, so it becomes 450, then 440. In view 15 - 10 = 5 is below
    // 10, so it becomes 100. Factor rows stop at their limit instead of wrapping.
    const Case cases[] = {
        {"VSI unit toggles", menu_vsi_setup, 0, 1, FIELD(g_settings.vsi_unit, uint8_t), 0, KEY_MINUS, {1, 0}},
        {"VSI scale wraps up", menu_vsi_setup, 1, 1, FIELD(g_settings.vsi_scale, uint8_t), 1, KEY_PLUS, {2, 0}},
        {"VSI scale wraps down", menu_vsi_setup, 1, 1, FIELD(g_settings.vsi_scale, uint8_t), 0, KEY_MINUS, {2}},
        {"VSI factor stops at 150", menu_vsi_setup, 2, 1, FIELD(g_calibration.vsi_cal, uint8_t), 149, KEY_PLUS, {150, 150}},
        {"VSI factor stops at 50", menu_vsi_setup, 2, 1, FIELD(g_calibration.vsi_cal, uint8_t), 51, KEY_MINUS, {50, 50}},
        {"speed unit wraps", menu_asi_setup, 1, 1, FIELD(g_settings.speed_unit, uint8_t), 2, KEY_PLUS, {0, 1}},
        {"filter wraps down", menu_asi_setup, 2, 1, FIELD(g_settings.asi_filter, uint8_t), 0, KEY_MINUS, {2}},
        // Vne stays 220: the span steps between it and 450.
        {"span past 450 gives Vne", menu_asi_setup, 3, 10, FIELD(g_settings.asi_span, uint16_t), 445, KEY_PLUS, {220, 230}},
        {"span below Vne gives 450", menu_asi_setup, 3, 10, FIELD(g_settings.asi_span, uint16_t), 225, KEY_MINUS, {450, 440}},
        {"span at Vne steps down to 450", menu_asi_setup, 3, 1, FIELD(g_settings.asi_span, uint16_t), 220, KEY_MINUS, {450}},
        {"span of 450 steps up to Vne", menu_asi_setup, 3, 1, FIELD(g_settings.asi_span, uint16_t), 450, KEY_PLUS, {220}},
        {"in view past 100 gives 10", menu_asi_setup, 4, 1, FIELD(g_settings.asi_in_view, uint8_t), 100, KEY_PLUS, {10}},
        {"in view below 10 gives 100", menu_asi_setup, 4, 10, FIELD(g_settings.asi_in_view, uint8_t), 15, KEY_MINUS, {100}},
        {"ASI factor stops at 150", menu_asi_setup, 12, 1, FIELD(g_calibration.asi_cal, uint8_t), 150, KEY_PLUS, {150}},
        {"ASI factor stops at 50", menu_asi_setup, 12, 1, FIELD(g_calibration.asi_cal, uint8_t), 50, KEY_MINUS, {50}},
        {"Vs alarm toggles", menu_asi_setup, 10, 1, FIELD(g_settings.vs_alarm_on, uint8_t), 1, KEY_PLUS, {0, 1}},
        {"altitude unit toggles", menu_altitude_setup, 0, 1, FIELD(g_settings.altitude_unit, uint8_t), 0, KEY_PLUS, {1, 0}},
        {"altitude factor stops at 126", menu_altitude_setup, 3, 1, FIELD(g_calibration.altitude_cal, int8_t), 125, KEY_PLUS, {126, 126}},
        {"altitude factor stops at -126", menu_altitude_setup, 3, 1, FIELD(g_calibration.altitude_cal, int8_t), -125, KEY_MINUS, {-126, -126}},
        {"slip sensitivity toggles", menu_horizon_setup, 2, 1, FIELD(g_settings.slip_sensitivity, uint8_t), 0, KEY_MINUS, {1, 0}},
        {"ground colour toggles", menu_horizon_setup, 7, 1, FIELD(g_settings.ground_color, uint8_t), 0, KEY_PLUS, {1, 0}},
        {"attitude source wraps down", menu_horizon_setup, 8, 1, FIELD(g_settings.attitude_source, uint8_t), 0, KEY_MINUS, {2, 1}},
        {"attitude source wraps up", menu_horizon_setup, 8, 1, FIELD(g_settings.attitude_source, uint8_t), 2, KEY_PLUS, {0}},
    };
    for (const auto &c : cases) {
        cfg_calibration_defaults();
        cfg_set_defaults();
        open(c.page, c.row);
        g_menu_step = c.step;
        c.field.set(c.start);
        press(KEY_PUSH);
        // Without edit mode PLUS and MINUS move the cursor, so the presses below would check
        // nothing; ASSERT ends the case here.
        ASSERT_EQ(g_menu_edit, 1) << c.what;
        for (size_t i = 0; i < c.after.size(); i++) {
            press(c.key);
            EXPECT_EQ(c.field.get(), c.after[i]) << c.what << ", press " << i + 1;
        }
        EXPECT_EQ(g_menu_pos, c.row) << c.what;
        EXPECT_EQ(g_current_screen, c.page) << c.what;
    }
}

// Vne climbs in steps of 10 from 200 up to the span, 250. The next press, 260, is past the span,
// so Vne drops to its lower neighbour Vno, 180.
TEST_F(EfisSetupTest, VSpeedsStayBetweenTheirNeighbours)
{
    g_settings.asi_span = 250;
    g_settings.vne = 200;
    g_settings.vno = 180;
    g_settings.vfe = 100;
    g_settings.vs1 = 60;
    g_settings.vs0 = 10;
    open(menu_asi_setup, 5);
    g_menu_step = 10;
    press(KEY_PUSH);
    for (int expected : {210, 220, 230, 240, 250, 180}) {
        press(KEY_PLUS);
        EXPECT_EQ(+g_settings.vne, expected);
    }

    struct Case { uint8_t row; uint8_t key; uint16_t SettingsRecord::*field; uint16_t start, to; };
    // Neighbours for every case: Vs0 10, Vs1 60, Vfe 100, Vno 170, Vne 180, step 10. Vs1 95 + 10
    // passes Vfe, so it takes Vs0. Vfe 65 - 10 = 55 is below Vs1, so it takes Vno. Vno 179 + 10 =
    // 189 passes Vne, so it takes Vfe. Vs0's floor is a fixed 10.
    const Case cases[] = {
        {9, KEY_MINUS, &SettingsRecord::vs0, 10, 60},     // Vs0 below 10 gives Vs1
        {9, KEY_PLUS, &SettingsRecord::vs0, 55, 10},      // past Vs1 gives 10
        {8, KEY_PLUS, &SettingsRecord::vs1, 95, 10},      // past Vfe gives Vs0
        {7, KEY_MINUS, &SettingsRecord::vfe, 65, 170},    // below Vs1 gives Vno
        {6, KEY_PLUS, &SettingsRecord::vno, 179, 100},    // past Vne (180) gives Vfe
    };
    // Set once outside the loop because no case edits Vne, and the Vno case needs it at 180.
    g_settings.vne = 180;
    g_menu_step = 10;
    for (auto c : cases) {
        g_settings.vs0 = 10;
        g_settings.vs1 = 60;
        g_settings.vfe = 100;
        g_settings.vno = 170;
        uint16_t start = c.start;
        std::memcpy(&(g_settings.*c.field), &start, sizeof start);
        open(menu_asi_setup, c.row);
        press(KEY_PUSH);
        press(c.key);
        uint16_t got;
        std::memcpy(&got, &(g_settings.*c.field), sizeof got);
        EXPECT_EQ(got, c.to) << "row " << int(c.row);
    }
}

// Switching the altitude serial output on clears every other user of the shared port. All of them
// are set first so that each clearing is checked.
TEST_F(EfisSetupTest, SerialOutputTakesThePortFromTheOtherDevices)
{
    g_settings.elec_system = 1;
    g_settings.co_monitor = 1;
    g_settings.page_enabled[6] = 1;
    g_settings.xpdr_type = 2;
    g_settings.nmea_out_enabled = 1;
    g_settings.alt_out_enabled = 0;
    open(menu_altitude_setup, 4);
    press(KEY_PUSH);
    press(KEY_PLUS);
    EXPECT_EQ(g_settings.alt_out_enabled, 1);
    EXPECT_EQ(g_settings.elec_system, 0);
    EXPECT_EQ(g_settings.co_monitor, 0);
    EXPECT_EQ(g_settings.page_enabled[6], 0);
    EXPECT_EQ(g_settings.xpdr_type, 0);
    EXPECT_EQ(g_settings.nmea_out_enabled, 0);

    // Off again leaves the others as they are.
    g_settings.co_monitor = 1;
    // Switching it off clears only its own flag; the CO monitor, set again just above, stays on.
    press(KEY_MINUS);
    EXPECT_EQ(g_settings.alt_out_enabled, 0);
    EXPECT_EQ(g_settings.co_monitor, 1);
}

// With the output off the page shows rows 0 to 4, and with it on rows 0 to 7; the cursor wraps
// over whichever set is shown. Rows 5 and 6 then wrap their choices over 0..5 and 0..3.
TEST_F(EfisSetupTest, AltitudeCursorWrapsOverTheRowsTheOutputShows)
{
    struct Case { uint8_t output; uint8_t from, key, to; };
    const Case cases[] = {{0, 0, KEY_MINUS, 4}, {0, 4, KEY_PLUS, 0}, {1, 0, KEY_MINUS, 7}, {1, 7, KEY_PLUS, 0}};
    for (auto c : cases) {
        g_settings.alt_out_enabled = c.output;
        open(menu_altitude_setup, c.from);
        press(c.key);
        EXPECT_EQ(g_menu_pos, c.to) << "output " << int(c.output) << " from " << int(c.from);
    }

    g_settings.alt_out_enabled = 1;
    struct Edit { uint8_t row, key; uint8_t SettingsRecord::*field; uint8_t from, to; };
    const Edit edits[] = {{5, KEY_PLUS, &SettingsRecord::alt_out_protocol, 5, 0},
                          {5, KEY_MINUS, &SettingsRecord::alt_out_protocol, 0, 5},
                          {6, KEY_MINUS, &SettingsRecord::alt_out_resolution, 0, 3},
                          {6, KEY_PLUS, &SettingsRecord::alt_out_resolution, 3, 0}};
    for (auto e : edits) {
        g_settings.*e.field = e.from;
        open(menu_altitude_setup, e.row);
        press(KEY_PUSH);
        press(e.key);
        EXPECT_EQ(g_settings.*e.field, e.to) << "row " << int(e.row);
    }
}

// PUSH on the warning screen starts the test at -1000, replacing the leftover 5000. PLUS walks the
// listed altitudes and wraps back to -1000, and MINUS from -1000 wraps to the last one, 30800.
TEST_F(EfisSetupTest, EncoderTestStepsThroughItsAltitudesFromMinus1000)
{
    g_settings.alt_out_enabled = 1;
    open(menu_altitude_setup, 7);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_alt_encoder_test_warning);
    g_encoder_test_alt = 5000;
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_alt_encoder_test);
    EXPECT_EQ(g_encoder_test_alt, -1000);

    press(KEY_MINUS);
    EXPECT_EQ(g_encoder_test_alt, 30800);
    press(KEY_PLUS);
    EXPECT_EQ(g_encoder_test_alt, -1000);
    for (int expected : {-900, -700, -400, -200, 800, 2800, 6800, 14800, 30800, -1000}) {
        press(KEY_PLUS);
        EXPECT_EQ(g_encoder_test_alt, expected);
    }
    // The altitude output sends the test altitude while the test screen is up, and only then.
    g_settings.alt_out_protocol = 2;
    g_encoder_test_alt = 2800;
    ser_alt_output();
    EXPECT_STREQ(g_alt_out_text, "ALT 02800\r");
    // Off the test screen, the output sends the pressure altitude instead.
    g_current_screen = menu_alt_encoder_test_warning;
    g_press_alt = 1500;
    ser_alt_output();
    EXPECT_STREQ(g_alt_out_text, "ALT 01500\r");
    g_press_alt = 0;
    g_current_screen = menu_alt_encoder_test;

    // PLUS from a value not on the list restarts at the list's first entry.
    g_encoder_test_alt = 1234;   // not on the list
    press(KEY_PLUS);
    EXPECT_EQ(g_encoder_test_alt, -1000);

    // SOFT2 returns to the altitude page on row 7, the row that started the test.
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_altitude_setup);
    EXPECT_EQ(g_menu_pos, 7);
}

// Drawing the page sets g_menu_top from the cursor. Row 12 scrolls the page to start at row 2, and
// once PLUS wraps the cursor to row 0 the next draw scrolls back to the top.
TEST_F(EfisSetupTest, AsiPageScrollsAndTheZeroRowLeavesTheScreen)
{
    open(menu_asi_setup, 12);
    g_current_screen();
    EXPECT_EQ(g_menu_top, 2);
    press(KEY_PLUS);
    EXPECT_EQ(g_menu_pos, 0);
    g_current_screen();
    EXPECT_EQ(g_menu_top, 0);
}

// The confirm screen starts on NO, so PUSH returns with asi_zero unchanged. PLUS selects YES, and
// PUSH then stores the raw ADC count, 1877. SOFT4 on the done message returns to row 0.
TEST_F(EfisSetupTest, ZeroAsiAsksFirstAndStoresTheRawCounts)
{
    g_asi_adc = 1877;
    int16_t before = g_calibration.asi_zero;
    open(menu_asi_setup, 0);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_asi_zero_confirm);
    press(KEY_PUSH);   // "NO"
    EXPECT_EQ(g_current_screen, menu_asi_setup);
    EXPECT_EQ(g_calibration.asi_zero, before);

    press(KEY_PUSH);
    press(KEY_PLUS);   // "YES"
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(g_calibration.asi_zero, 1877);
    press(KEY_SOFT4);
    EXPECT_EQ(g_current_screen, menu_asi_setup);
    EXPECT_EQ(g_menu_pos, 0);
}

// Tick on which the hook below sets g_ahrs_ack; 0 means it never does.
uint8_t s_answer_on_tick;

void tick_and_maybe_answer()
{
    g_ahrs_wait_ticks++;
    // Testing s_answer_on_tick first keeps 0 from ever matching, which gives the no-answer case.
    if (s_answer_on_tick && g_ahrs_wait_ticks == s_answer_on_tick)
        g_ahrs_ack = 1;
}

// Slip zero on row 1 does nothing without an attitude unit. With one, it stores the current slip,
// 37, and shows the done message. Row 9 shows the comm error when no acknowledgement comes and the
// done message when it comes on tick 4; SOFT1 returns to the page either way.
TEST_F(EfisSetupTest, HorizonActionsNeedTheAttitudeUnit)
{
    g_hal_host.process_messages = tick_and_maybe_answer;
    g_hal_host.serial_send_byte = nullptr;

    g_ahrs_present = 0;
    g_slip = 37;
    g_settings.slip_zero = 5;
    open(menu_horizon_setup, 1);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_horizon_setup) << "no attitude unit: nothing happens";
    EXPECT_EQ(+g_settings.slip_zero, 5);

    g_ahrs_present = 1;
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(+g_settings.slip_zero, 37);
    EXPECT_EQ(g_return_screen, menu_horizon_setup);

    struct Case { uint8_t answer_on_tick; ScreenFn shows; };
    const Case cases[] = {{0, scr_msg_comm_error}, {4, scr_msg_done}};
    for (auto c : cases) {
        s_answer_on_tick = c.answer_on_tick;
        open(menu_horizon_setup, 9);
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, c.shows) << "answer on tick " << int(c.answer_on_tick);
        press(KEY_SOFT1);
        EXPECT_EQ(g_current_screen, menu_horizon_setup);
    }
    // Reset here, because the fixture restores only g_hal_host.
    g_ahrs_present = 0;
    g_slip = 0;
}

// Each EFIS entry opens its page on row 0 with the step back at 1 from the 10 set here, and SOFT2
// returns to that entry. The EFIS menu's cursor wraps from 4 to 0 and back. Its SOFT2 lands on
// main entry 3, HORIZON SETUP's SOFT2 on main entry 6, and SOFT1 from a page goes to the main
// display.
TEST_F(EfisSetupTest, EfisMenuOpensItsPagesAndPagesComeBackToTheirEntry)
{
    struct Case { uint8_t entry; ScreenFn page; };
    const Case cases[] = {{0, menu_altitude_setup}, {1, menu_asi_setup}, {2, menu_vsi_setup},
                          {3, menu_volts_setup}, {4, menu_oat_setup}};
    for (auto c : cases) {
        open(menu_efis_setup, c.entry);
        g_menu_step = 10;
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, c.page);
        EXPECT_EQ(g_menu_pos, 0);
        EXPECT_EQ(g_menu_step, 1);
        press(KEY_SOFT2);
        EXPECT_EQ(g_current_screen, menu_efis_setup);
        EXPECT_EQ(g_menu_pos, c.entry);
    }
    open(menu_efis_setup, 4);
    press(KEY_PLUS);
    EXPECT_EQ(g_menu_pos, 0);
    press(KEY_MINUS);
    EXPECT_EQ(g_menu_pos, 4);
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_main);
    EXPECT_EQ(g_menu_pos, 3);

    open(menu_horizon_setup, 3);
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_main);
    EXPECT_EQ(g_menu_pos, 6);
    open(menu_vsi_setup, 1);
    press(KEY_SOFT1);
    EXPECT_EQ(g_current_screen, scr_main_display);
}

} // namespace
