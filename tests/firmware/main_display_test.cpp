/*
 * Tests of scr_main_display's key handling and of the order in which it draws its overlays. Each
 * test starts from factory settings on page 5, with no pop-up, alarm or compass calibration. It
 * then sets a few globals and runs one pass per key through press. The key cases check which page
 * a soft key lands on, what that landing resets, which keys are swallowed with no action, and
 * which of pop-up, alarm and page gets the key first. The drawing tests paint a stub pop-up in
 * colour 9 and probe single pixels to see which layer ends up on top.
 */
#include <vector>

#include "display/alarm_banner.h"
#include "display/autopilot_popup.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "nav/routes.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/autopilot.h"
#include "unitdata/engine.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

namespace {

// Records which stub pop-up ran and how often, in call order.
std::vector<char> s_calls;

// Clears the key, so the page behind it must not act on it.
void popup_taking_keys()
{
    s_calls.push_back('p');
    g_key_event = KEY_NONE;
}

// Leaves the key in place, so the page still handles it afterwards.
void popup_watching()
{
    s_calls.push_back('w');
}

// The main display on page 5 of the factory settings, no overlays.
class MainDisplayTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        cfg_calibration_defaults();
        cfg_set_defaults();
        // Page 5 has no action for keys 2, 3, 4 or the knob, which KeysWithoutAnActionAreConsumed
        // relies on.
        g_main_page_index = 5;
        g_current_screen = scr_main_display;
        g_popup_screen = nullptr;
        g_popup_timeout = 0;
        g_popup2_timeout = 0;
        g_alarms_active = 0;
        g_alarm_flags = g_alarm_ack = 0;
        g_compass_cal_active = 0;
        g_key_event = 0;
        s_calls.clear();
    }

    static void press(uint8_t key)
    {
        g_key_event = key;
        scr_main_display();
    }
};

TEST_F(MainDisplayTest, LeanAndCruiseEndOnlyWhereTheKeyLandsAwayFromTheOtherGraphPage)
{
    // Key 5 ends them landing on page 1 or 3, key 1 landing on page 2 or 4; every other step keeps
    // them. The page landed on is the one after disabled pages are skipped, not the next one along.
    // The scan always starts again at the first channel.
    constexpr uint8_t ALL_ON = MAIN_PAGES;   // no page disabled
    // off is a page to disable, with MAIN_PAGES meaning none. reset says whether lean mode, cruise
    // mode and the CHT strip end.
    struct Case { uint8_t from, key, off, to; bool reset; };
    // In the last two cases, from 0 with page 1 off, key 5 lands on 2 with no reset. From 4 with
    // page 3 off, key 1 lands on 2 and resets. The reset follows the page landed on.
    const Case cases[] = {
        {0, KEY_SOFT5, ALL_ON, 1, true},  {1, KEY_SOFT5, ALL_ON, 2, false},
        {2, KEY_SOFT5, ALL_ON, 3, true},  {3, KEY_SOFT5, ALL_ON, 4, false},
        {4, KEY_SOFT5, ALL_ON, 5, false}, {5, KEY_SOFT5, ALL_ON, 6, false},
        {6, KEY_SOFT5, ALL_ON, 7, false}, {7, KEY_SOFT5, ALL_ON, 8, false},
        {8, KEY_SOFT5, ALL_ON, 0, false},
        {0, KEY_SOFT1, ALL_ON, 8, false}, {1, KEY_SOFT1, ALL_ON, 0, false},
        {2, KEY_SOFT1, ALL_ON, 1, false}, {3, KEY_SOFT1, ALL_ON, 2, true},
        {4, KEY_SOFT1, ALL_ON, 3, false}, {5, KEY_SOFT1, ALL_ON, 4, true},
        {6, KEY_SOFT1, ALL_ON, 5, false}, {7, KEY_SOFT1, ALL_ON, 6, false},
        {8, KEY_SOFT1, ALL_ON, 7, false},
        {0, KEY_SOFT5, 1, 2, false},      {4, KEY_SOFT1, 3, 2, true},
    };
    for (auto c : cases) {
        for (uint8_t &enabled : g_settings.page_enabled)
            enabled = 1;
        if (c.off < MAIN_PAGES)
            g_settings.page_enabled[c.off] = 0;
        g_main_page_index = c.from;
        g_lean_mode = 1;
        g_cruise_mode = 1;
        g_strip_shows_cht = 1;
        // Both scan indices start away from where they restart, so each key's restart is visible
        // whether or not the modes reset.
        g_egt_scan_index = 3;
        g_cht_scan_index = 9;
        SCOPED_TRACE(testing::Message() << "from " << int(c.from) << " key " << int(c.key)
                                        << " page off " << int(c.off));
        press(c.key);
        uint8_t kept = c.reset ? 0 : 1;
        EXPECT_EQ(g_main_page_index, c.to);
        EXPECT_EQ(g_lean_mode, kept);
        EXPECT_EQ(g_cruise_mode, kept);
        EXPECT_EQ(g_strip_shows_cht, kept);
        EXPECT_EQ(g_egt_scan_index, 0);
        // The CHT scan restarts at g_settings.egt_channels, not at 0.
        EXPECT_EQ(g_cht_scan_index, g_settings.egt_channels);
        EXPECT_EQ(g_key_event, 0);
    }
}

TEST_F(MainDisplayTest, LeanModeSurvivesAPageKeyThatFindsNoOtherPage)
{
    for (uint8_t &enabled : g_settings.page_enabled)
        enabled = 0;
    // Only page 5 is enabled, so the search comes back to page 5 and the index does not change.
    g_settings.page_enabled[5] = 1;
    g_lean_mode = 1;
    press(KEY_SOFT5);
    EXPECT_EQ(g_main_page_index, 5);
    EXPECT_EQ(g_lean_mode, 1);
}

TEST_F(MainDisplayTest, KeysWithoutAnActionAreConsumed)
{
    for (uint8_t key : {KEY_SOFT2, KEY_SOFT3, KEY_SOFT4, KEY_PLUS, KEY_MINUS}) {
        // The QNH is snapshotted so the test sees the knob leave it alone on this page.
        uint32_t qnh = g_qnh;
        press(key);
        EXPECT_EQ(g_key_event, 0) << "key " << int(key);
        EXPECT_EQ(g_main_page_index, 5);
        EXPECT_EQ(g_qnh, qnh) << "the engine page does not turn the altimeter";
    }
}

TEST_F(MainDisplayTest, Key2EndsAnyRouteEditing)
{
    g_route_edit_mode = 6;
    press(KEY_SOFT2);
    EXPECT_EQ(g_route_edit_mode, 0);
}

TEST_F(MainDisplayTest, VfrPanelKeyCyclesItsPanels)
{
    struct Case { uint8_t page, from, to; };
    // Page 3 cycles two panels and page 4 three, wrapping to 0; page 0 leaves the value as it is.
    const Case cases[] = {{3, 0, 1}, {3, 1, 0}, {4, 0, 1}, {4, 1, 2}, {4, 2, 0}, {0, 1, 1}};
    for (auto c : cases) {
        g_main_page_index = c.page;
        g_vfr_panel = c.from;
        press(KEY_SOFT4);
        EXPECT_EQ(g_vfr_panel, c.to) << "page " << int(c.page) << " from " << int(c.from);
    }
}

TEST_F(MainDisplayTest, Key4OpensTheAutopilotOnTheFlightPagesWithAServoFitted)
{
    struct Case { uint8_t page, bank, pitch; bool opens; };
    const Case cases[] = {
        {0, 1, 0, true}, {1, 0, 1, true}, {2, 1, 1, true}, {0, 0, 0, false}, {5, 1, 1, false}, {3, 1, 1, false},
    };
    for (auto c : cases) {
        g_main_page_index = c.page;
        g_settings.ap_bank_servo = c.bank;
        g_settings.ap_pitch_servo = c.pitch;
        g_popup_screen = nullptr;
        g_popup_timeout = 0;
        // A stale fail reason that opening the autopilot pop-up replaces with AP_OK, so it shows
        // whether the open path ran.
        g_ap_fail_reason = AP_FAIL_BANK_SERVO;
        press(KEY_SOFT4);
        EXPECT_EQ(g_popup_screen == pop_autopilot, c.opens) << "page " << int(c.page);
        EXPECT_EQ(g_popup_timeout, c.opens ? 10 : 0) << "page " << int(c.page);
        EXPECT_EQ(g_ap_fail_reason, c.opens ? AP_OK : AP_FAIL_BANK_SERVO) << "page " << int(c.page);
    }
    // Restored so later tests start with no fail reason.
    g_ap_fail_reason = AP_OK;
}

TEST_F(MainDisplayTest, OpenPopUpIsDrawnAndTakesTheKey)
{
    g_popup_screen = popup_taking_keys;
    g_popup_timeout = 10;
    press(KEY_SOFT5);
    EXPECT_EQ(s_calls, std::vector<char>{'p'});
    EXPECT_EQ(g_main_page_index, 5) << "the pop-up had the key";

    // With the timeout at zero the stub is skipped, and key 5 from page 5 lands on 7 under the
    // factory settings, not on 6.
    g_popup_timeout = 0;
    press(KEY_SOFT5);
    EXPECT_EQ(s_calls.size(), 1u) << "a run-down pop-up is not called";
    EXPECT_EQ(g_main_page_index, 7);
}

TEST_F(MainDisplayTest, PopUpThatLeavesTheKeyLetsThePageHaveIt)
{
    g_popup_screen = popup_watching;
    g_popup_timeout = 3;
    press(KEY_SOFT1);
    EXPECT_EQ(s_calls, std::vector<char>{'w'});
    EXPECT_EQ(g_main_page_index, 4);
}

TEST_F(MainDisplayTest, AlarmTakesTheKeyBeforeThePageDoes)
{
    g_alarms_active = 1;
    g_alarm_flags = ALARM_VOLTS;
    // The first press acknowledges the alarm instead of turning the page; the second reaches the
    // page.
    press(KEY_SOFT5);
    EXPECT_EQ(g_main_page_index, 5);
    EXPECT_EQ(g_alarm_ack, ALARM_VOLTS);
    press(KEY_SOFT5);
    EXPECT_EQ(g_main_page_index, 7);
}

TEST_F(MainDisplayTest, AlarmBannerLiesOverThePopUp)
{
    g_main_page_index = 8;
    // The pop-up covers the whole screen in 9, yet (240,114) must show the banner's 247 while the
    // corner keeps the pop-up's 9.
    g_popup_screen = [] { gfx_fill_rect(0, 0, 479, 271, 9); };
    g_popup_timeout = 1;
    g_alarms_active = 1;
    g_alarm_flags = ALARM_OAT;
    scr_main_display();
    EXPECT_EQ(at(240, 114), 247);
    EXPECT_EQ(at(5, 5), 9);
}

TEST_F(MainDisplayTest, CompassCalibrationBoxComesFirstUnderThePopUp)
{
    g_main_page_index = 8;
    g_compass_cal_active = 1;
    scr_main_display();
    // Alone, the box inks (135,90) in 15; a pop-up over that spot then shows its 9 there.
    EXPECT_EQ(at(135, 90), 15);
    g_popup_screen = [] { gfx_fill_rect(100, 80, 200, 100, 9); };
    g_popup_timeout = 1;
    scr_main_display();
    EXPECT_EQ(at(135, 90), 9);
}

TEST_F(MainDisplayTest, AutopilotAdvisoryNeedsAPitchServo)
{
    g_main_page_index = 8;
    g_ap_advisory_active = 1;
    g_ap_advisory = 1;
    scr_main_display();
    EXPECT_NE(at(240, 114), 247);
    g_settings.ap_pitch_servo = 1;
    scr_main_display();
    EXPECT_EQ(at(240, 114), 247);
    // Cleared so later tests start with no advisory.
    g_ap_advisory_active = 0;
}

} // namespace
