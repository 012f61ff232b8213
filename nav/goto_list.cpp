/*
 * Shows the GOTO/NEAREST list and the waypoint search. nav_goto_list_open builds the nearest lists
 * from the navdata and user waypoint files. Only one page of records is held, in g_wpt_page, and
 * it is reread from the open files by offset whenever scrolling moves the window. A chosen
 * waypoint becomes a direct goto, or it is added to the route being edited when g_route_edit_mode
 * is 1. Every way out of the list closes both streams.
 */
#include "nav/goto_list.h"

#include <cstdio>
#include <cstring>

#include "display/main_display.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "nav/nav_state.h"
#include "nav/navdb.h"
#include "nav/route_files.h"
#include "nav/route_screens.h"
#include "nav/routes.h"
#include "nav/waypoints.h"
#include "unitdata/alarm_words.h"
#include "unitdata/hal.h"
#include "unitdata/unit_state.h"

// These are the search cell being edited, whether the rotary moves through the matches (1) or
// edits a character (0), and the search state, which runs from SEARCH_DUE to SEARCH_ANNOUNCED to 0
// once the search has run.
uint8_t g_search_cursor;
uint8_t g_search_list_mode;
uint8_t g_search_pending;

namespace {

constexpr int16_t SOURCE_X = 0, NAME_X = 30, DESC_X = 100, DIST_X = 410;
constexpr int16_t SEARCH_ROWS_Y = 90;
// Search cell i is centred at x = 150 + 34 * i. A blank cell is drawn as a line at CELL_BLANK_Y.
constexpr int16_t CELL_X = 150, CELL_PITCH = 34, CELL_Y = 45, CELL_BLANK_Y = 83;

bool picking_for_route()
{
    return g_route_edit_mode == 1;
}

void header(const char *subtitle)
{
    if (picking_for_route())
        menu_header("ADD/INSERT WPT TO ROUTE", subtitle);
    else
        menu_header("WAYPOINTS", subtitle);
}

// One waypoint row: its source, names and distance from the present position.
void draw_row(const WaypointRecord &r, int16_t y, uint8_t colour)
{
    char text[32];
    // Each record's type was set from its source when the page was filled, so the letter shows
    // which file it came from.
    gfx_text(SOURCE_X, y, r.type == NEAREST_USER ? "W" : "N", 0, 8, GFX_ALIGN_LEFT, colour);
    nav_wpt_name(r, text);
    gfx_text(NAME_X, y, text, 0, 8, GFX_ALIGN_LEFT, colour);
    nav_wpt_desc(r, text);
    gfx_text(DESC_X, y, text, 0, 8, GFX_ALIGN_LEFT, colour);
    nav_format_distance(text, sizeof text, nav_wpt_distance_km(r));
    gfx_text(DIST_X, y, text, 0, 8, GFX_ALIGN_LEFT, colour);
}

void close_streams()
{
    nav_navdata_close();
    nav_user_close();
}

// EXIT: back to the main display from a route pick, otherwise to the screen that opened the list.
void leave()
{
    close_streams();
    // A route pick, or a list opened with no return screen, leaves the menus altogether.
    if (picking_for_route() || !g_return_screen)
        menu_leave();
    else
        g_current_screen = g_return_screen;
}

// The picked waypoint goes into the route being edited: as its first record, or after the
// position chosen on the route's list.
void add_to_route(const WaypointRecord &r)
{
    // The record is copied before the streams close, so g_wpt_selected still holds it after its
    // file is shut.
    g_wpt_selected = r;
    close_streams();
    // A route the card could not read is not taken for an empty one: its first record stays.
    if (!nav_route_first_page(g_route_path, WPT_PAGE_ROWS)) {
        // The route is closed, and route setup in add mode is queued behind the file error
        // message.
        nav_route_close();
        g_menu_pos = ROUTE_MODE_ADD;
        g_return_screen = menu_route_setup;
        g_current_screen = scr_msg_file_error;
        return;
    }
    // An empty route takes its first record directly, and the screen is left as it is here.
    if (g_route_wpt_count == 0) {
        nav_route_write_first();
        return;
    }
    // Otherwise the route's list opens so the user can choose where the waypoint goes.
    g_return_screen = menu_route_setup;
    g_current_screen = menu_route_edit;
}

// The highlighted waypoint becomes the destination, the leg starting here.
void choose(const WaypointRecord &r)
{
    if (picking_for_route()) {
        add_to_route(r);
        return;
    }
    // A direct goto ends any active route.
    g_route_active = 0;
    nav_fly_to(r);
    close_streams();
    g_current_screen = g_return_screen ? g_return_screen : scr_main_display;
}

void open_search()
{
    g_menu_pos = 0;
    g_menu_edit = 0;
    // The search starts from "AAAAAA" with only the first cell in use, and it is marked due so the
    // first frame searches at once.
    std::memcpy(g_search_text, "AAAAAA", SEARCH_TEXT_SIZE + 1);
    g_search_list_mode = 0;
    g_search_cursor = 0;
    g_search_len = 1;
    g_search_pending = SEARCH_DUE;
    g_current_screen = scr_waypoint_search;
}

uint8_t cursor_row()
{
    // Past the first page, the window ends at the cursor, so the cursor is on the last page row.
    return g_menu_pos < WPT_PAGE_ROWS ? g_menu_pos : WPT_PAGE_ROWS - 1;
}

void draw_search_cells()
{
    for (int i = 0; i < SEARCH_TEXT_SIZE; i++) {
        const uint8_t colour = i == g_search_cursor ? RED : WHITE;
        const int16_t x = int16_t(CELL_X + CELL_PITCH * i);
        // Cells not yet in use show "?".
        if (i >= g_search_len) {
            gfx_text(x, CELL_Y, "?", 0, 20, GFX_ALIGN_CENTRE, colour);
        } else if (g_search_text[i] == ' ') {
            gfx_hline(int16_t(x - 10), int16_t(x + 10), CELL_BLANK_Y, colour);
        } else {
            char c[2] = {g_search_text[i], 0};
            gfx_text(x, CELL_Y, c, 0, 20, GFX_ALIGN_CENTRE, colour);
        }
    }
}

} // namespace

void nav_goto_list_open(ScreenFn return_to)
{
    // Both nearest lists are built before the screen opens, and the cursor starts at the top.
    nav_nearest_navdata();
    nav_nearest_user();
    g_return_screen = return_to;
    g_current_screen = scr_waypoint_select;
    g_menu_pos = 0;
    g_menu_top = 0;
    nav_nearest_page_fill(0);
}

void nav_nearest_page_fill(int32_t first)
{
    // The row count is cleared first, so a negative first index, or a first record that cannot be
    // read, leaves an empty page.
    g_wpt_page_rows = 0;
    if (first < 0)
        return;
    // The fill stops at the end of the page, at the end of the list, or when the cursor lies
    // outside the list.
    for (uint32_t row = 0; row < WPT_PAGE_ROWS && uint32_t(first) + row < g_nearest_count && g_menu_pos < g_nearest_count;
         row++) {
        const NearestEntry &e = g_nearest_list[uint32_t(first) + row];
        // A record is read only from its own file, and only when that stream is open.
        FILE *f = e.source == NEAREST_NAVDATA ? (g_navdata_open == 1 ? g_navdata_file : nullptr)
                                              : (g_user_wpt_open == 1 ? g_wpt_file : nullptr);
        WaypointRecord &slot = g_wpt_page[row];
        // The page ends before a record that cannot be read back: a row is shown, and can be
        // chosen, only for what the card gave.
        if (!f || std::fseek(f, long(e.offset), SEEK_SET) != 0 || std::fread(&slot, sizeof slot, 1, f) != 1)
            return;
        slot.type = e.source;
        g_wpt_page_rows = uint8_t(row + 1);
    }
}

bool nav_list_page_key(uint8_t key, uint32_t count, uint8_t rows)
{
    const uint8_t before = g_menu_top;
    const int32_t page = rows > 0 ? rows : 1;
    // g_menu_pos is a uint8_t, so the cursor stops at 254 however long the list is; an empty list
    // keeps it at 0.
    const int32_t last = count > 0 ? int32_t(count > 255 ? 255 : count) - 1 : 0;
    int32_t pos = g_menu_pos;
    switch (key) {
    case KEY_SOFT4: pos = pos + page > last ? last : pos + page; break;
    case KEY_SOFT5: pos = pos - page <= 0 ? 0 : pos - page; break;
    case KEY_PLUS: if (pos < last) pos++; break;
    case KEY_MINUS: if (pos > 0) pos--; break;
    default: break;
    }
    g_menu_pos = uint8_t(pos);
    // The window keeps the cursor on its bottom row: with 6 rows, position 10 gives top 5. Only a
    // change of top returns true, which makes the caller reread the page.
    g_menu_top = g_menu_pos < page ? 0 : uint8_t(g_menu_pos - (page - 1));
    return g_menu_top != before;
}

void scr_waypoint_select()
{
    header(picking_for_route() ? "SELECT WAYPOINT" : "GOTO/NEAREST");
    if (g_nearest_count > 0 && g_sd_card_mounted == 1) {
        g_menu_top = g_menu_pos < WPT_PAGE_ROWS ? 0 : uint8_t(g_menu_pos - (WPT_PAGE_ROWS - 1));
        for (int r = 0; r < g_wpt_page_rows && r < WPT_PAGE_ROWS; r++)
            draw_row(g_wpt_page[r], menu_row_y(r), r == cursor_row() ? RED : WHITE);
    }
    // BACK is offered only while picking for a route; otherwise CANCEL is added while a goto is
    // active.
    menu_softkeys(picking_for_route() ? MENU_KEYS_BACK : 0);
    if (!picking_for_route() && g_goto_active == 1)
        menu_key_label(MENU_KEY2_X, "CANCEL");
    menu_key_label(MENU_KEY3_X, "SEARCH");
    menu_page_labels();

    switch (g_key_event) {
    case KEY_NONE:
        // A frame with no key returns early, leaving nothing to clear.
        return;
    case KEY_SOFT1:
        leave();
        break;
    case KEY_SOFT2:
        if (picking_for_route()) {
            close_streams();
            g_menu_pos = ROUTE_MODE_ADD;
            g_current_screen = menu_route_setup;
            break;
        }
        // CANCEL ends the goto and any route, and clears the waypoint alarm.
        if (g_goto_active == 1) {
            g_goto_active = 0;
            g_route_active = 0;
            alarm_clear(ALARM_WAYPOINT);
            close_streams();
            g_current_screen = g_return_screen ? g_return_screen : scr_main_display;
        }
        break;
    case KEY_SOFT3:
        open_search();
        break;
    case KEY_SOFT4:
    case KEY_SOFT5:
    case KEY_PLUS:
    case KEY_MINUS:
        // The page is reread only when the window moved.
        if (nav_list_page_key(g_key_event, g_nearest_count, WPT_PAGE_ROWS))
            nav_nearest_page_fill(g_menu_top);
        break;
    case KEY_PUSH: {
        const int slot = nav_wpt_page_slot();
        // A negative slot means there is no row under the cursor, so PUSH does nothing.
        if (g_nearest_count > 0 && slot >= 0)
            choose(g_wpt_page[slot]);
        break;
    }
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void scr_waypoint_search()
{
    header("SEARCH WAYPOINTS");
    draw_search_cells();
    if (g_sd_card_mounted == 1) {
        // The search reads the whole database, so the frame that says why the unit waits is
        // presented first and the search runs in the frame after it.
        if (g_search_pending == SEARCH_ANNOUNCED) {
            g_search_pending = 0;
            nav_search_navdata();
        }
        if (g_search_pending == 0) {
            // Matches are drawn only once the search has run.
            for (int r = 0; r < g_search_match_count && r < WPT_PAGE_ROWS; r++)
                draw_row(g_wpt_page[r], int16_t(SEARCH_ROWS_Y + 18 * r), r == g_menu_pos ? RED : WHITE);
        } else {
            // The first frame of a due search shows this text and calls hal_idle_hook. The search
            // itself runs on the next frame.
            gfx_text(240, 140, "SEARCHING...", 0, 20, GFX_ALIGN_CENTRE, WHITE);
            hal_idle_hook();
            g_search_pending = SEARCH_ANNOUNCED;
        }
    }
    menu_softkeys(MENU_KEYS_BACK);
    menu_key_label(MENU_KEY3_X, g_search_list_mode ? "NAME" : "LIST");

    const bool list = g_search_list_mode == 1;
    const uint8_t matches = g_search_match_count;
    switch (g_key_event) {
    case KEY_NONE:
        return;
    case KEY_SOFT1:
        leave();
        break;
    case KEY_SOFT2:
        g_menu_pos = 0;
        g_menu_top = 0;
        // Search results are written into g_wpt_page, so the nearest page is rebuilt from the top
        // before the list returns.
        nav_nearest_page_fill(0);
        g_current_screen = scr_waypoint_select;
        break;
    case KEY_SOFT3:
        // Changing mode puts the cursor back on the first match.
        g_search_list_mode = list ? 0 : 1;
        g_menu_pos = 0;
        break;
    case KEY_PUSH:
        if (list) {
            if (g_menu_pos < matches)
                choose(g_wpt_page[g_menu_pos]);
        } else {
            // PUSH moves to the next cell, wrapping to the first after the last. The pattern grows
            // by one cell until every cell is in use, and a new search is marked due.
            g_search_cursor = g_search_cursor >= SEARCH_TEXT_SIZE - 1 ? 0 : uint8_t(g_search_cursor + 1);
            if (g_search_len < SEARCH_TEXT_SIZE)
                g_search_len++;
            g_search_pending = SEARCH_DUE;
        }
        break;
    case KEY_PLUS:
    case KEY_MINUS: {
        const bool up = g_key_event == KEY_PLUS;
        if (list) {
            if (matches > 0)
                g_menu_pos = menu_cycle(g_menu_pos, matches, up);
        } else {
            // The index is kept in range even if the cursor was left past the last cell.
            const uint8_t i = g_search_cursor < SEARCH_TEXT_SIZE ? g_search_cursor : 0;
            g_search_text[i] = menu_char_step(g_search_text[i], up);
            // Each change of a character marks a new search due, so the matches follow the pattern
            // as it is typed.
            g_search_pending = SEARCH_DUE;
        }
        break;
    }
    default:
        break;
    }
    g_key_event = KEY_NONE;
}
