// The route set-up screens: the ROUTE SETUP menu, the route-name entry, the route selection list
// that every route operation starts from, the route edit/view list and their message boxes.
#pragma once
#include <cstdint>

// Route operations of g_route_edit_mode.
enum : uint8_t {
    ROUTE_MODE_NONE,
    ROUTE_MODE_ADD,
    ROUTE_MODE_REMOVE,
    ROUTE_MODE_VIEW,
    ROUTE_MODE_RENAME,
    ROUTE_MODE_DELETE,
    ROUTE_MODE_START,
};

void menu_route_setup();
void menu_route_new_name();
void menu_route_edit_name();
// Counts the route files and opens the selection list, or shows "NO ROUTES".
void scr_route_scan();
void scr_route_select();
void menu_route_edit();
void scr_msg_no_route_wpts();
void scr_msg_no_routes();

// Steps a route-name character to the next (up) or previous allowed one.
char nav_route_name_char_step(char c, bool up);
// Draws the loaded route page: names of up to `rows` rows from y0 on, the cursor row in red,
// and each leg from the row above at leg_y0 + 18 r (nothing without a route or card), then the
// scroll bar over the route's waypoints.
void nav_route_rows(uint8_t rows, int16_t y0, int16_t leg_y0);
