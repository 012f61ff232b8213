/*
 * Tests that the alarm lamp follows the volts alarm the unit shows. SetUp builds a host with only
 * the air-data alarms enabled. It sets steady temperature and volts inputs and runs two passes, so
 * each test starts with no alarm raised. Each test then sets the volts input to zero and runs
 * main-loop passes, checking the LED flag, the acknowledgement and the lamp.
 */
#include <gtest/gtest.h>

#include "display/alarm_banner.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "host/core/controls.h"
#include "host/core/host.h"
#include "host/headless/script.h"
#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

namespace {

// A front end with no callbacks, so passes present nothing and let no messages in.
const HostFrontEnd kQuiet = {nullptr, nullptr};

// A screen that does nothing, standing for any screen other than the main display.
void other_screen() {}

// Passes of a running unit with alarms on and quiet air data but for the volts.
class AlarmLamp : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_create(&kQuiet);
        cfg_calibration_defaults();
        cfg_set_defaults();
        // Only the air-data alarms: engine, tank and auxiliary inputs stay quiet.
        g_settings.map_display = 0;
        g_settings.tank1_mode = g_settings.tank2_mode = 2;
        g_settings.fuel_press_display = 0;
        for (uint8_t &type : g_settings.aux_slot_type)
            type = AUX_OFF;
        g_current_screen = scr_main_display;
        g_main_page_index = 0;
        g_popup_timeout = 0;
        g_alarm_holdoff = 0;
        host_controls_reset();
        host_control_set("CheckBox7", 1);   // "Alarms Active"
        g_alarm_flags = g_alarm_ack = 0;
        g_alarm_led = 0;
        g_key_event = 0;
        g_oat_adc = 2360;       // 15 C
        g_volts_adc = 1700;     // 13.6 V
        // The filter holds four times the raw reading, so it starts settled at 13.6 V instead of
        // climbing from zero and raising a low-volts alarm.
        g_volts_filter = 4 * 1700;
        host_main_loop_pass();
        host_main_loop_pass();
        ASSERT_EQ(g_alarm_flags, 0u);
    }
    void TearDown() override
    {
        host_controls_reset();
        g_current_screen = scr_main_display;
        // host_create in SetUp installed kQuiet, so the script's front end is put back for the
        // tests that follow.
        script_install_front_end();
    }
};

TEST_F(AlarmLamp, LampFollowsTheShownAlarmOnePassLater)
{
    EXPECT_FALSE(host_alarm_lamp_red());
    g_volts_adc = 0;
    g_volts_filter = 0;
    host_main_loop_pass();
    EXPECT_EQ(g_alarm_led, 1);
    EXPECT_FALSE(host_alarm_lamp_red()) << "the lamp is painted at the start of the next pass";
    host_main_loop_pass();
    EXPECT_TRUE(host_alarm_lamp_red());

    host_key_click(KEY_SOFT5);
    host_main_loop_pass();
    EXPECT_EQ(g_main_page_index, 0) << "the key acknowledged the alarm instead of paging";
    EXPECT_EQ(g_alarm_ack, ALARM_VOLTS);
    host_main_loop_pass();
    host_main_loop_pass();
    EXPECT_FALSE(host_alarm_lamp_red()) << "acknowledged, the volts stay low but the lamp goes out";
}

TEST_F(AlarmLamp, OtherScreensGetTheBannerFromTheMainLoop)
{
    g_current_screen = other_screen;
    g_volts_adc = 0;
    g_volts_filter = 0;
    host_main_loop_pass();
    EXPECT_EQ(g_alarm_led, 1);
    // Off the main display the banner still takes the key and consumes it, so g_key_event ends at
    // 0.
    host_key_click(KEY_SOFT1);
    host_main_loop_pass();
    EXPECT_EQ(g_alarm_ack, ALARM_VOLTS);
    EXPECT_EQ(g_key_event, 0);
}

TEST_F(AlarmLamp, AlarmsSwitchedOffPutTheLampOut)
{
    g_volts_adc = 0;
    g_volts_filter = 0;
    host_main_loop_pass();
    host_main_loop_pass();
    EXPECT_TRUE(host_alarm_lamp_red());
    // Switching "Alarms Active" off puts the lamp out within two passes and also clears the
    // acknowledgement.
    host_control_set("CheckBox7", 0);
    host_main_loop_pass();
    host_main_loop_pass();
    EXPECT_FALSE(host_alarm_lamp_red());
    EXPECT_EQ(g_alarm_ack, 0u);
}

} // namespace
