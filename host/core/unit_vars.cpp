#include "host/core/unit_vars.h"

#include <cstring>

#include "display/main_display.h"
#include "display/screen.h"
#include "unitdata/alarm_words.h"
#include "unitdata/gps.h"
#include "unitdata/sensor_inputs.h"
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
};

struct ScreenName {
    const char *name;
    ScreenFn fn;
};

#define SCREEN_FN(f) {#f, f}

const ScreenName kScreens[] = {
    SCREEN_FN(scr_main_display),
};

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
    case Kind::U8: return std::to_string(*static_cast<uint8_t *>(v->ptr));
    case Kind::I8: return std::to_string(*static_cast<int8_t *>(v->ptr));
    case Kind::U16: return std::to_string(*static_cast<uint16_t *>(v->ptr));
    case Kind::I16: return std::to_string(*static_cast<int16_t *>(v->ptr));
    case Kind::U32: return std::to_string(*static_cast<uint32_t *>(v->ptr));
    case Kind::I32: return std::to_string(*static_cast<int32_t *>(v->ptr));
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
    case Kind::U8: *static_cast<uint8_t *>(v->ptr) = uint8_t(value); return true;
    case Kind::I8: *static_cast<int8_t *>(v->ptr) = int8_t(value); return true;
    case Kind::U16: *static_cast<uint16_t *>(v->ptr) = uint16_t(value); return true;
    case Kind::I16: *static_cast<int16_t *>(v->ptr) = int16_t(value); return true;
    case Kind::U32: *static_cast<uint32_t *>(v->ptr) = uint32_t(value); return true;
    case Kind::I32: *static_cast<int32_t *>(v->ptr) = int32_t(value); return true;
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
