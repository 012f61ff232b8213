/*
 * Gives the host a name-indexed view of the unit's global variables, so that any listed one can be
 * read back as text, and numeric ones or char-array texts overwritten, by the name it has in the
 * source. kVars pairs each name with a storage kind and an address. find() looks the name up, and
 * the kind then picks both the byte width copied through load or store and the range a new value
 * must fall in. A second table, kScreens, maps screen functions to their names, so that a variable
 * holding the current screen can be shown as a name and a name turned back into a function. Every
 * lookup is a linear scan with exact string or pointer comparison, and values move only by memcpy,
 * never through a typed dereference.
 */
#include "host/core/unit_vars.h"

#include <cstdio>
#include <cstring>

#include "display/alarm_banner.h"
#include "display/autopilot_popup.h"
#include "display/flight_boxes.h"
#include "display/fuel_popups.h"
#include "display/heading_tape.h"
#include "display/horizon.h"
#include "display/main_display.h"
#include "display/minmax_page.h"
#include "display/popups.h"
#include "display/quick_menus.h"
#include "display/screen.h"
#include "display/tapes.h"
#include "host/core/serial_link.h"
#include "menus/egt_cht_map_setup.h"
#include "menus/adc_values.h"
#include "menus/compass_setup.h"
#include "menus/elec_co_gps_setup.h"
#include "menus/ap_setup.h"
#include "menus/display_setup.h"
#include "menus/ems_setup.h"
#include "menus/efis_setup.h"
#include "menus/flight_log_menu.h"
#include "menus/fuel_setup.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "menus/channel_setup.h"
#include "menus/rpm_setup.h"
#include "menus/sender_cal.h"
#include "menus/tank_setup.h"
#include "menus/volts_oat_setup.h"
#include "menus/misc_setup.h"
#include "menus/xpdr_setup.h"
#include "menus/timers_setup.h"
#include "nav/goto_list.h"
#include "menus/recording_setup.h"
#include "nav/infopages.h"
#include "nav/nav_state.h"
#include "nav/navdb.h"
#include "nav/route_activation.h"
#include "nav/route_files.h"
#include "nav/route_screens.h"
#include "nav/routes.h"
#include "nav/waypoint_screens.h"
#include "nav/waypoints.h"
#include "unitdata/ahrs_link.h"
#include "unitdata/ahrs_replies.h"
#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/alt_output.h"
#include "unitdata/autopilot.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/elec_link.h"
#include "unitdata/engine.h"
#include "unitdata/flight_log.h"
#include "unitdata/fuel_system.h"
#include "unitdata/gps.h"
#include "unitdata/minmax.h"
#include "unitdata/nmea_buffers.h"
#include "unitdata/rtc.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/transponder.h"
#include "unitdata/unit_identity.h"
#include "unitdata/unit_state.h"

namespace {

// The storage type of a variable. It decides how many bytes are read or written, the range a poke
// must fall in, and whether numeric or text writes apply. SCREEN marks a ScreenFn variable, which
// unit_var_get shows by name and unit_var_set refuses.
enum class Kind { U8, I8, U16, I16, U32, I32, F32, TEXT, SCREEN };

// One table row. name is the macro's stringized argument, so a lookup must spell it exactly as
// written in the table, with brackets and dots, such as "g_gps_sats[0].id" or
// "g_settings.tank1_cal[5]".
struct UnitVar {
    const char *name;
    Kind kind;
    // The variable's first byte. For TEXT it is the array itself, for SCREEN the ScreenFn
    // variable.
    void *ptr;
    // The whole array's size, terminator included: a char[9] stores 9 and text_room_of reports 8.
    // Numeric and screen rows store 0.
    size_t text_size;   // TEXT only
};

// Takes the address of the expression and stringizes it as the name. The kind must match the
// variable's real width, because load and store copy sizeof T bytes starting at ptr whatever the
// variable is.
#define VAR(kind, v) {#v, Kind::kind, (void *)&v, 0}
// Passes the array itself, which decays to its first char, and takes sizeof of it. That gives the
// full capacity only while v is declared as an array and not as a pointer.
#define TEXT(v) {#v, Kind::TEXT, (void *)v, sizeof v}
// Stores the address of the function-pointer variable, not the function, so reads see whichever
// screen is current at the time of the call.
#define SCREEN(v) {#v, Kind::SCREEN, (void *)&v, 0}

// One entry a variable; add variables here as their screens and sensors need checking.
const UnitVar kVars[] = {
    VAR(U8, g_key_event),
    VAR(U8, g_power_off),
    SCREEN(g_current_screen),
    SCREEN(g_return_screen),
    SCREEN(g_popup_screen),
    VAR(U8, g_popup_timeout),
    VAR(U32, g_alarm_flags),
    VAR(U32, g_alarm_ack),
    VAR(U8, g_alarms_active),
    VAR(U8, g_co_unit_fault),
    VAR(U8, g_ahrs_present),
    VAR(U8, g_compass_present),
    VAR(U8, g_sd_card_mounted),
    VAR(U8, g_kova_on),
    VAR(I16, g_sim_pitch),
    VAR(I16, g_sim_bank),
    VAR(I16, g_sim_slip),
    VAR(I16, g_sim_turn),
    VAR(U16, g_hobbs_time),
    VAR(U8, g_hobbs_hundredths),
    VAR(U16, g_maint_timer),
    VAR(U8, g_maint_minutes),
    VAR(U16, g_airframe_timer),
    VAR(U8, g_airframe_minutes),
    VAR(U16, g_sensor_altitude),
    VAR(U16, g_asi_adc),
    VAR(I32, g_sensor_vsi),
    VAR(U16, g_volts_adc),
    VAR(U16, g_oat_adc),
    VAR(U16, g_sensor_current),
    VAR(U16, g_sensor_cjc),
    VAR(U16, g_sensor_map),
    VAR(U16, g_sensor_rpm),
    VAR(U16, g_sensor_flow1),
    VAR(U16, g_sensor_flow2),
    VAR(U16, g_sensor_tank1),
    VAR(U16, g_sensor_tank2),
    VAR(U16, g_sensor_fuel_press),
    VAR(U16, g_sensor_aux1),
    VAR(U16, g_sensor_aux2),
    VAR(U16, g_sensor_aux3),
    VAR(U16, g_sensor_aux4),
    VAR(U16, g_sensor_co_ppm),
    VAR(I16, g_pitch),
    VAR(I16, g_bank),
    VAR(I16, g_slip),
    VAR(I16, g_turn_rate),
    VAR(I16, g_gforce_raw),
    VAR(I16, g_pitch_offset),
    VAR(I16, g_heading),
    VAR(I16, g_heading_mag),
    VAR(I32, g_rotor_rpm),
    VAR(I32, g_rotor_percent),
    VAR(U8, g_gps_fix),
    VAR(U8, g_gps_valid),
    VAR(U8, g_gps_rx_seen),
    VAR(I32, g_gps_raw_lat),
    VAR(I32, g_gps_raw_lon),
    VAR(U16, g_gps_speed),
    VAR(I16, g_gps_track),
    VAR(I16, g_gps_track_mag),
    VAR(F32, g_gps_lat),
    VAR(F32, g_gps_lon),
    VAR(U16, g_gps_speed_mph),
    VAR(I32, g_gps_alt_m),
    VAR(I32, g_gps_alt_ft),
    VAR(U8, g_gps_sats_used),
    VAR(U8, g_gps_sats_in_view),
    VAR(F32, g_gps_pdop),
    VAR(F32, g_gps_hdop),
    VAR(F32, g_gps_vdop),
    VAR(U8, g_gps_fix_sat_ids[0]),
    VAR(U8, g_gps_fix_sat_ids[11]),
    VAR(U8, g_gps_sats[0].id),
    VAR(U8, g_gps_sats[0].elevation),
    VAR(I16, g_gps_sats[0].azimuth),
    VAR(U8, g_gps_sats[0].snr),
    VAR(U8, g_gps_sats[3].snr),
    VAR(U8, g_gps_sats[10].id),
    VAR(U8, g_gps_sats[11].id),
    VAR(U8, g_settings.rtc_source),
    VAR(U8, g_settings.speed_unit),
    VAR(U8, g_settings.latlon_format),
    VAR(U32, g_serial_number),
    VAR(U16, g_settings.version),
    VAR(U8, g_settings.egt_channels),
    VAR(U8, g_settings.cht_channels),
    VAR(U8, g_settings.egt_mode),
    VAR(U8, g_settings.cht_mode),
    VAR(U8, g_settings.egt_scan_time),
    VAR(U8, g_settings.cht_scan_time),
    VAR(U8, g_settings.alt_out_enabled),
    VAR(U8, g_settings.alt_out_protocol),
    VAR(U8, g_settings.alt_out_resolution),
    TEXT(g_alt_out_text),
    VAR(I32, g_encoder_test_alt),
    VAR(U32, g_settings.hobbs_min_rpm),
    VAR(U16, g_settings.flight_detect_asi),
    VAR(I16, g_settings.utc_offset),
    VAR(U8, g_flight_hours),
    VAR(U8, g_flight_minutes),
    VAR(U8, g_flight_running),
    VAR(U32, g_utc_seconds),
    VAR(U32, g_local_seconds),
    VAR(U16, g_utc_time.year),
    VAR(U8, g_utc_time.hour),
    VAR(U8, g_utc_time.minute),
    VAR(U8, g_utc_time.second),
    VAR(U8, g_utc_time.day),
    VAR(U8, g_utc_time.month),
    VAR(U16, g_local_time.year),
    VAR(U8, g_local_time.month),
    VAR(U8, g_local_time.day),
    VAR(U8, g_local_time.hour),
    VAR(U8, g_local_time.minute),
    VAR(U8, g_ahrs_wait_ticks),
    VAR(U32, g_tick_count),
    VAR(U8, g_blink),
    VAR(U8, g_slow_tick_count),
    VAR(U8, g_flash),
    VAR(U8, g_egt_scan_index),
    VAR(U8, g_cht_scan_index),
    VAR(U8, g_strip_shows_cht),
    VAR(I32, g_timer_seconds),
    VAR(U8, g_timer_on),
    VAR(U8, g_timer_running),
    VAR(U8, g_timer_up),
    VAR(U8, g_compass_timeout),
    VAR(U8, g_alarm_holdoff),
    VAR(U8, g_gps_mode),
    VAR(U8, g_nmea_state),
    TEXT(g_nmea_rmc),
    TEXT(g_nmea_gga),
    TEXT(g_nmea_gsa),
    TEXT(g_nmea_gsv),
    VAR(U8, g_nmea_rmc_ready),
    VAR(U8, g_nmea_gga_ready),
    VAR(U8, g_nmea_gsa_ready),
    VAR(U8, g_nmea_gsv_ready),
    VAR(U8, g_gps_sentence_seen),
    VAR(U8, g_ahrs_rx_state),
    VAR(U8, g_ahrs_ack),
    VAR(U8, g_ahrs_status),
    VAR(U8, g_ahrs_timeout),
    VAR(U8, g_compass_cal_state),
    VAR(U8, g_compass_heading_seen),
    VAR(U8, g_compass_heading_frame),
    VAR(U8, g_compass_mag_frame),
    VAR(I16, g_compass_ew),
    VAR(I16, g_compass_ns),
    VAR(I16, g_compass_z),
    VAR(I16, g_compass_ew_max),
    VAR(I16, g_compass_z_min),
    VAR(U8, g_settings.attitude_source),
    VAR(U8, g_settings.variation_mode),
    VAR(I16, g_settings.variation_manual),
    VAR(U8, g_menu_pos),
    VAR(U8, g_menu_top),
    VAR(U8, g_menu_edit),
    VAR(U16, g_menu_step),
    VAR(U8, g_menu_pending_entry),
    VAR(U8, g_cur_aux_slot),
    VAR(U16, g_settings.volts_display_max),
    VAR(U8, g_calibration.volts_cal),
    VAR(I16, g_settings.oat_display_max),
    VAR(I8, g_calibration.oat_cal),
    VAR(U8, g_settings.egt_probe),
    VAR(U16, g_settings.egt_display_max),
    VAR(U16, g_settings.cht_display_max),
    VAR(U8, g_settings.map_unit),
    VAR(U16, g_settings.map_display_max),
    VAR(I8, g_calibration.map_cal),
    VAR(U32, g_settings.rpm1_display_max),
    VAR(U32, g_settings.rpm1_display_min),
    VAR(U16, g_settings.rpm1_pulses_per_rev),
    VAR(U16, g_settings.rpm2_pulses_per_rev),
    VAR(U8, g_settings.rpm1_label),
    VAR(I32, g_rpm_constant),
    VAR(U8, g_aux_alt_input),
    VAR(U8, g_route_edit_mode),
    VAR(U8, g_quick_menu_rows),
    VAR(U32, g_timer_preset),
    VAR(U16, g_settings.flow1_kfactor),
    VAR(U16, g_settings.tank1_low_alarm),
    VAR(I16, g_settings.tank1_cal[0]),
    VAR(I16, g_settings.tank1_cal[1]),
    VAR(I16, g_settings.tank1_cal[5]),
    VAR(I16, g_settings.tank2_cal[0]),
    VAR(U8, g_tank_cal_mode),
    VAR(U8, g_fuel_setup_row),
    VAR(U8, g_cal_channel_kind),
    VAR(U8, g_cal_points_work.count),
    VAR(I16, g_cal_points_work.points[0].value),
    VAR(I16, g_cal_points_work.points[0].reading),
    VAR(U8, g_settings.aux_temperature[0].sender),
    VAR(U8, g_settings.aux_temperature[0].cal.count),
    VAR(I16, g_settings.aux_temperature[0].cal.points[0].value),
    VAR(I16, g_settings.aux_temperature[0].display_max),
    VAR(U8, g_settings.aux_pressure[1].sender_type),
    VAR(U8, g_settings.aux_pressure[1].sender),
    VAR(U8, g_settings.aux_pressure[1].unit),
    VAR(I16, g_settings.aux_pressure[1].display_max),
    VAR(U8, g_settings.fuel_pressure.sender),
    VAR(U8, g_settings.fuel_pressure.sender_type),
    VAR(U8, g_settings.fuel_pressure.cal.count),
    VAR(I16, g_settings.fuel_pressure.cal.points[0].value),
    VAR(U16, g_settings.current.gain),
    VAR(I16, g_settings.current.display_max),
    VAR(I16, g_calibration.current_zero),
    VAR(I16, g_calibration.aux_current_zero[3]),
    VAR(U16, g_aux_adc[3]),
    VAR(U16, g_tank1_adc),
    VAR(U8, g_xpdr_mode),
    VAR(U8, g_xpdr_ident),
    VAR(I16, g_heading_bug),
    VAR(I32, g_altitude_bug),
    VAR(U8, g_attitude_exceeded),
    VAR(U16, g_wind_speed),
    VAR(U8, g_co_link_ok),
    VAR(U8, g_xpdr_link_ok),
    VAR(U8, g_goto_active),
    TEXT(g_nav_dest_name),
    VAR(I32, g_nav_distance_km),
    VAR(I32, g_nav_xtrack),
    VAR(I16, g_nav_bearing),
    VAR(I16, g_nav_bearing_mag),
    VAR(U32, g_nearest_count),
    VAR(U8, g_navdata_open),
    VAR(U8, g_user_wpt_open),
    VAR(U32, g_wpt_count),
    VAR(U8, g_wpt_page_rows),
    VAR(U8, g_route_active),
    VAR(U8, g_route_open),
    VAR(U8, g_wpt_edit_mode),
    VAR(U8, g_settings.wpt_show_waypoints),
    VAR(U8, g_wpt_edit_field),
    VAR(U32, g_wpt_edit_index),
    VAR(I32, g_wpt_alt_entry),
    TEXT(g_wpt_short_name),
    TEXT(g_wpt_long_name),
    TEXT(g_wpt_lat_text),
    TEXT(g_wpt_lon_text),
    VAR(U8, g_route_forward),
    VAR(U32, g_route_active_index),
    VAR(U32, g_route_wpt_count),
    VAR(I32, g_route_total_km),
    VAR(U16, g_route_file_count),
    VAR(U16, g_route_list_index),
    TEXT(g_route_name),
    TEXT(g_route_path),
    TEXT(g_route_active_path),
    VAR(U8, g_search_len),
    VAR(U8, g_search_cursor),
    VAR(U8, g_search_list_mode),
    VAR(U8, g_search_pending),
    VAR(U8, g_search_match_count),
    TEXT(g_search_text),
    VAR(U16, g_settings.squawk),
    VAR(U16, g_settings.vfr_squawk),
    VAR(U8, g_settings.xpdr_type),
    VAR(U32, g_settings.icao_id),
    TEXT(g_settings.callsign),
    VAR(U8, g_settings.aircraft_speed_cat),
    VAR(U8, g_settings.emitter_category),
    VAR(U16, g_settings.aircraft_length),
    VAR(U16, g_settings.aircraft_width),
    VAR(U8, g_settings.backlight),
    VAR(U8, g_settings.flight_detect_auto),
    VAR(U8, g_settings.heading_bug_on),
    VAR(U8, g_settings.altitude_bug_on),
    VAR(U8, g_settings.ap_bank_servo),
    VAR(U8, g_settings.ap_pitch_servo),
    VAR(U8, g_main_page_index),
    VAR(U8, g_vfr_panel),
    VAR(I16, g_vsi_disp),
    VAR(I16, g_minmax.gforce_min),
    VAR(I16, g_minmax.gforce_max),
    VAR(I32, g_fuel_at_destination),
    VAR(U16, g_settings.asi_span),
    VAR(U8, g_settings.vsi_unit),
    VAR(U8, g_settings.vsi_scale),
    VAR(U8, g_settings.nav_gforce_display),
    VAR(U8, g_settings.compass_display),
    VAR(U8, g_settings.wind_display),
    VAR(U8, g_settings.co_monitor),
    VAR(U8, g_alarm_led),
    VAR(U32, g_qnh),
    VAR(U16, g_volts),
    VAR(I16, g_oat),
    VAR(I32, g_press_alt),
    VAR(I32, g_baro_alt),
    VAR(I32, g_baro_alt_disp),
    VAR(I16, g_vsi),
    VAR(U16, g_ias),
    VAR(U16, g_tas),
    VAR(I16, g_gforce),
    VAR(U8, g_settings.pressure_unit),
    VAR(U8, g_settings.page_enabled[0]),
    VAR(U8, g_settings.page_enabled[1]),
    VAR(U8, g_settings.page_enabled[2]),
    VAR(U8, g_settings.page_enabled[3]),
    VAR(U8, g_settings.page_enabled[4]),
    VAR(U8, g_settings.page_enabled[5]),
    VAR(U8, g_settings.page_enabled[6]),
    VAR(U8, g_settings.page_enabled[7]),
    VAR(U8, g_settings.page_enabled[8]),
    VAR(U8, g_settings.elec_system),
    VAR(U8, g_elec_selected),
    VAR(U8, g_elec_circuit_count),
    VAR(U8, g_elec_flap_cb_rating),
    VAR(U8, g_elec_link_ok),
    VAR(U8, g_elec_unit_status),
    VAR(U8, g_elec_fault_a),
    VAR(U8, g_elec_fault_b),
    VAR(U8, g_elec_error_code),
    VAR(U8, g_elec_rx_bus[0]),
    VAR(U8, g_elec_rx_bus[1]),
    VAR(U8, g_elec_rx_bus[2]),
    VAR(U8, g_elec_rx_bus[3]),
    VAR(U8, g_elec_rx_bus[4]),
    VAR(U8, g_elec_rx_bus[5]),
    VAR(U8, g_elec_rx_circuit_bits[0]),
    VAR(U8, g_elec_rx_circuit_bits[1]),
    VAR(U8, g_elec_rx_circuit_bits[2]),
    VAR(U8, g_elec_rx_circuit_bits[3]),
    VAR(U8, g_elec_rx_currents[4]),
    VAR(U8, g_elec_rx_currents[5]),
    VAR(U8, g_elec_rx_bus_ready),
    VAR(U8, g_elec_rx_circuits_ready),
    VAR(U16, g_elec_bus_values[0]),
    VAR(U16, g_elec_bus_values[1]),
    VAR(U16, g_elec_bus_values[2]),
    VAR(U8, g_elec_circuits[0].in_use),
    VAR(U8, g_elec_circuits[2].on),
    VAR(U8, g_elec_circuits[2].status_code),
    VAR(U8, g_elec_circuits[4].in_use),
    VAR(U8, g_elec_circuits[4].resettable),
    VAR(U8, g_elec_circuits[29].in_use),
    VAR(U8, g_elec_circuits[30].in_use),
    // engine monitor
    VAR(U16, g_settings.aux_current[3].gain),
    VAR(U8, g_settings.cht_probe),
    VAR(U8, g_settings.temp_unit),
    VAR(U8, g_settings.rpm1_display),
    VAR(U8, g_settings.rpm2_display),
    VAR(U8, g_settings.map_display),
    VAR(U8, g_settings.current_display),
    VAR(U8, g_settings.fuel_press_display),
    VAR(U8, g_settings.flow1_on),
    VAR(U8, g_settings.flow2_on),
    VAR(U8, g_settings.flow_mode),
    VAR(U8, g_settings.tank1_mode),
    VAR(U8, g_settings.tank2_mode),
    VAR(U8, g_settings.aux_slot_type[0]),
    VAR(U8, g_settings.aux_slot_type[1]),
    VAR(U8, g_settings.aux_slot_type[2]),
    VAR(U8, g_settings.aux_slot_type[3]),
    VAR(I16, g_sensor_tc[0]),
    VAR(I16, g_sensor_tc[1]),
    VAR(I16, g_sensor_tc[2]),
    VAR(I16, g_sensor_tc[3]),
    VAR(I16, g_sensor_tc[4]),
    VAR(I16, g_sensor_tc[5]),
    VAR(I16, g_sensor_tc[6]),
    VAR(I16, g_sensor_tc[7]),
    VAR(I16, g_sensor_tc[8]),
    VAR(I16, g_sensor_tc[9]),
    VAR(I16, g_sensor_tc[10]),
    VAR(I16, g_sensor_tc[11]),
    VAR(I16, g_cjc_temp),
    VAR(I16, g_tc_temp[0]),
    VAR(I16, g_tc_temp[11]),
    VAR(U8, g_lean_mode),
    VAR(U8, g_cruise_mode),
    VAR(U8, g_egt_peak_next),
    VAR(I16, g_map),
    VAR(I32, g_rpm),
    VAR(I32, g_rpm_percent),
    VAR(U16, g_tank1_level),
    VAR(U16, g_tank2_level),
    VAR(U8, g_tank1_fault),
    VAR(U8, g_tank2_fault),
    VAR(U8, g_fuel_system_type),
    VAR(U16, g_fuel_flow1),
    VAR(U16, g_fuel_flow2),
    VAR(U32, g_fuel_used1_disp),
    VAR(U16, g_fuel_range),
    VAR(U16, g_fuel_endurance),
    VAR(I16, g_aux_press[1]),
    VAR(I16, g_aux_temp[0]),
    VAR(I16, g_aux_current[3]),
    VAR(I16, g_fuel_pressure),
    VAR(I16, g_current),
    // set-up pages
    VAR(U8, g_settings.kova_protocol),
    TEXT(g_settings.registration),
    VAR(U16, g_settings.vne),
    VAR(U16, g_settings.vno),
    VAR(U16, g_settings.vs0),
    VAR(U8, g_settings.altitude_unit),
    VAR(U8, g_settings.nmea_out_enabled),
    VAR(U8, g_settings.ground_color),
    VAR(I16, g_settings.slip_zero),
    VAR(I16, g_calibration.asi_zero),
    VAR(U8, g_calibration.vsi_cal),
    VAR(I8, g_calibration.altitude_cal),
    VAR(U16, g_settings.hobbs_code),
    VAR(U8, g_settings.flight_timer_display),
    VAR(I16, g_code_result),
    VAR(U8, g_code_digits[0]),
    VAR(U8, g_code_digits[4]),
    VAR(U16, g_rtc_set_time.year),
    VAR(U8, g_rtc_set_time.month),
    // info pages and checklists
    VAR(U8, g_infolist_kind),
    VAR(U16, g_infolist_count),
    VAR(U16, g_infolist_dir_entries),
    VAR(U16, g_infolist_index),
    TEXT(g_infolist_names[0]),
    TEXT(g_infolist_names[10]),
    VAR(U8, g_info_display_mode),
    VAR(U8, g_checklist_count),
    VAR(U8, g_checklist_scroll),
    TEXT(g_checklist_lines[0]),
    VAR(U8, g_settings.doc_kind),
    TEXT(g_settings.doc_file),
    // flight log, display set-up, data recording
    VAR(U16, g_log_view_offset),
    VAR(U32, g_rec_free_space),
    VAR(U16, g_flight_log_count),
    VAR(U8, g_settings.pilot_number),
    VAR(U32, g_settings.flight_detect_rpm),
    VAR(U8, g_settings.rec_enabled),
    VAR(U8, g_settings.rec_engine),
    VAR(U8, g_settings.rec_attitude),
    VAR(U8, g_settings.rec_gps),
    VAR(U16, g_sensor_rpm2),
    // MIN/MAX window
    VAR(U16, g_minmax.ias_max),
    VAR(U16, g_minmax.volts_min),
    VAR(U16, g_minmax.volts_max),
    VAR(I32, g_minmax.altitude_max),
    VAR(I16, g_minmax.oat_min),
    VAR(I16, g_minmax.oat_max),
    VAR(I32, g_minmax.rpm_max),
    VAR(I16, g_minmax.tc_max[0]),
    VAR(I16, g_minmax.tc_max[11]),
    VAR(I16, g_minmax.current_min),
    VAR(I16, g_minmax.current_max),
    VAR(U8, g_settings.gforce_display),
    VAR(U8, g_settings.oat_unit),
    // fuel windows
    VAR(U8, g_settings.fuel_unit),
    VAR(U8, g_settings.tank_litre_resolution),
    VAR(U16, g_settings.tank1_size),
    VAR(U16, g_settings.tank2_size),
    VAR(U16, g_settings.flow2_kfactor),
    VAR(I32, g_fuel_entry1),
    VAR(I32, g_fuel_entry2),
    VAR(I32, g_fuel_remaining1),
    VAR(I32, g_fuel_remaining2),
    VAR(I32, g_fuel_used1),
    VAR(I32, g_fuel_used2),
    VAR(U32, g_fuel_used2_disp),
    // autopilot
    VAR(U8, g_ap_engaged),
    VAR(U8, g_ap_fail_reason),
    VAR(U8, g_ap_nav_mode),
    VAR(U8, g_ap_pitch_servo_status),
    VAR(U8, g_ap_bank_servo_status),
    VAR(U32, g_ap_pitch_servo_tick),
    VAR(U32, g_ap_bank_servo_tick),
    VAR(I16, g_bank_servo_pos),
    VAR(I16, g_pitch_servo_pos),
    VAR(U8, g_ap_servo_sel),
    VAR(U8, g_ap_test_active),
    VAR(U8, g_ap_preflight_step),
    VAR(U32, g_ap_preflight_tick),
    VAR(U16, g_ias_mph),
    VAR(U8, g_settings.heading_mode),
    VAR(I16, g_settings.ap_bank_left_limit),
    VAR(I16, g_settings.ap_bank_right_limit),
    VAR(I16, g_settings.ap_pitch_up_limit),
    VAR(I16, g_settings.ap_pitch_down_limit),
    VAR(U8, g_settings.compass_type),
    VAR(U8, g_settings.compass_tape),
    VAR(U8, g_settings.compass_filter),
    VAR(U8, g_compass_cal_active),
    VAR(I16, g_compass_ew_min),
    VAR(I16, g_compass_ns_min),
    VAR(I16, g_compass_ns_max),
    VAR(I16, g_compass_z_max),
    VAR(F32, g_gps_variation),
    VAR(U8, g_settings.cdi_display),
    VAR(U8, g_settings.cdi_scale),
    VAR(U8, g_settings.gps_source),
    VAR(U8, g_settings.gps_baud),
    VAR(U8, g_settings.nmea_out_baud),
    VAR(U8, g_elec_hw_model),
    VAR(U8, g_elec_sw_major),
    VAR(U8, g_elec_sw_minor),
    TEXT(g_co_model),
    TEXT(g_co_version),
    TEXT(g_co_serial),
    VAR(U16, g_settings.ap_turn_rate),
    VAR(U8, g_settings.ap_bank_torque),
    VAR(U8, g_settings.ap_bank_magnitude),
    VAR(U8, g_settings.ap_heading_control),
    VAR(U16, g_settings.ap_low_asi),
    VAR(U16, g_settings.ap_high_asi),
    VAR(U16, g_settings.ap_vsi_ascent),
    VAR(U16, g_settings.ap_vsi_descent),
    VAR(U8, g_settings.ap_pitch_torque),
    VAR(U8, g_settings.ap_altitude_control),
    VAR(U8, g_settings.ap_pitch_magnitude),
    VAR(U8, g_settings.ap_pitch_vsi_reaction),
    VAR(U8, g_ap_bank_dir),
    VAR(U8, g_ap_pitch_dir),
    VAR(U8, g_servo_bus_reply),
    VAR(U8, g_ap_bank_cmd[0]),
    VAR(U8, g_ap_bank_cmd[1]),
    VAR(U8, g_ap_bank_cmd[2]),
    VAR(U8, g_ap_bank_cmd[3]),
    VAR(U8, g_ap_bank_cmd[4]),
    VAR(U8, g_ap_pitch_cmd[0]),
    VAR(U8, g_ap_pitch_cmd[1]),
    VAR(U8, g_ap_pitch_cmd[2]),
    VAR(U8, g_ap_pitch_cmd[3]),
    VAR(U8, g_ap_pitch_cmd[4]),
};

// One name for each screen function, used in both directions by unit_screen_name and
// unit_screen_by_name.
struct ScreenName {
    const char *name;
    ScreenFn fn;
};

// Stringizes the function's identifier, so the name shown is the one in the source.
#define SCREEN_FN(f) {#f, f}

// A screen function absent from this list reads back as "?" and cannot be set by name. If the same
// function is listed twice, the first entry's name is the one reported.
const ScreenName kScreens[] = {
    SCREEN_FN(scr_main_display),
    SCREEN_FN(menu_main),
    SCREEN_FN(menu_area_pending),
    SCREEN_FN(menu_fuel_setup),
    SCREEN_FN(menu_ems_setup),
    SCREEN_FN(menu_rotax912is_data),
    SCREEN_FN(menu_volts_setup),
    SCREEN_FN(menu_oat_setup),
    SCREEN_FN(menu_egt_setup),
    SCREEN_FN(menu_cht_setup),
    SCREEN_FN(menu_map_setup),
    SCREEN_FN(menu_rpm1_setup),
    SCREEN_FN(menu_rpm2_setup),
    SCREEN_FN(menu_tank1_setup),
    SCREEN_FN(menu_tank2_setup),
    SCREEN_FN(menu_tank1_calibrate),
    SCREEN_FN(menu_tank2_calibrate),
    SCREEN_FN(scr_msg_slope_error),
    SCREEN_FN(menu_sender_calibrate),
    SCREEN_FN(menu_channel_setup),
    SCREEN_FN(menu_fuel_pressure_setup),
    SCREEN_FN(menu_current_setup),
    SCREEN_FN(menu_aux_current_zero_confirm),
    SCREEN_FN(menu_current_zero_confirm),
    SCREEN_FN(scr_msg_done),
    SCREEN_FN(scr_waypoint_select),
    SCREEN_FN(scr_waypoint_search),
    SCREEN_FN(menu_route_setup),
    SCREEN_FN(menu_waypoint_setup),
    SCREEN_FN(menu_waypoint_edit),
    SCREEN_FN(menu_waypoint_list),
    SCREEN_FN(menu_waypoint_display_types),
    SCREEN_FN(menu_route_new_name),
    SCREEN_FN(menu_route_edit_name),
    SCREEN_FN(scr_route_select),
    SCREEN_FN(menu_route_edit),
    SCREEN_FN(scr_msg_no_route_wpts),
    SCREEN_FN(scr_msg_no_routes),
    SCREEN_FN(scr_route_start_dir),
    SCREEN_FN(scr_routes),
    SCREEN_FN(scr_msg_file_error),
    SCREEN_FN(menu_misc_setup),
    SCREEN_FN(menu_registration_entry),
    SCREEN_FN(menu_efis_setup),
    SCREEN_FN(menu_vsi_setup),
    SCREEN_FN(menu_asi_setup),
    SCREEN_FN(menu_asi_zero_confirm),
    SCREEN_FN(menu_altitude_setup),
    SCREEN_FN(menu_alt_encoder_test_warning),
    SCREEN_FN(menu_alt_encoder_test),
    SCREEN_FN(menu_horizon_setup),
    SCREEN_FN(menu_xpdr_setup),
    SCREEN_FN(menu_xpdr_vfr_squawk),
    SCREEN_FN(menu_xpdr_icao_id),
    SCREEN_FN(menu_xpdr_aircraft_id),
    SCREEN_FN(menu_ap_setup),
    SCREEN_FN(menu_ap_bank_setup),
    SCREEN_FN(menu_ap_pitch_setup),
    SCREEN_FN(menu_ap_identify_servo),
    SCREEN_FN(menu_ap_servo_test),
    SCREEN_FN(scr_msg_comm_error),
    SCREEN_FN(menu_timers_setup),
    SCREEN_FN(menu_hobbs_code_enter),
    SCREEN_FN(menu_hobbs_time_adjust),
    SCREEN_FN(menu_hobbs_code_current),
    SCREEN_FN(menu_hobbs_code_new),
    SCREEN_FN(menu_hobbs_code_confirm),
    SCREEN_FN(menu_hobbs_code_result),
    SCREEN_FN(menu_maint_timer_adjust),
    SCREEN_FN(menu_airframe_timer_adjust),
    SCREEN_FN(menu_utc_datetime_set),
    SCREEN_FN(scr_msg_insert_sd_card),
    SCREEN_FN(pop_quick_menu_std),
    SCREEN_FN(pop_quick_menu_ems),
    SCREEN_FN(pop_quick_menu_mode34),
    SCREEN_FN(pop_quick_menu_engine),
    SCREEN_FN(pop_quick_menu_short),
    SCREEN_FN(pop_quick_menu_checklist),
    SCREEN_FN(pop_heading_bug),
    SCREEN_FN(pop_altitude_bug),
    SCREEN_FN(pop_xpdr_squawk),
    SCREEN_FN(pop_timer),
    SCREEN_FN(pop_backlight),
    SCREEN_FN(pop_lean_mode),
    SCREEN_FN(pop_cruise_mode),
    SCREEN_FN(pop_wigwag),
    SCREEN_FN(pop_info_list),
    SCREEN_FN(scr_msg_no_files),
    SCREEN_FN(menu_flight_log),
    SCREEN_FN(menu_flight_log_view),
    SCREEN_FN(menu_flight_log_erase_confirm),
    SCREEN_FN(menu_display_setup),
    SCREEN_FN(menu_adc_values),
    SCREEN_FN(menu_data_rec_setup),
    SCREEN_FN(menu_data_rec_create_confirm),
    SCREEN_FN(pop_minmax),
    SCREEN_FN(pop_fuel_level_tank1),
    SCREEN_FN(pop_fuel_level_tank2),
    SCREEN_FN(pop_fuel_totals),
    SCREEN_FN(pop_autopilot),
    SCREEN_FN(pop_ap_preflight),
    SCREEN_FN(menu_compass_setup),
    SCREEN_FN(menu_compass_deviation_start_confirm),
    SCREEN_FN(menu_compass_deviation_calibrate),
    SCREEN_FN(menu_compass_deviation_clear_confirm),
    SCREEN_FN(menu_compass_alignment),
    SCREEN_FN(menu_elec_setup),
    SCREEN_FN(menu_co_monitor_setup),
    SCREEN_FN(menu_gps_setup),
};

// Fields of the packed settings record sit at odd addresses: copy bytes, never dereference.
template <typename T>
T load(const void *p)
{
    // Left uninitialised because memcpy fills every one of its bytes from p before it is returned.
    T v;
    // Copying bytes reads a field at any address, including odd offsets inside the packed settings
    // record, without an aligned load.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Writes value into a T at p. Callers check the range first, so the conversion on the next line
// never drops bits: store<uint8_t>(p, 255) writes the byte 0xFF, and store<int16_t>(p, -5) writes
// -5 in the host's byte order.
template <typename T>
void store(void *p, int64_t value)
{
    // For float this turns a whole number into its exact float, since callers pass only values
    // within ±2^24: 3 becomes 3.0f.
    T v = T(value);
    std::memcpy(p, &v, sizeof v);
}

// Returns the first row whose name equals name, or nullptr when none does. Every public entry
// point goes through here, so an unknown name fails there before any byte is touched.
const UnitVar *find(const std::string &name)
{
    // A linear scan over every row, so lookup cost grows with the table. Each comparison is a
    // std::string against a C string.
    for (const auto &v : kVars)
        if (name == v.name)
            return &v;
    return nullptr;
}

// The numbers a numeric variable holds as they are; none for a text or a screen.
std::optional<UnitVarRange> range_of(const UnitVar &v)
{
    // Each integer kind accepts exactly the values its type can hold. These bounds are what let
    // store convert without loss.
    switch (v.kind) {
    case Kind::U8: return UnitVarRange{0, UINT8_MAX};
    case Kind::I8: return UnitVarRange{INT8_MIN, INT8_MAX};
    case Kind::U16: return UnitVarRange{0, UINT16_MAX};
    case Kind::I16: return UnitVarRange{INT16_MIN, INT16_MAX};
    // UINT32_MAX still fits in the int64_t fields of UnitVarRange, so a U32 can be poked up to
    // 4294967295.
    case Kind::U32: return UnitVarRange{0, UINT32_MAX};
    case Kind::I32: return UnitVarRange{INT32_MIN, INT32_MAX};
    // Past 2^24 a float skips whole numbers: a poke would store a neighbour of the value asked.
    case Kind::F32: return UnitVarRange{-(int64_t(1) << 24), int64_t(1) << 24};
    // Texts and screens have no numeric range, and that absence is what makes unit_var_set reject
    // them.
    case Kind::TEXT:
    case Kind::SCREEN: return std::nullopt;
    }
    // Reached only by a Kind value outside the enumerators; it is treated like a non-numeric kind.
    return std::nullopt;
}

// The longest text a text variable holds, its terminator not counted; none for a number.
std::optional<size_t> text_room_of(const UnitVar &v)
{
    // Only TEXT rows have room. Numbers and screens return nothing, which makes unit_var_set_text
    // refuse them.
    if (v.kind != Kind::TEXT)
        return std::nullopt;
    // One byte of the array is kept for the terminator: a char[16] gives room 15.
    return v.text_size - 1;
}

} // namespace

// Formats the variable's current value as text. It returns nothing only for an unknown name: texts
// and screens are read too, even though they cannot all be set.
std::optional<std::string> unit_var_get(const std::string &name)
{
    // An unknown name returns before any dereference, so v is non-null from here on.
    const UnitVar *v = find(name);
    if (!v)
        return std::nullopt;
    switch (v->kind) {
    // std::to_string has no char overload, so the uint8_t is promoted and shown as a number: 65
    // reads "65", not "A".
    case Kind::U8: return std::to_string(load<uint8_t>(v->ptr));
    // The int8_t is formatted as a signed number, so the byte 0xFF reads "-1".
    case Kind::I8: return std::to_string(load<int8_t>(v->ptr));
    case Kind::U16: return std::to_string(load<uint16_t>(v->ptr));
    case Kind::I16: return std::to_string(load<int16_t>(v->ptr));
    case Kind::U32: return std::to_string(load<uint32_t>(v->ptr));
    case Kind::I32: return std::to_string(load<int32_t>(v->ptr));
    case Kind::F32: {
        char text[32];
        // Always four decimals: 51.5f reads "51.5000" and a float holding 3 reads "3.0000".
        std::snprintf(text, sizeof text, "%.4f", double(load<float>(v->ptr)));
        return std::string(text);
    }
    // strnlen stops at text_size, so an array without a terminator gives at most its full size in
    // characters. The result ends at the first NUL otherwise.
    case Kind::TEXT: return std::string(static_cast<char *>(v->ptr), strnlen(static_cast<char *>(v->ptr), v->text_size));
    // The name comes from kScreens: "0" for no screen and "?" for a function not listed there.
    case Kind::SCREEN: return std::string(unit_screen_name(*static_cast<ScreenFn *>(v->ptr)));
    }
    return std::nullopt;
}

// The numeric bounds a poke must respect. It returns nothing both for an unknown name and for a
// text or screen variable.
std::optional<UnitVarRange> unit_var_range(const std::string &name)
{
    const UnitVar *v = find(name);
    return v ? range_of(*v) : std::nullopt;
}

// Overwrites a numeric variable and returns true. It returns false, writing nothing, for an
// unknown name, a text or a screen, or a value outside the kind's range: 256 into a U8, -129 into
// an I8, or 2^24 + 1 into an F32.
bool unit_var_set(const std::string &name, int64_t value)
{
    // A null v yields no range, so the test on the next line covers the unknown name and the
    // non-numeric kinds at once.
    const UnitVar *v = find(name);
    const std::optional<UnitVarRange> range = v ? range_of(*v) : std::nullopt;
    // Because this check comes first, each store below receives a value its type can hold exactly.
    if (!range || value < range->lo || value > range->hi)
        return false;
    switch (v->kind) {
    case Kind::U8: store<uint8_t>(v->ptr, value); return true;
    case Kind::I8: store<int8_t>(v->ptr, value); return true;
    case Kind::U16: store<uint16_t>(v->ptr, value); return true;
    case Kind::I16: store<int16_t>(v->ptr, value); return true;
    case Kind::U32: store<uint32_t>(v->ptr, value); return true;
    case Kind::I32: store<int32_t>(v->ptr, value); return true;
    // Only whole numbers reach a float this way. A fractional value cannot be poked, since value
    // is an int64_t.
    case Kind::F32: store<float>(v->ptr, value); return true;
    case Kind::TEXT:
    // Texts and screens never get here, because range_of has already rejected them; this case only
    // completes the switch.
    case Kind::SCREEN: return false;
    }
    return false;
}

// The longest text unit_var_set_text will accept for this name. It returns nothing for an unknown
// name or a non-text variable.
std::optional<size_t> unit_var_text_room(const std::string &name)
{
    const UnitVar *v = find(name);
    return v ? text_room_of(*v) : std::nullopt;
}

// Replaces a text variable's contents and returns true. It returns false, changing nothing, for an
// unknown or non-text name, or for a text longer than the room: with room 8, "ABCDEFGH" fits and
// "ABCDEFGHI" is refused.
bool unit_var_set_text(const std::string &name, const std::string &text)
{
    const UnitVar *v = find(name);
    // A null v gives no room, so the test on the next line rejects the unknown name as well as the
    // number and screen kinds.
    const std::optional<size_t> room = v ? text_room_of(*v) : std::nullopt;
    if (!room || text.size() > *room)
        return false;
    // Reached only for a TEXT row, whose ptr is the array's first char.
    char *dest = static_cast<char *>(v->ptr);
    // text.size() also counts any embedded NUL bytes. These are copied, but unit_var_get stops at
    // the first one.
    std::memcpy(dest, text.data(), text.size());
    // Clears every byte after the new text, terminator included, so nothing of a longer earlier
    // text survives. With room 8 and "ABC", 3 bytes are copied and 6 zeroed, 9 in all, which is
    // the whole array.
    std::memset(dest + text.size(), 0, *room + 1 - text.size());
    return true;
}

// Gives a screen function's table name by pointer comparison. A null function reads "0" and an
// unlisted one "?".
const char *unit_screen_name(ScreenFn fn)
{
    // Checked before the scan because no row holds a null function, so without it a null would
    // read "?".
    if (!fn)
        return "0";
    for (const auto &s : kScreens)
        if (s.fn == fn)
            return s.name;
    return "?";
}

// Gives the function with this exact table name, or nullptr when the name is not listed. The name
// "0" therefore maps back to no screen, matching what unit_screen_name gives for null. A caller
// cannot tell that from an unknown name by the result alone.
ScreenFn unit_screen_by_name(const std::string &name)
{
    for (const auto &s : kScreens)
        if (name == s.name)
            return s.fn;
    return nullptr;
}
