// Flying a route: the START ROUTE screen that chooses the direction, the activation that makes
// one of the route's waypoints the destination, and the ROUTES screen of the route being flown.
#pragma once
#include <cstdint>

constexpr uint8_t ROUTES_PAGE_ROWS = 7;

extern uint8_t g_route_forward;          // 1 forward, 0 reverse
extern uint32_t g_route_active_index;    // record of the flown route that is the destination

// Makes record g_route_active_index of g_route_active_path the destination, the leg starting
// at the present position. Nothing changes, and the result is false, when the record cannot
// be read.
bool nav_route_activate();
// Soft key 3 of the main display: ROUTES while a route is flown, otherwise the choice of one.
void nav_routes_open();

void scr_route_start_dir();
void scr_routes();
