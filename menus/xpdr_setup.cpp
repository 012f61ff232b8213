/*
 * Runs TRANSPONDER SETUP and its three entry screens. The main page shows a number of rows chosen
 * by the transponder type. PUSH on a value row switches g_menu_edit, so the rotary then either
 * edits that row or moves the cursor. PUSH on the squawk or ICAO row loads the stored number into
 * g_code_digits and opens code_entry, which turns those shared digits; they are written back when
 * entry ends. The call sign is edited in place in g_settings.callsign.
 */
#include "menus/xpdr_setup.h"

#include <cstdio>

#include "display/popups.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"

namespace {

// These are the values stored in xpdr_type and the indexes into kTypeNames.
enum : uint8_t { XPDR_NONE = 0, XPDR_GARRECHT = 1, XPDR_SANDIA = 2 };
// Row numbers equal g_menu_pos. type_rows shows a leading run of these rows, so their order
// matters.
enum : uint8_t { ROW_TYPE, ROW_SQUAWK, ROW_CALLSIGN, ROW_ICAO, ROW_SPEED, ROW_CATEGORY, ROW_LENGTH, ROW_WIDTH };

constexpr uint8_t SPEED_CATS = 7;
const char *const kSpeedCats[SPEED_CATS] = {"UNKNOWN", "<=75knts", ">75 <=150knts", ">150 <=300knts",
                                            ">300 <=600knts", ">600 <=1200knts", ">1200knts"};
constexpr uint8_t EMITTER_CATS = 22;
const char *const kEmitterCats[EMITTER_CATS] = {
    "NO TYPE", "LIGHT < 15500 lbs", "SMALL 15500 TO 75000 lbs", "LARGE 75000 TO 300000 lbs",
    "HEAVY LARGE VORTEX", "HEAVY > 300000 lbs", "HIGHLY MANEUVERABLE", "ROTORCRAFT", "RESERVED (8)",
    "GLIDER/SAILPLANE", "LIGHTER THAN AIR", "PARACHUTIST/SKYDIVER", "ULTRALIGHT/HANG/PARA GLIDER",
    "RESERVED (13)", "UNMANNED AERIAL VEHICLE", "SPACE/TRANS-ATMOSPHERIC", "RESERVED (16)",
    "SURFACE/EMERGENCY VEHICLE", "SURFACE/SERVICE VEHICLE", "POINT OBSTACLE", "CLUTTER OBSTACLE",
    "LINE OBSTACLE"};
const char *const kTypeNames[XPDR_TYPES] = {"NONE", "GARRECHT", "SANDIA (STX165)"};

constexpr uint8_t SQUAWK_DIGITS = 4;
constexpr uint8_t ICAO_DIGITS = 8;
constexpr uint8_t CALLSIGN_CHARS = 8;
// Vertical position of the row of entry digits.
constexpr int16_t ENTRY_Y = 160;

uint8_t type_rows(uint8_t type)
{
    // GARRECHT shows all eight rows, SANDIA shows type and squawk, and any other value shows the
    // type row only.
    return type == XPDR_GARRECHT ? 8 : type == XPDR_SANDIA ? 2 : 1;
}

// The SANDIA unit talks on the serial port, so it takes the port from the other outputs. The
// GARRECHT type is not offered on this unit's knob.
void step_type(bool up)
{
    uint8_t &type = g_settings.xpdr_type;
    // The knob flips between NONE and SANDIA. From GARRECHT, up goes to SANDIA and down goes to
    // NONE.
    if (up)
        type = type == XPDR_SANDIA ? XPDR_NONE : XPDR_SANDIA;
    else
        type = type == XPDR_NONE ? XPDR_SANDIA : XPDR_NONE;
    // The port is claimed every time SANDIA is chosen.
    if (type == XPDR_SANDIA)
        cfg_serial_port_take(PORT_XPDR);
}

// Aircraft length and width, tenths of a metre: past either end the value jumps to the other.
uint16_t stepped_size(uint16_t value, bool up)
{
    int32_t step = menu_step_delta(up);
    // The upper end is AIRCRAFT_SIZE_MAX and the step comes from the current g_menu_step.
    return uint16_t(menu_step_wrap(value, step, 0, AIRCRAFT_SIZE_MAX));
}

void edit_row(bool up)
{
    SettingsRecord &s = g_settings;
    // The squawk, call sign and ICAO rows have no value here; they are entered with PUSH instead.
    switch (g_menu_pos) {
    case ROW_TYPE: step_type(up); break;
    case ROW_SPEED: s.aircraft_speed_cat = menu_cycle(s.aircraft_speed_cat, SPEED_CATS, up); break;
    case ROW_CATEGORY: s.emitter_category = menu_cycle(s.emitter_category, EMITTER_CATS, up); break;
    case ROW_LENGTH: s.aircraft_length = stepped_size(s.aircraft_length, up); break;
    case ROW_WIDTH: s.aircraft_width = stepped_size(s.aircraft_width, up); break;
    default: break;
    }
}

void move_cursor(bool up)
{
    // GARRECHT cycles through all eight rows, SANDIA flips between its two rows, and any other
    // type pins the cursor on the type row.
    switch (g_settings.xpdr_type) {
    case XPDR_GARRECHT: g_menu_pos = menu_cycle(g_menu_pos, 8, up); break;
    case XPDR_SANDIA: g_menu_pos = g_menu_pos == ROW_TYPE ? ROW_SQUAWK : ROW_TYPE; break;
    default: g_menu_pos = ROW_TYPE; break;
    }
}

const char *size_text(char *text, size_t size, uint16_t tenths)
{
    // For example, 125 tenths shows as "12.5m".
    snprintf(text, size, "%.1fm", tenths / 10.0);
    return text;
}

// The digits of a code held as the decimal number they spell, most significant first.
void load_digits(uint32_t code, uint8_t count)
{
    // For example, load_digits(1200, 4) gives 1, 2, 0, 0. i is an int so the loop can end below
    // zero.
    for (int i = count - 1; i >= 0; i--) {
        g_code_digits[i] = uint8_t(code % 10);
        code /= 10;
    }
}

uint32_t digits_value(uint8_t count)
{
    // This is the reverse of load_digits: 1, 2, 0, 0 gives 1200. An octal code is held as its
    // decimal spelling, so 7777 stays 7777.
    uint32_t v = 0;
    for (uint8_t i = 0; i < count; i++)
        v = v * 10 + g_code_digits[i];
    return v;
}

void back_to_setup(uint8_t row)
{
    // Returns to the setup page, passing row to menu_show.
    menu_show(menu_xpdr_setup, row);
}

// The squawk and ICAO entries: the digits in a row, turned with the rotary, the push moving on.
// Returns true once the code is complete (the last push, BACK or EXIT) and must be stored.
bool code_entry(const char *subtitle, const char *second_line, uint8_t count, int16_t x0)
{
    // The cursor is reset when it lies beyond this code's digits.
    if (g_menu_pos >= count)
        g_menu_pos = 0;
    menu_header("TRANSPONDER SETUP", subtitle);
    gfx_text(240, 96, "USE THE ROTARY CONTROL", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 114, second_line, 0, 10, GFX_ALIGN_CENTRE, WHITE);
    for (uint8_t i = 0; i < count; i++) {
        char text[4];
        snprintf(text, sizeof text, "%d", g_code_digits[i]);
        // Digits sit 20 pixels apart from x0, and the one being turned is drawn red.
        gfx_text(int16_t(x0 + 20 * i), ENTRY_Y, text, 0, 20, GFX_ALIGN_CENTRE, g_menu_pos == i ? RED : WHITE);
    }
    menu_softkeys(MENU_KEYS_BACK);

    bool done = false;
    switch (g_key_event) {
    case KEY_SOFT1:
    case KEY_SOFT2: done = true; break;
    case KEY_PUSH:
        // PUSH on the last digit ends entry; for an eight-digit ICAO id that is position 7.
        if (g_menu_pos + 1 >= count)
            done = true;
        else
            g_menu_pos++;
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        // Transponder codes are octal: a digit of 8 or 9 from a damaged setting comes back to 0..7.
        g_code_digits[g_menu_pos] = menu_cycle(g_code_digits[g_menu_pos], 8, g_key_event == KEY_PLUS);
        break;
    default: break;
    }
    return done;
}

// After the code is stored: EXIT leaves the menus, the last push and BACK return to the row.
void finish_code_entry(uint8_t row)
{
    // SOFT1 is EXIT.
    if (g_key_event == KEY_SOFT1)
        menu_leave();
    else
        back_to_setup(row);
}

// Call-sign characters run A..Z, blank, 0..9 and round again.
char callsign_step(char c, bool up)
{
    // Up runs 'Z' to blank, blank to '0' and '9' to 'A'. Any other character above '9' goes to
    // 'A'.
    if (up) {
        if (c >= 'A' && c < 'Z')
            return char(c + 1);
        if (c == 'Z')
            return ' ';
        if (c == ' ')
            return '0';
        return c < '9' ? char(c + 1) : 'A';
    }
    // Down runs 'A' to '9' and '0' to blank, and any other character goes to 'Z'.
    if (c > 'A' && c <= 'Z')
        return char(c - 1);
    if (c == 'A')
        return '9';
    if (c > '0' && c <= '9')
        return char(c - 1);
    if (c == '0')
        return ' ';
    return 'Z';
}

} // namespace

void menu_xpdr_setup()
{
    SettingsRecord &s = g_settings;
    uint8_t rows = type_rows(s.xpdr_type);
    // The row count can shrink after a type change, so a cursor left beyond it returns to the type
    // row.
    if (g_menu_pos >= rows)
        g_menu_pos = ROW_TYPE;
    menu_header("", "TRANSPONDER SETUP");
    menu_scrollbar(g_menu_pos, rows);
    menu_line(ROW_TYPE, "TRANSPONDER: ", menu_choice(kTypeNames, s.xpdr_type));
    if (rows > ROW_SQUAWK)
        menu_action_line(ROW_SQUAWK, "ENTER VFR SQUAWK");
    if (rows > ROW_CALLSIGN) {
        char text[16];
        menu_action_line(ROW_CALLSIGN, "ENTER AIRCRAFT CALL SIGN");
        menu_action_line(ROW_ICAO, "ENTER ICAO ID");
        menu_line(ROW_SPEED, "AIRCRAFT SPEED: ", menu_choice(kSpeedCats, s.aircraft_speed_cat));
        menu_line(ROW_CATEGORY, "CATEGORY: ", menu_choice(kEmitterCats, s.emitter_category));
        menu_line(ROW_LENGTH, "LENGTH OF AIRCRAFT: ", size_text(text, sizeof text, s.aircraft_length));
        menu_line(ROW_WIDTH, "WIDTH OF AIRCRAFT: ", size_text(text, sizeof text, s.aircraft_width));
    }
    menu_softkeys(MENU_KEYS_BACK);
    // Sizes are stored in tenths, so a step of 100 moves by 10.0 m and the label reads X10.0.
    bool size_row = g_menu_pos == ROW_LENGTH || g_menu_pos == ROW_WIDTH;
    if (size_row)
        menu_step_label(g_menu_step >= 100 ? "X10.0" : g_menu_step >= 10 ? "X1.0" : "X0.1");

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        menu_enter(MAIN_MENU_XPDR_ENTRY);
        break;
    case KEY_SOFT3:
        if (size_row)
            menu_step_next(100);
        break;
    case KEY_PUSH:
        if (g_menu_pos == ROW_SQUAWK) {
            // Only the low four decimal digits of the stored squawk are loaded.
            load_digits(s.vfr_squawk % 10000u, SQUAWK_DIGITS);
            menu_show(menu_xpdr_vfr_squawk, 0);
        } else if (g_menu_pos == ROW_CALLSIGN) {
            menu_show(menu_xpdr_aircraft_id, 0);
        } else if (g_menu_pos == ROW_ICAO) {
            load_digits(s.icao_id % 100000000u, ICAO_DIGITS);
            menu_show(menu_xpdr_icao_id, 0);
        } else {
            // PUSH on any other row, including the type row, switches between moving the cursor
            // and editing the value.
            g_menu_edit = menu_toggle(g_menu_edit);
        }
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        if (g_menu_edit)
            edit_row(g_key_event == KEY_PLUS);
        else
            move_cursor(g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_xpdr_vfr_squawk()
{
    if (code_entry("ENTER VFR SQUAWK", "TO ENTER THE VFR SQUAWK CODE", SQUAWK_DIGITS, 210)) {
        // Four octal digits reach at most 7777, which fits in a uint16_t.
        g_settings.vfr_squawk = uint16_t(digits_value(SQUAWK_DIGITS));
        finish_code_entry(ROW_SQUAWK);
    }
    g_key_event = KEY_NONE;
}

void menu_xpdr_icao_id()
{
    if (code_entry("ENTER ICAO ID", "TO ENTER THE ICAO ID", ICAO_DIGITS, 170)) {
        g_settings.icao_id = digits_value(ICAO_DIGITS);
        finish_code_entry(ROW_ICAO);
    }
    g_key_event = KEY_NONE;
}

void menu_xpdr_aircraft_id()
{
    if (g_menu_pos >= CALLSIGN_CHARS)
        g_menu_pos = 0;
    char *callsign = g_settings.callsign;
    menu_header("TRANSPONDER", "AIRCRAFT ID");
    gfx_text(240, 96, "USE THE ROTARY CONTROL", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 114, "TO ENTER THE AIRCRAFT CALL SIGN", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    menu_char_entry(callsign, CALLSIGN_CHARS);
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        back_to_setup(ROW_CALLSIGN);
        break;
    case KEY_PUSH:
        // Only the last PUSH calls hal_settings_changed. BACK and EXIT leave without it, although
        // the characters were already changed in place.
        if (g_menu_pos + 1 >= CALLSIGN_CHARS) {
            hal_settings_changed();
            back_to_setup(ROW_CALLSIGN);
        } else {
            g_menu_pos++;
        }
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        callsign[g_menu_pos] = callsign_step(callsign[g_menu_pos], g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    // The call sign is always eight characters and a terminator, whatever the card held.
    callsign[CALLSIGN_CHARS] = 0;
    g_key_event = KEY_NONE;
}
