/*
 * Describes the settings record field by field in constexpr tables: each field's offset in the
 * file format, its width and count, its signedness and a check rule. The static_asserts prove that
 * the tables cover every record byte for byte. cfg_check walks the tables over a loaded record,
 * putting out-of-range choices back to their factory value and clamping ranges. It then applies
 * the rules that tie fields together: sender pairing, the thermocouple share, tank levels and
 * curves, V-speed order, a single serial port user and the electrical page. factory_record builds
 * the factory values for cfg_set_defaults and serves as cfg_check's reference.
 */
#include "unitdata/settings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "unitdata/engine.h"
#include "unitdata/fuel_system.h"
#include "unitdata/hal.h"
#include "unitdata/ticks.h"

SettingsRecord g_settings;
CalibrationRecord g_calibration;

// The record is the file's little-endian image, read and written as it lies in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

// For an array type, the width and count come from its innermost element: int16_t[6] gives size 2
// and count 6, and signedness is that of the element. at is the offset the file format expects,
// kept beside the real offsetof so that first_misplaced can compare the two.
template <typename T>
constexpr SettingsField describe(const char *name, size_t offset, size_t at, FieldCheck check, int32_t lo,
                                 int32_t hi, FieldLimit limit = FieldLimit::FIXED,
                                 std::span<const SettingsField> fields = {})
{
    using Element = std::remove_all_extents_t<T>;
    return {name,  uint16_t(offset), uint16_t(at), uint8_t(sizeof(Element)), uint8_t(sizeof(T) / sizeof(Element)),
            std::is_signed_v<Element>, check, limit, lo, hi, fields};
}

// REC names the record a table describes. An array is one entry whose rule holds for each
// element. Out of range, FLAG and CHOICE fields go back to their factory value, RANGE, SPAN and
// LIMITED fields to the nearest bound.
#define FIELD(f, at, ...) describe<decltype(REC::f)>(#f, offsetof(REC, f), at, __VA_ARGS__)
// FREE fields are never checked; their lo and hi are not read.
#define FREE(f, at) FIELD(f, at, FieldCheck::FREE, 0, 0)
// A FLAG is a CHOICE of 0 or 1, so any other byte goes back to the factory value, not to 1.
#define FLAG(f, at) FIELD(f, at, FieldCheck::CHOICE, 0, 1)
#define CHOICE(f, at, last) FIELD(f, at, FieldCheck::CHOICE, 0, last)
#define RANGE(f, at, lo, hi) FIELD(f, at, FieldCheck::RANGE, lo, hi)
#define SPAN(f, at, range) RANGE(f, at, (range).lo, (range).hi)
// A LIMITED field gets its bounds at check time from field_bounds, so the 0 and 0 given here are
// not read.
#define LIMITED(f, at, limit) FIELD(f, at, FieldCheck::RANGE, 0, 0, FieldLimit::limit)
// hi is written in decimal digits that read as octal: 7777 allows four octal digits, and the check
// caps each digit at 7.
#define OCTAL(f, at, hi) FIELD(f, at, FieldCheck::OCTAL, 0, hi)
// TEXT bounds are byte values; check_fields also forces the last element to 0.
#define TEXT(f, at, lo, hi) FIELD(f, at, FieldCheck::TEXT, lo, hi)
// A RECORD entry checks an embedded struct, or each element of an array of them, with its own
// table, starting at that element's offset.
#define RECORD(f, at, table) FIELD(f, at, FieldCheck::RECORD, 0, 0, FieldLimit::FIXED, table)

#define REC SenderCalPoint
constexpr SettingsField SENDER_CAL_POINT_FIELDS[] = {
    SPAN(value, 0, cfg_stepped_reach(SENDER_VALUE_TOP, SENDER_VALUE_STEP_MAX)),
    SPAN(reading, 2, cfg_stepped_reach(SENDER_READING_TOP, SENDER_READING_STEP_MAX)),
};
#undef REC

#define REC SenderCalTable
// count is held within SENDER_CAL_MIN_POINTS..SENDER_CAL_MAX_POINTS, while every point of the
// array is checked, including those beyond count.
constexpr SettingsField SENDER_CAL_FIELDS[] = {
    RANGE(count, 0, SENDER_CAL_MIN_POINTS, SENDER_CAL_MAX_POINTS),
    RECORD(points, 1, SENDER_CAL_POINT_FIELDS),
};
#undef REC

// The values of every unit: a change of unit leaves the stored numbers as they are.
constexpr SettingRange PRESSURE_ANY_UNIT{0, std::max({cfg_pressure_top(0), cfg_pressure_top(1), cfg_pressure_top(2)})};
// The bottom is CHANNEL_TEMP_BOTTOM and the top is the higher of the two units' tops, so a value
// in range in either unit survives the check.
constexpr SettingRange CHANNEL_TEMP_ANY_UNIT{CHANNEL_TEMP_BOTTOM, std::max(cfg_temp_top(0), cfg_temp_top(1))};
constexpr SettingRange OAT_ANY_UNIT = cfg_either_unit(cfg_oat_range(0), cfg_oat_range(1));
constexpr SettingRange TC_ANY_UNIT = cfg_either_unit(cfg_tc_range(0), cfg_tc_range(1));
constexpr SettingRange MAP_ANY_UNIT = cfg_either_unit(cfg_map_range(0), cfg_map_range(1));

// The pressure, temperature and current values take the ranges their set-up pages step through,
// except that a pressure display minimum of 0 stays: the factory record holds it. A change of a
// pressure unit brings the channel's limits within the new unit's, but not its 4 and 20 mA values.
#define REC PressureChannelSettings
// The at values are offsets within PressureChannelSettings; check_fields adds the channel's own
// offset as base. The LIMITED fields read this channel's unit byte at base, and because unit comes
// before them in the table, it has already been checked in the same pass.
constexpr SettingsField PRESSURE_CHANNEL_FIELDS[] = {
    CHOICE(sender_type, 0, 2),
    CHOICE(sender, 1, 2),
    CHOICE(unit, 2, 2),
    SPAN(press_at_4ma, 3, PRESSURE_ANY_UNIT),
    SPAN(press_at_20ma, 5, PRESSURE_ANY_UNIT),
    CHOICE(label, 7, 4),
    LIMITED(display_max, 8, PRESSURE_UNIT),
    LIMITED(display_min, 10, PRESSURE_UNIT),
    LIMITED(low_alarm, 12, PRESSURE_UNIT),
    FLAG(low_alarm_on, 14),
    LIMITED(high_alarm, 15, PRESSURE_UNIT),
    LIMITED(low_caution, 17, PRESSURE_UNIT),
    LIMITED(high_caution, 19, PRESSURE_UNIT),
    FLAG(high_alarm_on, 21),
    CHOICE(model, 22, 5),
    CHOICE(vdo_model, 23, 2),
    RECORD(cal, 24, SENDER_CAL_FIELDS),
};
#undef REC

#define REC TempChannelSettings
// Every temperature limit shares one range covering both units, so a change of temperature unit
// never clamps them; lm335_offset is symmetric about 0.
constexpr SettingsField TEMP_CHANNEL_FIELDS[] = {
    CHOICE(label, 0, 3),
    SPAN(display_max, 1, CHANNEL_TEMP_ANY_UNIT),
    SPAN(display_min, 3, CHANNEL_TEMP_ANY_UNIT),
    SPAN(low_alarm, 5, CHANNEL_TEMP_ANY_UNIT),
    FLAG(low_alarm_on, 7),
    SPAN(high_alarm, 8, CHANNEL_TEMP_ANY_UNIT),
    SPAN(low_caution, 10, CHANNEL_TEMP_ANY_UNIT),
    SPAN(high_caution, 12, CHANNEL_TEMP_ANY_UNIT),
    FLAG(high_alarm_on, 14),
    CHOICE(sender, 15, 5),
    RANGE(lm335_offset, 16, -CHANNEL_LM335_LIMIT, CHANNEL_LM335_LIMIT),
    RECORD(cal, 17, SENDER_CAL_FIELDS),
};
#undef REC

#define REC CurrentChannelSettings
// gain has a bottom of 1, so a stored 0 is raised to 1.
constexpr SettingsField CURRENT_CHANNEL_FIELDS[] = {
    RANGE(display_max, 0, -CHANNEL_CURRENT_LIMIT, CHANNEL_CURRENT_LIMIT),
    RANGE(display_min, 2, -CHANNEL_CURRENT_LIMIT, CHANNEL_CURRENT_LIMIT),
    RANGE(low_alarm, 4, -CHANNEL_CURRENT_LIMIT, CHANNEL_CURRENT_LIMIT),
    FLAG(low_alarm_on, 6),
    RANGE(high_alarm, 7, -CHANNEL_CURRENT_LIMIT, CHANNEL_CURRENT_LIMIT),
    RANGE(low_caution, 9, -CHANNEL_CURRENT_LIMIT, CHANNEL_CURRENT_LIMIT),
    RANGE(high_caution, 11, -CHANNEL_CURRENT_LIMIT, CHANNEL_CURRENT_LIMIT),
    FLAG(high_alarm_on, 13),
    RANGE(gain, 14, 1, CHANNEL_CURRENT_GAIN_TOP),
};
#undef REC

// Ranges and choices as the settings table and the set-up pages give them. The V-speeds then
// keep their order below the span, and the tanks' low levels come down to their tank's size.
// FREE are the live slip reading the horizon page stores and the autopilot's spare bytes, which
// no page edits.
#define REC SettingsRecord
// Entries run in offset order with no gaps, as the static_asserts below demand: a new member of
// SettingsRecord needs an entry at the same place with its file offset. version has lo equal to
// hi, so any other stored version is clamped to SETTINGS_VERSION.
constexpr SettingsField SETTINGS_FIELDS[] = {
    RANGE(version, 0x000, SETTINGS_VERSION, SETTINGS_VERSION),
    FLAG(rec_enabled, 0x002),
    FLAG(rec_attitude, 0x003),
    FLAG(rec_gps, 0x004),
    FLAG(rec_engine, 0x005),
    FLAG(slip_ball_display, 0x006),
    FREE(slip_zero, 0x007),
    FLAG(slip_sensitivity, 0x009),
    FLAG(turn_rate_display, 0x00a),
    FLAG(bank_indicator, 0x00b),
    FLAG(bank_indicator_type, 0x00c),
    FLAG(pitch_markers, 0x00d),
    FLAG(ground_color, 0x00e),
    CHOICE(attitude_source, 0x00f, 2),
    CHOICE(compass_display, 0x010, 2),
    CHOICE(compass_tape, 0x011, 2),
    FLAG(heading_bug_on, 0x012),
    FLAG(oat_display, 0x013),
    SPAN(oat_display_max, 0x014, OAT_ANY_UNIT),
    SPAN(oat_display_min, 0x016, OAT_ANY_UNIT),
    SPAN(oat_low_alarm, 0x018, OAT_ANY_UNIT),
    SPAN(oat_high_alarm, 0x01a, OAT_ANY_UNIT),
    FLAG(oat_low_alarm_on, 0x01c),
    FLAG(oat_high_alarm_on, 0x01d),
    FLAG(temp_unit, 0x01e),
    FLAG(oat_unit, 0x01f),
    FLAG(altitude_unit, 0x020),
    FLAG(pressure_unit, 0x021),
    FLAG(density_alt_display, 0x022),
    FLAG(alt_out_enabled, 0x023),
    CHOICE(alt_out_protocol, 0x024, 5),
    CHOICE(alt_out_resolution, 0x025, 3),
    FLAG(altitude_bug_on, 0x026),
    FLAG(vsi_unit, 0x027),
    CHOICE(vsi_scale, 0x028, 2),
    CHOICE(speed_unit, 0x029, 2),
    CHOICE(asi_filter, 0x02a, 2),
    RANGE(asi_span, 0x02b, ASI_SPEED_MIN, ASI_SPEED_MAX),
    RANGE(asi_in_view, 0x02d, ASI_IN_VIEW_MIN, ASI_IN_VIEW_MAX),
    RANGE(vne, 0x02e, ASI_SPEED_MIN, ASI_SPEED_MAX),
    RANGE(vno, 0x030, ASI_SPEED_MIN, ASI_SPEED_MAX),
    RANGE(vfe, 0x032, ASI_SPEED_MIN, ASI_SPEED_MAX),
    RANGE(vs1, 0x034, ASI_SPEED_MIN, ASI_SPEED_MAX),
    RANGE(vs0, 0x036, ASI_SPEED_MIN, ASI_SPEED_MAX),
    FLAG(vne_alarm_on, 0x038),
    FLAG(vs_alarm_on, 0x039),
    FLAG(volts_display, 0x03a),
    SPAN(volts_display_max, 0x03b, VOLTS_RANGE),
    SPAN(volts_display_min, 0x03d, VOLTS_RANGE),
    SPAN(volts_low_alarm, 0x03f, VOLTS_RANGE),
    SPAN(volts_high_alarm, 0x041, VOLTS_RANGE),
    FLAG(volts_low_alarm_on, 0x043),
    FLAG(volts_high_alarm_on, 0x044),
    SPAN(volts_low_caution, 0x045, VOLTS_RANGE),
    SPAN(volts_high_caution, 0x047, VOLTS_RANGE),
    FLAG(map_display, 0x049),
    SPAN(map_display_max, 0x04a, MAP_ANY_UNIT),
    SPAN(map_display_min, 0x04c, MAP_ANY_UNIT),
    SPAN(map_low_alarm, 0x04e, MAP_ANY_UNIT),
    FLAG(map_low_alarm_on, 0x050),
    SPAN(map_high_alarm, 0x051, MAP_ANY_UNIT),
    SPAN(map_low_caution, 0x053, MAP_ANY_UNIT),
    SPAN(map_high_caution, 0x055, MAP_ANY_UNIT),
    FLAG(map_high_alarm_on, 0x057),
    CHOICE(map_filter, 0x058, 2),
    FLAG(map_unit, 0x059),
    CHOICE(rpm1_display, 0x05a, 2),
    RANGE(rpm1_100pct, 0x05b, RPM_FLOOR, RPM_TOP),
    RANGE(rpm1_display_max, 0x05f, RPM_FLOOR, RPM_TOP),
    RANGE(rpm1_display_min, 0x063, 0, RPM_TOP),
    RANGE(rpm1_low_alarm, 0x067, 0, RPM_TOP),
    FLAG(rpm1_low_alarm_on, 0x06b),
    RANGE(rpm1_high_alarm, 0x06c, RPM_FLOOR, RPM_TOP),
    FLAG(rpm1_high_alarm_on, 0x070),
    RANGE(rpm1_low_caution, 0x071, 0, RPM_TOP),
    RANGE(rpm1_high_caution, 0x075, RPM_FLOOR, RPM_TOP),
    RANGE(rpm1_pulses_per_rev, 0x079, 1, RPM_PULSES_TOP),
    CHOICE(rpm1_resolution, 0x07b, 3),
    CHOICE(rpm2_display, 0x07c, 2),
    RANGE(rpm2_100pct, 0x07d, RPM_FLOOR, RPM_TOP),
    RANGE(rpm2_display_max, 0x081, RPM_FLOOR, RPM_TOP),
    RANGE(rpm2_display_min, 0x085, 0, RPM_TOP),
    RANGE(rpm2_low_alarm, 0x089, 0, RPM_TOP),
    FLAG(rpm2_low_alarm_on, 0x08d),
    RANGE(rpm2_high_alarm, 0x08e, RPM_FLOOR, RPM_TOP),
    FLAG(rpm2_high_alarm_on, 0x092),
    RANGE(rpm2_low_caution, 0x093, 0, RPM_TOP),
    RANGE(rpm2_high_caution, 0x097, RPM_FLOOR, RPM_TOP),
    RANGE(rpm2_pulses_per_rev, 0x09b, 1, RPM_PULSES_TOP),
    CHOICE(rpm2_resolution, 0x09d, 3),
    CHOICE(latlon_format, 0x09e, 2),
    FLAG(heading_mode, 0x09f),
    FLAG(variation_mode, 0x0a0),
    RANGE(variation_manual, 0x0a1, -VARIATION_LIMIT, VARIATION_LIMIT),
    FLAG(cdi_display, 0x0a3),
    CHOICE(cdi_scale, 0x0a4, 3),
    FLAG(gps_source, 0x0a5),
    CHOICE(gps_baud, 0x0a6, 9),
    FLAG(wind_display, 0x0a7),
    FLAG(gforce_display, 0x0a8),
    TEXT(registration, 0x0a9, 0x20, 0x7E),
    FLAG(flight_detect_auto, 0x0b2),
    RANGE(flight_detect_rpm, 0x0b3, RPM_FLOOR, RPM_TOP),
    RANGE(flight_detect_asi, 0x0b7, FLIGHT_DETECT_ASI_MIN, FLIGHT_DETECT_ASI_MAX),
    RANGE(pilot_number, 0x0b9, 0, 255),
    FLAG(flight_timer_display, 0x0ba),
    CHOICE(aux_slot_type, 0x0bb, AUX_CURRENT),
    RECORD(aux_pressure, 0x0bf, PRESSURE_CHANNEL_FIELDS),
    RECORD(aux_temperature, 0x223, TEMP_CHANNEL_FIELDS),
    RECORD(aux_current, 0x36b, CURRENT_CHANNEL_FIELDS),
    RANGE(hobbs_min_rpm, 0x3ab, RPM_FLOOR, RPM_TOP),
    RANGE(hobbs_code, 0x3af, 0, 9999),
    RANGE(utc_offset, 0x3b1, -UTC_OFFSET_LIMIT, UTC_OFFSET_LIMIT),
    FLAG(rtc_source, 0x3b3),
    RANGE(egt_channels, 0x3b4, 0, TC_CHANNELS),
    FLAG(egt_mode, 0x3b5),
    SPAN(egt_display_max, 0x3b6, TC_ANY_UNIT),
    SPAN(egt_display_min, 0x3b8, TC_ANY_UNIT),
    SPAN(egt_high_alarm, 0x3ba, TC_ANY_UNIT),
    SPAN(egt_high_caution, 0x3bc, TC_ANY_UNIT),
    FLAG(egt_high_alarm_on, 0x3be),
    CHOICE(egt_probe, 0x3bf, 2),
    CHOICE(egt_scan_time, 0x3c0, SCAN_TIMES - 1),
    RANGE(cht_channels, 0x3c1, 0, TC_CHANNELS),
    FLAG(cht_mode, 0x3c2),
    SPAN(cht_display_max, 0x3c3, TC_ANY_UNIT),
    SPAN(cht_display_min, 0x3c5, TC_ANY_UNIT),
    SPAN(cht_high_alarm, 0x3c7, TC_ANY_UNIT),
    SPAN(cht_high_caution, 0x3c9, TC_ANY_UNIT),
    FLAG(cht_high_alarm_on, 0x3cb),
    CHOICE(cht_probe, 0x3cc, 3),
    CHOICE(cht_scan_time, 0x3cd, SCAN_TIMES - 1),
    FLAG(fuel_mode, 0x3ce),
    FLAG(speed_source, 0x3cf),
    CHOICE(fuel_unit, 0x3d0, 5),
    FLAG(flow1_on, 0x3d1),
    RANGE(flow1_kfactor, 0x3d2, KFACTOR_MIN, KFACTOR_MAX),
    FLAG(flow2_on, 0x3d4),
    RANGE(flow2_kfactor, 0x3d5, KFACTOR_MIN, KFACTOR_MAX),
    CHOICE(flow_mode, 0x3d7, 2),   // DUAL, DIFFERENTIAL, SUMMATION
    CHOICE(tank1_mode, 0x3d8, 2),
    CHOICE(tank2_mode, 0x3d9, 2),
    FLAG(injector, 0x3da),
    RANGE(tank1_size, 0x3db, 0, TANK_SIZE_TOP),
    FLAG(tank1_low_alarm_on, 0x3dd),
    RANGE(tank1_low_alarm, 0x3de, 0, TANK_SIZE_TOP),
    RANGE(tank1_low_caution, 0x3e0, 0, TANK_SIZE_TOP),
    RANGE(tank1_cal, 0x3e2, 0, TANK_CAL_TOP),
    CHOICE(tank1_filter, 0x3ee, 3),
    RANGE(tank2_size, 0x3ef, 0, TANK_SIZE_TOP),
    FLAG(tank2_low_alarm_on, 0x3f1),
    RANGE(tank2_low_alarm, 0x3f2, 0, TANK_SIZE_TOP),
    RANGE(tank2_low_caution, 0x3f4, 0, TANK_SIZE_TOP),
    RANGE(tank2_cal, 0x3f6, 0, TANK_CAL_TOP),
    CHOICE(tank2_filter, 0x402, 3),
    RANGE(backlight, 0x403, BACKLIGHT_BOTTOM, BACKLIGHT_TOP),
    FLAG(page_enabled, 0x404),
    FLAG(wpt_show_airports, 0x40d),
    FLAG(wpt_class_filter_a, 0x40e),
    FLAG(wpt_class_filter_b, 0x40f),
    FLAG(wpt_show_waypoints, 0x410),
    FLAG(wpt_show_heliports, 0x411),
    FLAG(wpt_show_seaplane, 0x412),
    SPAN(wpt_alert, 0x413, WPT_ALERT_RANGE),
    FLAG(elec_system, 0x414),
    FLAG(co_monitor, 0x415),
    FLAG(tank1_add_to_range, 0x416),
    FLAG(tank2_add_to_range, 0x417),
    OCTAL(squawk, 0x418, 7777),
    CHOICE(xpdr_type, 0x41a, 2),
    TEXT(callsign, 0x41b, 0x00, 0xFF),
    OCTAL(vfr_squawk, 0x424, 7777),
    OCTAL(icao_id, 0x426, 77777777),
    CHOICE(aircraft_speed_cat, 0x42a, 6),
    CHOICE(emitter_category, 0x42b, 21),
    RANGE(aircraft_length, 0x42c, 0, AIRCRAFT_SIZE_MAX),
    RANGE(aircraft_width, 0x42e, 0, AIRCRAFT_SIZE_MAX),
    FLAG(kova_protocol, 0x430),
    CHOICE(doc_kind, 0x431, 2),
    TEXT(doc_file, 0x432, 0x00, 0xFF),
    FLAG(fuel_press_display, 0x464),
    RECORD(fuel_pressure, 0x465, PRESSURE_CHANNEL_FIELDS),
    FLAG(current_display, 0x4be),
    RECORD(current, 0x4bf, CURRENT_CHANNEL_FIELDS),
    CHOICE(rpm1_label, 0x4cf, 8),
    CHOICE(rpm2_label, 0x4d0, 8),
    FLAG(tank_litre_resolution, 0x4d1),
    CHOICE(compass_filter, 0x4d2, 3),
    FLAG(nmea_out_enabled, 0x4d3),
    CHOICE(nmea_out_baud, 0x4d4, 9),
    RANGE(ap_low_asi, 0x4d5, ASI_SPEED_MIN, ASI_SPEED_MAX),
    RANGE(ap_high_asi, 0x4d7, ASI_SPEED_MIN, ASI_SPEED_MAX),
    RANGE(ap_vsi_descent, 0x4d9, 0, AP_VSI_MAX),
    RANGE(ap_vsi_ascent, 0x4db, 0, AP_VSI_MAX),
    FREE(ap_spare_a, 0x4dd),
    RANGE(ap_turn_rate, 0x4df, AP_TURN_RATE_MIN, AP_TURN_RATE_MAX),
    FREE(ap_spare_b, 0x4e1),
    RANGE(ap_bank_torque, 0x4e4, 0, AP_TORQUE_MAX),
    RANGE(ap_pitch_torque, 0x4e5, 0, AP_TORQUE_MAX),
    FREE(ap_spare_c, 0x4e6),
    RANGE(ap_bank_magnitude, 0x4e7, AP_BANK_MAGNITUDE_MIN, AP_BANK_MAGNITUDE_MAX),
    CHOICE(ap_altitude_control, 0x4e8, 2),
    FREE(ap_spare_d, 0x4e9),
    CHOICE(ap_heading_control, 0x4ed, 2),
    CHOICE(ap_pitch_vsi_reaction, 0x4ee, 2),
    FREE(ap_spare_e, 0x4ef),
    FLAG(ap_bank_servo, 0x4f1),
    FLAG(ap_pitch_servo, 0x4f2),
    FREE(ap_spare_f, 0x4f3),
    FREE(ap_spare_g, 0x4f6),
    FREE(ap_spare_h, 0x4fc),
    RANGE(ap_pitch_magnitude, 0x4fd, AP_PITCH_MAGNITUDE_MIN, AP_PITCH_MAGNITUDE_MAX),
    RANGE(ap_pitch_down_limit, 0x4fe, 0, 4095),
    RANGE(ap_pitch_up_limit, 0x500, 0, 4095),
    RANGE(ap_bank_left_limit, 0x502, 0, 4095),
    RANGE(ap_bank_right_limit, 0x504, 0, 4095),
    FLAG(compass_type, 0x506),
    FLAG(nav_gforce_display, 0x507),
};
#undef REC

#undef FIELD
#undef FREE
#undef FLAG
#undef CHOICE
#undef RANGE
#undef SPAN
#undef LIMITED
#undef OCTAL
#undef TEXT
#undef RECORD

// The index of the first field that is not where the file format puts it, that leaves a gap or
// an overlap before the next, or that holds a number wider than 32 bits; -1 when the description
// covers the record byte for byte.
constexpr int first_misplaced(std::span<const SettingsField> fields, size_t record_size)
{
    size_t next = 0;
    for (size_t i = 0; i < fields.size(); i++) {
        const SettingsField &f = fields[i];
        // A field is misplaced when its real offset differs from the format's, when it does not
        // start where the previous one ended (a gap or an overlap), or when a plain field is wider
        // than the 4 bytes field_value can hold. RECORD entries are exempt from the width test,
        // since their size is the whole sub-record.
        if (f.offset != f.at || f.offset != next || (f.check != FieldCheck::RECORD && f.size > 4))
            return int(i);
        // An array advances by size times count: tank1_cal at 0x3e2, six int16_t, ends at 0x3ee,
        // where tank1_filter must start.
        next = f.offset + size_t(f.size) * f.count;
    }
    // When every field is in place but the last does not end at the record's size, the index
    // reported is one past the last field.
    return next == record_size ? -1 : int(fields.size());
}

// A failure names the index of the misplaced field in the compiler's message.
template <int MISPLACED>
constexpr bool layout_holds()
{
    static_assert(MISPLACED == -1, "a field is not where the settings file format puts it");
    return true;
}

// Each table is held to its own struct's size, so trailing padding or a last member without an
// entry fails here.
static_assert(layout_holds<first_misplaced(SENDER_CAL_POINT_FIELDS, sizeof(SenderCalPoint))>());
static_assert(layout_holds<first_misplaced(SENDER_CAL_FIELDS, sizeof(SenderCalTable))>());
static_assert(layout_holds<first_misplaced(PRESSURE_CHANNEL_FIELDS, sizeof(PressureChannelSettings))>());
static_assert(layout_holds<first_misplaced(TEMP_CHANNEL_FIELDS, sizeof(TempChannelSettings))>());
static_assert(layout_holds<first_misplaced(CURRENT_CHANNEL_FIELDS, sizeof(CurrentChannelSettings))>());
static_assert(layout_holds<first_misplaced(SETTINGS_FIELDS, sizeof(SettingsRecord))>());

} // namespace

// CalibrationRecord has no field table, so its file offsets are pinned here one by one.
static_assert(offsetof(CalibrationRecord, altitude_cal) == 0);
static_assert(offsetof(CalibrationRecord, asi_cal) == 1);
static_assert(offsetof(CalibrationRecord, asi_zero) == 2);
static_assert(offsetof(CalibrationRecord, volts_cal) == 4);
static_assert(offsetof(CalibrationRecord, oat_cal) == 5);
static_assert(offsetof(CalibrationRecord, reserved_cal6) == 6);
static_assert(offsetof(CalibrationRecord, vsi_cal) == 8);
static_assert(offsetof(CalibrationRecord, map_cal) == 9);
static_assert(offsetof(CalibrationRecord, aux_current_zero) == 10);
static_assert(offsetof(CalibrationRecord, current_zero) == 18);

namespace {

// Factory sender curves as value and reading pairs; set_curve copies one into a channel's table
// and sets its count.
const SenderCalPoint PRESSURE_CURVE[] = {{0, 20}, {20, 128}, {40, 216}, {60, 304}, {80, 372}, {100, 433}};
const SenderCalPoint TEMPERATURE_CURVE[] = {{10, 2000}, {50, 720}, {66, 432}, {80, 280}, {100, 156},
                                            {110, 120}, {120, 92}, {130, 72}, {140, 56}, {150, 44}};
// A strictly falling curve, which cfg_tank_curve_ok accepts; tank_curve_fit writes this curve back
// over a stored one it refuses.
const int16_t TANK_CURVE[TANK_CAL_POINTS] = {809, 680, 520, 427, 356, 251};

template <size_t N>
void set_curve(SenderCalTable &t, const SenderCalPoint (&curve)[N])
{
    // A curve longer than the table fails to compile instead of running past points.
    static_assert(N <= SENDER_CAL_MAX_POINTS);
    t.count = N;
    for (size_t i = 0; i < N; i++)
        t.points[i] = curve[i];
}

// Sets only the fields that are not 0. The channels passed in come from records factory_record has
// already value-initialised, so sender_type, sender, unit, press_at_4ma, label, display_min and
// model stay 0 unless the caller sets them.
void pressure_channel_defaults(PressureChannelSettings &c)
{
    c.press_at_20ma = 100;
    c.display_max = 100;
    c.low_alarm = 15;
    c.low_alarm_on = 1;
    c.high_alarm = 80;
    c.low_caution = 25;
    c.high_caution = 70;
    c.high_alarm_on = 1;
    c.vdo_model = 2;
    set_curve(c.cal, PRESSURE_CURVE);
}

// The alarms and cautions lie inside the display range -50..50, and the cautions lie inside the
// alarms.
void current_channel_defaults(CurrentChannelSettings &c)
{
    c.display_max = 50;
    c.display_min = -50;
    c.low_alarm = -40;
    c.low_alarm_on = 1;
    c.high_alarm = 40;
    c.low_caution = -30;
    c.high_caution = 30;
    c.high_alarm_on = 1;
    c.gain = 100;
}

} // namespace

// Clears the whole record first, then sets the gains to 100 and the zero points to ADC_CENTRE;
// altitude_cal, asi_zero, oat_cal and map_cal stay 0.
void cfg_calibration_defaults()
{
    CalibrationRecord &c = g_calibration;
    c = CalibrationRecord{};
    c.asi_cal = 100;
    c.volts_cal = 100;
    c.reserved_cal6 = ADC_CENTRE;
    c.vsi_cal = 100;
    for (auto &zero : c.aux_current_zero)
        zero = ADC_CENTRE;
    c.current_zero = ADC_CENTRE;
}

namespace {

// The factory record. Fields not written here stay 0 (hobbs_code, lm335_offset, the
// fuel-pressure label, doc_file).
void factory_record(SettingsRecord &s)
{
    // This record is also cfg_check's reference for CHOICE fields, so a factory value changed here
    // also changes what an out-of-range choice goes back to.
    s = SettingsRecord{};
    s.version = SETTINGS_VERSION;
    s.rec_enabled = 1;
    s.rec_attitude = 1;
    s.rec_gps = 1;
    s.rec_engine = 1;
    s.slip_ball_display = 1;
    s.turn_rate_display = 1;
    s.bank_indicator = 1;
    s.pitch_markers = 1;
    s.compass_display = 1;
    s.compass_tape = 1;
    s.heading_bug_on = 1;

    s.oat_display = 1;
    s.oat_display_max = 100;
    s.oat_display_min = -50;
    s.oat_high_alarm = 60;
    s.oat_low_alarm_on = 1;
    s.oat_high_alarm_on = 1;

    s.density_alt_display = 1;
    s.altitude_bug_on = 1;
    s.vsi_scale = 1;

    s.asi_filter = 1;
    s.asi_span = 250;
    s.asi_in_view = 30;
    s.vne = 220;
    s.vno = 180;
    s.vfe = 50;
    s.vs1 = 30;
    s.vs0 = 20;
    s.vne_alarm_on = 1;
    s.vs_alarm_on = 1;

    s.volts_display = 1;
    s.volts_display_max = 200;
    s.volts_display_min = 80;
    s.volts_low_alarm = 100;
    s.volts_high_alarm = 150;
    s.volts_low_alarm_on = 1;
    s.volts_high_alarm_on = 1;
    s.volts_low_caution = 110;
    s.volts_high_caution = 140;

    s.map_display = 1;
    s.map_display_max = 443;
    s.map_display_min = 266;
    s.map_low_alarm = 278;
    s.map_low_alarm_on = 1;
    s.map_high_alarm = 413;
    s.map_low_caution = 292;
    s.map_high_caution = 354;
    s.map_high_alarm_on = 1;
    s.map_filter = 1;
    s.map_unit = 1;

    s.rpm1_100pct = 6000;
    s.rpm1_display_max = 6000;
    s.rpm1_low_alarm = 500;
    s.rpm1_high_alarm = 5800;
    s.rpm1_high_alarm_on = 1;
    s.rpm1_low_caution = 1000;
    s.rpm1_high_caution = 5500;
    s.rpm1_pulses_per_rev = 60;

    s.rpm2_display = 2;
    s.rpm2_100pct = 1000;
    s.rpm2_display_max = 1500;
    s.rpm2_low_alarm = 100;
    s.rpm2_high_alarm = 1200;
    s.rpm2_high_alarm_on = 1;
    s.rpm2_low_caution = 600;
    s.rpm2_high_caution = 1100;
    s.rpm2_pulses_per_rev = 10;

    s.latlon_format = 2;
    s.cdi_display = 1;
    s.cdi_scale = 3;
    s.gps_baud = 3;
    s.wind_display = 1;
    s.gforce_display = 1;

    // The literal plus its terminator fills the field exactly, so the last byte is 0, as the TEXT
    // check requires.
    std::memcpy(s.registration, "REG NO  ", sizeof s.registration);
    s.flight_detect_rpm = 1000;
    s.flight_detect_asi = 30;
    s.flight_timer_display = 1;

    // Every slot gets all three channel records filled in, whatever its type, so each slot's
    // pressure, temperature and current settings start from these values.
    const uint8_t slot_types[AUX_SLOTS] = {AUX_TEMPERATURE, AUX_PRESSURE, AUX_TEMPERATURE, AUX_CURRENT};
    for (int i = 0; i < AUX_SLOTS; i++) {
        s.aux_slot_type[i] = slot_types[i];
        pressure_channel_defaults(s.aux_pressure[i]);
        s.aux_pressure[i].label = i == 1 ? 0 : 4;
        TempChannelSettings &t = s.aux_temperature[i];
        t.label = i == 0 ? 0 : 3;
        t.display_max = 150;
        t.display_min = 50;
        t.low_alarm = 70;
        t.low_alarm_on = 1;
        t.high_alarm = 135;
        t.low_caution = 90;
        t.high_caution = 120;
        t.high_alarm_on = 1;
        t.sender = 1;
        set_curve(t.cal, TEMPERATURE_CURVE);
        current_channel_defaults(s.aux_current[i]);
    }

    s.hobbs_min_rpm = 1000;
    s.rtc_source = 1;

    s.egt_channels = 2;
    s.egt_mode = 1;
    s.egt_display_max = 850;
    s.egt_display_min = 400;
    s.egt_high_alarm = 800;
    s.egt_high_caution = 700;
    s.egt_high_alarm_on = 1;
    s.cht_channels = 2;
    s.cht_mode = 1;
    s.cht_display_max = 150;
    s.cht_high_alarm = 130;
    s.cht_high_caution = 100;
    s.cht_high_alarm_on = 1;

    s.speed_source = 1;
    s.flow1_on = 1;
    s.flow1_kfactor = 7000;
    s.flow2_kfactor = 7000;
    s.tank2_mode = TANK_OFF;
    s.tank1_size = 45;
    s.tank1_low_alarm_on = 1;
    s.tank1_low_alarm = 10;
    s.tank1_low_caution = 20;
    s.tank1_filter = 3;
    s.tank2_size = 45;
    s.tank2_low_alarm_on = 1;
    s.tank2_low_alarm = 10;
    s.tank2_low_caution = 20;
    s.tank2_filter = 3;
    for (int i = 0; i < TANK_CAL_POINTS; i++) {
        s.tank1_cal[i] = TANK_CURVE[i];
        s.tank2_cal[i] = TANK_CURVE[i];
    }

    s.backlight = 31;
    for (int i = 0; i < MAIN_PAGES; i++)
        s.page_enabled[i] = i == 6 ? 0 : 1;   // the electrical page follows the electrical system
    s.wpt_show_airports = 1;
    s.wpt_class_filter_a = 1;
    s.wpt_class_filter_b = 1;
    s.wpt_show_waypoints = 1;
    s.wpt_show_heliports = 1;
    s.wpt_show_seaplane = 1;
    s.wpt_alert = 1;
    s.tank1_add_to_range = 1;
    s.tank2_add_to_range = 1;

    s.squawk = 1200;
    // As with the registration, the terminator of the literal lands in the field's last byte.
    std::memcpy(s.callsign, "CALLSIGN", sizeof s.callsign);
    s.vfr_squawk = 1200;

    s.fuel_press_display = 1;
    pressure_channel_defaults(s.fuel_pressure);
    // A 0-5 V type with sender OTHER is a pair cfg_pressure_sender_pair leaves as it is; this
    // channel also takes unit 2, where the auxiliary channels keep unit 0.
    s.fuel_pressure.sender_type = PRESS_TYPE_0_5V;
    s.fuel_pressure.sender = PRESS_SENDER_OTHER;
    s.fuel_pressure.unit = 2;
    current_channel_defaults(s.current);

    s.rpm2_label = 1;
    // Filter 3 is the deepest sens_average_heading knows; it averages the last 12 headings.
    s.compass_filter = 3;
    s.nmea_out_baud = 2;

    s.ap_low_asi = 65;
    s.ap_high_asi = 90;
    s.ap_vsi_descent = 200;
    s.ap_vsi_ascent = 100;
    s.ap_spare_a = 30;
    s.ap_turn_rate = 10;
    s.ap_bank_torque = 30;
    s.ap_pitch_torque = 30;
    s.ap_spare_c = 30;
    s.ap_bank_magnitude = 30;
    for (auto &b : s.ap_spare_d)
        b = 1;
    s.ap_heading_control = 1;
    s.ap_pitch_vsi_reaction = 1;
    for (auto &b : s.ap_spare_e)
        b = 1;
    s.ap_spare_h = 1;
    s.ap_pitch_magnitude = 6;
    s.compass_type = 1;
    s.nav_gforce_display = 1;
}

} // namespace

void cfg_set_defaults()
{
    factory_record(g_settings);
    // Runs the same follow-up as any settings change, so that the derived engine and fuel state
    // match the factory record.
    cfg_settings_applied();
}

void cfg_settings_applied()
{
    // These two derive state from the record and run before hal_settings_changed, which comes
    // last.
    ems_rpm_constant_update();
    ems_fuel_system_type_update();
    // Last, so that the record it would persist holds what the fuel-system type clears.
    hal_settings_changed();
}

namespace {

constexpr uint8_t XPDR_ON_PORT = 2;   // the transponder type that talks on the serial port

// Reads 1 to 4 bytes into the low end of a uint32_t and sign-extends by hand when the field is
// signed and narrower than 32 bits: a 2-byte 0xFFF6 has bit 15 set and gives 65526 - 65536 = -10.
// int64_t holds both a full uint32_t and an int32_t.
int64_t field_value(const uint8_t *p, const SettingsField &f)
{
    uint32_t u = 0;
    std::memcpy(&u, p, f.size);
    const int bits = 8 * f.size;
    if (f.is_signed && bits < 32 && (u >> (bits - 1)) & 1)
        return int64_t(u) - (int64_t(1) << bits);
    return f.is_signed ? int64_t(int32_t(u)) : int64_t(u);
}

// Keeps only the low size bytes of v; check_fields passes a value within the field's bounds or the
// factory value.
void set_field_value(uint8_t *p, const SettingsField &f, int64_t v)
{
    uint32_t u = uint32_t(v);
    std::memcpy(p, &u, f.size);
}

// base is the start of the channel record the field belongs to, so PRESSURE_UNIT reads that
// channel's own unit byte. cfg_pressure_top then gives that unit's top, and the channel's display
// and alarm limits are clamped into the present unit's range.
void field_bounds(const SettingsField &f, const uint8_t *record, size_t base, int64_t &lo, int64_t &hi)
{
    switch (f.limit) {
    case FieldLimit::PRESSURE_UNIT:
        lo = 0;
        hi = cfg_pressure_top(record[base + offsetof(PressureChannelSettings, unit)]);
        break;
    case FieldLimit::FIXED:
        lo = f.lo;
        hi = f.hi;
        break;
    }
}

// A code of octal digits: at most hi, and a digit 8 or 9 becomes 7.
int64_t octal_code(int64_t v, int64_t hi)
{
    v = std::clamp<int64_t>(v, 0, hi);
    int64_t code = 0;
    // Walks the decimal digits from the lowest, capping each at 7: 1289 becomes 1277. The clamp
    // before it keeps a negative or oversized value from yielding more digits than hi allows.
    for (int64_t scale = 1; v > 0; v /= 10, scale *= 10)
        code += std::min<int64_t>(v % 10, 7) * scale;
    return code;
}

// Walks a description over the record; base is where the described (sub-)record starts.
void check_fields(uint8_t *record, const uint8_t *factory, size_t base, std::span<const SettingsField> fields)
{
    // Visits every element of every field. at is the element's offset from the start of the whole
    // record, so the same offset finds the factory value. A nested record recurses with at as its
    // base, so a sub-table's offsets stay relative and PRESSURE_UNIT finds the unit of the element
    // being checked.
    for (const SettingsField &f : fields)
        for (size_t k = 0; k < f.count; k++) {
            const size_t at = base + f.offset + k * f.size;
            uint8_t *p = record + at;
            switch (f.check) {
            case FieldCheck::FREE:
                break;
            case FieldCheck::RECORD:
                check_fields(record, factory, at, f.fields);
                break;
            case FieldCheck::TEXT:
                // The last byte is forced to 0, so the text is terminated; each earlier byte
                // outside lo..hi becomes a space. With lo 0x00 and hi 0xFF, as for callsign and
                // doc_file, only the terminator is enforced.
                if (k == f.count - 1u)
                    *p = 0;
                else if (*p < f.lo || *p > f.hi)
                    *p = ' ';
                break;
            case FieldCheck::OCTAL:
                set_field_value(p, f, octal_code(field_value(p, f), f.hi));
                break;
            case FieldCheck::RANGE:
            case FieldCheck::CHOICE: {
                int64_t lo = 0, hi = 0;
                field_bounds(f, record, base, lo, hi);
                // Out of range, a CHOICE takes the factory record's value at the same offset and a
                // RANGE takes the nearer bound: a gain of 0 with bounds
                // 1..CHANNEL_CURRENT_GAIN_TOP becomes 1. A value in range is not written at all.
                if (int64_t v = field_value(p, f); v < lo || v > hi)
                    set_field_value(p, f, f.check == FieldCheck::CHOICE ? field_value(factory + at, f)
                                                                        : std::clamp(v, lo, hi));
                break;
            }
            }
        }
}

// Switches off every serial port user except the one named, so only that user, if it was on, still
// has the port. Switching the electrical system off also hides its page, and the transponder type
// goes to 0, which is not XPDR_ON_PORT.
void port_take(SettingsRecord &s, SerialPortUser user)
{
    if (user != PORT_ALT_OUT)
        s.alt_out_enabled = 0;
    if (user != PORT_ELEC) {
        s.elec_system = 0;
        s.page_enabled[ELEC_PAGE] = 0;
    }
    if (user != PORT_CO)
        s.co_monitor = 0;
    if (user != PORT_NMEA)
        s.nmea_out_enabled = 0;
    if (user != PORT_XPDR)
        s.xpdr_type = 0;
}

// A record can come with several users of the one serial port switched on. The first of them in
// the order the main menu lists their set-up pages (EFIS, GPS, ELEC SYS, CO MONITOR,
// TRANSPONDER) keeps the port, as if it had been switched on last.
void keep_one_port_user(SettingsRecord &s)
{
    const struct {
        bool on;
        SerialPortUser user;
    } users[] = {{s.alt_out_enabled == 1, PORT_ALT_OUT},
                 {s.nmea_out_enabled == 1, PORT_NMEA},
                 {s.elec_system == 1, PORT_ELEC},
                 {s.co_monitor == 1, PORT_CO},
                 {s.xpdr_type == XPDR_ON_PORT, PORT_XPDR}};
    // Only the first user that is on counts; with none on, the record is left as it is. For a user
    // that was already alone, port_take clears only fields that were already off.
    for (const auto &u : users)
        if (u.on) {
            port_take(s, u.user);
            return;
        }
}

// The V-speeds in the order ASI SETUP keeps them, fitted among themselves from Vne down: each
// mark no higher than the one above it. Then the span, a display setting, makes room for them as
// ASI SPAN does (Vne..450), so that no limit the pilot set is lost to it.
void airspeeds_fit(SettingsRecord &s)
{
    // The fields are packed: they go by value, never by reference.
    auto fit = [](uint16_t mark, uint16_t above) { return std::clamp<uint16_t>(mark, ASI_SPEED_MIN, above); };
    auto fit_span = [](uint16_t span, uint16_t vne) { return std::clamp<uint16_t>(span, vne, ASI_SPEED_MAX); };
    // Each mark is clamped to ASI_SPEED_MIN..the mark above it, working down from Vne, so a low
    // Vne pulls the others down with it: vne 100, vno 180, vfe 150 gives vno 100 and vfe 100. Vne
    // itself only gets its range check.
    s.vno = fit(s.vno, s.vne);
    s.vfe = fit(s.vfe, s.vno);
    s.vs1 = fit(s.vs1, s.vfe);
    s.vs0 = fit(s.vs0, s.vs1);
    // The span is raised to at least Vne, so a span stored below Vne grows rather than Vne being
    // lowered.
    s.asi_span = fit_span(s.asi_span, s.vne);
}

// A curve TANK CALIBRATE would refuse comes back as the factory curve, as a choice outside its
// list comes back as its factory value.
void tank_curve_fit(void *cal)   // a packed field: only its bytes are reached
{
    // The packed array is copied into an aligned local before being read as int16_t, and the
    // factory curve goes back as plain bytes.
    int16_t points[TANK_CAL_POINTS];
    std::memcpy(points, cal, sizeof points);
    if (!cfg_tank_curve_ok(points))
        std::memcpy(cal, TANK_CURVE, sizeof points);
}

} // namespace

std::span<const SettingsField> cfg_settings_fields()
{
    // Only the top-level table is returned; the sub-tables are reached through each RECORD entry's
    // fields.
    return SETTINGS_FIELDS;
}

void cfg_pressure_sender_pair(PressureChannelSettings &c)
{
    // A VDO sender stays only on a resistive input and OTHER only on an input that is not
    // resistive; any other sender value passes unchanged.
    if (c.sender == PRESS_SENDER_VDO && c.sender_type != PRESS_TYPE_RESISTIVE)
        c.sender = PRESS_SENDER_OTHER;
    else if (c.sender == PRESS_SENDER_OTHER && c.sender_type == PRESS_TYPE_RESISTIVE)
        c.sender = PRESS_SENDER_VDO;
}

void cfg_tank_levels_fit(SettingsRecord &s, uint8_t tank)
{
    // The fields are packed: they go by value, never by reference.
    auto fit = [](uint16_t level, uint16_t size) { return level > size ? size : level; };
    // Tank 1 fits tank 1's levels, and any other number fits tank 2's. A level above the size
    // becomes the size: size 45 with an alarm of 60 gives 45.
    if (tank == 1) {
        s.tank1_low_alarm = fit(s.tank1_low_alarm, s.tank1_size);
        s.tank1_low_caution = fit(s.tank1_low_caution, s.tank1_size);
    } else {
        s.tank2_low_alarm = fit(s.tank2_low_alarm, s.tank2_size);
        s.tank2_low_caution = fit(s.tank2_low_caution, s.tank2_size);
    }
}

bool cfg_tank_curve_ok(const int16_t cal[TANK_CAL_POINTS])
{
    // Senders are fitted either way up: a full tank may read high or low.
    bool rising = cal[0] <= cal[TANK_CAL_POINTS - 1];
    // The direction comes from comparing the first and last points; every neighbouring pair must
    // then move strictly that way, so equal neighbours fail. A curve of all-equal points counts as
    // rising and fails at its first pair.
    for (int i = 0; i + 1 < TANK_CAL_POINTS; i++)
        if (rising ? cal[i] >= cal[i + 1] : cal[i] <= cal[i + 1])
            return false;
    return true;
}

// The order matters. check_fields first brings every field within range, so the steps below work
// on valid values. egt_channels is then at most TC_CHANNELS, so the thermocouple share cannot go
// below zero. The electrical page is set last, after keep_one_port_user may have switched the
// system off.
void cfg_check(SettingsRecord &s)
{
    SettingsRecord factory;
    // A fresh factory record is built on each call to serve as the reference for CHOICE fields.
    factory_record(factory);
    check_fields(reinterpret_cast<uint8_t *>(&s), reinterpret_cast<const uint8_t *>(&factory), 0, SETTINGS_FIELDS);

    // The sensor steps read a sender by its type; pair them as the TYPE row does.
    for (auto &c : s.aux_pressure)
        cfg_pressure_sender_pair(c);
    cfg_pressure_sender_pair(s.fuel_pressure);

    // EGT and CHT share the twelve thermocouple inputs; the EGT channels keep theirs.
    s.cht_channels = std::min(s.cht_channels, uint8_t(TC_CHANNELS - s.egt_channels));
    // The levels are fitted after the tank sizes have been clamped to TANK_SIZE_TOP by
    // check_fields.
    cfg_tank_levels_fit(s, 1);
    cfg_tank_levels_fit(s, 2);
    airspeeds_fit(s);
    tank_curve_fit(s.tank1_cal);
    tank_curve_fit(s.tank2_cal);

    keep_one_port_user(s);
    // As ELEC SYSTEM SETUP leaves it: the page is there exactly while the system is.
    s.page_enabled[ELEC_PAGE] = s.elec_system;
}

// Gives the port to user in the live g_settings by switching every other user off; no hook is
// called here.
void cfg_serial_port_take(SerialPortUser user)
{
    port_take(g_settings, user);
}
