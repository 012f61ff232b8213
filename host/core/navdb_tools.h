// Developer tools behind the window's hidden buttons: listings of the nav database
// "SDCARD\NAVIDATA\NAVIDATA.EWD" and of the unit's nearest list into the memo, and the text
// form of an image file "icon.MIF" as it is built into the program.
#pragma once

extern const char NAVDB_TOOLS_PATH[];   // "SDCARD\\NAVIDATA\\NAVIDATA.EWD"

void navdb_tool_all();               // "All": header and every record, bin by bin
void navdb_tool_in_long();           // "In Long": the nearest scan of five bins with verdicts
void navdb_tool_internal_memory();   // "Internal Memory": the unit's nearest list
void navdb_tool_search();            // "Search": header and a walk over the first 11 records
void navdb_tool_icons(const char *path = "icon.MIF");   // "Icons": ten "0x%02x," a line
