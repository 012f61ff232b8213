// The MIN/MAX window: its rows close up over what is not fitted, the thermocouple maxima fill
// columns of four, and RESET brings every entry to the present value.
#include <cstring>

#include "display/flight_boxes.h"
#include "display/minmax_page.h"
#include "display/screen.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/air_data.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/engine.h"
#include "unitdata/gps.h"
#include "unitdata/minmax.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"

namespace {

// label_at and value_at tell labels from values by these colours.
constexpr uint8_t GREY = 250, WHITE = 15;

class MinMaxTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        cfg_set_defaults();
        // The record is zeroed so that each test sets only the extremes it checks.
        std::memset(&g_minmax, 0, sizeof g_minmax);
        g_key_event = KEY_NONE;
        // A nonzero timeout means the window is open; the tests read it back to see whether a key
        // closed it.
        g_popup_timeout = 10;
    }

    void TearDown() override
    {
        // The present values are zeroed again for the tests that follow.
        set_present_values(0);
        std::memset(&g_minmax, 0, sizeof g_minmax);
        cfg_set_defaults();
    }

    // Every value the reset copies, each a different number.
    static void set_present_values(int base)
    {
        // Each offset from base is different, so a reset that copied from the wrong source gives a
        // value the test doesn't expect.
        g_ias = uint16_t(base + 1);
        g_volts = uint16_t(base + 2);
        g_baro_alt_disp = base + 3;
        g_oat = int16_t(base + 4);
        g_map = int16_t(base + 5);
        g_gforce = int16_t(base + 6);
        g_wind_speed = uint16_t(base + 7);
        g_gps_speed = uint16_t(base + 8);
        g_rpm = base + 9;
        g_rotor_rpm = base + 10;
        for (int i = 0; i < TC_CHANNELS; i++)
            g_tc_temp[i] = int16_t(base + 20 + i);
        for (int i = 0; i < AUX_SLOTS; i++) {
            g_aux_press[i] = int16_t(base + 40 + i);
            g_aux_temp[i] = int16_t(base + 50 + i);
            g_aux_current[i] = int16_t(base + 60 + i);
        }
        g_fuel_pressure = int16_t(base + 70);
        g_current = int16_t(base + 71);
    }

    static bool label_at(int16_t x, int16_t y, const char *text)
    {
        return shows_text(x, y, text, 8, 1, GREY);
    }

    static bool value_at(int16_t x, int16_t y, const char *text)
    {
        return shows_text(x, y, text, 8, 1, WHITE);
    }
};

TEST_F(MinMaxTest, ResetWithTheAircraftParkedShowsEachPairAsOneNumberTwice)
{
    set_present_values(100);
    // SOFT2 is RESET.
    g_key_event = KEY_SOFT2;
    pop_minmax();
    EXPECT_EQ(g_key_event, KEY_NONE);
    EXPECT_EQ(g_popup_timeout, 10) << "RESET leaves the window open";

    const MinMaxRecord &m = g_minmax;
    EXPECT_EQ(m.ias_max, 101);
    EXPECT_EQ(m.volts_min, 102);
    EXPECT_EQ(m.volts_max, 102);
    EXPECT_EQ(m.altitude_max, 103);
    EXPECT_EQ(m.oat_min, 104);
    EXPECT_EQ(m.oat_max, 104);
    EXPECT_EQ(m.map_min, 105);
    EXPECT_EQ(m.map_max, 105);
    EXPECT_EQ(m.gforce_min, 106);
    EXPECT_EQ(m.gforce_max, 106);
    EXPECT_EQ(m.wind_max, 107);
    EXPECT_EQ(m.gps_speed_max, 108);
    EXPECT_EQ(m.rpm_max, 109);
    EXPECT_EQ(m.rotor_rpm_max, 110);
    for (int i = 0; i < TC_CHANNELS; i++)
        EXPECT_EQ(m.tc_max[i], 120 + i) << "channel " << i;
    for (int i = 0; i < AUX_SLOTS; i++) {
        EXPECT_EQ(m.aux_press_max[i], 140 + i) << "slot " << i;
        EXPECT_EQ(m.aux_temp_max[i], 150 + i) << "slot " << i;
        EXPECT_EQ(m.aux_current_min[i], 160 + i) << "slot " << i;
        EXPECT_EQ(m.aux_current_max[i], 160 + i) << "slot " << i;
    }
    EXPECT_EQ(m.fuel_press_max, 170);
    EXPECT_EQ(m.current_min, 171);
    EXPECT_EQ(m.current_max, 171);

    // the next frame shows the pairs
    pop_minmax();
    // Volts 102 and OAT 104 appear as min/max pairs, the volts with one decimal place.
    EXPECT_TRUE(value_at(175, 70, "10.2/10.2"));
    EXPECT_TRUE(value_at(175, 85, "104/104"));
}

TEST_F(MinMaxTest, WindowStaysInsideItsOutlineAndLeavesThePageBelowIt)
{
    const uint8_t PAGE = 7;
    // The whole frame is filled with 7, so anything the window drew outside its outline would
    // show.
    std::memset(g_frame_buffer, PAGE, GFX_PIXELS);
    pop_minmax();
    for (int x : {10, 240, 470})
        EXPECT_EQ(at(x, 227), WHITE) << "bottom edge of the outline at x " << x;
    for (int x = 150; x <= 470; x++)
        ASSERT_EQ(at(x, 228), PAGE) << "the row under the outline at x " << x;
    EXPECT_EQ(at(240, 226), 0) << "inside is black";
}

TEST_F(MinMaxTest, ExitClosesAndOtherKeysAreSwallowed)
{
    // Only SOFT1 closes the window; each of these keys is consumed and the timeout stays at 10.
    const uint8_t keys[] = {KEY_SOFT3, KEY_SOFT4, KEY_SOFT5, KEY_PUSH, KEY_PLUS, KEY_MINUS};
    for (uint8_t k : keys) {
        g_key_event = k;
        pop_minmax();
        EXPECT_EQ(g_key_event, KEY_NONE) << "key " << int(k);
        EXPECT_EQ(g_popup_timeout, 10) << "key " << int(k);
    }
    g_key_event = KEY_SOFT1;
    // SOFT1 closes the window by zeroing the timeout.
    pop_minmax();
    EXPECT_EQ(g_popup_timeout, 0);
}

TEST_F(MinMaxTest, SixEgtAndSixChtMaximaFillThreeColumnsOfFour)
{
    g_settings.egt_channels = 6;
    g_settings.cht_channels = 6;
    g_settings.temp_unit = 0;
    // tc_max holds the EGTs first and then the CHTs: EGT n is 700 + n - 1 and CHT n is 706 + n -
    // 1.
    for (int i = 0; i < TC_CHANNELS; i++)
        g_minmax.tc_max[i] = int16_t(700 + i);
    pop_minmax();
    struct Case { int16_t x, y; const char *label, *value; };
    // Columns are at x 30, 170 and 310, with four rows 15 pixels apart from y 155 and values 90
    // pixels right of their labels. The twelve entries fill EGT 1-4, then EGT 5-6 with CHT 1-2,
    // then CHT 3-6.
    const Case cases[] = {
        {30, 155, "EGT 1 (\xb0" "C):", "700"}, {30, 200, "EGT 4 (\xb0" "C):", "703"},
        {170, 155, "EGT 5 (\xb0" "C):", "704"}, {170, 185, "CHT 1 (\xb0" "C):", "706"},
        {170, 200, "CHT 2 (\xb0" "C):", "707"}, {310, 155, "CHT 3 (\xb0" "C):", "708"},
        {310, 200, "CHT 6 (\xb0" "C):", "711"},
    };
    for (auto c : cases) {
        EXPECT_TRUE(label_at(c.x, c.y, c.label)) << c.label;
        EXPECT_TRUE(value_at(int16_t(c.x + 90), c.y, c.value)) << c.label;
    }
    // Each column has only four rows, so nothing is drawn at y 215.
    EXPECT_FALSE(label_at(30, 215, "EGT 5 (\xb0" "C):")) << "no fifth row";
}

TEST_F(MinMaxTest, RowsOfWhatIsNotFittedLeaveNoGap)
{
    SettingsRecord &s = g_settings;
    s.rpm1_display = 2;
    s.rpm2_display = 2;
    s.map_display = 1;
    s.map_unit = 1;
    s.aux_slot_type[0] = AUX_OFF;
    s.aux_slot_type[1] = AUX_PRESSURE;
    s.aux_pressure[1].unit = 1;
    s.aux_slot_type[2] = AUX_CURRENT;
    s.aux_slot_type[3] = AUX_TEMPERATURE;
    s.temp_unit = 1;
    s.current_display = 1;
    s.gforce_display = 0;
    s.fuel_press_display = 1;
    s.fuel_pressure.unit = 0;
    // The MAP pair shows with one decimal place: 205 and 301 become 20.5 and 30.1.
    g_minmax.map_min = 205;
    g_minmax.map_max = 301;
    g_minmax.aux_press_max[1] = 45;
    g_minmax.aux_current_min[2] = -3;
    g_minmax.aux_current_max[2] = 12;
    g_minmax.aux_temp_max[3] = 190;
    g_minmax.current_min = -20;
    g_minmax.current_max = 35;
    g_minmax.fuel_press_max = 27;
    pop_minmax();

    struct Case { int16_t x, y; const char *label, *value; };
    // MAP takes the first right-hand row at y 40. Slot 0 is off, so the pressure on slot 1 follows
    // at y 55, and each later row is 15 pixels further down. The fuel pressure sits in the left
    // column at y 115.
    const Case cases[] = {
        {265, 40, "MAP (\"Hg):", "20.5/30.1"},
        {265, 55, "OP (psi):", "45"},
        {265, 70, "CH3 (A):", "-3/12"},
        {265, 85, "CH4 (\xb0" "F):", "190"},
        {265, 100, "AMPS (A):", "-20/35"},
        {30, 115, "FUEL P (bar):", "2.7"},
    };
    for (auto c : cases) {
        EXPECT_TRUE(label_at(c.x, c.y, c.label)) << c.label;
        // Values in the left column start at x 175 and those in the right column at x 395.
        EXPECT_TRUE(value_at(c.x == 30 ? 175 : 395, c.y, c.value)) << c.label;
    }
}

TEST_F(MinMaxTest, RpmRowsNameTheEngineAndShowPercentInPercentMode)
{
    SettingsRecord &s = g_settings;
    s.rpm1_display = 1;
    s.rpm1_label = 2;
    s.rpm1_100pct = 2700;
    s.rpm2_display = 0;
    s.rpm2_label = 1;
    // 2430 against a 100 % point of 2700 is 90 %; the second engine's row shows its maximum as a
    // plain number.
    g_minmax.rpm_max = 2430;
    g_minmax.rotor_rpm_max = 512;
    pop_minmax();
    EXPECT_TRUE(label_at(265, 40, "PROP RPM (%):"));
    EXPECT_TRUE(value_at(395, 40, "90"));
    EXPECT_TRUE(label_at(265, 55, "ROTOR RPM:"));
    EXPECT_TRUE(value_at(395, 55, "512"));
}

} // namespace
