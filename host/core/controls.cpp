/*
 * Holds the simulator's controls, scroll bars and check boxes sorted by tab and group, and turns
 * their positions into the firmware's sensor and GPS globals. kControls fixes each control's
 * range, starting position, label and handlers; s_position and s_label keep its current position
 * and label text, at the same index as its entry. They are filled on first use by
 * host_controls_reset. host_control_set clamps a position, stores it, updates the label and then
 * runs the control's change handler. The power-on functions copy stored positions straight into
 * the globals without those handlers, except for latitude and longitude.
 */
#include "host/core/controls.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/core/host.h"
#include "unitdata/alarm_words.h"
#include "unitdata/autopilot.h"
#include "unitdata/gps.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

// Tab captions; every control names one of these four as its tab.
constexpr const char *TAB_AHRS = "AHRS&&Compass";
constexpr const char *TAB_FLIGHT = "Flight Instruments/GPS";
constexpr const char *TAB_EMS = "EMS";
constexpr const char *TAB_CO = "CO Guardian";

// Label text for most bars: the position as it is.
std::string decimal(int32_t position)
{
    return std::to_string(position);
}

// The track bar counts hundred-thousandths of a degree, and truncating division gives whole
// degrees: 12345678 shows "123". The top of the range, 36000000, gives 360, which is shown as 0.
std::string track_degrees(int32_t position)
{
    int32_t degrees = position / 100000;
    return std::to_string(degrees == 360 ? 0 : degrees);
}

// Widened to 64 bits before scaling: the longitude bar's 180000 shows as "1800000000".
std::string ten_thousandths(int32_t position)
{
    return std::to_string(int64_t(position) * 10000);
}

// The stored pitch is the bar's position less g_pitch_offset.
void change_pitch(int32_t p) { g_sim_pitch = int16_t(p - g_pitch_offset); }
void change_bank(int32_t p) { g_sim_bank = int16_t(p); }
void change_slip(int32_t p) { g_sim_slip = int16_t(p); }
void change_turn(int32_t p) { g_sim_turn = int16_t(p); }
void change_gforce(int32_t p) { g_gforce_raw = int16_t(p); }

// The degrees go to sens_average_heading in tenths (359 becomes 3590) and come back in whole
// degrees. The true heading is then worked out again from the new magnetic one.
void change_heading(int32_t p)
{
    g_heading_mag = int16_t(sens_average_heading(int16_t(p * 10)) / 10);
    g_heading = host_true_heading(g_heading_mag);
}

void change_altitude(int32_t p) { g_sensor_altitude = uint16_t(p); }
void change_asi(int32_t p) { g_asi_adc = uint16_t(p); }
void change_vsi(int32_t p) { g_sensor_vsi = p; }

// Fix 2 or 3 marks the GPS valid and its data seen; 0 and 1 clear both.
void change_fix(int32_t p)
{
    g_gps_fix = uint8_t(p);
    uint8_t fix = (p == 2 || p == 3) ? 1 : 0;
    g_gps_valid = fix;
    g_gps_rx_seen = fix;
}

// Stores the raw value and lets gps_track_update work out the values that depend on it.
void change_ground_speed(int32_t p)
{
    g_gps_raw_speed = p;
    gps_track_update();
}

void change_track(int32_t p)
{
    g_gps_raw_track = uint32_t(p);
    gps_track_update();
}

// The bar's units are scaled by 10000 into the raw value (90000 becomes 900000000), then
// gps_binary_position is called.
void change_latitude(int32_t p)
{
    g_gps_raw_lat = p * 10000;
    gps_binary_position();
}

void change_longitude(int32_t p)
{
    g_gps_raw_lon = p * 10000;
    gps_binary_position();
}

template <int I> void change_tc(int32_t p) { g_sensor_tc[I] = int16_t(p); }

void change_cjc(int32_t p) { g_sensor_cjc = uint16_t(p); }
void change_flow1(int32_t p) { g_sensor_flow1 = uint16_t(p); }
void change_tank1(int32_t p) { g_sensor_tank1 = uint16_t(p); }
void change_flow2(int32_t p) { g_sensor_flow2 = uint16_t(p); }
void change_tank2(int32_t p) { g_sensor_tank2 = uint16_t(p); }
void change_fuel_press(int32_t p) { g_sensor_fuel_press = uint16_t(p); }
void change_aux1(int32_t p) { g_sensor_aux1 = uint16_t(p); }
void change_aux2(int32_t p) { g_sensor_aux2 = uint16_t(p); }
void change_aux3(int32_t p) { g_sensor_aux3 = uint16_t(p); }
void change_aux4(int32_t p) { g_sensor_aux4 = uint16_t(p); }
void change_volts(int32_t p) { g_volts_adc = uint16_t(p); }
void change_current(int32_t p) { g_sensor_current = uint16_t(p); }
void change_oat(int32_t p) { g_oat_adc = uint16_t(p); }
void change_map(int32_t p) { g_sensor_map = uint16_t(p); }
void change_rpm(int32_t p) { g_sensor_rpm = uint16_t(p); }
void change_co_ppm(int32_t p) { g_sensor_co_ppm = uint16_t(p); }

// Percent of the full-speed setting, with a 64-bit product: 450 against a full of 500 gives 90. An
// alarm limit counts only when its switch is exactly 1, and display mode 2 keeps the alarm clear
// whatever the speed. The caption is written on every change.
void change_rotor(int32_t p)
{
    g_rotor_rpm = p;
    // The set-up keeps the 100 % value non-zero; before power-on writes the defaults it is 0.
    uint32_t full = g_settings.rpm2_100pct;
    g_rotor_percent = full ? int32_t(int64_t(p) * 100 / full) : 0;
    uint32_t rpm = uint32_t(p);
    bool low = g_settings.rpm2_low_alarm_on == 1 && rpm < g_settings.rpm2_low_alarm;
    bool high = g_settings.rpm2_high_alarm_on == 1 && rpm > g_settings.rpm2_high_alarm;
    if (g_settings.rpm2_display != 2 && (low || high)) {
        alarm_set(ALARM_ROTOR);
        host_set_caption("Alarm on");
    } else {
        alarm_clear(ALARM_ROTOR);
        host_set_caption("Alarm off");
    }
}

constexpr ControlKind BAR = ControlKind::SCROLL_BAR;
constexpr ControlKind BOX = ControlKind::CHECK_BOX;

// A bar whose ninth value is 1 and whose label shows its position in decimal. A check box ranges
// over 0 to 1 with no label, no change handler and no label text.
#define SB(name, tab, group, caption, lo, hi, init, label, change) \
    {name, BAR, tab, group, caption, lo, hi, init, 1, label, change, decimal}
#define CB(name, tab, caption, checked) {name, BOX, tab, "", caption, 0, 1, checked, 1, "", nullptr, nullptr}

// Each entry's place here is its index into s_position and s_label. Lookups return the first entry
// whose name matches, so names must differ.
const ControlDef kControls[] = {
    SB("ScrollBar1", TAB_AHRS, "", "Pitch:", -90, 90, 0, "Label3", change_pitch),
    SB("ScrollBar2", TAB_AHRS, "", "Bank:", -180, 180, 0, "Label4", change_bank),
    SB("ScrollBar3", TAB_AHRS, "", "Slip:", -50, 50, 0, "Label6", change_slip),
    SB("ScrollBar4", TAB_AHRS, "", "Turn:", -1790, 1800, 0, "Label7", change_turn),
    SB("ScrollBar6", TAB_AHRS, "", "G-Force:", 0, 4095, 0, "Label12", change_gforce),
    SB("ScrollBar5", TAB_AHRS, "", "Heading:", 0, 359, 0, "Label10", change_heading),
    CB("CheckBox1", TAB_AHRS, "AHRS Present", 1),
    CB("CheckBox2", TAB_AHRS, "Compass Present", 1),
    CB("CheckBox3", TAB_AHRS, "SD Card Mounted", 1),
    CB("CheckBox7", TAB_AHRS, "Alarms Active", 0),

    SB("ScrollBar7", TAB_FLIGHT, " Primary Flight Instruments ", "Altitude:", 0, 4095, 3218, "Label20", change_altitude),
    SB("ScrollBar8", TAB_FLIGHT, " Primary Flight Instruments ", "ASI:", 0, 4095, 0, "Label21", change_asi),
    SB("ScrollBar9", TAB_FLIGHT, " Primary Flight Instruments ", "VSI:", -5000, 5000, 0, "Label22", change_vsi),
    SB("ScrollBar35", TAB_FLIGHT, " GPS ", "Fix:", 0, 3, 0, "Label70", change_fix),
    SB("ScrollBar36", TAB_FLIGHT, " GPS ", "Ground Speed:", 0, 12000, 0, "Label72", change_ground_speed),
    {"ScrollBar37", BAR, TAB_FLIGHT, " GPS ", "Track:", 0, 36000000, 0, 10000, "Label74", change_track, track_degrees},
    {"ScrollBar39", BAR, TAB_FLIGHT, " GPS ", "Latitude:", -90000, 90000, 0, 1, "Label79", change_latitude, ten_thousandths},
    {"ScrollBar40", BAR, TAB_FLIGHT, " GPS ", "Longitude:", -180000, 180000, 0, 1, "Label80", change_longitude, ten_thousandths},

    SB("ScrollBar12", TAB_EMS, " Thermocouples ", "TC1", -200, 1200, 0, "Label35", change_tc<0>),
    SB("ScrollBar13", TAB_EMS, " Thermocouples ", "TC2", -200, 1200, 0, "Label36", change_tc<1>),
    SB("ScrollBar14", TAB_EMS, " Thermocouples ", "TC3", -200, 1200, 0, "Label37", change_tc<2>),
    SB("ScrollBar15", TAB_EMS, " Thermocouples ", "TC4", -200, 1200, 0, "Label38", change_tc<3>),
    SB("ScrollBar16", TAB_EMS, " Thermocouples ", "TC5", -200, 1200, 0, "Label39", change_tc<4>),
    SB("ScrollBar17", TAB_EMS, " Thermocouples ", "TC6", -200, 1200, 0, "Label40", change_tc<5>),
    SB("ScrollBar18", TAB_EMS, " Thermocouples ", "TC7", -200, 1200, 0, "Label41", change_tc<6>),
    SB("ScrollBar19", TAB_EMS, " Thermocouples ", "TC8", -200, 1200, 0, "Label42", change_tc<7>),
    SB("ScrollBar20", TAB_EMS, " Thermocouples ", "TC9", -200, 1200, 0, "Label43", change_tc<8>),
    SB("ScrollBar21", TAB_EMS, " Thermocouples ", "TC10", -200, 1200, 0, "Label44", change_tc<9>),
    SB("ScrollBar22", TAB_EMS, " Thermocouples ", "TC11", -200, 1200, 0, "Label45", change_tc<10>),
    SB("ScrollBar23", TAB_EMS, " Thermocouples ", "TC12", -200, 1200, 0, "Label46", change_tc<11>),
    SB("ScrollBar38", TAB_EMS, " Thermocouples ", "CJC:", 0, 4096, 2240, "Label75", change_cjc),
    SB("ScrollBar29", TAB_EMS, " Fuel ", "Fuel Flow1:", 0, 65535, 0, "Label57", change_flow1),
    SB("ScrollBar30", TAB_EMS, " Fuel ", "Fuel Level1:", 0, 4095, 0, "Label60", change_tank1),
    SB("ScrollBar31", TAB_EMS, " Fuel ", "Fuel Flow2:", 0, 65535, 0, "Label62", change_flow2),
    SB("ScrollBar32", TAB_EMS, " Fuel ", "Fuel Level2:", 0, 4095, 0, "Label61", change_tank2),
    SB("ScrollBar43", TAB_EMS, " Fuel ", "Fuel Pressure:", 0, 4095, 0, "Label86", change_fuel_press),
    SB("ScrollBar25", TAB_EMS, " Analog Inputs ", "Input 1:", 0, 4095, 0, "Label63", change_aux1),
    SB("ScrollBar26", TAB_EMS, " Analog Inputs ", "Input 2:", 0, 4095, 0, "Label64", change_aux2),
    SB("ScrollBar27", TAB_EMS, " Analog Inputs ", "Input 3:", 0, 4095, 0, "Label65", change_aux3),
    SB("ScrollBar28", TAB_EMS, " Analog Inputs ", "Input 4:", 0, 4095, 0, "Label66", change_aux4),
    SB("ScrollBar10", TAB_EMS, " Power ", "Volts:", 0, 4095, 0, "Label17", change_volts),
    SB("ScrollBar42", TAB_EMS, " Power ", "Current:", 0, 4095, 0, "Label84", change_current),
    SB("ScrollBar11", TAB_EMS, " Miscellaneous ", "OAT:", 0, 4095, 0, "Label19", change_oat),
    SB("ScrollBar33", TAB_EMS, " Miscellaneous ", "MAP:", 0, 4095, 0, "Label59", change_map),
    SB("ScrollBar24", TAB_EMS, " Miscellaneous ", "RPM:", 1, 31000, 31000, "Label48", change_rpm),
    SB("ScrollBar34", TAB_EMS, " Miscellaneous ", "Rotor:", 1, 99999, 1, "Label68", change_rotor),
    CB("CheckBox4", TAB_EMS, "KOVA On/Off", 1),

    SB("ScrollBar41", TAB_CO, "", "CO PPM:", 0, 999, 0, "Label82", change_co_ppm),
    CB("CheckBox5", TAB_CO, "Alarm", 0),
    CB("CheckBox6", TAB_CO, "Unit OK", 0),
};

#undef SB
#undef CB

// Positions and label texts, one per entry of kControls. s_ready stays false until
// host_controls_reset first fills them.
constexpr size_t CONTROL_COUNT = std::size(kControls);
std::array<int32_t, CONTROL_COUNT> s_position;
std::array<std::string, CONTROL_COUNT> s_label;
bool s_ready;

// c must point into kControls.
size_t index_of(const ControlDef *c)
{
    return size_t(c - kControls);
}

void ensure_ready()
{
    if (!s_ready)
        host_controls_reset();
}

// The name must be in the table: the lookup's result is used without a null check.
int32_t position_of(const char *name)
{
    ensure_ready();
    return s_position[index_of(host_control_find(name))];
}

// Only controls with a label-text function get one; check boxes keep an empty label.
void show_label(const ControlDef &c, int32_t position)
{
    if (c.label_text)
        s_label[index_of(&c)] = c.label_text(position);
}

} // namespace

// The sum is wrapped into the degree range by nav_wrap_degrees.
int16_t host_true_heading(int magnetic)
{
    // The bar reads the fix itself, not the validity the GPS sentences keep.
    return nav_wrap_degrees(magnetic + gps_variation_with(g_gps_fix == 2 || g_gps_fix == 3));
}

std::span<const ControlDef> host_controls()
{
    return kControls;
}

const ControlDef *host_control_find(const std::string &name)
{
    for (const auto &c : kControls)
        if (name == c.name)
            return &c;
    return nullptr;
}

// Puts every position back to its start and redoes the labels. No change handler runs, so the
// firmware globals keep what they held.
void host_controls_reset()
{
    s_ready = true;
    for (const auto &c : kControls) {
        s_position[index_of(&c)] = c.initial;
        s_label[index_of(&c)].clear();
        show_label(c, c.initial);
    }
}

// An unknown name returns false and changes nothing. Out-of-range positions are clamped, so pitch
// 200 becomes 90. The handler sees the clamped value only after the position and label are stored.
bool host_control_set(const std::string &name, int32_t position)
{
    const ControlDef *c = host_control_find(name);
    if (!c)
        return false;
    ensure_ready();
    position = std::clamp(position, c->min, c->max);
    s_position[index_of(c)] = position;
    show_label(*c, position);
    if (c->change)
        c->change(position);
    return true;
}

std::optional<int32_t> host_control_position(const std::string &name)
{
    const ControlDef *c = host_control_find(name);
    if (!c)
        return std::nullopt;
    ensure_ready();
    return s_position[index_of(c)];
}

// Looks up by label name, not control name. Controls without a label are skipped, and the text
// found may be empty.
std::optional<std::string> host_control_label(const std::string &label)
{
    ensure_ready();
    for (const auto &c : kControls)
        if (*c.label && label == c.label)
            return s_label[index_of(&c)];
    return std::nullopt;
}

// False for an unknown name or for a scroll bar.
bool host_checkbox(const std::string &name)
{
    const ControlDef *c = host_control_find(name);
    return c && c->kind == ControlKind::CHECK_BOX && position_of(c->name) != 0;
}

// Copies the stored positions in raw, without the change handlers or label updates.
void host_controls_power_on_air_data()
{
    g_sensor_altitude = uint16_t(position_of("ScrollBar7"));
    g_asi_adc = uint16_t(position_of("ScrollBar8"));
    g_volts_adc = uint16_t(position_of("ScrollBar10"));
    g_oat_adc = uint16_t(position_of("ScrollBar11"));
}

// The label is set to the same decimal text show_label would give this bar.
void host_controls_power_on_rpm()
{
    int32_t rpm = position_of("ScrollBar24");
    s_label[index_of(host_control_find("ScrollBar24"))] = decimal(rpm);
    g_sensor_rpm = uint16_t(rpm);
}

// Runs the change handlers here, so gps_binary_position is called once after each coordinate, then
// the labels are redone.
void host_controls_power_on_position()
{
    change_latitude(position_of("ScrollBar39"));
    show_label(*host_control_find("ScrollBar39"), position_of("ScrollBar39"));
    change_longitude(position_of("ScrollBar40"));
    show_label(*host_control_find("ScrollBar40"), position_of("ScrollBar40"));
}

// "Unit OK" is inverted into the fault flag: unchecked means fault 1. "Alarm" sets or clears the
// CO alarm on every call.
void host_controls_copy_present_flags()
{
    if (host_checkbox("CheckBox5"))
        alarm_set(ALARM_CO);
    else
        alarm_clear(ALARM_CO);
    g_alarms_active = host_checkbox("CheckBox7");
    g_co_unit_fault = host_checkbox("CheckBox6") ? 0 : 1;
    g_ahrs_present = host_checkbox("CheckBox1");
    g_compass_present = host_checkbox("CheckBox2");
    g_sd_card_mounted = host_checkbox("CheckBox3");
    g_kova_on = host_checkbox("CheckBox4");
}
