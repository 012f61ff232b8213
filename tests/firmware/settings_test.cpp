// The settings record is the settings file's byte image: its factory defaults are checked byte
// for byte, and the check of a recalled image must leave every value in range.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "unitdata/engine.h"
#include "unitdata/settings.h"

namespace {

struct Field {
    uint16_t offset;
    uint8_t size;
    int32_t value;
};

// Every non-zero factory default outside the channel records, at its offset in the file.
const Field SETTINGS_DEFAULTS[] = {
    {0x000, 2, 136},   // version
    {0x002, 1, 1},   // rec_enabled
    {0x003, 1, 1},   // rec_attitude
    {0x004, 1, 1},   // rec_gps
    {0x005, 1, 1},   // rec_engine
    {0x006, 1, 1},   // slip_ball_display
    {0x00a, 1, 1},   // turn_rate_display
    {0x00b, 1, 1},   // bank_indicator
    {0x00d, 1, 1},   // pitch_markers
    {0x010, 1, 1},   // compass_display
    {0x011, 1, 1},   // compass_tape
    {0x012, 1, 1},   // heading_bug_on
    {0x013, 1, 1},   // oat_display
    {0x014, 2, 100},   // oat_display_max
    {0x016, 2, -50},   // oat_display_min
    {0x01a, 2, 60},   // oat_high_alarm
    {0x01c, 1, 1},   // oat_low_alarm_on
    {0x01d, 1, 1},   // oat_high_alarm_on
    {0x022, 1, 1},   // density_alt_display
    {0x026, 1, 1},   // altitude_bug_on
    {0x028, 1, 1},   // vsi_scale
    {0x02a, 1, 1},   // asi_filter
    {0x02b, 2, 250},   // asi_span
    {0x02d, 1, 30},   // asi_in_view
    {0x02e, 2, 220},   // vne
    {0x030, 2, 180},   // vno
    {0x032, 2, 50},   // vfe
    {0x034, 2, 30},   // vs1
    {0x036, 2, 20},   // vs0
    {0x038, 1, 1},   // vne_alarm_on
    {0x039, 1, 1},   // vs_alarm_on
    {0x03a, 1, 1},   // volts_display
    {0x03b, 2, 200},   // volts_display_max
    {0x03d, 2, 80},   // volts_display_min
    {0x03f, 2, 100},   // volts_low_alarm
    {0x041, 2, 150},   // volts_high_alarm
    {0x043, 1, 1},   // volts_low_alarm_on
    {0x044, 1, 1},   // volts_high_alarm_on
    {0x045, 2, 110},   // volts_low_caution
    {0x047, 2, 140},   // volts_high_caution
    {0x049, 1, 1},   // map_display
    {0x04a, 2, 443},   // map_display_max
    {0x04c, 2, 266},   // map_display_min
    {0x04e, 2, 278},   // map_low_alarm
    {0x050, 1, 1},   // map_low_alarm_on
    {0x051, 2, 413},   // map_high_alarm
    {0x053, 2, 292},   // map_low_caution
    {0x055, 2, 354},   // map_high_caution
    {0x057, 1, 1},   // map_high_alarm_on
    {0x058, 1, 1},   // map_filter
    {0x059, 1, 1},   // map_unit
    {0x05b, 4, 6000},   // rpm1_100pct
    {0x05f, 4, 6000},   // rpm1_display_max
    {0x067, 4, 500},   // rpm1_low_alarm
    {0x06c, 4, 5800},   // rpm1_high_alarm
    {0x070, 1, 1},   // rpm1_high_alarm_on
    {0x071, 4, 1000},   // rpm1_low_caution
    {0x075, 4, 5500},   // rpm1_high_caution
    {0x079, 2, 60},   // rpm1_pulses_per_rev
    {0x07c, 1, 2},   // rpm2_display
    {0x07d, 4, 1000},   // rpm2_100pct
    {0x081, 4, 1500},   // rpm2_display_max
    {0x089, 4, 100},   // rpm2_low_alarm
    {0x08e, 4, 1200},   // rpm2_high_alarm
    {0x092, 1, 1},   // rpm2_high_alarm_on
    {0x093, 4, 600},   // rpm2_low_caution
    {0x097, 4, 1100},   // rpm2_high_caution
    {0x09b, 2, 10},   // rpm2_pulses_per_rev
    {0x09e, 1, 2},   // latlon_format
    {0x0a3, 1, 1},   // cdi_display
    {0x0a4, 1, 3},   // cdi_scale
    {0x0a6, 1, 3},   // gps_baud
    {0x0a7, 1, 1},   // wind_display
    {0x0a8, 1, 1},   // gforce_display
    {0x0b3, 4, 1000},   // flight_detect_rpm
    {0x0b7, 2, 30},   // flight_detect_asi
    {0x0ba, 1, 1},   // flight_timer_display
    {0x0bb, 1, 2},   // aux_slot_type[0]
    {0x0bc, 1, 1},   // aux_slot_type[1]
    {0x0bd, 1, 2},   // aux_slot_type[2]
    {0x0be, 1, 3},   // aux_slot_type[3]
    {0x3ab, 4, 1000},   // hobbs_min_rpm
    {0x3b3, 1, 1},   // rtc_source
    {0x3b4, 1, 2},   // egt_channels
    {0x3b5, 1, 1},   // egt_mode
    {0x3b6, 2, 850},   // egt_display_max
    {0x3b8, 2, 400},   // egt_display_min
    {0x3ba, 2, 800},   // egt_high_alarm
    {0x3bc, 2, 700},   // egt_high_caution
    {0x3be, 1, 1},   // egt_high_alarm_on
    {0x3c1, 1, 2},   // cht_channels
    {0x3c2, 1, 1},   // cht_mode
    {0x3c3, 2, 150},   // cht_display_max
    {0x3c7, 2, 130},   // cht_high_alarm
    {0x3c9, 2, 100},   // cht_high_caution
    {0x3cb, 1, 1},   // cht_high_alarm_on
    {0x3cf, 1, 1},   // speed_source
    {0x3d1, 1, 1},   // flow1_on
    {0x3d2, 2, 7000},   // flow1_kfactor
    {0x3d5, 2, 7000},   // flow2_kfactor
    {0x3d9, 1, 2},   // tank2_mode
    {0x3db, 2, 45},   // tank1_size
    {0x3dd, 1, 1},   // tank1_low_alarm_on
    {0x3de, 2, 10},   // tank1_low_alarm
    {0x3e0, 2, 20},   // tank1_low_caution
    {0x3e2, 2, 809},   // tank1_cal[0]
    {0x3e4, 2, 680},   // tank1_cal[1]
    {0x3e6, 2, 520},   // tank1_cal[2]
    {0x3e8, 2, 427},   // tank1_cal[3]
    {0x3ea, 2, 356},   // tank1_cal[4]
    {0x3ec, 2, 251},   // tank1_cal[5]
    {0x3ee, 1, 3},   // tank1_filter
    {0x3ef, 2, 45},   // tank2_size
    {0x3f1, 1, 1},   // tank2_low_alarm_on
    {0x3f2, 2, 10},   // tank2_low_alarm
    {0x3f4, 2, 20},   // tank2_low_caution
    {0x3f6, 2, 809},   // tank2_cal[0]
    {0x3f8, 2, 680},   // tank2_cal[1]
    {0x3fa, 2, 520},   // tank2_cal[2]
    {0x3fc, 2, 427},   // tank2_cal[3]
    {0x3fe, 2, 356},   // tank2_cal[4]
    {0x400, 2, 251},   // tank2_cal[5]
    {0x402, 1, 3},   // tank2_filter
    {0x403, 1, 31},   // backlight
    {0x404, 1, 1},   // page_enabled[0]
    {0x405, 1, 1},   // page_enabled[1]
    {0x406, 1, 1},   // page_enabled[2]
    {0x407, 1, 1},   // page_enabled[3]
    {0x408, 1, 1},   // page_enabled[4]
    {0x409, 1, 1},   // page_enabled[5]
    {0x40b, 1, 1},   // page_enabled[7]
    {0x40c, 1, 1},   // page_enabled[8]
    {0x40d, 1, 1},   // wpt_show_airports
    {0x40e, 1, 1},   // wpt_class_filter_a
    {0x40f, 1, 1},   // wpt_class_filter_b
    {0x410, 1, 1},   // wpt_show_waypoints
    {0x411, 1, 1},   // wpt_show_heliports
    {0x412, 1, 1},   // wpt_show_seaplane
    {0x413, 1, 1},   // wpt_alert
    {0x416, 1, 1},   // tank1_add_to_range
    {0x417, 1, 1},   // tank2_add_to_range
    {0x418, 2, 1200},   // squawk
    {0x424, 2, 1200},   // vfr_squawk
    {0x464, 1, 1},   // fuel_press_display
    {0x4d0, 1, 1},   // rpm2_label
    {0x4d2, 1, 3},   // compass_filter
    {0x4d4, 1, 2},   // nmea_out_baud
    {0x4d5, 2, 65},   // ap_low_asi
    {0x4d7, 2, 90},   // ap_high_asi
    {0x4d9, 2, 200},   // ap_vsi_descent
    {0x4db, 2, 100},   // ap_vsi_ascent
    {0x4dd, 2, 30},   // ap_spare_a
    {0x4df, 2, 10},   // ap_turn_rate
    {0x4e4, 1, 30},   // ap_bank_torque
    {0x4e5, 1, 30},   // ap_pitch_torque
    {0x4e6, 1, 30},   // ap_spare_c
    {0x4e7, 1, 30},   // ap_bank_magnitude
    {0x4e9, 1, 1},   // ap_spare_d[0]
    {0x4ea, 1, 1},   // ap_spare_d[1]
    {0x4eb, 1, 1},   // ap_spare_d[2]
    {0x4ec, 1, 1},   // ap_spare_d[3]
    {0x4ed, 1, 1},   // ap_heading_control
    {0x4ee, 1, 1},   // ap_pitch_vsi_reaction
    {0x4ef, 1, 1},   // ap_spare_e[0]
    {0x4f0, 1, 1},   // ap_spare_e[1]
    {0x4fc, 1, 1},   // ap_spare_h
    {0x4fd, 1, 6},   // ap_pitch_magnitude
    {0x506, 1, 1},   // compass_type
    {0x507, 1, 1},   // nav_gforce_display
};

// Channel records, offsets within the record.
const Field PRESSURE_DEFAULTS[] = {
    {5, 2, 100}, {8, 2, 100}, {12, 2, 15}, {14, 1, 1}, {15, 2, 80}, {17, 2, 25}, {19, 2, 70}, {21, 1, 1}, {23, 1, 2},
};
const Field TEMPERATURE_DEFAULTS[] = {
    {1, 2, 150}, {3, 2, 50}, {5, 2, 70}, {7, 1, 1}, {8, 2, 135}, {10, 2, 90}, {12, 2, 120}, {14, 1, 1}, {15, 1, 1},
};
const Field CURRENT_DEFAULTS[] = {
    {0, 2, 50}, {2, 2, -50}, {4, 2, -40}, {6, 1, 1}, {7, 2, 40}, {9, 2, -30}, {11, 2, 30}, {13, 1, 1}, {14, 2, 100},
};
const int16_t PRESSURE_CURVE[][2] = {{0, 20}, {20, 128}, {40, 216}, {60, 304}, {80, 372}, {100, 433}};
const int16_t TEMPERATURE_CURVE[][2] = {{10, 2000}, {50, 720}, {66, 432}, {80, 280}, {100, 156},
                                        {110, 120}, {120, 92},  {130, 72},  {140, 56},  {150, 44}};
const uint16_t PRESSURE_SLOTS[] = {0x0bf, 0x118, 0x171, 0x1ca};
const uint16_t TEMPERATURE_SLOTS[] = {0x223, 0x275, 0x2c7, 0x319};
const uint16_t CURRENT_SLOTS[] = {0x36b, 0x37b, 0x38b, 0x39b, 0x4bf};
constexpr uint16_t FUEL_PRESSURE = 0x465;

void put(std::vector<uint8_t> &image, size_t offset, int size, int32_t value)
{
    for (int i = 0; i < size; i++)
        image[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

void put_fields(std::vector<uint8_t> &image, size_t base, const Field *f, size_t n)
{
    for (size_t i = 0; i < n; i++)
        put(image, base + f[i].offset, f[i].size, f[i].value);
}

template <size_t N>
void put_curve(std::vector<uint8_t> &image, size_t base, const int16_t (&curve)[N][2])
{
    image[base] = N;
    for (size_t i = 0; i < N; i++) {
        put(image, base + 1 + 4 * i, 2, curve[i][0]);
        put(image, base + 3 + 4 * i, 2, curve[i][1]);
    }
}

std::vector<uint8_t> expected_defaults()
{
    std::vector<uint8_t> image(SETTINGS_SIZE, 0);
    put_fields(image, 0, SETTINGS_DEFAULTS, std::size(SETTINGS_DEFAULTS));
    std::memcpy(&image[0x0a9], "REG NO  ", 9);
    std::memcpy(&image[0x41b], "CALLSIGN", 9);
    for (int slot = 0; slot < 4; slot++) {
        put_fields(image, PRESSURE_SLOTS[slot], PRESSURE_DEFAULTS, std::size(PRESSURE_DEFAULTS));
        image[PRESSURE_SLOTS[slot] + 7] = slot == 1 ? 0 : 4;
        put_curve(image, PRESSURE_SLOTS[slot] + 24, PRESSURE_CURVE);
        put_fields(image, TEMPERATURE_SLOTS[slot], TEMPERATURE_DEFAULTS, std::size(TEMPERATURE_DEFAULTS));
        image[TEMPERATURE_SLOTS[slot]] = slot == 0 ? 0 : 3;
        put_curve(image, TEMPERATURE_SLOTS[slot] + 17, TEMPERATURE_CURVE);
    }
    put_fields(image, FUEL_PRESSURE, PRESSURE_DEFAULTS, std::size(PRESSURE_DEFAULTS));
    image[FUEL_PRESSURE + 0] = 1;   // sender type
    image[FUEL_PRESSURE + 1] = 2;   // sender
    image[FUEL_PRESSURE + 2] = 2;   // unit
    put_curve(image, FUEL_PRESSURE + 24, PRESSURE_CURVE);
    for (uint16_t base : CURRENT_SLOTS)
        put_fields(image, base, CURRENT_DEFAULTS, std::size(CURRENT_DEFAULTS));
    return image;
}

std::vector<uint8_t> image_of(const SettingsRecord &s)
{
    const auto *p = reinterpret_cast<const uint8_t *>(&s);
    return std::vector<uint8_t>(p, p + sizeof s);
}

} // namespace

TEST(FactoryDefaults, SettingsImageMatchesTheDefaultTableByteForByte)
{
    std::memset(&g_settings, 0xA5, sizeof g_settings);   // left-over values must not survive
    cfg_set_defaults();
    std::vector<uint8_t> expected = expected_defaults();
    std::vector<uint8_t> actual = image_of(g_settings);
    int differ = 0;
    for (size_t i = 0; i < SETTINGS_SIZE; i++)
        if (actual[i] != expected[i] && ++differ <= 10)
            ADD_FAILURE() << "offset 0x" << std::hex << i << ": " << int(actual[i]) << ", expected " << int(expected[i]);
    EXPECT_EQ(differ, 0);
}

TEST(FactoryDefaults, NamedFieldsHoldTheirDefaults)
{
    cfg_set_defaults();
    EXPECT_EQ(+g_settings.version, 136);
    const uint8_t slots[] = {2, 1, 2, 3};
    EXPECT_EQ(std::memcmp(g_settings.aux_slot_type, slots, 4), 0);
    for (int page = 0; page < MAIN_PAGES; page++)
        EXPECT_EQ(+g_settings.page_enabled[page], page == 6 ? 0 : 1) << "page " << page;
    const int16_t tank[] = {809, 680, 520, 427, 356, 251};
    for (int i = 0; i < TANK_CAL_POINTS; i++) {
        EXPECT_EQ(+g_settings.tank1_cal[i], tank[i]);
        EXPECT_EQ(+g_settings.tank2_cal[i], tank[i]);
    }
    EXPECT_STREQ(g_settings.registration, "REG NO  ");
    EXPECT_EQ(+g_settings.hobbs_code, 0);
    EXPECT_EQ(+g_settings.doc_file[0], 0);
}

TEST(FactoryDefaults, RpmConstantFollowsSixPulsesARevolution)
{
    g_rpm_constant = 0;
    cfg_set_defaults();
    EXPECT_EQ(g_rpm_constant, 1558600);
}

TEST(FactoryDefaults, CalibrationRecordStartsCentredAtOneHundredPercent)
{
    std::memset(&g_calibration, 0x5A, sizeof g_calibration);
    cfg_calibration_defaults();
    const uint8_t expected[CALIBRATION_SIZE] = {0, 100, 0, 0, 100, 0, 0x00, 0x08, 100, 0,
                                                0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08};
    EXPECT_EQ(std::memcmp(&g_calibration, expected, CALIBRATION_SIZE), 0);
}

TEST(SettingsCheck, LeavesTheFactoryDefaultsUnchanged)
{
    cfg_set_defaults();
    SettingsRecord s = g_settings;
    cfg_check(s);
    EXPECT_EQ(image_of(s), image_of(g_settings));
}

TEST(SettingsCheck, HostileImagesComeOutInRange)
{
    const uint8_t fills[] = {0x00, 0xFF, 0x80, 0x7F};
    for (uint8_t fill : fills) {
        SettingsRecord s;
        std::memset(&s, fill, sizeof s);
        cfg_check(s);
        SCOPED_TRACE(testing::Message() << "every byte 0x" << std::hex << int(fill));
        EXPECT_LE(+s.egt_channels + s.cht_channels, TC_CHANNELS);
        EXPECT_LE(+s.egt_scan_time, 6);
        EXPECT_LE(+s.cht_scan_time, 6);
        EXPECT_LE(+s.speed_unit, 2);
        EXPECT_LE(+s.alt_out_protocol, 5);
        EXPECT_LE(+s.fuel_unit, 5);
        EXPECT_LE(+s.rpm1_label, 8);
        EXPECT_LE(+s.emitter_category, 21);
        EXPECT_GE(+s.backlight, 2);
        EXPECT_LE(+s.backlight, 31);
        for (int slot = 0; slot < AUX_SLOTS; slot++) {
            EXPECT_LE(+s.aux_slot_type[slot], 3);
            EXPECT_GE(+s.aux_pressure[slot].cal.count, 2);
            EXPECT_LE(+s.aux_pressure[slot].cal.count, 16);
            EXPECT_GE(+s.aux_temperature[slot].cal.count, 2);
            EXPECT_LE(+s.aux_temperature[slot].cal.count, 16);
            EXPECT_LE(+s.aux_temperature[slot].sender, 5);
            EXPECT_LE(+s.aux_pressure[slot].label, 5);
        }
        EXPECT_GE(+s.fuel_pressure.cal.count, 2);
        EXPECT_LE(+s.fuel_pressure.cal.count, 16);
        EXPECT_NE(+s.rpm1_pulses_per_rev, 0);
        EXPECT_NE(+s.rpm1_100pct, 0u);
        EXPECT_NE(+s.rpm2_100pct, 0u);
        EXPECT_NE(+s.flow1_kfactor, 0);
        EXPECT_NE(+s.flow2_kfactor, 0);
        EXPECT_GE(+s.asi_span, 10);
        EXPECT_GE(+s.asi_in_view, 10);
        EXPECT_LE(+s.hobbs_code, 9999);
        EXPECT_LE(+s.tank1_size, 999);
        EXPECT_LT(strnlen(s.registration, sizeof s.registration), sizeof s.registration);
        EXPECT_LT(strnlen(s.callsign, sizeof s.callsign), sizeof s.callsign);
        EXPECT_LT(strnlen(s.doc_file, sizeof s.doc_file), sizeof s.doc_file);
    }
}

TEST(SettingsCheck, TerminatesTextsButKeepsTheirCharacters)
{
    cfg_set_defaults();
    SettingsRecord s = g_settings;
    std::memset(s.registration, 'X', sizeof s.registration);
    std::memset(s.callsign, 'Y', sizeof s.callsign);
    std::memset(s.doc_file, 'Z', sizeof s.doc_file);
    cfg_check(s);
    EXPECT_STREQ(s.registration, "XXXXXXXX");
    EXPECT_STREQ(s.callsign, "YYYYYYYY");
    EXPECT_EQ(std::string(s.doc_file), std::string(49, 'Z'));
}

TEST(SettingsCheck, ChannelTotalKeepsTheEgtChannelsAndCutsTheCht)
{
    struct Case { uint8_t egt, cht, egt_after, cht_after; };
    const Case cases[] = {{4, 4, 4, 4}, {6, 8, 6, 6}, {12, 1, 12, 0}, {20, 3, 12, 0}, {0, 13, 0, 12}};
    for (auto c : cases) {
        cfg_set_defaults();
        SettingsRecord s = g_settings;
        s.egt_channels = c.egt;
        s.cht_channels = c.cht;
        cfg_check(s);
        EXPECT_EQ(+s.egt_channels, c.egt_after) << "egt " << int(c.egt) << " cht " << int(c.cht);
        EXPECT_EQ(+s.cht_channels, c.cht_after) << "egt " << int(c.egt) << " cht " << int(c.cht);
    }
}
