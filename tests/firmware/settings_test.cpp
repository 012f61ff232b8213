// The settings record is the settings file's byte image: its factory defaults are checked byte
// for byte, and the check of a recalled image must leave every value in range.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "unitdata/engine.h"
#include "unitdata/settings.h"

namespace {

// One field of the settings file image: its byte offset, its width in bytes (1, 2 or 4), and a
// value that put writes least significant byte first.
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
// Temperature channel defaults. Byte 0 is overwritten per slot by expected_defaults, and the curve
// starts at byte 17.
const Field TEMPERATURE_DEFAULTS[] = {
    {1, 2, 150}, {3, 2, 50}, {5, 2, 70}, {7, 1, 1}, {8, 2, 135}, {10, 2, 90}, {12, 2, 120}, {14, 1, 1}, {15, 1, 1},
};
// Current channel defaults. Negative values are stored in two's complement by put.
const Field CURRENT_DEFAULTS[] = {
    {0, 2, 50}, {2, 2, -50}, {4, 2, -40}, {6, 1, 1}, {7, 2, 40}, {9, 2, -30}, {11, 2, 30}, {13, 1, 1}, {14, 2, 100},
};
// Curves as pairs: each point is written as two 16-bit fields after a count byte. There are six
// pressure points and ten temperature points.
const int16_t PRESSURE_CURVE[][2] = {{0, 20}, {20, 128}, {40, 216}, {60, 304}, {80, 372}, {100, 433}};
const int16_t TEMPERATURE_CURVE[][2] = {{10, 2000}, {50, 720}, {66, 432}, {80, 280}, {100, 156},
                                        {110, 120}, {120, 92},  {130, 72},  {140, 56},  {150, 44}};
// The six-point factory tank curve. It also appears point by point under tank1_cal and tank2_cal
// in SETTINGS_DEFAULTS.
const std::array<int16_t, TANK_CAL_POINTS> TANK_CURVE = {809, 680, 520, 427, 356, 251};
// Pressure and temperature channel records follow each other every 0x59 and 0x52 bytes. For
// example, 0x118 - 0x0bf = 0x59 and 0x275 - 0x223 = 0x52.
const uint16_t PRESSURE_SLOTS[] = {0x0bf, 0x118, 0x171, 0x1ca};
const uint16_t TEMPERATURE_SLOTS[] = {0x223, 0x275, 0x2c7, 0x319};
// Four current channels lie 16 bytes apart, and a fifth sits at 0x4bf.
const uint16_t CURRENT_SLOTS[] = {0x36b, 0x37b, 0x38b, 0x39b, 0x4bf};
// The fuel pressure channel is laid out as a pressure channel and filled from the same table.
constexpr uint16_t FUEL_PRESSURE = 0x465;

// Writes size bytes, least significant first. The uint32_t cast keeps two's complement, so -50 on
// two bytes becomes 0xCE, 0xFF.
void put(uint8_t *p, int size, int32_t value)
{
    for (int i = 0; i < size; i++)
        p[i] = uint8_t(uint32_t(value) >> (8 * i));
}

void put(std::vector<uint8_t> &image, size_t offset, int size, int32_t value)
{
    put(image.data() + offset, size, value);
}

void put_fields(std::vector<uint8_t> &image, size_t base, const Field *f, size_t n)
{
    // Each field's offset is taken relative to base, so one table serves every slot.
    for (size_t i = 0; i < n; i++)
        put(image, base + f[i].offset, f[i].size, f[i].value);
}

template <size_t N>
void put_curve(std::vector<uint8_t> &image, size_t base, const int16_t (&curve)[N][2])
{
    // A curve is a count byte followed by N points of four bytes. At base + 24, a six-point
    // pressure curve ends 24 + 1 + 24 = 49 bytes into its channel.
    image[base] = N;
    for (size_t i = 0; i < N; i++) {
        put(image, base + 1 + 4 * i, 2, curve[i][0]);
        put(image, base + 3 + 4 * i, 2, curve[i][1]);
    }
}

// Builds the factory image from the tables alone, independently of cfg_set_defaults: zeros, then
// the listed fields, the two texts, and every channel record with its curve.
std::vector<uint8_t> expected_defaults()
{
    std::vector<uint8_t> image(SETTINGS_SIZE, 0);
    put_fields(image, 0, SETTINGS_DEFAULTS, std::size(SETTINGS_DEFAULTS));
    // Nine bytes copy the eight characters and their terminating zero.
    std::memcpy(&image[0x0a9], "REG NO  ", 9);
    std::memcpy(&image[0x41b], "CALLSIGN", 9);
    for (int slot = 0; slot < 4; slot++) {
        put_fields(image, PRESSURE_SLOTS[slot], PRESSURE_DEFAULTS, std::size(PRESSURE_DEFAULTS));
        // Per-slot bytes overwrite what the shared table leaves. Pressure byte 7 is 0 on slot 1
        // and 4 elsewhere; temperature byte 0 is 0 on slot 0 and 3 elsewhere.
        image[PRESSURE_SLOTS[slot] + 7] = slot == 1 ? 0 : 4;
        put_curve(image, PRESSURE_SLOTS[slot] + 24, PRESSURE_CURVE);
        put_fields(image, TEMPERATURE_SLOTS[slot], TEMPERATURE_DEFAULTS, std::size(TEMPERATURE_DEFAULTS));
        image[TEMPERATURE_SLOTS[slot]] = slot == 0 ? 0 : 3;
        put_curve(image, TEMPERATURE_SLOTS[slot] + 17, TEMPERATURE_CURVE);
    }
    // The fuel channel starts from the pressure table, then its first three bytes are set apart
    // from it.
    put_fields(image, FUEL_PRESSURE, PRESSURE_DEFAULTS, std::size(PRESSURE_DEFAULTS));
    image[FUEL_PRESSURE + 0] = 1;   // sender type
    image[FUEL_PRESSURE + 1] = 2;   // sender
    image[FUEL_PRESSURE + 2] = 2;   // unit
    put_curve(image, FUEL_PRESSURE + 24, PRESSURE_CURVE);
    for (uint16_t base : CURRENT_SLOTS)
        put_fields(image, base, CURRENT_DEFAULTS, std::size(CURRENT_DEFAULTS));
    return image;
}

// Copies the record byte for byte in memory order, for comparison with an image built from file
// offsets.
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
    // Counts every differing byte but reports only the first ten, so the final check still gives
    // the total.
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
    // Every main page starts on except index 6, whose byte at 0x40a the default table leaves at
    // zero.
    for (int page = 0; page < MAIN_PAGES; page++)
        EXPECT_EQ(+g_settings.page_enabled[page], page == 6 ? 0 : 1) << "page " << page;
    for (int i = 0; i < TANK_CAL_POINTS; i++) {
        EXPECT_EQ(+g_settings.tank1_cal[i], TANK_CURVE[i]);
        EXPECT_EQ(+g_settings.tank2_cal[i], TANK_CURVE[i]);
    }
    EXPECT_STREQ(g_settings.registration, "REG NO  ");
    EXPECT_EQ(+g_settings.hobbs_code, 0);
    EXPECT_EQ(+g_settings.doc_file[0], 0);
}

TEST(FactoryDefaults, RpmConstantFollowsSixPulsesARevolution)
{
    // Zeroing the constant first shows that cfg_set_defaults computes it: (6000 / 60) * 15586 =
    // 1558600 for the factory 60 pulses a revolution.
    g_rpm_constant = 0;
    cfg_set_defaults();
    EXPECT_EQ(g_rpm_constant, 1558600);
}

TEST(FactoryDefaults, CalibrationRecordStartsCentredAtOneHundredPercent)
{
    // Filling the record with 0x5A first shows that every one of the CALIBRATION_SIZE bytes is
    // written.
    std::memset(&g_calibration, 0x5A, sizeof g_calibration);
    cfg_calibration_defaults();
    const uint8_t expected[CALIBRATION_SIZE] = {0, 100, 0, 0, 100, 0, 0x00, 0x08, 100, 0,
                                                0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08};
    EXPECT_EQ(std::memcmp(&g_calibration, expected, CALIBRATION_SIZE), 0);
}

TEST(SettingsCheck, LeavesTheFactoryDefaultsUnchanged)
{
    cfg_set_defaults();
    // cfg_check runs on a copy, so the factory record must come out byte for byte the same as
    // g_settings.
    SettingsRecord s = g_settings;
    cfg_check(s);
    EXPECT_EQ(image_of(s), image_of(g_settings));
}

TEST(SettingsCheck, HostileImagesComeOutInRange)
{
    // Each fill gives every field the same byte pattern at once: all zeros, all ones, and the two
    // bytes on either side of the sign bit.
    const uint8_t fills[] = {0x00, 0xFF, 0x80, 0x7F};
    for (uint8_t fill : fills) {
        SettingsRecord s;
        std::memset(&s, fill, sizeof s);
        cfg_check(s);
        SCOPED_TRACE(testing::Message() << "every byte 0x" << std::hex << int(fill));
        // Together, the EGT and CHT channel counts cannot exceed TC_CHANNELS.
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
            // A calibration table keeps between 2 and 16 points, as the sender page allows.
            EXPECT_GE(+s.aux_pressure[slot].cal.count, 2);
            EXPECT_LE(+s.aux_pressure[slot].cal.count, 16);
            EXPECT_GE(+s.aux_temperature[slot].cal.count, 2);
            EXPECT_LE(+s.aux_temperature[slot].cal.count, 16);
            EXPECT_LE(+s.aux_temperature[slot].sender, 5);
            EXPECT_LE(+s.aux_pressure[slot].label, 5);
        }
        EXPECT_GE(+s.fuel_pressure.cal.count, 2);
        EXPECT_LE(+s.fuel_pressure.cal.count, 16);
        // Values used as divisors or scales come out non-zero.
        EXPECT_NE(+s.rpm1_pulses_per_rev, 0);
        EXPECT_NE(+s.rpm1_100pct, 0u);
        EXPECT_NE(+s.rpm2_100pct, 0u);
        EXPECT_NE(+s.flow1_kfactor, 0);
        EXPECT_NE(+s.flow2_kfactor, 0);
        // The span and the in-view range are at least 10.
        EXPECT_GE(+s.asi_span, 10);
        EXPECT_GE(+s.asi_in_view, 10);
        EXPECT_LE(+s.hobbs_code, 9999);
        EXPECT_LE(+s.tank1_size, 999);
        // A strnlen below the array size means a terminating zero lies inside the text.
        EXPECT_LT(strnlen(s.registration, sizeof s.registration), sizeof s.registration);
        EXPECT_LT(strnlen(s.callsign, sizeof s.callsign), sizeof s.callsign);
        EXPECT_LT(strnlen(s.doc_file, sizeof s.doc_file), sizeof s.doc_file);
    }
}

TEST(SettingsCheck, TerminatesTextsButKeepsTheirCharacters)
{
    cfg_set_defaults();
    SettingsRecord s = g_settings;
    // With every byte filled, the check writes a zero into the last byte and keeps the rest. That
    // leaves 8 characters for registration and callsign and 49 for doc_file.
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
    // The EGT count is kept up to 12, and the CHT count is cut to what remains. For example, 6 + 8
    // gives 6 + 6, 20 + 3 gives 12 + 0, and 0 + 13 gives 0 + 12.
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

TEST(SettingsCheck, TankLowLevelsComeDownToTheirTankSize)
{
    struct Case { uint16_t size, alarm, caution, alarm_after, caution_after; };
    // Alarm and caution are each lowered to the tank size, never raised. Size 19 takes 20 and 21
    // down to 19, size 0 takes 1 to 0, and 65535 comes down to 500.
    const Case cases[] = {{200, 30, 50, 30, 50}, {19, 20, 21, 19, 19}, {0, 1, 0, 0, 0}, {500, 500, 65535, 500, 500}};
    for (auto c : cases) {
        cfg_set_defaults();
        SettingsRecord s = g_settings;
        s.tank1_size = s.tank2_size = c.size;
        s.tank1_low_alarm = s.tank2_low_alarm = c.alarm;
        s.tank1_low_caution = s.tank2_low_caution = c.caution;
        cfg_check(s);
        EXPECT_EQ(s.tank1_low_alarm, c.alarm_after) << "size " << c.size;
        EXPECT_EQ(s.tank1_low_caution, c.caution_after) << "size " << c.size;
        EXPECT_EQ(s.tank2_low_alarm, c.alarm_after) << "size " << c.size;
        EXPECT_EQ(s.tank2_low_caution, c.caution_after) << "size " << c.size;
    }
}

TEST(SettingsCheck, RecalledPressureSendersGoWithTheirType)
{
    // A sender out of its list goes back to the channel's factory sender before it is paired.
    struct Case { uint8_t type, sender, sender_after; };
    // A resistive channel keeps VDO or USER, and any other sender becomes VDO. A 0-5 V or 4-20 mA
    // channel keeps USER or OTHER, and any other sender becomes OTHER.
    const Case cases[] = {
        {PRESS_TYPE_RESISTIVE, PRESS_SENDER_VDO, PRESS_SENDER_VDO},
        {PRESS_TYPE_RESISTIVE, PRESS_SENDER_USER, PRESS_SENDER_USER},
        {PRESS_TYPE_RESISTIVE, PRESS_SENDER_OTHER, PRESS_SENDER_VDO},
        {PRESS_TYPE_RESISTIVE, 0xFF, PRESS_SENDER_VDO},
        {PRESS_TYPE_0_5V, PRESS_SENDER_VDO, PRESS_SENDER_OTHER},
        {PRESS_TYPE_0_5V, PRESS_SENDER_USER, PRESS_SENDER_USER},
        {PRESS_TYPE_0_5V, PRESS_SENDER_OTHER, PRESS_SENDER_OTHER},
        {PRESS_TYPE_4_20MA, PRESS_SENDER_VDO, PRESS_SENDER_OTHER},
        {PRESS_TYPE_4_20MA, PRESS_SENDER_USER, PRESS_SENDER_USER},
        {PRESS_TYPE_4_20MA, 0xFF, PRESS_SENDER_OTHER},
    };
    for (auto c : cases) {
        cfg_set_defaults();
        SettingsRecord s = g_settings;
        // All four aux pressure channels and the fuel channel get the same pair, so each case
        // checks every one of them.
        PressureChannelSettings *channels[] = {&s.aux_pressure[0], &s.aux_pressure[1], &s.aux_pressure[2],
                                               &s.aux_pressure[3], &s.fuel_pressure};
        for (PressureChannelSettings *p : channels) {
            p->sender_type = c.type;
            p->sender = c.sender;
        }
        cfg_check(s);
        for (size_t i = 0; i < std::size(channels); i++) {
            EXPECT_EQ(+channels[i]->sender, c.sender_after)
                << "channel " << i << " type " << int(c.type) << " sender " << int(c.sender);
            // The type stays as recalled in every case; only the sender moves.
            EXPECT_EQ(+channels[i]->sender_type, c.type) << "the type stays as recalled";
        }
    }
}

namespace {

// What the checked record must hold, worked out from the field description on its own terms.
int64_t value_at(const uint8_t *p, int size, bool is_signed)
{
    // Builds the value from the top byte down, which reads the bytes least significant first. A
    // signed field with its top bit set is moved down by 2^(8 * size). For example, 0xCE, 0xFF
    // reads as 65486 - 65536 = -50.
    int64_t v = 0;
    for (int i = size - 1; i >= 0; i--)
        v = v * 256 + p[i];
    if (is_signed && v >= (int64_t(1) << (8 * size - 1)))
        v -= int64_t(1) << (8 * size);
    return v;
}

int64_t value_at(const uint8_t *p, const SettingsField &f)
{
    return value_at(p, f.size, f.is_signed);
}

// True when every decimal digit of v is 0 to 7. For example, 1288 fails on its 8s. A negative v
// returns false because the loop never runs and v is not 0.
bool octal_digits(int64_t v)
{
    for (; v > 0; v /= 10)
        if (v % 10 > 7)
            return false;
    return v == 0;
}

// Fields that the port rule, the thermocouple total, a tank's size, the airspeed order, the slope
// check or a sender's type may change after their own check.
bool follows_another_field(size_t at)
{
    // Entries match a field's start offset, which is where walk() asks. page_enabled + 6 is the
    // one page byte that changes along with the electrical system.
    const size_t dependent[] = {offsetof(SettingsRecord, alt_out_enabled), offsetof(SettingsRecord, nmea_out_enabled),
                                offsetof(SettingsRecord, elec_system),     offsetof(SettingsRecord, co_monitor),
                                offsetof(SettingsRecord, xpdr_type),       offsetof(SettingsRecord, page_enabled) + 6,
                                offsetof(SettingsRecord, cht_channels),    offsetof(SettingsRecord, tank1_low_alarm),
                                offsetof(SettingsRecord, tank1_low_caution), offsetof(SettingsRecord, tank2_low_alarm),
                                offsetof(SettingsRecord, tank2_low_caution), offsetof(SettingsRecord, vne),
                                offsetof(SettingsRecord, vno),             offsetof(SettingsRecord, vfe),
                                offsetof(SettingsRecord, vs1),             offsetof(SettingsRecord, vs0),
                                offsetof(SettingsRecord, asi_span),
                                offsetof(SettingsRecord, aux_pressure[0].sender),
                                offsetof(SettingsRecord, aux_pressure[1].sender),
                                offsetof(SettingsRecord, aux_pressure[2].sender),
                                offsetof(SettingsRecord, aux_pressure[3].sender),
                                offsetof(SettingsRecord, fuel_pressure.sender)};
    // A tank curve goes as a whole: one point can send all six back to the factory's.
    const auto in_curve = [at](size_t curve) { return at >= curve && at < curve + TANK_CAL_POINTS * sizeof(int16_t); };
    // Tank curve bytes match over their whole TANK_CAL_POINTS * 2 byte span, since a refused curve
    // replaces every point.
    return std::find(std::begin(dependent), std::end(dependent), at) != std::end(dependent) ||
           in_curve(offsetof(SettingsRecord, tank1_cal)) || in_curve(offsetof(SettingsRecord, tank2_cal));
}

// Walks the field description from cfg_settings_fields over three images at once: the record
// before cfg_check, the record after it, and the factory record. Each field is checked by its
// kind. covered adds up the bytes that leaf fields reach, so the test can show the description
// spans the whole record.
struct CheckedPair {
    const uint8_t *in, *out, *factory;
    size_t covered = 0;   // bytes of the record the description reaches

    // Bounds come from the description, except that a PRESSURE_UNIT field takes 0 up to 100, 150
    // or 999. The choice depends on the channel's unit byte in the checked record, so unit 0
    // allows 100 and unit 2 allows 999.
    void bounds(const SettingsField &f, size_t base, int64_t &lo, int64_t &hi) const
    {
        lo = f.lo;
        hi = f.hi;
        if (f.limit == FieldLimit::PRESSURE_UNIT) {
            const int64_t limits[] = {100, 150, 999};
            lo = 0;
            hi = limits[out[base + offsetof(PressureChannelSettings, unit)]];
        }
    }

    // Recurses into a RECORD field with its element's start as the new base. That base is how
    // bounds() finds the unit byte of the enclosing channel.
    void walk(std::span<const SettingsField> fields, size_t base)
    {
        for (const SettingsField &f : fields)
            for (size_t k = 0; k < f.count; k++) {
                const size_t at = base + f.offset + k * f.size;
                SCOPED_TRACE(testing::Message() << f.name << "[" << k << "] at 0x" << std::hex << at);
                if (f.check == FieldCheck::RECORD) {
                    walk(f.fields, at);
                    continue;
                }
                // Only leaf fields count, so a record's bytes are counted once, through its
                // members.
                covered += f.size;
                // Characters are bytes whatever the signedness of char.
                const bool text = f.check == FieldCheck::TEXT;
                const int64_t before = text ? in[at] : value_at(in + at, f);
                const int64_t after = text ? out[at] : value_at(out + at, f);
                int64_t lo, hi;
                bounds(f, base, lo, hi);
                // A recalled value inside the same bounds must come out unchanged, unless another
                // rule moves its field.
                const bool was_valid = before >= lo && before <= hi;
                switch (f.check) {
                case FieldCheck::FREE:
                    // A free field must come out as it went in, unless another field's rule may
                    // change it.
                    if (!follows_another_field(at)) {
                        EXPECT_EQ(after, before);
                    }
                    break;
                case FieldCheck::TEXT:
                    // The last character must be the terminator. Earlier characters outside the
                    // allowed range become spaces, and those inside stay.
                    if (k == f.count - 1u) {
                        EXPECT_EQ(after, 0) << "the text is terminated";
                    } else {
                        EXPECT_TRUE(after >= lo && after <= hi) << after;
                        EXPECT_EQ(after, was_valid ? before : ' ');
                    }
                    break;
                case FieldCheck::OCTAL:
                    // An octal code must come out non-negative, within hi and free of 8s and 9s.
                    // It must stay as it was only when it was already in range and octal.
                    EXPECT_TRUE(after >= 0 && after <= hi && octal_digits(after)) << after;
                    if (was_valid && octal_digits(before)) {
                        EXPECT_EQ(after, before);
                    }
                    break;
                case FieldCheck::RANGE:
                case FieldCheck::CHOICE:
                    EXPECT_TRUE(after >= lo && after <= hi) << after << " outside " << lo << ".." << hi;
                    // A field that another rule moves is held only to its range, since its final
                    // value depends on that rule.
                    if (follows_another_field(at))
                        break;
                    if (was_valid) {
                        EXPECT_EQ(after, before) << "a value in range stays";
                    } else if (f.check == FieldCheck::RANGE) {
                        // An out-of-range number goes to the nearer bound: lo - 1 becomes lo, and
                        // hi + 1 becomes hi.
                        EXPECT_EQ(after, std::clamp(before, lo, hi)) << "a number goes to its nearest bound";
                    } else {
                        // An out-of-range choice takes the factory value at the same offset.
                        EXPECT_EQ(after, value_at(factory + at, f)) << "a choice goes back to the factory's";
                    }
                    break;
                case FieldCheck::RECORD:
                    break;
                }
            }
    }
};

const uint8_t *bytes_of(const SettingsRecord &s)
{
    return reinterpret_cast<const uint8_t *>(&s);
}

// The users of the one serial port in the order the main menu lists their set-up pages; the
// first one on keeps the port.
enum PortUser { ALT_OUT, NMEA, ELEC, CO, XPDR, NO_USER };

PortUser first_port_user(const SettingsRecord &s)
{
    // The flags claim the port at 1, and the transponder only at type 2. Type 1 never counts as a
    // user.
    if (s.alt_out_enabled == 1)
        return ALT_OUT;
    if (s.nmea_out_enabled == 1)
        return NMEA;
    if (s.elec_system == 1)
        return ELEC;
    if (s.co_monitor == 1)
        return CO;
    if (s.xpdr_type == 2)
        return XPDR;
    return NO_USER;
}

void expect_one_port_user(const SettingsRecord &in, const SettingsRecord &out)
{
    // Only the first claimant may keep its flag; every other flag must read 0. When some other
    // user keeps the port the transponder type must be 0, and with no user the type is not checked
    // here.
    const PortUser keeper = first_port_user(in);
    EXPECT_EQ(out.alt_out_enabled, keeper == ALT_OUT ? 1 : 0);
    EXPECT_EQ(out.nmea_out_enabled, keeper == NMEA ? 1 : 0);
    EXPECT_EQ(out.elec_system, keeper == ELEC ? 1 : 0);
    EXPECT_EQ(out.co_monitor, keeper == CO ? 1 : 0);
    if (keeper == XPDR) {
        EXPECT_EQ(out.xpdr_type, 2);
    } else if (keeper != NO_USER) {
        EXPECT_EQ(out.xpdr_type, 0) << "taking the port switches any transponder off";
    }
    // After the check, the page byte at ELEC_PAGE must equal elec_system.
    EXPECT_EQ(out.page_enabled[ELEC_PAGE], out.elec_system) << "the electrical page follows the system";
}

} // namespace

TEST(SettingsCheck, EveryDescribedFieldComesOutInItsRange)
{
    cfg_set_defaults();
    const SettingsRecord factory = g_settings;
    struct Case { const char *what; int fill; unsigned seed; };
    // A fill of -1 with seed 0 leaves the factory record as it is. A fill writes every byte. A
    // seed overwrites every byte with mt19937 output, so each run sees the same bytes.
    const Case cases[] = {{"factory record", -1, 0}, {"all 0x00", 0x00, 0}, {"all 0xFF", 0xFF, 0},
                          {"random bytes, seed 1", -1, 1}, {"random bytes, seed 136", -1, 136},
                          {"random bytes, seed 1288", -1, 1288}};
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRecord in = factory;
        if (c.fill >= 0)
            std::memset(&in, c.fill, sizeof in);
        if (c.seed) {
            std::mt19937 rng(c.seed);
            auto *p = reinterpret_cast<uint8_t *>(&in);
            for (size_t i = 0; i < sizeof in; i++)
                p[i] = uint8_t(rng());
            // Random bytes put nearly every mark past 450, where they all clamp to one value:
            // marks within range and out of order are what tests their fitting.
            std::uniform_int_distribution<int> speed(ASI_SPEED_MIN, ASI_SPEED_MAX);
            in.asi_span = uint16_t(speed(rng));
            in.vne = uint16_t(speed(rng));
            in.vno = uint16_t(speed(rng));
            in.vfe = uint16_t(speed(rng));
            in.vs1 = uint16_t(speed(rng));
            in.vs0 = uint16_t(speed(rng));
        }
        SettingsRecord out = in;
        cfg_check(out);

        // The walk checks each field on its own. The checks after it cover the rules that tie
        // fields together.
        CheckedPair pair{bytes_of(in), bytes_of(out), bytes_of(factory)};
        pair.walk(cfg_settings_fields(), 0);
        // If a field is left out of the description, or described twice, covered no longer equals
        // SETTINGS_SIZE.
        EXPECT_EQ(pair.covered, SETTINGS_SIZE) << "every byte belongs to a described field";
        EXPECT_LE(out.egt_channels + out.cht_channels, TC_CHANNELS);
        expect_one_port_user(in, out);
        // The marks must rise from ASI_SPEED_MIN: Vs0 up to Vs1, Vfe, Vno, Vne and the span, each
        // no lower than the one before.
        EXPECT_TRUE(ASI_SPEED_MIN <= out.vs0 && out.vs0 <= out.vs1 && out.vs1 <= out.vfe && out.vfe <= out.vno &&
                    out.vno <= out.vne && out.vne <= out.asi_span)
            << out.vs0 << " " << out.vs1 << " " << out.vfe << " " << out.vno << " " << out.vne << " " << out.asi_span;
        // Whatever happened to a curve, it must come out passing the same slope check that TANK
        // CALIBRATE applies.
        for (size_t curve : {offsetof(SettingsRecord, tank1_cal), offsetof(SettingsRecord, tank2_cal)}) {
            int16_t points[TANK_CAL_POINTS];
            std::memcpy(points, bytes_of(out) + curve, sizeof points);
            EXPECT_TRUE(cfg_tank_curve_ok(points)) << "the curve at 0x" << std::hex << curve;
        }
        // Only the untouched factory case must come out byte for byte unchanged.
        if (c.fill < 0 && !c.seed) {
            EXPECT_EQ(image_of(out), image_of(factory));
        }
    }
}

TEST(SettingsCheck, OnlyTheFirstPortUserInMenuOrderKeepsTheSerialPort)
{
    struct Case { uint8_t alt, nmea, elec, co, xpdr, page6; };
    const Case cases[] = {
        {1, 1, 1, 1, 2, 1},   // all of them: the altitude output
        {0, 1, 1, 0, 0, 1},   // NMEA before the electrical system, whose page goes with it
        {0, 0, 1, 1, 2, 0},   // the electrical system brings its page
        {0, 0, 0, 1, 2, 1},   // CO monitor; no electrical system, no page
        {0, 0, 0, 0, 2, 0},   // the transponder alone
        {1, 0, 0, 0, 1, 0},   // a GARRECHT transponder does not hold the port but goes with it
        {0, 0, 0, 0, 1, 1},   // and stays when nothing takes the port
        {0, 0, 0, 0, 0, 0},
    };
    for (auto c : cases) {
        cfg_set_defaults();
        SettingsRecord in = g_settings;
        in.alt_out_enabled = c.alt;
        in.nmea_out_enabled = c.nmea;
        in.elec_system = c.elec;
        in.co_monitor = c.co;
        in.xpdr_type = c.xpdr;
        in.page_enabled[ELEC_PAGE] = c.page6;
        SettingsRecord out = in;
        cfg_check(out);
        SCOPED_TRACE(testing::Message() << "alt " << int(c.alt) << " nmea " << int(c.nmea) << " elec " << int(c.elec)
                                        << " co " << int(c.co) << " xpdr " << int(c.xpdr));
        expect_one_port_user(in, out);
        // With no user of the port, the transponder type stays as recalled, including type 1.
        if (first_port_user(in) == NO_USER) {
            EXPECT_EQ(out.xpdr_type, c.xpdr);
        }
    }
}

TEST(SettingsCheck, UnitBoundRangesCodesAndTextsFollowTheirRules)
{
    cfg_set_defaults();
    SettingsRecord s = g_settings;
    s.aux_pressure[0].unit = 0;   // bar, tenths up to 10.0
    s.aux_pressure[0].display_max = 250;
    s.fuel_pressure.unit = 2;     // psi tenths up to 99.9
    s.fuel_pressure.display_max = 250;
    s.aux_pressure[1].low_alarm = -5;
    s.temp_unit = 0;
    s.aux_temperature[2].display_max = 600;
    s.aux_temperature[2].display_min = -60;
    s.aux_temperature[2].high_alarm = 560;   // set in Fahrenheit before the unit changed
    s.squawk = 1288;
    s.vfr_squawk = 9999;
    s.icao_id = 123456789;
    std::memcpy(s.registration, "G-\x01\x7F\x80 AB", 9);
    cfg_check(s);
    // In bar tenths, aux_pressure[0] is held to 100, while the fuel channel's 250 fits under its
    // 999. A low alarm of -5 rises to 0.
    EXPECT_EQ(+s.aux_pressure[0].display_max, 100);
    EXPECT_EQ(+s.fuel_pressure.display_max, 250);
    EXPECT_EQ(+s.aux_pressure[1].low_alarm, 0);
    // Channel temperatures take the wider range of the two units whatever temp_unit holds, so 600
    // and -60 come to 570 and -40 even under unit 0.
    EXPECT_EQ(+s.aux_temperature[2].display_max, 570);
    EXPECT_EQ(+s.aux_temperature[2].display_min, -40);
    EXPECT_EQ(+s.aux_temperature[2].high_alarm, 560) << "a change of unit converts nothing";
    EXPECT_EQ(+s.squawk, 1277) << "the eights become sevens";
    EXPECT_EQ(+s.vfr_squawk, 7777);
    EXPECT_EQ(+s.icao_id, 77777777u);
    // The bytes 0x01, 0x7F and 0x80 each become a space, and the printable characters stay.
    EXPECT_STREQ(s.registration, "G-    AB");
}

namespace {

// A field of the record by its offset, written and read as the file holds it.
struct Bound {
    const char *what;
    size_t at;
    uint8_t size;
    bool is_signed;
    int64_t lo, hi;   // as the set-up page keeps it, in either of its units
};

// Fills a Bound from a member path. The stringised path names it, offsetof and sizeof give its
// place and width, and the declared member type gives its signedness.
#define BOUND(f, lo, hi)                                                                                  \
    Bound{#f, offsetof(SettingsRecord, f), uint8_t(sizeof(SettingsRecord::f)),                          \
          std::is_signed_v<std::remove_cvref_t<decltype(std::declval<SettingsRecord>().f)>>, lo, hi}

// Only the low b.size bytes of v are written.
void put(SettingsRecord &s, const Bound &b, int64_t v)
{
    put(reinterpret_cast<uint8_t *>(&s) + b.at, b.size, int32_t(v));
}

int64_t get(const SettingsRecord &s, const Bound &b)
{
    return value_at(bytes_of(s) + b.at, b.size, b.is_signed);
}

} // namespace

// What a set-up page keeps a value within, a recalled file cannot take it out of: a value past
// either end comes back at that end, and the ends themselves stay, under either unit.
TEST(SettingsCheck, RecalledValuesStayWithinWhatTheirPagesAllow)
{
    const Bound bounds[] = {
        BOUND(volts_display_max, 80, 300), BOUND(volts_display_min, 80, 300),
        BOUND(volts_low_alarm, 80, 300),   BOUND(volts_high_alarm, 80, 300),
        BOUND(volts_low_caution, 80, 300), BOUND(volts_high_caution, 80, 300),
        // OAT: -50..150 C, -58..302 F
        BOUND(oat_display_max, -58, 302),  BOUND(oat_display_min, -58, 302),
        BOUND(oat_low_alarm, -58, 302),    BOUND(oat_high_alarm, -58, 302),
        // MAP: 250..2500 mb, 7.3..73.8 inHg
        BOUND(map_display_max, 73, 2500),  BOUND(map_display_min, 73, 2500),
        BOUND(map_low_alarm, 73, 2500),    BOUND(map_high_alarm, 73, 2500),
        BOUND(map_low_caution, 73, 2500),  BOUND(map_high_caution, 73, 2500),
        // EGT and CHT: 0..1200 C, 30..2190 F
        BOUND(egt_display_max, 0, 2190),   BOUND(egt_display_min, 0, 2190),
        BOUND(egt_high_alarm, 0, 2190),    BOUND(egt_high_caution, 0, 2190),
        BOUND(cht_display_max, 0, 2190),   BOUND(cht_display_min, 0, 2190),
        BOUND(cht_high_alarm, 0, 2190),    BOUND(cht_high_caution, 0, 2190),
        BOUND(wpt_alert, 1, 100),
        // The span makes room for the marks: the factory Vne of 220 up to 450.
        BOUND(asi_span, 220, 450),
        // Channel temperatures: -40..300 C, -40..570 F
        BOUND(aux_temperature[1].display_max, -40, 570), BOUND(aux_temperature[3].low_caution, -40, 570),
        // The 4 and 20 mA pressures keep their number when the unit changes: up to 999 in any unit.
        BOUND(aux_pressure[0].press_at_4ma, 0, 999), BOUND(fuel_pressure.press_at_20ma, 0, 999),
        // The curve editor steps past its bounds by less than a step: 998 + 10, 1 - 10, 4094 + 100.
        BOUND(aux_pressure[2].cal.points[0].value, -9, 1008), BOUND(fuel_pressure.cal.points[15].value, -9, 1008),
        BOUND(aux_temperature[0].cal.points[3].reading, -99, 4194),
    };
    for (const Bound &b : bounds)
        for (uint8_t unit = 0; unit < 2; unit++) {
            // Each field is tried at both ends of its own type, one past each bound, and at each
            // bound. Values the type cannot hold are skipped, such as lo - 1 = -1 for an unsigned
            // field with lo 0.
            const int bits = 8 * b.size;
            const int64_t type_lo = b.is_signed ? -(int64_t(1) << (bits - 1)) : 0;
            const int64_t type_hi = b.is_signed ? (int64_t(1) << (bits - 1)) - 1 : (int64_t(1) << bits) - 1;
            for (int64_t v : {type_lo, b.lo - 1, b.lo, b.hi, b.hi + 1, type_hi}) {
                if (v < type_lo || v > type_hi)
                    continue;
                cfg_set_defaults();
                SettingsRecord s = g_settings;
                // Units 0 and 1 for temperature, OAT and MAP, and pressure units 0 and 2 (both
                // tenths). Every bound must hold the same under both.
                s.temp_unit = s.oat_unit = s.map_unit = unit;
                for (auto &p : s.aux_pressure)
                    p.unit = uint8_t(unit * 2);
                s.fuel_pressure.unit = uint8_t(unit * 2);
                put(s, b, v);
                cfg_check(s);
                // Every value must come out clamped: -1 below lo rises to lo, hi + 1 falls to hi,
                // and values already at either end stay.
                EXPECT_EQ(get(s, b), std::clamp(v, b.lo, b.hi)) << b.what << " " << v << ", units " << int(unit);
            }
        }
}
#undef BOUND

// The V-speeds come back in the order ASI SETUP keeps them: a mark that breaks it comes down to
// the one above it, or up to the lowest speed. The span then makes room for them, up to Vne;
// the marks never give way to the span.
TEST(SettingsCheck, RecalledAirspeedMarksKeepTheirOrderAndTheSpanMakesRoom)
{
    struct Marks {
        uint16_t span, vne, vno, vfe, vs1, vs0;
        bool operator==(const Marks &) const = default;
    };
    struct Case { const char *what; Marks in, out; };
    // Traces of the rule: "Vne far above 450" brings Vne 60000 down to 450, the span rises to 450
    // and Vs0 rises from 0 to 10. In "reversed", each mark above the one over it comes down to it
    // (Vno 30 to 20, Vfe 40 to 20, and so on), and span 10 then rises to Vne's 20. In "everything
    // above", the span 1000 and Vne 500 come down to 450.
    const Case cases[] = {
        {"factory", {250, 220, 180, 50, 30, 20}, {250, 220, 180, 50, 30, 20}},
        {"sound marks under span 300", {300, 200, 150, 80, 45, 40}, {300, 200, 150, 80, 45, 40}},
        {"span 10 under the factory marks", {10, 220, 180, 50, 30, 20}, {220, 220, 180, 50, 30, 20}},
        {"span 219 under the factory marks", {219, 220, 180, 50, 30, 20}, {220, 220, 180, 50, 30, 20}},
        {"all at the lowest", {10, 10, 10, 10, 10, 10}, {10, 10, 10, 10, 10, 10}},
        {"all at the highest", {450, 450, 450, 450, 450, 450}, {450, 450, 450, 450, 450, 450}},
        {"Vne far above 450, Vs0 0", {250, 60000, 180, 50, 30, 0}, {450, 450, 180, 50, 30, 10}},
        {"Vno above Vne", {250, 100, 200, 50, 30, 20}, {250, 100, 100, 50, 30, 20}},
        {"Vs0 above Vs1", {250, 220, 180, 50, 30, 40}, {250, 220, 180, 50, 30, 30}},
        {"everything above the span's top", {1000, 500, 400, 300, 200, 100}, {450, 450, 400, 300, 200, 100}},
        {"all zero", {0, 0, 0, 0, 0, 0}, {10, 10, 10, 10, 10, 10}},
        {"reversed", {10, 20, 30, 40, 50, 60}, {20, 20, 20, 20, 20, 20}},
    };
    for (const auto &c : cases) {
        cfg_set_defaults();
        SettingsRecord s = g_settings;
        s.asi_span = c.in.span;
        s.vne = c.in.vne;
        s.vno = c.in.vno;
        s.vfe = c.in.vfe;
        s.vs1 = c.in.vs1;
        s.vs0 = c.in.vs0;
        cfg_check(s);
        const Marks out{s.asi_span, s.vne, s.vno, s.vfe, s.vs1, s.vs0};
        EXPECT_TRUE(out == c.out) << c.what << ": " << out.span << " " << out.vne << " " << out.vno << " " << out.vfe
                                  << " " << out.vs1 << " " << out.vs0;
    }
}

// TANK CALIBRATE never lets a curve go that the slope check refuses; a recalled one comes back as
// the factory curve, and a curve that passes stays as it is, rising or falling.
TEST(SettingsCheck, RecalledTankCurvesPassTheSlopeCheck)
{
    using Curve = std::array<int16_t, TANK_CAL_POINTS>;
    struct Case { const char *what; Curve in; bool refused; };
    // A curve passes only when it strictly rises or strictly falls. Flat stretches, equal
    // neighbours, zig-zags and bumps are all refused.
    const Case cases[] = {
        {"flat", {500, 500, 500, 500, 500, 500}, true},
        {"equal neighbours", {100, 200, 300, 300, 500, 600}, true},
        {"zig-zag", {100, 300, 200, 400, 500, 600}, true},
        {"falling with a bump", {600, 500, 700, 300, 200, 100}, true},
        {"rising", {100, 200, 300, 400, 500, 600}, false},
        {"falling", {4000, 3000, 2000, 1000, 10, 0}, false},
        // Each point is first held to the page's top, which makes the first two equal.
        {"falling from above the top", {5000, 4500, 3000, 2000, 1000, 0}, true},
    };
    // A packed record: the curves are reached by their bytes.
    auto curve_at = [](SettingsRecord &s, int tank) {
        return reinterpret_cast<uint8_t *>(&s) +
               (tank == 1 ? offsetof(SettingsRecord, tank1_cal) : offsetof(SettingsRecord, tank2_cal));
    };
    const Curve other = {10, 30, 50, 70, 90, 110};   // a sound curve the check leaves on the other tank
    for (const auto &c : cases)
        for (int tank = 1; tank <= 2; tank++) {
            cfg_set_defaults();
            SettingsRecord s = g_settings;
            std::memcpy(curve_at(s, tank), c.in.data(), sizeof(Curve));
            // 3 - tank picks the other tank, so a refused curve on one tank must not disturb the
            // sound curve on the other.
            std::memcpy(curve_at(s, 3 - tank), other.data(), sizeof(Curve));
            cfg_check(s);
            Curve got, kept;
            std::memcpy(got.data(), curve_at(s, tank), sizeof(Curve));
            std::memcpy(kept.data(), curve_at(s, 3 - tank), sizeof(Curve));
            // A refused curve is replaced whole by the factory curve, and an accepted one, rising
            // or falling, stays point for point.
            EXPECT_EQ(got, c.refused ? TANK_CURVE : c.in) << c.what << " on tank " << tank;
            EXPECT_EQ(kept, other) << c.what << " on tank " << tank;
        }
}
