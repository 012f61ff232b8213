#include "unitdata/settings.h"

#include <cstring>

#include "unitdata/engine.h"
#include "unitdata/fuel_system.h"
#include "unitdata/engine.h"
#include "unitdata/fuel_system.h"
#include "unitdata/hal.h"
#include "unitdata/ticks.h"

SettingsRecord g_settings;
CalibrationRecord g_calibration;

// The settings file is read and written as this exact image.
static_assert(offsetof(SettingsRecord, version) == 0x000);
static_assert(offsetof(SettingsRecord, rec_enabled) == 0x002);
static_assert(offsetof(SettingsRecord, rec_attitude) == 0x003);
static_assert(offsetof(SettingsRecord, rec_gps) == 0x004);
static_assert(offsetof(SettingsRecord, rec_engine) == 0x005);
static_assert(offsetof(SettingsRecord, slip_ball_display) == 0x006);
static_assert(offsetof(SettingsRecord, slip_zero) == 0x007);
static_assert(offsetof(SettingsRecord, slip_sensitivity) == 0x009);
static_assert(offsetof(SettingsRecord, turn_rate_display) == 0x00a);
static_assert(offsetof(SettingsRecord, bank_indicator) == 0x00b);
static_assert(offsetof(SettingsRecord, bank_indicator_type) == 0x00c);
static_assert(offsetof(SettingsRecord, pitch_markers) == 0x00d);
static_assert(offsetof(SettingsRecord, ground_color) == 0x00e);
static_assert(offsetof(SettingsRecord, attitude_source) == 0x00f);
static_assert(offsetof(SettingsRecord, compass_display) == 0x010);
static_assert(offsetof(SettingsRecord, compass_tape) == 0x011);
static_assert(offsetof(SettingsRecord, heading_bug_on) == 0x012);
static_assert(offsetof(SettingsRecord, oat_display) == 0x013);
static_assert(offsetof(SettingsRecord, oat_display_max) == 0x014);
static_assert(offsetof(SettingsRecord, oat_display_min) == 0x016);
static_assert(offsetof(SettingsRecord, oat_low_alarm) == 0x018);
static_assert(offsetof(SettingsRecord, oat_high_alarm) == 0x01a);
static_assert(offsetof(SettingsRecord, oat_low_alarm_on) == 0x01c);
static_assert(offsetof(SettingsRecord, oat_high_alarm_on) == 0x01d);
static_assert(offsetof(SettingsRecord, temp_unit) == 0x01e);
static_assert(offsetof(SettingsRecord, oat_unit) == 0x01f);
static_assert(offsetof(SettingsRecord, altitude_unit) == 0x020);
static_assert(offsetof(SettingsRecord, pressure_unit) == 0x021);
static_assert(offsetof(SettingsRecord, density_alt_display) == 0x022);
static_assert(offsetof(SettingsRecord, alt_out_enabled) == 0x023);
static_assert(offsetof(SettingsRecord, alt_out_protocol) == 0x024);
static_assert(offsetof(SettingsRecord, alt_out_resolution) == 0x025);
static_assert(offsetof(SettingsRecord, altitude_bug_on) == 0x026);
static_assert(offsetof(SettingsRecord, vsi_unit) == 0x027);
static_assert(offsetof(SettingsRecord, vsi_scale) == 0x028);
static_assert(offsetof(SettingsRecord, speed_unit) == 0x029);
static_assert(offsetof(SettingsRecord, asi_filter) == 0x02a);
static_assert(offsetof(SettingsRecord, asi_span) == 0x02b);
static_assert(offsetof(SettingsRecord, asi_in_view) == 0x02d);
static_assert(offsetof(SettingsRecord, vne) == 0x02e);
static_assert(offsetof(SettingsRecord, vno) == 0x030);
static_assert(offsetof(SettingsRecord, vfe) == 0x032);
static_assert(offsetof(SettingsRecord, vs1) == 0x034);
static_assert(offsetof(SettingsRecord, vs0) == 0x036);
static_assert(offsetof(SettingsRecord, vne_alarm_on) == 0x038);
static_assert(offsetof(SettingsRecord, vs_alarm_on) == 0x039);
static_assert(offsetof(SettingsRecord, volts_display) == 0x03a);
static_assert(offsetof(SettingsRecord, volts_display_max) == 0x03b);
static_assert(offsetof(SettingsRecord, volts_display_min) == 0x03d);
static_assert(offsetof(SettingsRecord, volts_low_alarm) == 0x03f);
static_assert(offsetof(SettingsRecord, volts_high_alarm) == 0x041);
static_assert(offsetof(SettingsRecord, volts_low_alarm_on) == 0x043);
static_assert(offsetof(SettingsRecord, volts_high_alarm_on) == 0x044);
static_assert(offsetof(SettingsRecord, volts_low_caution) == 0x045);
static_assert(offsetof(SettingsRecord, volts_high_caution) == 0x047);
static_assert(offsetof(SettingsRecord, map_display) == 0x049);
static_assert(offsetof(SettingsRecord, map_display_max) == 0x04a);
static_assert(offsetof(SettingsRecord, map_display_min) == 0x04c);
static_assert(offsetof(SettingsRecord, map_low_alarm) == 0x04e);
static_assert(offsetof(SettingsRecord, map_low_alarm_on) == 0x050);
static_assert(offsetof(SettingsRecord, map_high_alarm) == 0x051);
static_assert(offsetof(SettingsRecord, map_low_caution) == 0x053);
static_assert(offsetof(SettingsRecord, map_high_caution) == 0x055);
static_assert(offsetof(SettingsRecord, map_high_alarm_on) == 0x057);
static_assert(offsetof(SettingsRecord, map_filter) == 0x058);
static_assert(offsetof(SettingsRecord, map_unit) == 0x059);
static_assert(offsetof(SettingsRecord, rpm1_display) == 0x05a);
static_assert(offsetof(SettingsRecord, rpm1_100pct) == 0x05b);
static_assert(offsetof(SettingsRecord, rpm1_display_max) == 0x05f);
static_assert(offsetof(SettingsRecord, rpm1_display_min) == 0x063);
static_assert(offsetof(SettingsRecord, rpm1_low_alarm) == 0x067);
static_assert(offsetof(SettingsRecord, rpm1_low_alarm_on) == 0x06b);
static_assert(offsetof(SettingsRecord, rpm1_high_alarm) == 0x06c);
static_assert(offsetof(SettingsRecord, rpm1_high_alarm_on) == 0x070);
static_assert(offsetof(SettingsRecord, rpm1_low_caution) == 0x071);
static_assert(offsetof(SettingsRecord, rpm1_high_caution) == 0x075);
static_assert(offsetof(SettingsRecord, rpm1_pulses_per_rev) == 0x079);
static_assert(offsetof(SettingsRecord, rpm1_resolution) == 0x07b);
static_assert(offsetof(SettingsRecord, rpm2_display) == 0x07c);
static_assert(offsetof(SettingsRecord, rpm2_100pct) == 0x07d);
static_assert(offsetof(SettingsRecord, rpm2_display_max) == 0x081);
static_assert(offsetof(SettingsRecord, rpm2_display_min) == 0x085);
static_assert(offsetof(SettingsRecord, rpm2_low_alarm) == 0x089);
static_assert(offsetof(SettingsRecord, rpm2_low_alarm_on) == 0x08d);
static_assert(offsetof(SettingsRecord, rpm2_high_alarm) == 0x08e);
static_assert(offsetof(SettingsRecord, rpm2_high_alarm_on) == 0x092);
static_assert(offsetof(SettingsRecord, rpm2_low_caution) == 0x093);
static_assert(offsetof(SettingsRecord, rpm2_high_caution) == 0x097);
static_assert(offsetof(SettingsRecord, rpm2_pulses_per_rev) == 0x09b);
static_assert(offsetof(SettingsRecord, rpm2_resolution) == 0x09d);
static_assert(offsetof(SettingsRecord, latlon_format) == 0x09e);
static_assert(offsetof(SettingsRecord, heading_mode) == 0x09f);
static_assert(offsetof(SettingsRecord, variation_mode) == 0x0a0);
static_assert(offsetof(SettingsRecord, variation_manual) == 0x0a1);
static_assert(offsetof(SettingsRecord, cdi_display) == 0x0a3);
static_assert(offsetof(SettingsRecord, cdi_scale) == 0x0a4);
static_assert(offsetof(SettingsRecord, gps_source) == 0x0a5);
static_assert(offsetof(SettingsRecord, gps_baud) == 0x0a6);
static_assert(offsetof(SettingsRecord, wind_display) == 0x0a7);
static_assert(offsetof(SettingsRecord, gforce_display) == 0x0a8);
static_assert(offsetof(SettingsRecord, registration) == 0x0a9);
static_assert(offsetof(SettingsRecord, flight_detect_auto) == 0x0b2);
static_assert(offsetof(SettingsRecord, flight_detect_rpm) == 0x0b3);
static_assert(offsetof(SettingsRecord, flight_detect_asi) == 0x0b7);
static_assert(offsetof(SettingsRecord, pilot_number) == 0x0b9);
static_assert(offsetof(SettingsRecord, flight_timer_display) == 0x0ba);
static_assert(offsetof(SettingsRecord, aux_slot_type) == 0x0bb);
static_assert(offsetof(SettingsRecord, aux_pressure) == 0x0bf);
static_assert(offsetof(SettingsRecord, aux_temperature) == 0x223);
static_assert(offsetof(SettingsRecord, aux_current) == 0x36b);
static_assert(offsetof(SettingsRecord, hobbs_min_rpm) == 0x3ab);
static_assert(offsetof(SettingsRecord, hobbs_code) == 0x3af);
static_assert(offsetof(SettingsRecord, utc_offset) == 0x3b1);
static_assert(offsetof(SettingsRecord, rtc_source) == 0x3b3);
static_assert(offsetof(SettingsRecord, egt_channels) == 0x3b4);
static_assert(offsetof(SettingsRecord, egt_mode) == 0x3b5);
static_assert(offsetof(SettingsRecord, egt_display_max) == 0x3b6);
static_assert(offsetof(SettingsRecord, egt_display_min) == 0x3b8);
static_assert(offsetof(SettingsRecord, egt_high_alarm) == 0x3ba);
static_assert(offsetof(SettingsRecord, egt_high_caution) == 0x3bc);
static_assert(offsetof(SettingsRecord, egt_high_alarm_on) == 0x3be);
static_assert(offsetof(SettingsRecord, egt_probe) == 0x3bf);
static_assert(offsetof(SettingsRecord, egt_scan_time) == 0x3c0);
static_assert(offsetof(SettingsRecord, cht_channels) == 0x3c1);
static_assert(offsetof(SettingsRecord, cht_mode) == 0x3c2);
static_assert(offsetof(SettingsRecord, cht_display_max) == 0x3c3);
static_assert(offsetof(SettingsRecord, cht_display_min) == 0x3c5);
static_assert(offsetof(SettingsRecord, cht_high_alarm) == 0x3c7);
static_assert(offsetof(SettingsRecord, cht_high_caution) == 0x3c9);
static_assert(offsetof(SettingsRecord, cht_high_alarm_on) == 0x3cb);
static_assert(offsetof(SettingsRecord, cht_probe) == 0x3cc);
static_assert(offsetof(SettingsRecord, cht_scan_time) == 0x3cd);
static_assert(offsetof(SettingsRecord, fuel_mode) == 0x3ce);
static_assert(offsetof(SettingsRecord, speed_source) == 0x3cf);
static_assert(offsetof(SettingsRecord, fuel_unit) == 0x3d0);
static_assert(offsetof(SettingsRecord, flow1_on) == 0x3d1);
static_assert(offsetof(SettingsRecord, flow1_kfactor) == 0x3d2);
static_assert(offsetof(SettingsRecord, flow2_on) == 0x3d4);
static_assert(offsetof(SettingsRecord, flow2_kfactor) == 0x3d5);
static_assert(offsetof(SettingsRecord, flow_mode) == 0x3d7);
static_assert(offsetof(SettingsRecord, tank1_mode) == 0x3d8);
static_assert(offsetof(SettingsRecord, tank2_mode) == 0x3d9);
static_assert(offsetof(SettingsRecord, injector) == 0x3da);
static_assert(offsetof(SettingsRecord, tank1_size) == 0x3db);
static_assert(offsetof(SettingsRecord, tank1_low_alarm_on) == 0x3dd);
static_assert(offsetof(SettingsRecord, tank1_low_alarm) == 0x3de);
static_assert(offsetof(SettingsRecord, tank1_low_caution) == 0x3e0);
static_assert(offsetof(SettingsRecord, tank1_cal) == 0x3e2);
static_assert(offsetof(SettingsRecord, tank1_filter) == 0x3ee);
static_assert(offsetof(SettingsRecord, tank2_size) == 0x3ef);
static_assert(offsetof(SettingsRecord, tank2_low_alarm_on) == 0x3f1);
static_assert(offsetof(SettingsRecord, tank2_low_alarm) == 0x3f2);
static_assert(offsetof(SettingsRecord, tank2_low_caution) == 0x3f4);
static_assert(offsetof(SettingsRecord, tank2_cal) == 0x3f6);
static_assert(offsetof(SettingsRecord, tank2_filter) == 0x402);
static_assert(offsetof(SettingsRecord, backlight) == 0x403);
static_assert(offsetof(SettingsRecord, page_enabled) == 0x404);
static_assert(offsetof(SettingsRecord, wpt_show_airports) == 0x40d);
static_assert(offsetof(SettingsRecord, wpt_class_filter_a) == 0x40e);
static_assert(offsetof(SettingsRecord, wpt_class_filter_b) == 0x40f);
static_assert(offsetof(SettingsRecord, wpt_show_waypoints) == 0x410);
static_assert(offsetof(SettingsRecord, wpt_show_heliports) == 0x411);
static_assert(offsetof(SettingsRecord, wpt_show_seaplane) == 0x412);
static_assert(offsetof(SettingsRecord, wpt_alert) == 0x413);
static_assert(offsetof(SettingsRecord, elec_system) == 0x414);
static_assert(offsetof(SettingsRecord, co_monitor) == 0x415);
static_assert(offsetof(SettingsRecord, tank1_add_to_range) == 0x416);
static_assert(offsetof(SettingsRecord, tank2_add_to_range) == 0x417);
static_assert(offsetof(SettingsRecord, squawk) == 0x418);
static_assert(offsetof(SettingsRecord, xpdr_type) == 0x41a);
static_assert(offsetof(SettingsRecord, callsign) == 0x41b);
static_assert(offsetof(SettingsRecord, vfr_squawk) == 0x424);
static_assert(offsetof(SettingsRecord, icao_id) == 0x426);
static_assert(offsetof(SettingsRecord, aircraft_speed_cat) == 0x42a);
static_assert(offsetof(SettingsRecord, emitter_category) == 0x42b);
static_assert(offsetof(SettingsRecord, aircraft_length) == 0x42c);
static_assert(offsetof(SettingsRecord, aircraft_width) == 0x42e);
static_assert(offsetof(SettingsRecord, kova_protocol) == 0x430);
static_assert(offsetof(SettingsRecord, doc_kind) == 0x431);
static_assert(offsetof(SettingsRecord, doc_file) == 0x432);
static_assert(offsetof(SettingsRecord, fuel_press_display) == 0x464);
static_assert(offsetof(SettingsRecord, fuel_pressure) == 0x465);
static_assert(offsetof(SettingsRecord, current_display) == 0x4be);
static_assert(offsetof(SettingsRecord, current) == 0x4bf);
static_assert(offsetof(SettingsRecord, rpm1_label) == 0x4cf);
static_assert(offsetof(SettingsRecord, rpm2_label) == 0x4d0);
static_assert(offsetof(SettingsRecord, tank_litre_resolution) == 0x4d1);
static_assert(offsetof(SettingsRecord, compass_filter) == 0x4d2);
static_assert(offsetof(SettingsRecord, nmea_out_enabled) == 0x4d3);
static_assert(offsetof(SettingsRecord, nmea_out_baud) == 0x4d4);
static_assert(offsetof(SettingsRecord, ap_low_asi) == 0x4d5);
static_assert(offsetof(SettingsRecord, ap_high_asi) == 0x4d7);
static_assert(offsetof(SettingsRecord, ap_vsi_descent) == 0x4d9);
static_assert(offsetof(SettingsRecord, ap_vsi_ascent) == 0x4db);
static_assert(offsetof(SettingsRecord, ap_spare_a) == 0x4dd);
static_assert(offsetof(SettingsRecord, ap_turn_rate) == 0x4df);
static_assert(offsetof(SettingsRecord, ap_spare_b) == 0x4e1);
static_assert(offsetof(SettingsRecord, ap_bank_torque) == 0x4e4);
static_assert(offsetof(SettingsRecord, ap_pitch_torque) == 0x4e5);
static_assert(offsetof(SettingsRecord, ap_spare_c) == 0x4e6);
static_assert(offsetof(SettingsRecord, ap_bank_magnitude) == 0x4e7);
static_assert(offsetof(SettingsRecord, ap_altitude_control) == 0x4e8);
static_assert(offsetof(SettingsRecord, ap_spare_d) == 0x4e9);
static_assert(offsetof(SettingsRecord, ap_heading_control) == 0x4ed);
static_assert(offsetof(SettingsRecord, ap_pitch_vsi_reaction) == 0x4ee);
static_assert(offsetof(SettingsRecord, ap_spare_e) == 0x4ef);
static_assert(offsetof(SettingsRecord, ap_bank_servo) == 0x4f1);
static_assert(offsetof(SettingsRecord, ap_pitch_servo) == 0x4f2);
static_assert(offsetof(SettingsRecord, ap_spare_f) == 0x4f3);
static_assert(offsetof(SettingsRecord, ap_spare_g) == 0x4f6);
static_assert(offsetof(SettingsRecord, ap_spare_h) == 0x4fc);
static_assert(offsetof(SettingsRecord, ap_pitch_magnitude) == 0x4fd);
static_assert(offsetof(SettingsRecord, ap_pitch_down_limit) == 0x4fe);
static_assert(offsetof(SettingsRecord, ap_pitch_up_limit) == 0x500);
static_assert(offsetof(SettingsRecord, ap_bank_left_limit) == 0x502);
static_assert(offsetof(SettingsRecord, ap_bank_right_limit) == 0x504);
static_assert(offsetof(SettingsRecord, compass_type) == 0x506);
static_assert(offsetof(SettingsRecord, nav_gforce_display) == 0x507);

static_assert(offsetof(PressureChannelSettings, sender_type) == 0);
static_assert(offsetof(PressureChannelSettings, sender) == 1);
static_assert(offsetof(PressureChannelSettings, unit) == 2);
static_assert(offsetof(PressureChannelSettings, press_at_4ma) == 3);
static_assert(offsetof(PressureChannelSettings, press_at_20ma) == 5);
static_assert(offsetof(PressureChannelSettings, label) == 7);
static_assert(offsetof(PressureChannelSettings, display_max) == 8);
static_assert(offsetof(PressureChannelSettings, display_min) == 10);
static_assert(offsetof(PressureChannelSettings, low_alarm) == 12);
static_assert(offsetof(PressureChannelSettings, low_alarm_on) == 14);
static_assert(offsetof(PressureChannelSettings, high_alarm) == 15);
static_assert(offsetof(PressureChannelSettings, low_caution) == 17);
static_assert(offsetof(PressureChannelSettings, high_caution) == 19);
static_assert(offsetof(PressureChannelSettings, high_alarm_on) == 21);
static_assert(offsetof(PressureChannelSettings, model) == 22);
static_assert(offsetof(PressureChannelSettings, vdo_model) == 23);
static_assert(offsetof(PressureChannelSettings, cal) == 24);

static_assert(offsetof(TempChannelSettings, label) == 0);
static_assert(offsetof(TempChannelSettings, display_max) == 1);
static_assert(offsetof(TempChannelSettings, display_min) == 3);
static_assert(offsetof(TempChannelSettings, low_alarm) == 5);
static_assert(offsetof(TempChannelSettings, low_alarm_on) == 7);
static_assert(offsetof(TempChannelSettings, high_alarm) == 8);
static_assert(offsetof(TempChannelSettings, low_caution) == 10);
static_assert(offsetof(TempChannelSettings, high_caution) == 12);
static_assert(offsetof(TempChannelSettings, high_alarm_on) == 14);
static_assert(offsetof(TempChannelSettings, sender) == 15);
static_assert(offsetof(TempChannelSettings, lm335_offset) == 16);
static_assert(offsetof(TempChannelSettings, cal) == 17);

static_assert(offsetof(CurrentChannelSettings, display_max) == 0);
static_assert(offsetof(CurrentChannelSettings, display_min) == 2);
static_assert(offsetof(CurrentChannelSettings, low_alarm) == 4);
static_assert(offsetof(CurrentChannelSettings, low_alarm_on) == 6);
static_assert(offsetof(CurrentChannelSettings, high_alarm) == 7);
static_assert(offsetof(CurrentChannelSettings, low_caution) == 9);
static_assert(offsetof(CurrentChannelSettings, high_caution) == 11);
static_assert(offsetof(CurrentChannelSettings, high_alarm_on) == 13);
static_assert(offsetof(CurrentChannelSettings, gain) == 14);

static_assert(offsetof(SenderCalTable, count) == 0);
static_assert(offsetof(SenderCalTable, points) == 1);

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

const SenderCalPoint PRESSURE_CURVE[] = {{0, 20}, {20, 128}, {40, 216}, {60, 304}, {80, 372}, {100, 433}};
const SenderCalPoint TEMPERATURE_CURVE[] = {{10, 2000}, {50, 720}, {66, 432}, {80, 280}, {100, 156},
                                            {110, 120}, {120, 92}, {130, 72}, {140, 56}, {150, 44}};
const int16_t TANK_CURVE[TANK_CAL_POINTS] = {809, 680, 520, 427, 356, 251};

template <size_t N>
void set_curve(SenderCalTable &t, const SenderCalPoint (&curve)[N])
{
    static_assert(N <= SENDER_CAL_MAX_POINTS);
    t.count = N;
    for (size_t i = 0; i < N; i++)
        t.points[i] = curve[i];
}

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

// Fields not written here stay 0 (hobbs_code, lm335_offset, the fuel-pressure label, doc_file).
void cfg_set_defaults()
{
    SettingsRecord &s = g_settings;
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
    ems_rpm_constant_update();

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

    std::memcpy(s.registration, "REG NO  ", sizeof s.registration);
    s.flight_detect_rpm = 1000;
    s.flight_detect_asi = 30;
    s.flight_timer_display = 1;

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
    s.tank2_mode = 2;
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
    ems_fuel_system_type_update();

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
    std::memcpy(s.callsign, "CALLSIGN", sizeof s.callsign);
    s.vfr_squawk = 1200;

    s.fuel_press_display = 1;
    pressure_channel_defaults(s.fuel_pressure);
    s.fuel_pressure.sender_type = 1;
    s.fuel_pressure.sender = 2;
    s.fuel_pressure.unit = 2;
    current_channel_defaults(s.current);

    s.rpm2_label = 1;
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

    hal_settings_changed();
}

namespace {

// Byte-wide choices of a settings image and the range each may hold.
struct ByteRange {
    uint16_t offset;
    uint8_t lo, hi;
};

#define FLAG(f) {offsetof(SettingsRecord, f), 0, 1}
#define CHOICE(f, hi) {offsetof(SettingsRecord, f), 0, hi}
#define LIMIT(f, lo, hi) {offsetof(SettingsRecord, f), lo, hi}
#define FLAG_AT(f, i) {uint16_t(offsetof(SettingsRecord, f) + i), 0, 1}
#define CHOICE_AT(f, i, hi) {uint16_t(offsetof(SettingsRecord, f) + i), 0, hi}

const ByteRange SETTINGS_BYTES[] = {
    FLAG(rec_enabled), FLAG(rec_attitude), FLAG(rec_gps), FLAG(rec_engine), FLAG(slip_ball_display),
    FLAG(slip_sensitivity), FLAG(turn_rate_display), FLAG(bank_indicator), FLAG(bank_indicator_type),
    FLAG(pitch_markers), FLAG(ground_color), CHOICE(attitude_source, 2), CHOICE(compass_display, 2),
    CHOICE(compass_tape, 2), FLAG(heading_bug_on), FLAG(oat_display), FLAG(oat_low_alarm_on),
    FLAG(oat_high_alarm_on), FLAG(temp_unit), FLAG(oat_unit), FLAG(altitude_unit), FLAG(pressure_unit),
    FLAG(density_alt_display), FLAG(alt_out_enabled), CHOICE(alt_out_protocol, 5), CHOICE(alt_out_resolution, 3),
    FLAG(altitude_bug_on), FLAG(vsi_unit), CHOICE(vsi_scale, 2), CHOICE(speed_unit, 2), CHOICE(asi_filter, 2),
    LIMIT(asi_in_view, 10, 100), FLAG(vne_alarm_on), FLAG(vs_alarm_on), FLAG(volts_display),
    FLAG(volts_low_alarm_on), FLAG(volts_high_alarm_on), FLAG(map_display), FLAG(map_low_alarm_on),
    FLAG(map_high_alarm_on), CHOICE(map_filter, 2), FLAG(map_unit), CHOICE(rpm1_display, 2),
    FLAG(rpm1_low_alarm_on), FLAG(rpm1_high_alarm_on), CHOICE(rpm1_resolution, 3), CHOICE(rpm2_display, 2),
    FLAG(rpm2_low_alarm_on), FLAG(rpm2_high_alarm_on), CHOICE(rpm2_resolution, 3), CHOICE(latlon_format, 2),
    FLAG(heading_mode), FLAG(variation_mode), FLAG(cdi_display), CHOICE(cdi_scale, 3), FLAG(gps_source),
    CHOICE(gps_baud, 9), FLAG(wind_display), FLAG(gforce_display), FLAG(flight_detect_auto),
    FLAG(flight_timer_display), CHOICE_AT(aux_slot_type, 0, 3), CHOICE_AT(aux_slot_type, 1, 3),
    CHOICE_AT(aux_slot_type, 2, 3), CHOICE_AT(aux_slot_type, 3, 3), FLAG(rtc_source), FLAG(egt_mode),
    FLAG(egt_high_alarm_on), CHOICE(egt_probe, 2), CHOICE(egt_scan_time, SCAN_TIMES - 1), FLAG(cht_mode),
    FLAG(cht_high_alarm_on), CHOICE(cht_probe, 3), CHOICE(cht_scan_time, SCAN_TIMES - 1), FLAG(fuel_mode),
    FLAG(speed_source), CHOICE(fuel_unit, 5), FLAG(flow1_on), FLAG(flow2_on), CHOICE(flow_mode, 2),
    CHOICE(tank1_mode, 2), CHOICE(tank2_mode, 2), FLAG(injector), FLAG(tank1_low_alarm_on),
    CHOICE(tank1_filter, 3), FLAG(tank2_low_alarm_on), CHOICE(tank2_filter, 3), LIMIT(backlight, 2, 31),
    FLAG_AT(page_enabled, 0), FLAG_AT(page_enabled, 1), FLAG_AT(page_enabled, 2), FLAG_AT(page_enabled, 3),
    FLAG_AT(page_enabled, 4), FLAG_AT(page_enabled, 5), FLAG_AT(page_enabled, 6), FLAG_AT(page_enabled, 7),
    FLAG_AT(page_enabled, 8), FLAG(wpt_show_airports), FLAG(wpt_class_filter_a), FLAG(wpt_class_filter_b),
    FLAG(wpt_show_waypoints), FLAG(wpt_show_heliports), FLAG(wpt_show_seaplane), FLAG(elec_system),
    FLAG(co_monitor), FLAG(tank1_add_to_range), FLAG(tank2_add_to_range), CHOICE(xpdr_type, 2),
    CHOICE(aircraft_speed_cat, 6), CHOICE(emitter_category, 21), FLAG(kova_protocol), CHOICE(doc_kind, 2),
    FLAG(fuel_press_display), FLAG(current_display), CHOICE(rpm1_label, 8), CHOICE(rpm2_label, 8),
    FLAG(tank_litre_resolution), CHOICE(compass_filter, 3), FLAG(nmea_out_enabled), CHOICE(nmea_out_baud, 9),
    LIMIT(ap_bank_torque, 0, 100), LIMIT(ap_pitch_torque, 0, 100), LIMIT(ap_bank_magnitude, 2, 60),
    CHOICE(ap_altitude_control, 2), CHOICE(ap_heading_control, 2), CHOICE(ap_pitch_vsi_reaction, 2),
    FLAG(ap_bank_servo), FLAG(ap_pitch_servo), LIMIT(ap_pitch_magnitude, 1, 40), FLAG(compass_type),
    FLAG(nav_gforce_display),
};

#undef FLAG
#undef CHOICE
#undef LIMIT
#undef FLAG_AT
#undef CHOICE_AT

uint8_t clamp_byte(uint8_t v, uint8_t lo, uint8_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

template <typename T>
T clamp_value(T v, T lo, T hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

void check_curve(SenderCalTable &t)
{
    t.count = clamp_byte(t.count, SENDER_CAL_MIN_POINTS, SENDER_CAL_MAX_POINTS);
}

void check_pressure(PressureChannelSettings &c)
{
    c.sender_type = clamp_byte(c.sender_type, 0, 2);
    c.sender = clamp_byte(c.sender, 0, 2);
    c.unit = clamp_byte(c.unit, 0, 2);
    c.label = clamp_byte(c.label, 0, 5);
    c.low_alarm_on = clamp_byte(c.low_alarm_on, 0, 1);
    c.high_alarm_on = clamp_byte(c.high_alarm_on, 0, 1);
    c.model = clamp_byte(c.model, 0, 5);
    c.vdo_model = clamp_byte(c.vdo_model, 0, 2);
    check_curve(c.cal);
}

void check_temperature(TempChannelSettings &c)
{
    c.label = clamp_byte(c.label, 0, 5);
    c.low_alarm_on = clamp_byte(c.low_alarm_on, 0, 1);
    c.high_alarm_on = clamp_byte(c.high_alarm_on, 0, 1);
    c.sender = clamp_byte(c.sender, 0, 5);
    check_curve(c.cal);
}

void check_current(CurrentChannelSettings &c)
{
    c.low_alarm_on = clamp_byte(c.low_alarm_on, 0, 1);
    c.high_alarm_on = clamp_byte(c.high_alarm_on, 0, 1);
}

template <size_t N>
void terminate(char (&text)[N])
{
    text[N - 1] = 0;
}

} // namespace

void cfg_check(SettingsRecord &s)
{
    auto *bytes = reinterpret_cast<uint8_t *>(&s);
    for (const ByteRange &r : SETTINGS_BYTES)
        bytes[r.offset] = clamp_byte(bytes[r.offset], r.lo, r.hi);

    for (int i = 0; i < AUX_SLOTS; i++) {
        check_pressure(s.aux_pressure[i]);
        check_temperature(s.aux_temperature[i]);
        check_current(s.aux_current[i]);
    }
    check_pressure(s.fuel_pressure);
    check_current(s.current);

    // EGT and CHT share the twelve thermocouple inputs.
    s.egt_channels = clamp_byte(s.egt_channels, 0, TC_CHANNELS);
    s.cht_channels = clamp_byte(s.cht_channels, 0, uint8_t(TC_CHANNELS - s.egt_channels));

    terminate(s.registration);
    terminate(s.callsign);
    terminate(s.doc_file);

    // Values the sensor steps and instruments divide by.
    s.rpm1_pulses_per_rev = clamp_value<uint16_t>(s.rpm1_pulses_per_rev, 1, 5000);
    s.rpm2_pulses_per_rev = clamp_value<uint16_t>(s.rpm2_pulses_per_rev, 1, 5000);
    s.rpm1_100pct = clamp_value<uint32_t>(s.rpm1_100pct, 100, 99000);
    s.rpm2_100pct = clamp_value<uint32_t>(s.rpm2_100pct, 100, 99000);
    s.flow1_kfactor = clamp_value<uint16_t>(s.flow1_kfactor, 10, 60000);
    s.flow2_kfactor = clamp_value<uint16_t>(s.flow2_kfactor, 10, 60000);
    s.asi_span = clamp_value<uint16_t>(s.asi_span, 10, 450);

    // Entries whose set-up pages could not reach them otherwise. A tank size of 0 is a valid
    // entry, so the fuel widgets guard their own division by it.
    s.tank1_size = clamp_value<uint16_t>(s.tank1_size, 0, 999);
    s.tank2_size = clamp_value<uint16_t>(s.tank2_size, 0, 999);
    s.hobbs_code = clamp_value<uint16_t>(s.hobbs_code, 0, 9999);
    s.utc_offset = clamp_value<int16_t>(s.utc_offset, -780, 780);
    s.variation_manual = clamp_value<int16_t>(s.variation_manual, -180, 180);
}

void cfg_serial_port_take(SerialPortUser user)
{
    SettingsRecord &s = g_settings;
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
