#include "host/core/unit_vars.h"

#include <cstring>

#include "display/main_display.h"
#include "display/screen.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "nav/routes.h"
#include "unitdata/alarm_words.h"
#include "unitdata/flight_log.h"
#include "unitdata/gps.h"
#include "unitdata/rtc.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/transponder.h"
#include "unitdata/unit_identity.h"
#include "unitdata/unit_state.h"

namespace {

enum class Kind { U8, I8, U16, I16, U32, I32, TEXT, SCREEN };

struct UnitVar {
    const char *name;
    Kind kind;
    void *ptr;
    size_t text_size;   // TEXT only
};

#define VAR(kind, v) {#v, Kind::kind, (void *)&v, 0}
#define TEXT(v) {#v, Kind::TEXT, (void *)v, sizeof v}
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
    VAR(U32, g_serial_number),
    VAR(U16, g_settings.version),
    VAR(U8, g_settings.egt_channels),
    VAR(U8, g_settings.cht_channels),
    VAR(U8, g_settings.egt_mode),
    VAR(U8, g_settings.cht_mode),
    VAR(U8, g_settings.egt_scan_time),
    VAR(U8, g_settings.cht_scan_time),
    VAR(U8, g_settings.alt_out_enabled),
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
    VAR(U8, g_menu_pos),
    VAR(U8, g_menu_top),
    VAR(U8, g_menu_edit),
    VAR(U16, g_menu_step),
    VAR(U8, g_menu_pending_entry),
    VAR(U8, g_route_edit_mode),
    VAR(U8, g_xpdr_mode),
    VAR(U8, g_xpdr_ident),
    VAR(U16, g_settings.squawk),
    VAR(U16, g_settings.vfr_squawk),
    VAR(U8, g_settings.xpdr_type),
    VAR(U8, g_settings.backlight),
    VAR(U8, g_settings.flight_detect_auto),
    VAR(U8, g_settings.heading_bug_on),
    VAR(U8, g_settings.altitude_bug_on),
    VAR(U8, g_settings.ap_bank_servo),
    VAR(U8, g_settings.ap_pitch_servo),
};

struct ScreenName {
    const char *name;
    ScreenFn fn;
};

#define SCREEN_FN(f) {#f, f}

const ScreenName kScreens[] = {
    SCREEN_FN(scr_main_display),
    SCREEN_FN(menu_main),
    SCREEN_FN(menu_area_pending),
    SCREEN_FN(scr_msg_done),
};

// Fields of the packed settings record sit at odd addresses: copy bytes, never dereference.
template <typename T>
T load(const void *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(void *p, int64_t value)
{
    T v = T(value);
    std::memcpy(p, &v, sizeof v);
}

const UnitVar *find(const std::string &name)
{
    for (const auto &v : kVars)
        if (name == v.name)
            return &v;
    return nullptr;
}

} // namespace

std::optional<std::string> unit_var_get(const std::string &name)
{
    const UnitVar *v = find(name);
    if (!v)
        return std::nullopt;
    switch (v->kind) {
    case Kind::U8: return std::to_string(load<uint8_t>(v->ptr));
    case Kind::I8: return std::to_string(load<int8_t>(v->ptr));
    case Kind::U16: return std::to_string(load<uint16_t>(v->ptr));
    case Kind::I16: return std::to_string(load<int16_t>(v->ptr));
    case Kind::U32: return std::to_string(load<uint32_t>(v->ptr));
    case Kind::I32: return std::to_string(load<int32_t>(v->ptr));
    case Kind::TEXT: return std::string(static_cast<char *>(v->ptr), strnlen(static_cast<char *>(v->ptr), v->text_size));
    case Kind::SCREEN: return std::string(unit_screen_name(*static_cast<ScreenFn *>(v->ptr)));
    }
    return std::nullopt;
}

bool unit_var_set(const std::string &name, int64_t value)
{
    const UnitVar *v = find(name);
    if (!v)
        return false;
    switch (v->kind) {
    case Kind::U8: store<uint8_t>(v->ptr, value); return true;
    case Kind::I8: store<int8_t>(v->ptr, value); return true;
    case Kind::U16: store<uint16_t>(v->ptr, value); return true;
    case Kind::I16: store<int16_t>(v->ptr, value); return true;
    case Kind::U32: store<uint32_t>(v->ptr, value); return true;
    case Kind::I32: store<int32_t>(v->ptr, value); return true;
    case Kind::TEXT:
    case Kind::SCREEN: return false;
    }
    return false;
}

const char *unit_screen_name(ScreenFn fn)
{
    if (!fn)
        return "0";
    for (const auto &s : kScreens)
        if (s.fn == fn)
            return s.name;
    return "?";
}

ScreenFn unit_screen_by_name(const std::string &name)
{
    for (const auto &s : kScreens)
        if (name == s.name)
            return s.fn;
    return nullptr;
}
