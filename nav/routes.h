// Route state shared by the main display, the menus and the route screens.
#pragma once
#include <cstdint>

// What the route screens are doing: 0 nothing; the route screens set their own modes (6: choose
// a route to fly). Leaving the menus ends any of them.
extern uint8_t g_route_edit_mode;
