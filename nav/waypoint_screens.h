// The pilot's waypoint pages: WAYPOINT SETUP, the waypoint editor (NEW, EDIT, VIEW, MARK), the
// list that picks a waypoint to edit, view or delete, and WAYPOINT DISPLAY TYPES; the position
// texts of the editor.
#pragma once
#include <cstdint>

extern uint8_t g_wpt_edit_field;   // character being edited in a text row

// Position texts of a stored latitude / longitude (1/180000 degree) in the layout of the
// position format; `text` holds WPT_POS_TEXT_SIZE bytes.
void nav_format_lat(int32_t v, char *text);
void nav_format_lon(int32_t v, char *text);

// Fills the editor with a new waypoint at the present position and opens it in `mode`
// (NEW from WAYPOINT SETUP, MARK from the main display).
void nav_wpt_edit_here(uint8_t mode);

void menu_waypoint_setup();
void menu_waypoint_edit();
void menu_waypoint_list();
void menu_waypoint_display_types();
