/*
 * Lets the pilot fly a route file. nav_routes_open opens either the ROUTES screen of the route
 * being flown or the route list in START mode. scr_route_start_dir sets g_route_forward and makes
 * the first or last waypoint the destination. scr_routes lets another waypoint be flown to, flips
 * the direction or cancels the route. Activation reads its one record through a stream of its own,
 * apart from the page stream that nav_route_totals opens and nav_route_close closes.
 */
#include "nav/route_activation.h"

#include <cstdio>
#include <cstring>

#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "nav/goto_list.h"
#include "nav/nav_state.h"
#include "nav/route_files.h"
#include "nav/route_screens.h"
#include "nav/routes.h"
#include "nav/waypoints.h"
#include "unitdata/hal.h"
#include "unitdata/unit_state.h"

uint8_t g_route_forward;
uint32_t g_route_active_index;

bool nav_route_activate()
{
    // Records are fixed-size, so record n starts at byte n * sizeof(WaypointRecord); index 3 seeks
    // to 3 * sizeof r. A seek past the end makes fread return 0, so ok is false and the
    // destination is kept.
    FILE *f = hal_card_open(g_route_active_path, "rb");
    if (!f)
        return false;
    WaypointRecord r;
    const bool ok = std::fseek(f, long(g_route_active_index) * long(sizeof r), SEEK_SET) == 0 &&
                    std::fread(&r, sizeof r, 1, f) == 1;
    std::fclose(f);
    if (ok)
        nav_fly_to(r);
    return ok;
}

void nav_routes_open()
{
    // Without a mounted card the key does nothing.
    if (g_sd_card_mounted != 1)
        return;
    // With no route flown, the list of route files opens in START mode, and choosing one there
    // leads on to scr_route_start_dir.
    if (g_route_active == 0) {
        g_current_screen = scr_route_scan;
        g_route_edit_mode = ROUTE_MODE_START;
        return;
    }
    nav_route_first_page(g_route_active_path, ROUTES_PAGE_ROWS);
    g_current_screen = scr_routes;
}

void scr_route_start_dir()
{
    menu_header("ROUTES", "START ROUTE");
    gfx_text(240, 70, "SELECT FLYING DIRECTION", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 120, g_route_forward == 1 ? "FORWARD" : "REVERSE", 0, 16, GFX_ALIGN_CENTRE, RED);
    menu_softkeys(0);

    switch (g_key_event) {
    case KEY_NONE:
        return;
    case KEY_SOFT1:
        g_current_screen = scr_main_display;
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        g_route_forward = g_route_forward == 1 ? 0 : 1;
        break;
    case KEY_PUSH: {
        // The mode is cleared and the main display chosen first, so every outcome below ends there
        // unless the error screen replaces it.
        g_route_edit_mode = 0;
        g_current_screen = scr_main_display;
        const bool read = nav_route_totals(g_route_active_path);
        // The stream nav_route_totals opened is closed at once because nav_route_activate opens
        // the file by itself.
        nav_route_close();
        if (read && g_route_wpt_count == 0)
            break;   // a route without waypoints gives nothing to fly
        // Forward starts at record 0 and reverse at the last record; with 5 waypoints reverse
        // starts at index 4.
        g_route_active_index = g_route_forward == 1 ? 0 : g_route_wpt_count - 1;
        // A destination that cannot be read leaves the flight as it was.
        if (read && nav_route_activate()) {
            g_route_active = 1;
        } else {
            g_return_screen = scr_main_display;
            g_current_screen = scr_msg_file_error;
        }
        break;
    }
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void scr_routes()
{
    menu_header("ROUTES", "ACTIVE ROUTE");
    char text[64];
    std::snprintf(text, sizeof text, "ACTIVE ROUTE : %s", g_route_active_path);
    gfx_text(10, 60, text, 0, 10, GFX_ALIGN_LEFT, WHITE);
    std::snprintf(text, sizeof text, "ACTIVE WAYPOINT : %s", g_nav_dest_name);
    gfx_text(10, 90, text, 0, 10, GFX_ALIGN_LEFT, WHITE);
    nav_format_distance(text, sizeof text, uint32_t(g_route_total_km));
    gfx_text(210, 15, text, 0, 8, GFX_ALIGN_LEFT, WHITE);
    nav_route_rows(ROUTES_PAGE_ROWS, 120, 110);
    menu_softkeys(0);
    menu_key_label(MENU_KEY2_X, "CANCEL");
    menu_key_label(MENU_KEY3_X, g_route_forward == 1 ? "FORWRD" : "REVERSE");
    menu_page_labels();

    switch (g_key_event) {
    case KEY_NONE:
        return;
    case KEY_SOFT1:
        g_current_screen = scr_main_display;
        nav_route_close();
        break;
    case KEY_SOFT2:
        // CANCEL clears both the route and any goto flag before leaving.
        g_route_active = 0;
        g_goto_active = 0;
        g_current_screen = scr_main_display;
        nav_route_close();
        break;
    case KEY_SOFT3:
        // Only the flag flips; the destination is not changed here.
        g_route_forward = g_route_forward == 1 ? 0 : 1;
        break;
    case KEY_SOFT4:
    case KEY_SOFT5:
    case KEY_PLUS:
    case KEY_MINUS:
        // The page is read again from g_menu_top only when nav_list_page_key returns true, so rows
        // and legs are not recomputed on every key.
        if (nav_list_page_key(g_key_event, g_route_wpt_count, ROUTES_PAGE_ROWS))
            nav_route_load_page(g_menu_top, ROUTES_PAGE_ROWS);
        break;
    case KEY_PUSH: {
        const int slot = nav_wpt_page_slot();
        if (slot >= 0) {
            // The cursor's record number becomes the active index and that row is flown to; a
            // negative slot changes nothing, but the screen is still left.
            g_route_active_index = g_menu_pos;
            nav_fly_to(g_wpt_page[slot]);
        }
        g_current_screen = scr_main_display;
        nav_route_close();
        break;
    }
    default:
        break;
    }
    g_key_event = KEY_NONE;
}
