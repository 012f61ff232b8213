/*
 * Runs the route setup menus. The six-row ROUTE SETUP menu sets g_route_edit_mode from its row,
 * and scr_route_scan counts the card's route files and fills the first list page. scr_route_select
 * pages through those files, and choose_route sends the pick by mode to rename, delete, the goto
 * list, menu_route_edit's waypoint list or START ROUTE. The setup row number doubles as the mode,
 * so screens going back set g_menu_pos = mode to put the cursor on the row they came from. Message
 * boxes are shown through g_current_screen, with g_return_screen as where they lead back to.
 */
#include "nav/route_screens.h"

#include <cstdio>
#include <cstring>

#include "display/alarm_banner.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "nav/goto_list.h"
#include "nav/nav_state.h"
#include "nav/route_activation.h"
#include "nav/route_files.h"
#include "nav/routes.h"
#include "nav/waypoints.h"
#include "unitdata/hal.h"
#include "unitdata/unit_state.h"

namespace {

constexpr uint8_t SETUP_ROWS = 6;
constexpr uint8_t MAIN_MENU_ROUTE_ENTRY = 2;
constexpr int16_t LIST_X = 175, LIST_Y = 104;
constexpr int16_t NAME_X = 30, DESC_X = 100, LEG_X = 400;

const char *const SETUP_ROW_TEXTS[SETUP_ROWS] = {
    "NEW ROUTE", "ADD/INSERT WAYPOINT TO ROUTE", "REMOVE WAYPOINT FROM ROUTE", "VIEW ROUTE", "EDIT ROUTE NAME",
    "DELETE ROUTE"};

// Only printable ASCII outside the listed characters is allowed; the dot is barred because
// entry_path appends .ERT after the eight entered characters.
bool name_char_allowed(char c)
{
    return c >= 0x20 && c <= 0x7E && !std::strchr("*/:<>?\\|.", c);
}

void show(ScreenFn box, ScreenFn back)
{
    g_return_screen = back;
    g_current_screen = box;
}

// The name entry shared by NEW ROUTE and EDIT ROUTE NAME; `save` runs on SAVE.
void name_entry(const char *subtitle, const char *second_line, uint8_t back_pos, void (*save)())
{
    menu_header("ROUTE SETUP", subtitle);
    gfx_text(240, 96, "USE THE ROTARY CONTROL", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 114, second_line, 0, 10, GFX_ALIGN_CENTRE, WHITE);
    menu_char_entry(g_route_name, ROUTE_NAME_LEN);
    menu_softkeys(MENU_KEYS_BACK | MENU_KEYS_SAVE);

    // A cursor left past the eight cells falls back to cell 0, so g_route_name is never indexed
    // beyond the name.
    const uint8_t cell = g_menu_pos < ROUTE_NAME_LEN ? g_menu_pos : 0;
    switch (g_key_event) {
    case KEY_NONE:
        return;
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        g_menu_pos = back_pos;
        g_current_screen = menu_route_setup;
        break;
    case KEY_SOFT3:
        save();
        break;
    case KEY_PUSH:
        // PUSH on the last cell (7) saves, like SAVE; on any earlier cell it moves one cell right.
        if (cell >= ROUTE_NAME_LEN - 1)
            save();
        else
            g_menu_pos = uint8_t(cell + 1);
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        g_route_name[cell] = nav_route_name_char_step(g_route_name[cell], g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void save_new_route()
{
    // nav_route_file_create keeps an existing file of that name, so saving a name already taken
    // reports done without emptying that route.
    const bool ok = nav_route_file_create(g_route_name);
    g_menu_pos = 0;
    show(ok ? scr_msg_done : scr_msg_file_error, menu_route_setup);
}

// The selected list slot, or nullptr when the slot is empty.
const char *selected_name()
{
    // g_menu_pos here is the slot on the visible page, 0..7, not the file's place in the folder.
    if (g_menu_pos >= ROUTE_LIST_SLOTS || !g_route_list_names[g_menu_pos][0])
        return nullptr;
    return g_route_list_names[g_menu_pos];
}

void open_route_list(const char *name)
{
    nav_route_full_path(g_route_path, name);
    std::snprintf(g_route_display_name, sizeof g_route_display_name, "%s", name);
    // On failure the stream the open left behind is closed, and FILE ERROR leads back to setup on
    // the current mode's row.
    if (!nav_route_first_page(g_route_path, WPT_PAGE_ROWS)) {
        nav_route_close();
        g_menu_pos = g_route_edit_mode;
        show(scr_msg_file_error, menu_route_setup);
        return;
    }
    // A route that can be read but holds no waypoints shows NO WAYPOINTS instead of an empty list.
    g_current_screen = g_route_wpt_count == 0 ? scr_msg_no_route_wpts : menu_route_edit;
    g_return_screen = menu_route_setup;
}

void prepare_rename(const char *name)
{
    std::memset(g_route_name, 0, sizeof g_route_name);
    // Cells the listed name does not fill stay '0', and the copy stops at the dot; for example
    // "AB.ERT" gives "AB000000".
    std::memcpy(g_route_name, "00000000", ROUTE_NAME_LEN);
    for (int i = 0; i < ROUTE_NAME_LEN && name[i] && name[i] != '.'; i++)
        g_route_name[i] = name[i];
    // The listed name is kept as it is; nav_route_rename later turns it and the entry into full
    // paths.
    std::snprintf(g_route_old_path, sizeof g_route_old_path, "%s", name);
    g_menu_pos = 0;
    g_current_screen = menu_route_edit_name;
}

void delete_route(const char *name)
{
    char path[ROUTE_PATH_SIZE];
    nav_route_full_path(path, name);
    // A route that has already gone leaves the screen unchanged; nav_route_there itself shows FILE
    // ERROR when the card cannot tell.
    if (nav_route_there(path))
        g_current_screen = hal_card_remove(path) == 0 ? scr_msg_done : scr_msg_file_error;
    g_menu_pos = ROUTE_MODE_DELETE;
    g_return_screen = menu_route_setup;
}

void choose_route()
{
    // Any route stream left open by an earlier list is closed before a new route is picked.
    nav_route_close();
    const char *name = selected_name();
    if (!name)
        return;
    switch (g_route_edit_mode) {
    // ADD only records the route's path and name, then opens the goto list to pick the waypoint.
    case ROUTE_MODE_ADD:
        nav_route_full_path(g_route_path, name);
        std::snprintf(g_route_display_name, sizeof g_route_display_name, "%s", name);
        nav_goto_list_open(scr_route_select);
        break;
    case ROUTE_MODE_REMOVE:
    case ROUTE_MODE_VIEW:
        open_route_list(name);
        break;
    case ROUTE_MODE_RENAME:
        prepare_rename(name);
        break;
    case ROUTE_MODE_DELETE:
        delete_route(name);
        break;
    case ROUTE_MODE_START:
        // START always begins forward; the route becomes active only when scr_route_start_dir
        // reads a waypoint.
        g_route_forward = 1;
        nav_route_full_path(g_route_active_path, name);
        g_current_screen = scr_route_start_dir;
        break;
    default:
        break;
    }
}

void route_message(const char *line1, const char *line2)
{
    menu_msg_frame(60, 115);
    gfx_text(280, 105, line1, 0, 20, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(280, 145, line2, 0, 20, GFX_ALIGN_CENTRE, WHITE);
    // Any key puts the setup cursor back on the current mode's row before menu_msg_dismiss handles
    // the key.
    if (g_key_event != KEY_NONE)
        g_menu_pos = g_route_edit_mode;
    menu_msg_dismiss();
}

} // namespace

char nav_route_name_char_step(char c, bool up)
{
    // Disallowed characters are stepped over; the bound of 0x60 steps keeps the loop finite, and
    // if no allowed character is met, the last one stepped to is returned.
    for (int i = 0; i < 0x60; i++) {
        c = menu_char_step(c, up);
        if (name_char_allowed(c))
            break;
    }
    return c;
}

void nav_route_rows(uint8_t rows, int16_t y0, int16_t leg_y0)
{
    if (g_route_wpt_count > 0 && g_sd_card_mounted == 1) {
        // The window and the cursor follow g_menu_pos. With 7 rows and g_menu_pos 10, g_menu_top
        // is 4 and the cursor is drawn on row 6; below 7, the window starts at 0.
        g_menu_top = g_menu_pos < rows ? 0 : uint8_t(g_menu_pos - (rows - 1));
        char text[32];
        const uint8_t cursor = g_menu_pos < rows ? g_menu_pos : uint8_t(rows - 1);
        for (int r = 0; r < g_wpt_page_rows && r < rows; r++) {
            const uint8_t colour = r == cursor ? RED : WHITE;
            const int16_t y = int16_t(y0 + 18 * r);
            nav_wpt_name(g_wpt_page[r], text);
            gfx_text(NAME_X, y, text, 0, 8, GFX_ALIGN_LEFT, colour);
            nav_wpt_desc(g_wpt_page[r], text);
            gfx_text(DESC_X, y, text, 0, 8, GFX_ALIGN_LEFT, colour);
            // Row 0 has no leg. The leg into row r is drawn at leg_y0 + 18r, which both callers
            // place 10 pixels above the row, between it and the row before.
            if (r >= 1) {
                nav_format_distance(text, sizeof text, g_route_page_leg_km[r]);
                gfx_text(LEG_X, int16_t(leg_y0 + 18 * r), text, 0, 8, GFX_ALIGN_LEFT, WHITE);
            }
        }
    }
    // The scrollbar takes a 16-bit count, so a larger route is shown as UINT16_MAX.
    menu_scrollbar(g_menu_pos, uint16_t(g_route_wpt_count > UINT16_MAX ? UINT16_MAX : g_route_wpt_count));
}

void menu_route_setup()
{
    menu_header("", "ROUTE SETUP");
    menu_scrollbar(g_menu_pos, SETUP_ROWS);
    g_menu_top = 0;
    for (uint8_t r = 0; r < SETUP_ROWS; r++)
        menu_action_line(int8_t(r), SETUP_ROW_TEXTS[r]);
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_NONE:
        return;
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        menu_enter(MAIN_MENU_ROUTE_ENTRY);
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        g_menu_pos = menu_cycle(g_menu_pos, SETUP_ROWS, g_key_event == KEY_PLUS);
        break;
    case KEY_PUSH:
        // Every row needs the card; without it, INSERT SD CARD leads back here.
        if (g_sd_card_mounted != 1) {
            show(scr_msg_insert_sd_card, menu_route_setup);
        } else if (g_menu_pos == 0) {
            std::memset(g_route_name, 0, sizeof g_route_name);
            // g_menu_pos is 0 on this row, so name entry starts at the first cell of ROUTE000.
            std::memcpy(g_route_name, "ROUTE000", ROUTE_NAME_LEN);
            g_current_screen = menu_route_new_name;
        } else if (g_menu_pos < SETUP_ROWS) {
            // Rows 1..5 become the edit mode itself; the key is cleared before the scan runs
            // within this same frame.
            g_route_edit_mode = g_menu_pos;
            g_key_event = KEY_NONE;
            scr_route_scan();
        }
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_route_new_name()
{
    name_entry("NEW ROUTE", "TO ENTER A NEW ROUTE NAME", 0, save_new_route);
}

void menu_route_edit_name()
{
    name_entry("EDIT ROUTE NAME", "TO EDIT THE ROUTE NAME", ROUTE_MODE_RENAME, nav_route_rename);
}

void scr_route_scan()
{
    // A missing folder and a folder without route files both show NO ROUTES, leading back to the
    // main display when starting a route and to setup otherwise.
    if (!nav_route_scan_folder() || g_route_file_count == 0) {
        show(scr_msg_no_routes, g_route_edit_mode == ROUTE_MODE_START ? scr_main_display : menu_route_setup);
        return;
    }
    g_route_list_index = 0;
    g_menu_pos = 0;
    nav_route_list_page(0);
    g_current_screen = scr_route_select;
}

void scr_route_select()
{
    const uint8_t mode = g_route_edit_mode;
    switch (mode) {
    case ROUTE_MODE_ADD:
        menu_header("ROUTE SETUP", "ADD/INSERT WPT TO ROUTE");
        gfx_text(240, 55, "SELECT A ROUTE TO ADD/INSERT", 0, 10, GFX_ALIGN_CENTRE, WHITE);
        gfx_text(240, 75, "A WAYPOINT TO", 0, 10, GFX_ALIGN_CENTRE, WHITE);
        break;
    case ROUTE_MODE_REMOVE:
        menu_header("ROUTE SETUP", "REMOVE WPT FROM ROUTE");
        gfx_text(240, 55, "SELECT A ROUTE TO REMOVE", 0, 10, GFX_ALIGN_CENTRE, WHITE);
        gfx_text(240, 75, "A WAYPOINT FROM", 0, 10, GFX_ALIGN_CENTRE, WHITE);
        break;
    case ROUTE_MODE_VIEW:
        menu_header("ROUTE SETUP", "VIEW ROUTE");
        gfx_text(240, 70, "SELECT A ROUTE TO VIEW", 0, 10, GFX_ALIGN_CENTRE, WHITE);
        break;
    case ROUTE_MODE_RENAME:
        menu_header("ROUTE SETUP", "EDIT ROUTE NAME");
        gfx_text(240, 70, "SELECT A ROUTE TO EDIT", 0, 10, GFX_ALIGN_CENTRE, WHITE);
        break;
    case ROUTE_MODE_DELETE:
        menu_header("ROUTE SETUP", "DELETE ROUTE");
        gfx_text(240, 70, "SELECT A ROUTE TO DELETE", 0, 10, GFX_ALIGN_CENTRE, WHITE);
        break;
    default:
        menu_header("ROUTES", "START ROUTE");
        gfx_text(240, 70, "SELECT A ROUTE TO START", 0, 10, GFX_ALIGN_CENTRE, WHITE);
        break;
    }
    menu_scrollbar(g_route_list_index, g_route_file_count);
    for (uint8_t r = 0; r < ROUTE_LIST_SLOTS; r++)
        if (g_route_list_names[r][0])
            gfx_text(LIST_X, int16_t(LIST_Y + 18 * r), g_route_list_names[r], 0, 8, GFX_ALIGN_LEFT,
                     r == g_menu_pos ? RED : WHITE);
    const bool start = mode == ROUTE_MODE_START;
    menu_softkeys(start ? 0 : MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_NONE:
        return;
    case KEY_PLUS:
        // PLUS stops at the last file, and the page shown is the one ending at the new index. At
        // index 9, nav_route_list_page skips 2 files and shows files 2..9, so once the cursor slot
        // reaches 7 it stays there.
        if (g_route_list_index + 1 < g_route_file_count) {
            g_route_list_index++;
            nav_route_list_page(g_route_list_index);
            if (g_menu_pos < ROUTE_LIST_SLOTS - 1)
                g_menu_pos++;
        }
        break;
    case KEY_MINUS:
        if (g_route_list_index > 0) {
            g_route_list_index--;
            nav_route_list_page(g_route_list_index);
            // The cursor slot moves up only when the new index is below 7. Going from 8 to 7, the
            // page becomes files 0..7 and the cursor stays on slot 7; going from 7 to 6, it moves
            // to slot 6.
            if (g_route_list_index < ROUTE_LIST_SLOTS - 1 && g_menu_pos > 0)
                g_menu_pos--;
        }
        break;
    case KEY_SOFT1:
        // START mode has no BACK key; SOFT1 leaves to the main display and clears the mode.
        if (start) {
            g_current_screen = scr_main_display;
            g_route_edit_mode = ROUTE_MODE_NONE;
        } else {
            menu_leave();
        }
        break;
    case KEY_SOFT2:
        if (!start) {
            g_menu_pos = mode;
            g_current_screen = menu_route_setup;
        }
        break;
    case KEY_PUSH:
        g_key_event = KEY_NONE;
        choose_route();
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_route_edit()
{
    const uint8_t mode = g_route_edit_mode;
    if (mode == ROUTE_MODE_ADD) {
        menu_header("ADD/INSERT WPT TO ROUTE", "SELECT POSITION");
    } else if (mode == ROUTE_MODE_REMOVE) {
        menu_header("ROUTE SETUP", "REMOVE WPT FROM ROUTE");
    } else {
        menu_header("ROUTE SETUP", "VIEW ROUTE");
        gfx_text(180, 5, g_route_display_name, 0, 8, GFX_ALIGN_LEFT, WHITE);
        char total[24];
        nav_format_distance(total, sizeof total, uint32_t(g_route_total_km));
        gfx_text(180, 20, total, 0, 8, GFX_ALIGN_LEFT, WHITE);
    }
    nav_route_rows(WPT_PAGE_ROWS, 50, 40);
    menu_softkeys(MENU_KEYS_BACK);
    menu_page_labels();

    switch (g_key_event) {
    case KEY_NONE:
        return;
    case KEY_SOFT1:
        nav_route_close();
        menu_leave();
        break;
    case KEY_SOFT2:
        g_menu_pos = mode;
        g_current_screen = menu_route_setup;
        nav_route_close();
        break;
    case KEY_SOFT4:
    case KEY_SOFT5:
    case KEY_PLUS:
    case KEY_MINUS:
        // Paging reads rows and legs from the card again only when nav_list_page_key returns true.
        if (nav_list_page_key(g_key_event, g_route_wpt_count, WPT_PAGE_ROWS))
            nav_route_load_page(g_menu_top, WPT_PAGE_ROWS);
        break;
    case KEY_PUSH:
        // PUSH acts only in ADD and REMOVE, and only when nav_wpt_page_slot gives a slot; in VIEW
        // it does nothing.
        if ((mode == ROUTE_MODE_ADD || mode == ROUTE_MODE_REMOVE) && nav_wpt_page_slot() >= 0) {
            // ADD puts g_wpt_selected after waypoint g_menu_pos, and REMOVE deletes waypoint
            // g_menu_pos. Both rewrite the file through TEMP.ERT, and the setup cursor then
            // returns to the mode's row.
            const bool ok = mode == ROUTE_MODE_ADD ? nav_route_insert_wpt(g_menu_pos) : nav_route_remove_wpt(g_menu_pos);
            g_menu_pos = mode;
            show(ok ? scr_msg_done : scr_msg_file_error, menu_route_setup);
        }
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void scr_msg_no_route_wpts()
{
    route_message("NO WAYPOINTS", "IN ROUTE");
}

void scr_msg_no_routes()
{
    route_message("NO ROUTES", "ON SD CARD");
}
