// The unit's two configuration records. SettingsRecord is also the byte image of the settings
// file on the card, so its layout is a file format: packed, little-endian, fields at odd offsets.
// Packed fields have no alignment: read and write them by value, never through a typed pointer
// or reference to a 16- or 32-bit field (whole sub-records and byte fields are fine). Templates
// that take const T& bind such a reference too: in tests write EXPECT_EQ(+g_settings.vne, 220).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

constexpr uint16_t SETTINGS_VERSION = 136;
constexpr size_t SETTINGS_SIZE = 1288;
constexpr size_t CALIBRATION_SIZE = 20;
constexpr int AUX_SLOTS = 4;
constexpr int TC_CHANNELS = 12;           // EGT plus CHT channels at most
constexpr int MAIN_PAGES = 9;
constexpr uint8_t ELEC_PAGE = 6;       // the main page the electrical system owns
constexpr int SENDER_CAL_MAX_POINTS = 16;
constexpr int SENDER_CAL_MIN_POINTS = 2;
constexpr int TANK_CAL_POINTS = 6;        // 0, 20, 40, 60, 80 and 100 % of the tank
constexpr int16_t ADC_CENTRE = 2048;

// Aux slot functions (aux_slot_type).
enum : uint8_t { AUX_OFF = 0, AUX_PRESSURE = 1, AUX_TEMPERATURE = 2, AUX_CURRENT = 3 };
// Pressure sender types and senders (PressureChannelSettings::sender_type, ::sender).
enum : uint8_t { PRESS_TYPE_RESISTIVE, PRESS_TYPE_0_5V, PRESS_TYPE_4_20MA };
enum : uint8_t { PRESS_SENDER_VDO, PRESS_SENDER_USER, PRESS_SENDER_OTHER };

#pragma pack(push, 1)

struct SenderCalPoint {
    int16_t value;     // display value
    int16_t reading;   // sender reading, ADC counts 0..4095
};

// A sender calibration curve; points beyond `count` are unused.
struct SenderCalTable {
    uint8_t count;     // 2..16
    SenderCalPoint points[SENDER_CAL_MAX_POINTS];
};

struct PressureChannelSettings {
    uint8_t sender_type;     // with sender 2: 1 built-in model, 2 4-20 mA, else maximum-pressure sender
    uint8_t sender;          // 0 VDO, 1 user curve, 2 other
    uint8_t unit;            // 0 bar, 1 psi, 2 psi tenths
    int16_t press_at_4ma;
    int16_t press_at_20ma;   // also the maximum of a maximum-pressure sender
    uint8_t label;
    int16_t display_max;
    int16_t display_min;
    int16_t low_alarm;
    uint8_t low_alarm_on;
    int16_t high_alarm;
    int16_t low_caution;
    int16_t high_caution;
    uint8_t high_alarm_on;
    uint8_t model;           // built-in model with sender_type 1
    uint8_t vdo_model;
    SenderCalTable cal;
};

struct TempChannelSettings {
    uint8_t label;
    int16_t display_max;
    int16_t display_min;
    int16_t low_alarm;
    uint8_t low_alarm_on;
    int16_t high_alarm;
    int16_t low_caution;
    int16_t high_caution;
    uint8_t high_alarm_on;
    uint8_t sender;          // built-in curve index; 2 LM335, 3 user curve
    int8_t lm335_offset;     // degrees
    SenderCalTable cal;
};

struct CurrentChannelSettings {
    int16_t display_max;     // A
    int16_t display_min;
    int16_t low_alarm;
    uint8_t low_alarm_on;
    int16_t high_alarm;
    int16_t low_caution;
    int16_t high_caution;
    uint8_t high_alarm_on;
    uint16_t gain;
};

struct SettingsRecord {
    // Data recording and attitude display
    uint16_t version;   // SETTINGS_VERSION
    uint8_t rec_enabled;
    uint8_t rec_attitude;
    uint8_t rec_gps;
    uint8_t rec_engine;
    uint8_t slip_ball_display;
    int16_t slip_zero;
    uint8_t slip_sensitivity;
    uint8_t turn_rate_display;
    uint8_t bank_indicator;
    uint8_t bank_indicator_type;
    uint8_t pitch_markers;
    uint8_t ground_color;
    uint8_t attitude_source;   // 0 AHRS frames
    uint8_t compass_display;   // 0 off, 1 magnetic sensor, 2 GPS track
    uint8_t compass_tape;
    uint8_t heading_bug_on;

    // OAT (whole degrees C)
    uint8_t oat_display;
    int16_t oat_display_max;
    int16_t oat_display_min;
    int16_t oat_low_alarm;
    int16_t oat_high_alarm;
    uint8_t oat_low_alarm_on;
    uint8_t oat_high_alarm_on;

    // Units and serial altitude output
    uint8_t temp_unit;
    uint8_t oat_unit;
    uint8_t altitude_unit;
    uint8_t pressure_unit;
    uint8_t density_alt_display;
    uint8_t alt_out_enabled;   // one serial port: exclusive with elec, CO, xpdr, NMEA
    uint8_t alt_out_protocol;
    uint8_t alt_out_resolution;   // 1, 10, 25, 100 ft
    uint8_t altitude_bug_on;
    uint8_t vsi_unit;
    uint8_t vsi_scale;
    uint8_t speed_unit;   // 0 mph, 1 km/h, 2 kt

    // Airspeed (in the speed unit)
    uint8_t asi_filter;
    uint16_t asi_span;
    uint8_t asi_in_view;
    uint16_t vne;
    uint16_t vno;
    uint16_t vfe;
    uint16_t vs1;
    uint16_t vs0;
    uint8_t vne_alarm_on;
    uint8_t vs_alarm_on;

    // Volts (0.1 V)
    uint8_t volts_display;
    uint16_t volts_display_max;
    uint16_t volts_display_min;
    uint16_t volts_low_alarm;
    uint16_t volts_high_alarm;
    uint8_t volts_low_alarm_on;
    uint8_t volts_high_alarm_on;
    uint16_t volts_low_caution;
    uint16_t volts_high_caution;

    // Manifold pressure
    uint8_t map_display;
    uint16_t map_display_max;
    uint16_t map_display_min;
    uint16_t map_low_alarm;
    uint8_t map_low_alarm_on;
    uint16_t map_high_alarm;
    uint16_t map_low_caution;
    uint16_t map_high_caution;
    uint8_t map_high_alarm_on;
    uint8_t map_filter;
    uint8_t map_unit;   // 0 hPa, 1 inHg tenths

    // RPM 1; pulses a revolution in tenths
    uint8_t rpm1_display;   // 0 RPM, 1 percent, 2 off
    uint32_t rpm1_100pct;
    uint32_t rpm1_display_max;
    uint32_t rpm1_display_min;
    uint32_t rpm1_low_alarm;
    uint8_t rpm1_low_alarm_on;
    uint32_t rpm1_high_alarm;
    uint8_t rpm1_high_alarm_on;
    uint32_t rpm1_low_caution;
    uint32_t rpm1_high_caution;
    uint16_t rpm1_pulses_per_rev;
    uint8_t rpm1_resolution;   // rounding step 1, 5, 10, 50

    // RPM 2
    uint8_t rpm2_display;
    uint32_t rpm2_100pct;
    uint32_t rpm2_display_max;
    uint32_t rpm2_display_min;
    uint32_t rpm2_low_alarm;
    uint8_t rpm2_low_alarm_on;
    uint32_t rpm2_high_alarm;
    uint8_t rpm2_high_alarm_on;
    uint32_t rpm2_low_caution;
    uint32_t rpm2_high_caution;
    uint16_t rpm2_pulses_per_rev;
    uint8_t rpm2_resolution;

    // Navigation and GPS
    uint8_t latlon_format;   // 0 deg+min, 1 deg min sec, 2 decimal deg
    uint8_t heading_mode;
    uint8_t variation_mode;
    int16_t variation_manual;   // degrees, -180..180
    uint8_t cdi_display;
    uint8_t cdi_scale;
    uint8_t gps_source;
    uint8_t gps_baud;   // baud-rate index 0..9
    uint8_t wind_display;
    uint8_t gforce_display;

    // Flight detection and timers
    char registration[9];   // 8 characters and a NUL
    uint8_t flight_detect_auto;
    uint32_t flight_detect_rpm;
    uint16_t flight_detect_asi;   // the airframe timer runs at or above it
    uint8_t pilot_number;
    uint8_t flight_timer_display;

    // Auxiliary input slots: 0 off, 1 pressure, 2 temperature, 3 current
    uint8_t aux_slot_type[4];
    PressureChannelSettings aux_pressure[4];
    TempChannelSettings aux_temperature[4];
    CurrentChannelSettings aux_current[4];

    // Hobbs, clock
    uint32_t hobbs_min_rpm;
    uint16_t hobbs_code;   // 0 = no lock; the defaults leave it
    int16_t utc_offset;   // minutes, -780..780
    uint8_t rtc_source;   // 0 internal RTC, 1 GPS

    // EGT and CHT (whole degrees); scan times index SCAN_DELAY_TICKS
    uint8_t egt_channels;
    uint8_t egt_mode;
    uint16_t egt_display_max;
    uint16_t egt_display_min;
    uint16_t egt_high_alarm;
    uint16_t egt_high_caution;
    uint8_t egt_high_alarm_on;
    uint8_t egt_probe;   // 0 K, 1 J, 2 E
    uint8_t egt_scan_time;
    uint8_t cht_channels;
    uint8_t cht_mode;
    uint16_t cht_display_max;
    uint16_t cht_display_min;
    uint16_t cht_high_alarm;
    uint16_t cht_high_caution;
    uint8_t cht_high_alarm_on;
    uint8_t cht_probe;   // as egt_probe; 3 sender curve
    uint8_t cht_scan_time;

    // Fuel flow and tanks; tank sizes in the fuel unit, tank calibration in ADC counts at 0..100 %
    uint8_t fuel_mode;
    uint8_t speed_source;
    uint8_t fuel_unit;   // even litres, odd gallons
    uint8_t flow1_on;
    uint16_t flow1_kfactor;
    uint8_t flow2_on;
    uint16_t flow2_kfactor;
    uint8_t flow_mode;
    uint8_t tank1_mode;   // 0 sender, 1 manual, 2 none
    uint8_t tank2_mode;
    uint8_t injector;
    uint16_t tank1_size;
    uint8_t tank1_low_alarm_on;
    uint16_t tank1_low_alarm;
    uint16_t tank1_low_caution;
    int16_t tank1_cal[6];
    uint8_t tank1_filter;   // 0 none, 1 2-tap, 2 8-tap, 3 32-tap
    uint16_t tank2_size;
    uint8_t tank2_low_alarm_on;
    uint16_t tank2_low_alarm;
    uint16_t tank2_low_caution;
    int16_t tank2_cal[6];
    uint8_t tank2_filter;

    // Display, waypoint filters, serial devices
    uint8_t backlight;   // 2..31
    uint8_t page_enabled[9];   // main pages 0..8; 6 is the electrical page
    uint8_t wpt_show_airports;
    uint8_t wpt_class_filter_a;
    uint8_t wpt_class_filter_b;
    uint8_t wpt_show_waypoints;
    uint8_t wpt_show_heliports;
    uint8_t wpt_show_seaplane;
    uint8_t wpt_alert;
    uint8_t elec_system;   // 0 none, 1 VP-X
    uint8_t co_monitor;
    uint8_t tank1_add_to_range;
    uint8_t tank2_add_to_range;

    // Transponder; codes in octal digits, aircraft size in 0.1 m
    uint16_t squawk;
    uint8_t xpdr_type;
    char callsign[9];   // 8 characters and a NUL
    uint16_t vfr_squawk;
    uint32_t icao_id;
    uint8_t aircraft_speed_cat;
    uint8_t emitter_category;
    uint16_t aircraft_length;
    uint16_t aircraft_width;
    uint8_t kova_protocol;
    uint8_t doc_kind;   // document of page 8: 1 info page, 2 checklist
    char doc_file[50];   // NUL-terminated

    // Fuel-pressure and main current channels
    uint8_t fuel_press_display;
    PressureChannelSettings fuel_pressure;
    uint8_t current_display;
    CurrentChannelSettings current;

    // Labels, compass, NMEA output
    uint8_t rpm1_label;
    uint8_t rpm2_label;
    uint8_t tank_litre_resolution;
    uint8_t compass_filter;
    uint8_t nmea_out_enabled;
    uint8_t nmea_out_baud;

    // Autopilot; limits are servo positions 0..4095, the spare fields only hold their defaults
    uint16_t ap_low_asi;
    uint16_t ap_high_asi;
    uint16_t ap_vsi_descent;
    uint16_t ap_vsi_ascent;
    int16_t ap_spare_a;
    uint16_t ap_turn_rate;   // 0.1 deg/s
    uint8_t ap_spare_b[3];
    uint8_t ap_bank_torque;
    uint8_t ap_pitch_torque;
    uint8_t ap_spare_c;
    uint8_t ap_bank_magnitude;
    uint8_t ap_altitude_control;
    uint8_t ap_spare_d[4];
    uint8_t ap_heading_control;
    uint8_t ap_pitch_vsi_reaction;
    uint8_t ap_spare_e[2];
    uint8_t ap_bank_servo;
    uint8_t ap_pitch_servo;
    uint8_t ap_spare_f[3];
    int16_t ap_spare_g[3];
    uint8_t ap_spare_h;
    uint8_t ap_pitch_magnitude;
    int16_t ap_pitch_down_limit;
    int16_t ap_pitch_up_limit;
    int16_t ap_bank_left_limit;
    int16_t ap_bank_right_limit;
    uint8_t compass_type;
    uint8_t nav_gforce_display;
};

// Sensor zeros and calibration factors; kept apart from the settings file.
struct CalibrationRecord {
    int8_t altitude_cal;        // added to the static-pressure counts
    uint8_t asi_cal;            // percent
    int16_t asi_zero;           // counts
    uint8_t volts_cal;          // percent, 50..150
    int8_t oat_cal;             // degrees C, -20..20
    int16_t reserved_cal6;
    uint8_t vsi_cal;            // percent, 50..150
    int8_t map_cal;             // counts, -50..50
    int16_t aux_current_zero[AUX_SLOTS];   // counts x16
    int16_t current_zero;       // counts x16
};

#pragma pack(pop)

static_assert(sizeof(SenderCalTable) == 65);
static_assert(sizeof(PressureChannelSettings) == 89);
static_assert(sizeof(TempChannelSettings) == 82);
static_assert(sizeof(CurrentChannelSettings) == 16);
static_assert(sizeof(SettingsRecord) == SETTINGS_SIZE);
static_assert(sizeof(CalibrationRecord) == CALIBRATION_SIZE);

extern SettingsRecord g_settings;
extern CalibrationRecord g_calibration;

// A field of the packed record by its offset (offsetof), for pages that edit like rows from a
// table; bytes are copied, so odd addresses are safe.
template <typename T> T cfg_field(size_t offset)
{
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t *>(&g_settings) + offset, sizeof v);
    return v;
}
template <typename T> void cfg_set_field(size_t offset, T value)
{
    std::memcpy(reinterpret_cast<uint8_t *>(&g_settings) + offset, &value, sizeof value);
}

// Factory defaults, written over an all-zero record at every power-on.
void cfg_calibration_defaults();
void cfg_set_defaults();
// After the whole record has changed (the defaults, a recall): the RPM constant and the
// fuel-system type follow it, and the record is marked changed.
void cfg_settings_applied();

// One description of every field of the settings record, in record order: the layout checks
// of the file format and the check of a recalled image both come from it, so a field cannot be
// left out of either. What an out-of-range value becomes depends on the kind of field.
enum class FieldCheck : uint8_t {
    FREE,     // every value the type holds is valid
    RANGE,    // a number: out of lo..hi it becomes the nearest bound
    CHOICE,   // an index into a list of choices: out of lo..hi it becomes the factory default
    OCTAL,    // a code of octal digits held as a decimal number: at most hi, digits 8 and 9 become 7
    TEXT,     // characters lo..hi, anything else a blank, the last byte the terminating NUL
    RECORD,   // a sub-record with its own description
};
// Where a RANGE field's bounds come from when the record's units move them.
enum class FieldLimit : uint8_t {
    FIXED,           // lo..hi
    PRESSURE_UNIT,   // 0 .. the limit of the channel's unit: bar 100, psi 150, psi(0.1) 999
};

struct SettingsField {
    const char *name;
    uint16_t offset;   // within the record that holds it
    uint16_t at;       // the offset the file format gives it
    uint8_t size;      // of one element; a sub-record's whole size
    uint8_t count;     // elements of an array, else 1
    bool is_signed;
    FieldCheck check;
    FieldLimit limit;
    int32_t lo, hi;
    std::span<const SettingsField> fields;   // of a sub-record
};

std::span<const SettingsField> cfg_settings_fields();

// The values a setting may take, lo..hi.
struct SettingRange {
    int32_t lo, hi;
};
// A change of unit converts no stored value, so a value a page set in one unit stays in the
// record under the other: a recall keeps whatever either unit's range holds.
constexpr SettingRange cfg_either_unit(SettingRange a, SettingRange b)
{
    return {a.lo < b.lo ? a.lo : b.lo, a.hi > b.hi ? a.hi : b.hi};
}

// Channel value ranges, as the channel set-up pages step through them and a recall brings them back.
constexpr int16_t CHANNEL_TEMP_BOTTOM = -40;
constexpr int16_t CHANNEL_CURRENT_LIMIT = 100;   // A, either way
constexpr int16_t CHANNEL_CURRENT_GAIN_TOP = 1000;
constexpr int8_t CHANNEL_LM335_LIMIT = 30;
// Highest pressure of a channel in its unit (bar, psi, tenths of a psi; any other as the last).
constexpr int16_t cfg_pressure_top(uint8_t unit)
{
    return unit == 0 ? 100 : unit == 1 ? 150 : 999;
}
// Highest temperature of a channel in the temperature unit (0 °C, 1 °F).
constexpr int16_t cfg_temp_top(uint8_t temp_unit)
{
    return temp_unit == 1 ? 570 : 300;
}

// Ranges of the other settings a set-up page steps through and a recall brings back.
constexpr uint32_t RPM_TOP = 99000;
constexpr uint32_t RPM_FLOOR = 100;   // of every RPM setting but the display minimum and low levels
constexpr uint16_t RPM_PULSES_TOP = 5000;   // tenths of a pulse a revolution, from 1
constexpr uint16_t KFACTOR_MIN = 10;
constexpr uint16_t KFACTOR_MAX = 60000;
constexpr uint16_t ASI_SPEED_MIN = 10;   // the ASI span, the V-speeds and the autopilot's speed limits
constexpr uint16_t ASI_SPEED_MAX = 450;
constexpr int16_t UTC_OFFSET_LIMIT = 780;   // minutes either way
constexpr int16_t VARIATION_LIMIT = 180;    // degrees either way
constexpr uint16_t TANK_SIZE_TOP = 999;
constexpr int16_t SENDER_READING_TOP = 4095;   // ADC counts, from 0
constexpr uint8_t BACKLIGHT_BOTTOM = 2;
constexpr uint8_t BACKLIGHT_TOP = 31;
constexpr uint8_t ASI_IN_VIEW_MIN = 10;   // speed-unit span of the tape
constexpr uint8_t ASI_IN_VIEW_MAX = 100;
constexpr int32_t FLIGHT_DETECT_ASI_MIN = 10;
constexpr int32_t FLIGHT_DETECT_ASI_MAX = 250;
constexpr int16_t TANK_CAL_TOP = 4096;
constexpr uint16_t AIRCRAFT_SIZE_MAX = 1000;   // tenths of a metre
constexpr int32_t AP_VSI_MAX = 2000;
constexpr int32_t AP_TURN_RATE_MIN = 10, AP_TURN_RATE_MAX = 40;   // 0.1 deg/s
constexpr int32_t AP_TORQUE_MAX = 100;                            // percent
constexpr int32_t AP_BANK_MAGNITUDE_MIN = 2, AP_BANK_MAGNITUDE_MAX = 60;
constexpr int32_t AP_PITCH_MAGNITUDE_MIN = 1, AP_PITCH_MAGNITUDE_MAX = 40;
constexpr SettingRange VOLTS_RANGE{80, 300};   // 0.1 V: display limits, alarms and cautions
constexpr SettingRange WPT_ALERT_RANGE{1, 100};   // in the distance unit

// The OAT limits in whole degrees of the OAT unit: the same span in C and F.
constexpr SettingRange cfg_oat_range(uint8_t oat_unit)
{
    return oat_unit == 1 ? SettingRange{-58, 302} : SettingRange{-50, 150};
}
// The EGT and CHT limits in whole degrees of the engine temperature unit.
constexpr SettingRange cfg_tc_range(uint8_t temp_unit)
{
    return temp_unit == 1 ? SettingRange{30, 2190} : SettingRange{0, 1200};
}
// The MAP limits in whole millibars, or tenths of an inch of mercury.
constexpr SettingRange cfg_map_range(uint8_t map_unit)
{
    return map_unit != 0 ? SettingRange{73, 738} : SettingRange{250, 2500};
}

// A sender curve's display values run up to SENDER_VALUE_TOP and its readings up to
// SENDER_READING_TOP. The curve editor tests a bound before it steps, so a value can pass
// either end by less than the largest step of its row.
constexpr int16_t SENDER_VALUE_TOP = 999;
constexpr int16_t SENDER_VALUE_STEP_MAX = 10;
constexpr int16_t SENDER_READING_STEP_MAX = 100;
constexpr SettingRange cfg_stepped_reach(int32_t top, int32_t step_max)
{
    return {1 - step_max, top - 1 + step_max};
}

// A VDO sender is resistive and the others are not: after a change of type, or in a record from
// the card, a VDO sender on another type becomes OTHER and OTHER on the resistive type VDO.
void cfg_pressure_sender_pair(PressureChannelSettings &c);

// A low level above its tank's size would alarm with the tank full: the low alarm and caution of
// tank 1 or 2 come down to the size, as TANK SETUP keeps them and a recall brings them back.
void cfg_tank_levels_fit(SettingsRecord &s, uint8_t tank);

// True when the six points of a tank curve strictly rise or strictly fall: the level is read
// between neighbours, so a flat or turning curve gives no one level for a reading.
bool cfg_tank_curve_ok(const int16_t cal[TANK_CAL_POINTS]);

// Makes a settings image read from the card safe to use: every field of the description in its
// range or list of choices, every pressure sender paired with its type, the EGT and CHT channels
// within the twelve inputs, the V-speeds in their order with the span above them, tank curves
// that pass the slope check (a refused one is the factory curve), at most one user of the shared
// serial port, and the electrical page's enable following the electrical system.
void cfg_check(SettingsRecord &s);

// The unit has one serial port for its outputs: the altitude output, the electrical system, the
// CO monitor, the NMEA output and the transponder. Whichever is switched on takes the port and
// every other user is switched off (the electrical page goes with the electrical system).
enum SerialPortUser : uint8_t { PORT_ALT_OUT, PORT_ELEC, PORT_CO, PORT_NMEA, PORT_XPDR };
void cfg_serial_port_take(SerialPortUser user);
