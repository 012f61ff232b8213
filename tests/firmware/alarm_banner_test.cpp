/*
 * Drives the alarm banner and its message boxes over a blank frame, then checks both the global
 * words and the pixels left behind. alarm_banner picks the highest-priority unacknowledged alarm
 * from g_alarm_flags and lights g_alarm_led while one remains. It draws that alarm's box only when
 * the main display is the current screen. On a soft or push key it acknowledges that alarm, or
 * clears it when it has no text, and consumes the key. alarm_text builds each wording from live
 * readings and settings, so the text changes with which side of a limit a value sits on.
 */
#include <string>
#include <vector>

#include "display/alarm_banner.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/engine.h"
#include "unitdata/flight_log.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"

namespace {

// An empty screen function, so the current or return screen can be something other than the main
// display.
void other_screen() {}

// The main display's banner over a blank frame, factory settings, no alarms.
class AlarmBannerTest : public FrameTest {
protected:
    // Each test starts on page 0 of the main display with no key pending, because alarm_banner
    // draws only there and reacts to any key in g_key_event.
    void SetUp() override
    {
        FrameTest::SetUp();
        cfg_calibration_defaults();
        cfg_set_defaults();
        g_alarm_flags = 0;
        g_alarm_ack = 0;
        g_alarm_led = 0;
        g_key_event = 0;
        g_main_page_index = 0;
        g_current_screen = scr_main_display;
        g_flight_running = 0;
    }

    // Restores the main display so a test that switched screens does not change the next one.
    void TearDown() override { g_current_screen = scr_main_display; }

    static std::string text_of(uint32_t bit)
    {
        char text[40];
        // Returns "(none)" when alarm_text reports no text for the bit, so a missing text can be
        // told apart from an empty one.
        return alarm_text(bit, text, sizeof text) ? std::string(text) : std::string("(none)");
    }

    // The red fill's top row at the centre column, over the box's offset for the page.
    static bool box_shown() { return at(240, g_main_page_index <= 4 ? 67 : 114) == 247; }
};

TEST_F(AlarmBannerTest, AlarmsAreShownAndAcknowledgedInPriorityOrder)
{
    const std::vector<uint32_t> order = {
        ALARM_SPARE, ALARM_AUTOPILOT, ALARM_AIRSPEED, ALARM_TANK1, ALARM_TANK2, ALARM_RPM, ALARM_ROTOR,
        ALARM_EGT_CHT, ALARM_MAP, ALARM_VOLTS, ALARM_OAT, ALARM_CO, ALARM_FUEL_PRESS, ALARM_CURRENT,
        ALARM_WAYPOINT, ALARM_AUX0, ALARM_AUX0 << 1, ALARM_AUX0 << 2, ALARM_AUX0 << 3,
    };
    uint32_t all = 0;
    for (uint32_t bit : order)
        all |= bit;
    g_alarm_flags = all;
    for (uint32_t bit : order) {
        // Each pass presses one soft key with every alarm raised. Exactly one bit must change
        // across the two words, in the listed order, whether it was acknowledged or, for bits
        // without text, cleared.
        uint32_t flags = g_alarm_flags, ack = g_alarm_ack;
        g_key_event = KEY_SOFT3;
        alarm_banner();
        EXPECT_EQ(g_key_event, 0);
        EXPECT_EQ(g_alarm_led, 1);
        uint32_t changed = (flags ^ g_alarm_flags) | (ack ^ g_alarm_ack);
        EXPECT_EQ(changed, bit) << std::hex << "expected 0x" << bit;
    }
    // With everything acknowledged and no key pending, the lamp goes dark.
    alarm_banner();
    EXPECT_EQ(g_alarm_led, 0) << "everything acknowledged";
}

TEST_F(AlarmBannerTest, AirspeedShowsBeforeVoltsAndTheKeyMovesOnToVolts)
{
    g_alarm_flags = ALARM_AIRSPEED | ALARM_VOLTS;
    alarm_banner();
    EXPECT_TRUE(box_shown());
    EXPECT_EQ(g_alarm_ack, 0u) << "no key, no acknowledgement";
    g_key_event = KEY_SOFT1;
    alarm_banner();
    EXPECT_EQ(g_alarm_ack, ALARM_AIRSPEED);
    EXPECT_EQ(g_key_event, 0);
    // The push key acknowledges just as the soft keys do.
    g_key_event = KEY_PUSH;
    alarm_banner();
    EXPECT_EQ(g_alarm_ack, ALARM_AIRSPEED | ALARM_VOLTS);
}

TEST_F(AlarmBannerTest, AcknowledgedAlarmStaysSilentAndDark)
{
    g_alarm_flags = ALARM_VOLTS;
    g_alarm_ack = ALARM_VOLTS;
    alarm_banner();
    EXPECT_EQ(g_alarm_led, 0);
    EXPECT_FALSE(box_shown());
}

TEST_F(AlarmBannerTest, BitsWithoutTextAreClearedByTheKeyInsteadOfAcknowledged)
{
    // These bits light the lamp but draw no box. The key clears the flag itself and leaves the
    // acknowledgement word empty.
    for (uint32_t bit : {ALARM_SPARE, ALARM_AUTOPILOT}) {
        g_alarm_flags = bit;
        g_alarm_ack = 0;
        alarm_banner();
        EXPECT_EQ(g_alarm_led, 1);
        EXPECT_FALSE(box_shown()) << "no box for 0x" << std::hex << bit;
        g_key_event = KEY_SOFT2;
        alarm_banner();
        EXPECT_EQ(g_alarm_flags, 0u);
        EXPECT_EQ(g_alarm_ack, 0u);
    }
}

TEST_F(AlarmBannerTest, BoxIsSteadyInBothBlinkPhases)
{
    g_alarm_flags = ALARM_OAT;
    for (uint8_t blink : {0, 1}) {
        // The frame is cleared each pass so a box drawn in the previous phase cannot satisfy the
        // check.
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_blink = blink;
        alarm_banner();
        EXPECT_TRUE(box_shown()) << "blink " << int(blink);
    }
}

TEST_F(AlarmBannerTest, BoxIs47PixelsHigherOverPages0To4)
{
    g_alarm_flags = ALARM_VOLTS;
    struct Case { uint8_t page; int fill_top; };
    const Case cases[] = {{0, 67}, {4, 67}, {5, 114}, {8, 114}};
    // The fill spans 45 rows from its top, so top + 44 is still fill, with frame on the row above
    // and the row below.
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_main_page_index = c.page;
        alarm_banner();
        EXPECT_EQ(at(240, c.fill_top), 247) << "page " << int(c.page);
        EXPECT_EQ(at(240, c.fill_top - 1), 15) << "frame above the fill, page " << int(c.page);
        EXPECT_EQ(at(240, c.fill_top + 44), 247) << "page " << int(c.page);
        EXPECT_EQ(at(240, c.fill_top + 45), 15) << "frame below the fill, page " << int(c.page);
    }
}

TEST_F(AlarmBannerTest, OverOtherScreensNoBoxButLampAndAcknowledgement)
{
    // Away from the main display the same key handling runs, but the frame stays blank for both
    // the waypoint and the volts alarm.
    g_current_screen = other_screen;
    for (uint32_t bit : {ALARM_WAYPOINT, ALARM_VOLTS}) {
        g_alarm_flags = bit;
        g_alarm_ack = 0;
        g_key_event = KEY_SOFT4;
        alarm_banner();
        EXPECT_EQ(g_alarm_led, 1);
        EXPECT_EQ(g_alarm_ack, bit);
        EXPECT_EQ(g_key_event, 0);
        EXPECT_TRUE(lit().empty()) << "nothing drawn for 0x" << std::hex << bit;
    }
}

TEST_F(AlarmBannerTest, TextsFollowTheLowOrHighSide)
{
    SettingsRecord &s = g_settings;
    // The airspeed text depends on flight: at 10 mph on the ground it reads high, and in flight it
    // reads low.
    g_ias = 10;
    EXPECT_EQ(text_of(ALARM_AIRSPEED), "AIRSPEED HIGH") << "slow on the ground";
    g_flight_running = 1;
    EXPECT_EQ(text_of(ALARM_AIRSPEED), "AIRSPEED LOW");
    EXPECT_EQ(text_of(ALARM_TANK1), "FUEL LEVEL 1");
    EXPECT_EQ(text_of(ALARM_TANK2), "FUEL LEVEL 2");
    g_rpm = 6000;
    EXPECT_EQ(text_of(ALARM_RPM), "ENGINE RPM HIGH");
    // RPM reads low only with its low alarm enabled and a low speed. The label index picks the
    // word before RPM, and an index past the table leaves just the leading space.
    s.rpm1_low_alarm_on = 1;
    g_rpm = 400;
    EXPECT_EQ(text_of(ALARM_RPM), "ENGINE RPM LOW");
    s.rpm1_label = 2;
    EXPECT_EQ(text_of(ALARM_RPM), "PROP RPM LOW");
    s.rpm1_label = 200;
    EXPECT_EQ(text_of(ALARM_RPM), " RPM LOW") << "a label index beyond the table shows no label";
    EXPECT_EQ(text_of(ALARM_ROTOR), "ROTOR RPM HIGH");
    EXPECT_EQ(text_of(ALARM_EGT_CHT), "EGT/CHT HIGH");
    g_map = 200;
    EXPECT_EQ(text_of(ALARM_MAP), "MAP LOW");
    // The volts text flips at 100: 99 reads low and 100 reads high, matching the 10.0 V limit.
    g_volts = 99;
    EXPECT_EQ(text_of(ALARM_VOLTS), "VOLTS LOW");
    g_volts = 100;
    EXPECT_EQ(text_of(ALARM_VOLTS), "VOLTS HIGH");
    g_oat = -1;
    EXPECT_EQ(text_of(ALARM_OAT), "OAT LOW");
    // With the OAT low alarm disabled, even -1 reads as high.
    s.oat_low_alarm_on = 0;
    EXPECT_EQ(text_of(ALARM_OAT), "OAT HIGH");
    EXPECT_EQ(text_of(ALARM_CO), "CARBON MONOXIDE");
    g_fuel_pressure = 0;
    EXPECT_EQ(text_of(ALARM_FUEL_PRESS), " FUEL PRESSURE LOW");
    g_current = 45;
    EXPECT_EQ(text_of(ALARM_CURRENT), "CURRENT HIGH");
    EXPECT_EQ(text_of(ALARM_SPARE), "(none)");
    EXPECT_EQ(text_of(ALARM_AUTOPILOT), "(none)");
}

TEST_F(AlarmBannerTest, AuxSlotTextsByTheSlotsFunction)
{
    SettingsRecord &s = g_settings;
    // Aux texts follow the slot's configured function. The temperature label and reading give
    // coolant low or high, pressure label 0 gives oil, and a negative current reads low.
    s.aux_slot_type[2] = AUX_TEMPERATURE;
    s.aux_temperature[2].label = 1;
    g_aux_temp[2] = 20;
    EXPECT_EQ(text_of(ALARM_AUX0 << 2), "COOLANT TEMP LOW");
    g_aux_temp[2] = 140;
    EXPECT_EQ(text_of(ALARM_AUX0 << 2), "COOLANT TEMP HIGH");
    s.aux_slot_type[1] = AUX_PRESSURE;
    s.aux_pressure[1].label = 0;
    g_aux_press[1] = 5;
    EXPECT_EQ(text_of(ALARM_AUX0 << 1), "OIL PRESSURE LOW");
    s.aux_slot_type[3] = AUX_CURRENT;
    g_aux_current[3] = -45;
    EXPECT_EQ(text_of(ALARM_AUX0 << 3), "CURRENT LOW");
    s.aux_slot_type[0] = AUX_OFF;
    EXPECT_EQ(text_of(ALARM_AUX0), "(none)");

    // A slot without a function still lights the lamp and takes the key.
    g_alarm_flags = ALARM_AUX0;
    g_key_event = KEY_SOFT5;
    alarm_banner();
    EXPECT_EQ(g_alarm_led, 1);
    EXPECT_EQ(g_alarm_ack, ALARM_AUX0);
    EXPECT_FALSE(box_shown());
}

TEST_F(AlarmBannerTest, InsertCardScreenReturnsOnAnyKey)
{
    // The card message draws its box and stays until a key arrives. It then switches to
    // g_return_screen and consumes the key.
    g_return_screen = other_screen;
    g_current_screen = scr_msg_insert_sd_card;
    scr_msg_insert_sd_card();
    EXPECT_EQ(at(240, 97), 247);
    EXPECT_EQ(at(150, 96), 15);
    EXPECT_EQ(g_current_screen, scr_msg_insert_sd_card) << "waits for a key";
    g_key_event = KEY_PLUS;
    scr_msg_insert_sd_card();
    EXPECT_EQ(g_current_screen, other_screen);
    EXPECT_EQ(g_key_event, 0);
}

TEST_F(AlarmBannerTest, AutopilotAndCompassBoxes)
{
    g_ap_advisory = 9;   // beyond the table: box and title only
    ap_vertical_advisory();
    EXPECT_EQ(at(240, 67), 247);
    EXPECT_EQ(at(240, 67 + 66), 15) << "the advisory box is one line taller";
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    g_ap_fault_index = 77;
    ap_message_banner();
    EXPECT_EQ(at(240, 67), 247);
    // Filling the frame with a nonzero value first shows that the compass box writes zero into its
    // interior, not just its outline.
    std::memset(g_frame_buffer, 0xEE, GFX_PIXELS);
    ahrs_compass_cal_box();
    EXPECT_EQ(at(135, 90), 15);
    EXPECT_EQ(at(136, 175), 0);
}

} // namespace
