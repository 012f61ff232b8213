/*
 * Runs the pilot's waypoint pages as screen functions: each draws, then acts on g_key_event and
 * clears it. WAYPOINT SETUP leads to a new waypoint at the present position, to the record list
 * for edit, view or delete, or to the display-type switches. The list shows a page of records read
 * from the open user stream. A push on the list either deletes that record or loads it into the
 * editor, where text rows change one character at a time. Saves and deletes rewrite the waypoint
 * file and end in a message box whose return screen is set first.
 */
#include "nav/waypoint_screens.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "display/alarm_banner.h"
#include "display/gps_page.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "nav/goto_list.h"
#include "nav/nav_state.h"
#include "nav/navdb.h"
#include "nav/waypoints.h"
#include "unitdata/gps.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

uint8_t g_wpt_edit_field;

namespace {

// Setup and editor both have six rows. ROW_ALERT is the setup's last row and also the count of its
// action rows, and ROW_TYPES is the row that opens the display-type page.
constexpr uint8_t SETUP_ROWS = 6;
constexpr uint8_t EDIT_ROWS = 6;
constexpr uint8_t TYPE_ROWS = 4;
constexpr uint8_t ROW_ALERT = 5;
constexpr uint8_t ROW_TYPES = 4;
constexpr uint8_t MAIN_MENU_WAYPOINT_ENTRY = 1;

// Rows 1 up to WPT_MODE_DELETE pass their own row number to open_list as the mode, and
// back_to_setup puts the cursor on the row numbered by the mode, so the order matters.
const char *const SETUP_ROW_TEXTS[ROW_ALERT] = {"NEW WAYPOINT", "EDIT WAYPOINT", "VIEW WAYPOINT", "DELETE WAYPOINT",
                                                "WAYPOINT DISPLAY TYPES"};
const char *const MODE_SUBTITLES[] = {"NEW WAYPOINT", "EDIT WAYPOINT", "VIEW WAYPOINT", "DELETE WAYPOINT",
                                      "MARK WAYPOINT"};
const char *const ALT_SUFFIXES[] = {"ft", "m"};
const char *const HIDE_SHOW[] = {"HIDE", "SHOW"};
// The display-type switches in the order of their rows.
const size_t TYPE_FIELDS[TYPE_ROWS] = {offsetof(SettingsRecord, wpt_show_airports),
                                       offsetof(SettingsRecord, wpt_show_waypoints),
                                       offsetof(SettingsRecord, wpt_show_heliports),
                                       offsetof(SettingsRecord, wpt_show_seaplane)};
const char *const TYPE_LABELS[TYPE_ROWS] = {"AIRPORTS: ", "WAYPOINTS: ", "HELIPORT: ", "SEAPLANE BASE: "};

const char *mode_subtitle()
{
    return menu_choice(MODE_SUBTITLES, g_wpt_edit_mode);
}

// Gives the byte of g_settings at a TYPE_FIELDS offset, so one table drives both the drawn
// HIDE/SHOW value and the switch that menu_toggle_setting flips.
uint8_t *setting_byte(size_t field)
{
    return reinterpret_cast<uint8_t *>(&g_settings) + field;
}

void show(ScreenFn box, ScreenFn back)
{
    g_return_screen = back;
    g_current_screen = box;
}

// The text of editor rows 1..4.
char *row_text(uint8_t row)
{
    // Row 4, like any row other than 1 to 3, gives the longitude; edit_step, edit_push and
    // draw_text_row only reach this with rows 1 to 4.
    switch (row) {
    case 1: return g_wpt_short_name;
    case 2: return g_wpt_long_name;
    case 3: return g_wpt_lat_text;
    default: return g_wpt_lon_text;
    }
}

// Last position of a text row and whether a position is a separator that editing skips.
int last_position(uint8_t row)
{
    // Indexed by the position format, with any format past 2 taken as 0. In format 0 a latitude
    // reads hemisphere, two degree digits, a separator byte, two minute digits, a point and three
    // digits, so it ends at 9 and separator skips 3 and 6.
    static const int LAT_END[3] = {9, 11, 8}, LON_END[3] = {10, 12, 9};
    const uint8_t f = g_settings.latlon_format < 3 ? g_settings.latlon_format : 0;
    switch (row) {
    case 1: return WPT_NAME_SIZE - 1;
    case 2: return WPT_DESC_SIZE - 1;
    case 3: return LAT_END[f];
    default: return LON_END[f];
    }
}

bool separator(uint8_t row, int pos)
{
    if (row < 3)
        return false;
    const int shift = row == 4 ? 1 : 0;   // the longitude's fields lie one place further right
    switch (g_settings.latlon_format) {
    case 1: return pos == 3 + shift || pos == 6 + shift || pos == 9 + shift;
    case 2: return pos == 3 + shift;
    default: return pos == 3 + shift || pos == 6 + shift;
    }
}

// Blank-padded copy of a record's text field into an editor field of `size` characters.
void load_text(char *to, const char *from, uint8_t len, int size)
{
    // Takes at most min(len, size) characters and turns an early NUL into a blank; the terminator
    // goes at to[size], so `to` needs size + 1 bytes. A 3-character ABC in a 6-wide field becomes
    // ABC and three blanks.
    const int n = len < size ? len : size;
    for (int i = 0; i < size; i++)
        to[i] = i < n && from[i] ? from[i] : ' ';
    to[size] = 0;
}

void load_editor(const WaypointRecord &r)
{
    g_wpt_record.type = r.type;
    load_text(g_wpt_short_name, r.name, r.name_len, WPT_NAME_SIZE);
    load_text(g_wpt_long_name, r.desc, r.desc_len, WPT_DESC_SIZE);
    nav_format_lat(r.lat, g_wpt_lat_text);
    nav_format_lon(r.lon, g_wpt_lon_text);
    g_wpt_alt_entry = nav_alt_entry_of(r.altitude);
    // Runs last because it copies the fields as now shown. An EDIT save keeps the record's stored
    // value for each field still equal to that copy, so an unchanged position or altitude is not
    // rounded again.
    nav_wpt_editor_opened(r);
}

// The editor from its first field, out of editing; the knob keeps its step.
void show_editor()
{
    g_menu_pos = 0;
    g_menu_top = 0;
    g_menu_edit = 0;
    g_wpt_edit_field = 0;
    g_current_screen = menu_waypoint_edit;
}

void back_to_setup()
{
    // The user stream opened by open_list is closed on the way back.
    g_menu_pos = g_wpt_edit_mode;
    g_current_screen = menu_waypoint_setup;
    g_menu_edit = 0;
    nav_user_close();
}

void exit_to_main()
{
    menu_leave();
    nav_user_close();
}

void save_waypoint()
{
    // The user stream is closed before the waypoint file is rewritten through a temporary copy.
    // MARK goes back to the main display, and the other modes go back to their setup row.
    nav_user_close();
    const bool ok = nav_wpt_file_write();
    if (g_wpt_edit_mode == WPT_MODE_MARK) {
        g_return_screen = scr_main_display;
        g_popup_timeout = 0;
        g_menu_top = 0;
    } else {
        g_menu_pos = g_wpt_edit_mode;
        g_return_screen = menu_waypoint_setup;
    }
    g_current_screen = ok ? scr_msg_done : scr_msg_file_error;
    g_menu_edit = 0;
}

void draw_text_row(uint8_t row)
{
    char text[48];
    static const char *const LABELS[] = {"", "SHORT NAME: ", "LONG NAME: ", "LATITUDE: ", "LONGITUDE: "};
    const char *value = row_text(row);
    const int16_t y = menu_row_y(row);
    // On the row being edited, only the label and the characters before the edit field are drawn
    // in white, then the one under it in red. A field past the row's end shows position 0.
    if (g_menu_edit == 1 && g_menu_pos == row) {
        const int field = g_wpt_edit_field <= last_position(row) ? g_wpt_edit_field : 0;
        std::snprintf(text, sizeof text, "%s%.*s", LABELS[row], field, value);
        const int16_t x = gfx_text(MENU_LABEL_X, y, text, 0, 8, GFX_ALIGN_LEFT, WHITE);
        const char c[2] = {value[field], 0};
        gfx_text(x, y, c, 0, 8, GFX_ALIGN_LEFT, RED);
        return;
    }
    std::snprintf(text, sizeof text, "%s%s", LABELS[row], value);
    menu_action_line(int8_t(row), text);
}

// The first push enters editing, except in VIEW. While editing, rows 0 and 5 leave editing at
// once. A text row moves on, skipping separators, and after its last position goes back to 0 and
// leaves editing. For example, the format-0 latitude moves from field 2 to field 4.
void edit_push()
{
    const uint8_t row = g_menu_pos;
    if (g_menu_edit != 1) {
        if (g_wpt_edit_mode != WPT_MODE_VIEW)
            g_menu_edit = 1;
        return;
    }
    if (row == 0 || row >= 5) {
        g_menu_edit = 0;
        return;
    }
    int field = g_wpt_edit_field + 1;
    while (separator(row, field))
        field++;
    if (field > last_position(row)) {
        field = 0;
        g_menu_edit = 0;
    }
    g_wpt_edit_field = uint8_t(field);
}

// Row 0 cycles the type over WPT_TYPES values, and row 5 hands the altitude, the knob step and the
// WPT_ALT bounds to menu_step_wrap. Text rows change the character under the edit field.
void edit_step(bool up)
{
    const uint8_t row = g_menu_pos;
    if (row == 0) {
        g_wpt_record.type = menu_cycle(g_wpt_record.type, WPT_TYPES, up);
        return;
    }
    if (row == 5) {
        g_wpt_alt_entry = int32_t(menu_step_wrap(g_wpt_alt_entry, menu_step_delta(up), WPT_ALT_MIN, WPT_ALT_MAX));
        return;
    }
    if (row > 5 || g_wpt_edit_field > last_position(row))
        return;
    char &c = row_text(row)[g_wpt_edit_field];
    if (row <= 2) {
        c = menu_char_step(c, up);
    } else if (g_wpt_edit_field == 0) {
        // Position 0 is the hemisphere: N (E) becomes S (W), and anything else becomes N (E).
        // Later positions are digits that wrap between 9 and 0; any other character becomes 0
        // first.
        const char a = row == 3 ? 'N' : 'E', b = row == 3 ? 'S' : 'W';
        c = c == a ? b : a;
    } else if (c < '0' || c > '9') {
        c = '0';
    } else {
        c = up ? (c == '9' ? '0' : char(c + 1)) : (c == '0' ? '9' : char(c - 1));
    }
}

void open_list(uint8_t mode)
{
    // nav_nearest_user reports whether the card was read. Only a good read with no records leaves
    // the setup page as it was.
    const bool read = nav_nearest_user();
    if (read && g_wpt_count == 0) {
        nav_user_close();   // nothing to list: the page stays, the stream does not
        return;
    }
    g_menu_edit = 0;
    g_wpt_edit_field = 0;
    g_wpt_edit_mode = mode;
    g_menu_pos = 0;
    g_menu_top = 0;
    // A list the card could not read would offer records it never showed.
    if (!read || !nav_wpt_load_page(0)) {
        nav_user_close();
        g_menu_pos = mode;
        show(scr_msg_file_error, menu_waypoint_setup);
        return;
    }
    g_current_screen = menu_waypoint_list;
}

// The position text of v in the position format: hemisphere letter, then |v| with two degree
// digits for a latitude or three for a longitude. Rounded once to the last digit, then split,
// so no field ever reads 60.
void format_position(int32_t v, char *text, char positive, char negative, bool longitude)
{
    // Negated in 64 bits so that the most negative input still has a magnitude. In format 0, v of
    // -1.5 degrees gives n of 90000 thousandths of a minute: degrees 1, rest 30000, printed as S,
    // 01, a separator byte and 30.000.
    const int64_t a = v < 0 ? -int64_t(v) : int64_t(v);
    const int64_t per_degree = nav_position_digits_per_degree();
    const int64_t n = nav_round_div(a * per_degree, int64_t(WPT_UNITS_PER_DEGREE));
    // No 32-bit value reaches 100000 degrees; the modulos only bound the printed widths.
    const unsigned degrees = unsigned(n / per_degree % 100000), rest = unsigned(n % per_degree);
    const char hemisphere = v >= 0 ? positive : negative;
    const int width = longitude ? 3 : 2;
    switch (g_settings.latlon_format) {
    // Here rest is in hundredths of a second: per 6000 gives minutes, per 100 gives seconds, and
    // the remainder is hundredths. Format 2 prints rest as five decimal places of a degree.
    case 1:
        std::snprintf(text, WPT_POS_TEXT_SIZE, "%c%0*u\xB0%02u'%02u.%02u", hemisphere, width, degrees,
                      rest / 6000 % 60, rest / 100 % 60, rest % 100);
        break;
    case 2:
        std::snprintf(text, WPT_POS_TEXT_SIZE, "%c%0*u.%05u\xB0", hemisphere, width, degrees, rest % 100000);
        break;
    default:
        std::snprintf(text, WPT_POS_TEXT_SIZE, "%c%0*u\xB0%02u.%03u", hemisphere, width, degrees, rest / 1000 % 60,
                      rest % 1000);
        break;
    }
}

} // namespace

void nav_format_lat(int32_t v, char *text)
{
    format_position(v, text, 'N', 'S', false);
}

void nav_format_lon(int32_t v, char *text)
{
    format_position(v, text, 'E', 'W', true);
}

void nav_wpt_edit_here(uint8_t mode)
{
    // The record buffer also carries the rewrites, so the type starts plain.
    g_wpt_record.type = 0;
    // Copies WPT_NAME_SIZE + 1 bytes of the literal, terminator included, and pads the long name
    // to 27 characters. The altitude entry is the GPS altitude in the display unit, metres when
    // altitude_unit is 1.
    std::memcpy(g_wpt_short_name, "WPT   ", WPT_NAME_SIZE + 1);
    std::snprintf(g_wpt_long_name, sizeof g_wpt_long_name, "%-27s", "WAYPOINT");
    gps_format_lat(g_gps_lat, g_wpt_lat_text);
    gps_format_lon(g_gps_lon, g_wpt_lon_text);
    g_wpt_alt_entry = g_settings.altitude_unit == 1 ? g_gps_alt_m : g_gps_alt_ft;
    // There is no nav_wpt_editor_opened call, because only an EDIT save looks at that copy.
    g_wpt_edit_mode = mode;
    show_editor();
}

void menu_waypoint_setup()
{
    menu_header("", "WAYPOINT SETUP");
    menu_scrollbar(g_menu_pos, SETUP_ROWS);
    g_menu_top = 0;
    for (uint8_t r = 0; r < ROW_ALERT; r++)
        menu_action_line(int8_t(r), SETUP_ROW_TEXTS[r]);
    char value[16];
    std::snprintf(value, sizeof value, "%d%s", g_settings.wpt_alert, nav_distance_suffix());
    menu_line(ROW_ALERT, "WAYPOINT MESSAGE ALERT: ", value);
    menu_softkeys(MENU_KEYS_BACK);
    if (g_menu_pos == ROW_ALERT)
        menu_step_label(g_menu_step == 10 ? "X10" : "X1");

    const bool card = g_sd_card_mounted == 1;
    switch (g_key_event) {
    case KEY_NONE:
        return;
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        menu_enter(MAIN_MENU_WAYPOINT_ENTRY);
        break;
    case KEY_SOFT3:
        if (g_menu_pos == ROW_ALERT)
            g_menu_step = g_menu_step == 10 ? 1 : 10;
        break;
    case KEY_PLUS:
    case KEY_MINUS: {
        const bool up = g_key_event == KEY_PLUS;
        if (g_menu_edit == 1 && g_menu_pos == ROW_ALERT) {
            // The knob step is shared with the editor, which can leave 100 or 1000 in it. Here any
            // step other than 10 counts as 1, which matches the X1 label.
            const uint16_t step = g_menu_step == 10 ? 10 : 1;
            g_settings.wpt_alert = uint8_t(
                menu_step_wrap(g_settings.wpt_alert, up ? step : -step, WPT_ALERT_RANGE.lo, WPT_ALERT_RANGE.hi));
        } else {
            g_menu_pos = menu_cycle(g_menu_pos, SETUP_ROWS, up);
        }
        break;
    }
    case KEY_PUSH:
        // Rows up to WPT_MODE_DELETE need a mounted card; the display-type and alert rows do not.
        if (g_menu_pos <= WPT_MODE_DELETE && !card) {
            show(scr_msg_insert_sd_card, menu_waypoint_setup);
        } else if (g_menu_pos == 0) {
            nav_wpt_edit_here(WPT_MODE_NEW);
        } else if (g_menu_pos <= WPT_MODE_DELETE) {
            open_list(g_menu_pos);
        } else if (g_menu_pos == ROW_TYPES) {
            g_menu_pos = 0;
            g_current_screen = menu_waypoint_display_types;
        } else {
            g_menu_edit = menu_toggle(g_menu_edit);
        }
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_waypoint_list()
{
    menu_header("WAYPOINT SETUP", mode_subtitle());
    if (g_wpt_count > 0 && g_sd_card_mounted == 1) {
        // g_menu_pos is a record index. Once past the first page the window ends at the cursor, so
        // with g_menu_pos at WPT_PAGE_ROWS + 2 the top is 3 and the red row is the last one.
        g_menu_top = g_menu_pos < WPT_PAGE_ROWS ? 0 : uint8_t(g_menu_pos - (WPT_PAGE_ROWS - 1));
        const uint8_t cursor = g_menu_pos < WPT_PAGE_ROWS ? g_menu_pos : WPT_PAGE_ROWS - 1;
        char text[32];
        for (int r = 0; r < g_wpt_page_rows && r < WPT_PAGE_ROWS; r++) {
            const WaypointRecord &w = g_wpt_page[r];
            const uint8_t colour = r == cursor ? RED : WHITE;
            const int16_t y = menu_row_y(r);
            nav_wpt_name(w, text);
            gfx_text(0, y, text, 0, 8, GFX_ALIGN_LEFT, colour);
            nav_wpt_desc(w, text);
            gfx_text(100, y, text, 0, 8, GFX_ALIGN_LEFT, colour);
            nav_format_distance(text, sizeof text, nav_wpt_distance_km(w));
            gfx_text(410, y, text, 0, 8, GFX_ALIGN_LEFT, colour);
        }
    }
    menu_softkeys(MENU_KEYS_BACK);
    menu_page_labels();
    char count[16];
    std::snprintf(count, sizeof count, "%lu", static_cast<unsigned long>(g_wpt_count));
    gfx_text(220, 10, count, 0, 10, GFX_ALIGN_CENTRE, WHITE);

    switch (g_key_event) {
    case KEY_NONE:
        return;
    case KEY_SOFT1:
        exit_to_main();
        break;
    case KEY_SOFT2:
        back_to_setup();
        break;
    case KEY_SOFT4:
    case KEY_SOFT5:
    case KEY_PLUS:
    case KEY_MINUS:
        // The page is reread from the new g_menu_top only when nav_list_page_key reports a change.
        if (nav_list_page_key(g_key_event, g_wpt_count, WPT_PAGE_ROWS))
            nav_wpt_load_page(g_menu_top);
        break;
    case KEY_PUSH: {
        // The cursor's slot in the loaded page, or -1 when that row was not read, in which case
        // the push does nothing.
        const int slot = nav_wpt_page_slot();
        if (slot < 0)
            break;
        if (g_wpt_edit_mode == WPT_MODE_DELETE) {
            nav_user_close();
            // Deletes by the record's index in the file, after closing the stream. The box then
            // returns to the setup's delete row.
            const bool ok = nav_wpt_file_delete(g_menu_pos);
            g_menu_pos = WPT_MODE_DELETE;
            g_menu_edit = 0;
            show(ok ? scr_msg_done : scr_msg_file_error, menu_waypoint_setup);
        } else {
            g_wpt_edit_index = g_menu_pos;
            load_editor(g_wpt_page[slot]);
            show_editor();
        }
        break;
    }
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_waypoint_edit()
{
    const uint8_t mode = g_wpt_edit_mode;
    menu_header(mode == WPT_MODE_MARK ? "" : "WAYPOINT SETUP", mode_subtitle());
    menu_scrollbar(g_menu_pos, EDIT_ROWS);
    g_menu_top = 0;
    const uint8_t type = g_wpt_record.type <= WPT_TYPE_NO_TYPE ? g_wpt_record.type : WPT_TYPE_NO_TYPE;
    menu_line(0, "WAYPOINT TYPE: ", WPT_TYPE_NAMES[type]);
    for (uint8_t row = 1; row <= 4; row++)
        draw_text_row(row);
    char alt[16];
    std::snprintf(alt, sizeof alt, "%05d%s", int(g_wpt_alt_entry), menu_choice(ALT_SUFFIXES, g_settings.altitude_unit));
    menu_line(5, "ALTITUDE: ", alt);
    if (mode == WPT_MODE_VIEW)
        menu_softkeys(MENU_KEYS_BACK);
    else if (mode == WPT_MODE_MARK)
        menu_softkeys(MENU_KEYS_SAVE);
    else
        menu_softkeys(MENU_KEYS_BACK | MENU_KEYS_SAVE);
    if (mode != WPT_MODE_VIEW && g_menu_pos == 5) {
        char step[8];
        std::snprintf(step, sizeof step, "X%d", int(g_menu_step));
        menu_key_label(MENU_KEY4_X, step);
    }

    switch (g_key_event) {
    case KEY_NONE:
        return;
    case KEY_SOFT1:
        exit_to_main();
        break;
    case KEY_SOFT2:
        if (mode != WPT_MODE_MARK)
            back_to_setup();
        break;
    case KEY_SOFT3:
        if (mode != WPT_MODE_VIEW)   // a viewed waypoint is only looked at
            save_waypoint();
        break;
    case KEY_SOFT4:
        // The step cycles 1, 10, 100, 1000 and back to 1; its label appears only on the altitude
        // row.
        g_menu_step = g_menu_step >= 1000 ? 1 : uint16_t(g_menu_step * 10);
        break;
    case KEY_PUSH:
        edit_push();
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        if (g_menu_edit == 1)
            edit_step(g_key_event == KEY_PLUS);
        else
            g_menu_pos = menu_cycle(g_menu_pos, EDIT_ROWS, g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_waypoint_display_types()
{
    menu_header("WAYPOINT SETUP", "WAYPOINT TYPE");
    menu_scrollbar(g_menu_pos, TYPE_ROWS);
    g_menu_top = 0;
    for (uint8_t r = 0; r < TYPE_ROWS; r++)
        menu_line(int8_t(r), TYPE_LABELS[r], menu_choice(HIDE_SHOW, *setting_byte(TYPE_FIELDS[r])));
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_NONE:
        return;
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        // Back puts the setup cursor on the row that opened this page.
        g_menu_pos = ROW_TYPES;
        g_current_screen = menu_waypoint_setup;
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        // While editing, +/- flips the cursor row's switch. Otherwise they go to menu_cursor_keys
        // like every other key.
        if (g_menu_edit == 1 && g_menu_pos < TYPE_ROWS) {
            menu_toggle_setting(TYPE_FIELDS[g_menu_pos]);
            break;
        }
        [[fallthrough]];
    default:
        menu_cursor_keys(TYPE_ROWS);
        break;
    }
    g_key_event = KEY_NONE;
}
