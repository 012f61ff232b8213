/*
 * Tests for the host simulator's controls, where each scroll bar or check box is set by name and
 * the unit globals, labels and caption it drives are then read back. The fixture clears the shared
 * globals before each test, and tests that change settings, caption or variation put them back
 * themselves, since every test shares one process. Power-on copies, the one-key-at-a-time rule and
 * the compass heading filter's averaging across north are checked here too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/screen.h"
#include "host/core/controls.h"
#include "host/core/host.h"
#include "unitdata/alarm_words.h"
#include "unitdata/gps.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

// The fixture's SetUp gives each test default settings and zeroed alarm, pitch, GPS, compass and
// key state, so no case depends on the order the tests run in.
class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        cfg_set_defaults();
        host_controls_reset();
        g_alarm_flags = 0;
        g_alarm_ack = 0;
        g_pitch_offset = 0;
        g_gps_fix = 0;
        g_gps_valid = 0;
        g_compass_present = 0;
        g_key_event = 0;
    }
};

TEST_F(Controls, EachBarStoresItsRawInputAndShowsItsLabel)
{
    // One row per bar position, giving where its raw value lands, how many bytes that target has,
    // and which label must show what text.
    struct Case {
        const char *bar;
        int32_t position;
        const void *target;
        int size;           // bytes of the target
        int64_t raw;        // expected raw input
        const char *label;
        const char *text;
    };
    const Case cases[] = {
        {"ScrollBar2", -180, &g_sim_bank, 2, -180, "Label4", "-180"},
        {"ScrollBar3", 50, &g_sim_slip, 2, 50, "Label6", "50"},
        {"ScrollBar4", -1790, &g_sim_turn, 2, -1790, "Label7", "-1790"},
        {"ScrollBar6", 4095, &g_gforce_raw, 2, 4095, "Label12", "4095"},
        {"ScrollBar7", 3000, &g_sensor_altitude, 2, 3000, "Label20", "3000"},
        {"ScrollBar8", 1234, &g_asi_adc, 2, 1234, "Label21", "1234"},
        {"ScrollBar9", -5000, &g_sensor_vsi, 4, -5000, "Label22", "-5000"},
        {"ScrollBar12", -200, &g_sensor_tc[0], 2, -200, "Label35", "-200"},
        {"ScrollBar23", 1200, &g_sensor_tc[11], 2, 1200, "Label46", "1200"},
        {"ScrollBar38", 4096, &g_sensor_cjc, 2, 4096, "Label75", "4096"},
        {"ScrollBar29", 65535, &g_sensor_flow1, 2, 65535, "Label57", "65535"},
        {"ScrollBar30", 2000, &g_sensor_tank1, 2, 2000, "Label60", "2000"},
        {"ScrollBar31", 100, &g_sensor_flow2, 2, 100, "Label62", "100"},
        {"ScrollBar32", 4095, &g_sensor_tank2, 2, 4095, "Label61", "4095"},
        {"ScrollBar43", 700, &g_sensor_fuel_press, 2, 700, "Label86", "700"},
        {"ScrollBar25", 1, &g_sensor_aux1, 2, 1, "Label63", "1"},
        {"ScrollBar28", 4, &g_sensor_aux4, 2, 4, "Label66", "4"},
        {"ScrollBar10", 1750, &g_volts_adc, 2, 1750, "Label17", "1750"},
        {"ScrollBar42", 2048, &g_sensor_current, 2, 2048, "Label84", "2048"},
        {"ScrollBar11", 900, &g_oat_adc, 2, 900, "Label19", "900"},
        {"ScrollBar33", 3333, &g_sensor_map, 2, 3333, "Label59", "3333"},
        {"ScrollBar24", 31000, &g_sensor_rpm, 2, 31000, "Label48", "31000"},
        {"ScrollBar41", 999, &g_sensor_co_ppm, 2, 999, "Label82", "999"},
        // Thousandths of a degree into the GPS record's 1e-7 degree; the label shows the stored value.
        {"ScrollBar39", -45500, &g_gps_raw_lat, 4, -455000000, "Label79", "-455000000"},
        {"ScrollBar40", 180000, &g_gps_raw_lon, 4, 1800000000, "Label80", "1800000000"},
        {"ScrollBar36", 12000, &g_gps_raw_speed, 4, 12000, "Label72", "12000"},
        // The track label shows whole degrees, 360 as 0.
        {"ScrollBar37", 18050000, &g_gps_raw_track, 4, 18050000, "Label74", "180"},
        {"ScrollBar37", 36000000, &g_gps_raw_track, 4, 36000000, "Label74", "0"},
        // Positions beyond the range stop at its ends.
        {"ScrollBar2", 500, &g_sim_bank, 2, 180, "Label4", "180"},
        {"ScrollBar24", 0, &g_sensor_rpm, 2, 1, "Label48", "1"},
    };
    for (const auto &c : cases) {
        // An ASSERT here stops the test on an unknown bar name, rather than reading a target the
        // bar never wrote.
        ASSERT_TRUE(host_control_set(c.bar, c.position)) << c.bar;
        int64_t raw = 0;
        // The target is read through its byte count alone, and is read as unsigned only when the
        // expected value is past the signed range. For example, ScrollBar29 at 65535 reads as
        // int16 -1, and because 65535 > 32767 it is read again as uint16 65535.
        if (c.size == 2) {
            int16_t v;
            std::memcpy(&v, c.target, 2);
            raw = c.raw > 32767 ? int64_t(uint16_t(v)) : v;
        } else {
            int32_t v;
            std::memcpy(&v, c.target, 4);
            raw = c.raw > 2147483647 ? int64_t(uint32_t(v)) : v;
        }
        EXPECT_EQ(raw, c.raw) << c.bar << " at " << c.position;
        // value_or("?") turns a missing label into a plain mismatch instead of an empty optional.
        EXPECT_EQ(host_control_label(c.label).value_or("?"), c.text) << c.bar << " at " << c.position;
    }
}

TEST_F(Controls, LatitudeBarFillsThePositionInDegrees)
{
    // Positions are thousandths of a degree, so 48117 becomes 48.117; the 1e-4 tolerance allows
    // for floating-point rounding.
    host_control_set("ScrollBar39", 48117);
    host_control_set("ScrollBar40", -11517);
    EXPECT_NEAR(g_gps_lat, 48.117, 1e-4);
    EXPECT_NEAR(g_gps_lon, -11.517, 1e-4);
}

TEST_F(Controls, PitchBarStoresPositionLessTheLevelOffsetButShowsThePosition)
{
    // With an offset of 4 and the bar at 10, g_sim_pitch stores 6 while Label3 still shows 10.
    g_pitch_offset = 4;
    host_control_set("ScrollBar1", 10);
    EXPECT_EQ(g_sim_pitch, 6);
    EXPECT_EQ(host_control_label("Label3"), "10");
}

TEST_F(Controls, HeadingBarAppliesTheVariation)
{
    struct Case { int32_t bar; uint8_t mode; int16_t manual; uint8_t fix; float gps_var; int16_t heading; };
    const Case cases[] = {
        {5, 1, -10, 0, 0, 355},    // manual variation, west
        {355, 1, 10, 0, 0, 5},
        {350, 1, 10, 0, 0, 0},     // exactly round: north is 0, not 360
        {100, 0, 20, 0, 7.9f, 120},// automatic without a fix falls back to the manual value
        {100, 0, 20, 3, 7.9f, 107},// automatic with a fix: the GPS's variation, truncated
    };
    // Filter NONE passes the heading straight through, so g_heading follows the bar at once. For
    // example, bar 5 with manual variation -10 gives -5, which wraps to 355.
    g_settings.compass_filter = 0;
    for (auto c : cases) {
        g_settings.variation_mode = c.mode;
        g_settings.variation_manual = c.manual;
        g_gps_fix = c.fix;
        g_gps_variation = c.gps_var;
        host_control_set("ScrollBar5", c.bar);
        // The magnetic heading stays at the bar's position; only g_heading carries the variation.
        EXPECT_EQ(g_heading_mag, c.bar) << "bar " << c.bar;
        EXPECT_EQ(g_heading, c.heading) << "bar " << c.bar;
        EXPECT_EQ(host_control_label("Label10"), std::to_string(c.bar));
    }
    // SetUp does not clear the GPS variation, so it is zeroed here for later tests.
    g_gps_variation = 0;
}

TEST_F(Controls, FixBarMakesTheGpsValidOnlyForTwoAndThreeDimensionalFixes)
{
    // Indexed by fix: 0 and 1 leave the GPS invalid and unseen, while 2 and 3 make it valid.
    const int expected[] = {0, 0, 1, 1};
    for (int fix = 0; fix <= 3; fix++) {
        host_control_set("ScrollBar35", fix);
        EXPECT_EQ(g_gps_fix, fix);
        EXPECT_EQ(g_gps_valid, expected[fix]) << "fix " << fix;
        EXPECT_EQ(g_gps_rx_seen, expected[fix]) << "fix " << fix;
    }
}

TEST_F(Controls, RotorBarSetsAndClearsTheRotorAlarm)
{
    // With the 100% point at 1000, the percentage truncates, so 99 gives 9 and 1201 gives 120. The
    // limits themselves do not alarm: 100 and 1200 are clear, while 99 and 1201 set the alarm.
    g_settings.rpm2_display = 0;
    g_settings.rpm2_low_alarm_on = 1;
    g_settings.rpm2_low_alarm = 100;
    g_settings.rpm2_high_alarm_on = 1;
    g_settings.rpm2_high_alarm = 1200;
    g_settings.rpm2_100pct = 1000;
    struct Case { int32_t bar; bool alarm; int32_t percent; };
    const Case cases[] = {{99, true, 9}, {100, false, 10}, {1200, false, 120}, {1201, true, 120}, {500, false, 50}};
    for (auto c : cases) {
        // Setting the acknowledgement before each row lets a row that is clear check that the
        // acknowledgement was cleared along with the alarm.
        g_alarm_ack |= ALARM_ROTOR;
        host_control_set("ScrollBar34", c.bar);
        EXPECT_EQ(g_rotor_rpm, c.bar);
        EXPECT_EQ(g_rotor_percent, c.percent) << "bar " << c.bar;
        EXPECT_EQ((g_alarm_flags & ALARM_ROTOR) != 0, c.alarm) << "bar " << c.bar;
        if (!c.alarm) {
            EXPECT_EQ(g_alarm_ack & ALARM_ROTOR, 0u) << "bar " << c.bar;
        }
        EXPECT_EQ(host_caption(), c.alarm ? "Alarm on" : "Alarm off") << "bar " << c.bar;
        EXPECT_EQ(host_control_label("Label68"), std::to_string(c.bar));
    }
    // RPM 2 display off: no rotor alarm whatever the limits say.
    g_settings.rpm2_display = 2;
    host_control_set("ScrollBar34", 1);
    EXPECT_EQ(g_alarm_flags & ALARM_ROTOR, 0u);
    // The alarm changed the caption, so it is set back to the title for later tests.
    host_set_caption("Talvex EFIS Generation 1 Simulator");
}

TEST_F(Controls, RotorBarBeforeTheFirstPowerOnHasNoPercentage)
{
    // With every setting zero, including the 100% point, the rotor percentage stays 0 while the
    // rpm is still stored.
    std::memset(&g_settings, 0, sizeof g_settings);   // the record before power-on writes the defaults
    host_control_set("ScrollBar34", 500);
    EXPECT_EQ(g_rotor_rpm, 500);
    EXPECT_EQ(g_rotor_percent, 0);
    host_set_caption("Talvex EFIS Generation 1 Simulator");
    // The defaults go back because g_settings is shared with later tests.
    cfg_set_defaults();
}

TEST_F(Controls, CheckBoxesBecomeThePresentFlags)
{
    // As the form starts: AHRS, compass, card and KOVA checked; alarms, CO alarm and unit OK not.
    host_controls_copy_present_flags();
    EXPECT_EQ(g_ahrs_present, 1);
    EXPECT_EQ(g_compass_present, 1);
    EXPECT_EQ(g_sd_card_mounted, 1);
    EXPECT_EQ(g_kova_on, 1);
    EXPECT_EQ(g_alarms_active, 0);
    // The unit-OK box starts unchecked, so the fault flag is 1: the box and the flag are
    // opposites.
    EXPECT_EQ(g_co_unit_fault, 1);
    EXPECT_EQ(g_alarm_flags & ALARM_CO, 0u);

    // AHRS off plus the alarm, unit-OK and CO boxes on. The copy then clears g_ahrs_present, sets
    // the alarms active, clears the fault and raises ALARM_CO.
    host_control_set("CheckBox1", 0);
    host_control_set("CheckBox7", 1);
    host_control_set("CheckBox6", 1);
    host_control_set("CheckBox5", 1);
    host_controls_copy_present_flags();
    EXPECT_EQ(g_ahrs_present, 0);
    EXPECT_EQ(g_alarms_active, 1);
    EXPECT_EQ(g_co_unit_fault, 0);
    EXPECT_NE(g_alarm_flags & ALARM_CO, 0u);

    // The CO alarm is acknowledged before its box is unchecked, so the next lines show the copy
    // clears the acknowledgement too.
    g_alarm_ack |= ALARM_CO;
    host_control_set("CheckBox5", 0);
    host_controls_copy_present_flags();
    EXPECT_EQ(g_alarm_flags & ALARM_CO, 0u);
    EXPECT_EQ(g_alarm_ack & ALARM_CO, 0u);
    EXPECT_TRUE(!host_checkbox("CheckBox5"));
}

TEST_F(Controls, PowerOnCopiesTheBarsAsTheirHandlersWould)
{
    // 51500 thousandths becomes 515000000 raw. The raw value is then zeroed, so only the power-on
    // copy can restore it from the bar's position.
    host_control_set("ScrollBar39", 51500);
    int32_t moved = g_gps_raw_lat;
    g_gps_raw_lat = 0;
    host_controls_power_on_position();
    EXPECT_EQ(g_gps_raw_lat, moved);
    EXPECT_EQ(host_control_label("Label79"), "515000000");

    g_sensor_altitude = 0;
    host_controls_power_on_air_data();
    EXPECT_EQ(g_sensor_altitude, 3218);   // the altitude bar's starting position
    host_controls_power_on_rpm();
    EXPECT_EQ(g_sensor_rpm, 31000);
}

TEST_F(Controls, UnknownControlIsRefused)
{
    // An unknown bar is refused, a label has no position, and Label1 has no text.
    EXPECT_FALSE(host_control_set("ScrollBar99", 1));
    EXPECT_FALSE(host_control_position("Label3").has_value());
    EXPECT_FALSE(host_control_label("Label1").has_value());
}

TEST(KeyRule, SecondKeyBeforeTheFirstIsConsumedIsDropped)
{
    // This test has no fixture, so it clears the global key itself, before and after.
    g_key_event = 0;
    host_key_click(KEY_SOFT3);
    host_key_click(KEY_PLUS);
    EXPECT_EQ(g_key_event, KEY_SOFT3);
    // Zeroing the key stands in for the screen taking it, which frees the slot for the next click.
    g_key_event = 0;   // the screen consumed it
    host_key_click(KEY_PLUS);
    EXPECT_EQ(g_key_event, KEY_PLUS);
    g_key_event = 0;
}

class HeadingFilter : public ::testing::Test {
protected:
    // Sets the filter, then feeds readings oldest first, keeping the last average returned.
    void feed(uint8_t filter, std::initializer_list<int16_t> oldest_first, int16_t &last)
    {
        g_settings.compass_filter = filter;
        for (int16_t v : oldest_first)
            last = sens_average_heading(v);
    }
};

TEST_F(HeadingFilter, AveragesAcrossNorth)
{
    struct Case { uint8_t filter; std::initializer_list<int16_t> readings; int16_t average; };
    // Readings wrap at 3600. For example, 3500, 3500, 3500 and 50 average as if 50 were 3650:
    // 14150/4 = 3537.5, which rounds to 3538. MEDIUM takes eight readings: (7×100 + 900)/8 = 200.
    const Case cases[] = {
        {0, {1234}, 1234},                                   // NONE passes the reading through
        {1, {3590, 10, 3590, 10}, 0},                        // either side of north averages to north
        {1, {1000, 1000, 1000, 2000}, 1250},
        {1, {3500, 3500, 3500, 50}, 3538},                   // just west of north stays west of north
        {2, {100, 100, 100, 100, 100, 100, 100, 900}, 200},  // MEDIUM: eight readings
        {7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1200}, 100},   // out of range: as HIGH, twelve readings
    };
    for (const auto &c : cases) {
        int16_t last = 0;
        // Fill the history first, so every case starts from known readings.
        for (int i = 0; i < 12; i++)
            feed(3, {*c.readings.begin()}, last);
        feed(c.filter, c.readings, last);
        EXPECT_EQ(last, c.average) << "filter " << int(c.filter);
    }
}

} // namespace
