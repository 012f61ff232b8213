// Info pages (MIF pictures in SDCARD\INFOPAGE\) and checklists (text files ending in ECL in
// SDCARD\CHECKLST\): the card list pop-up of page 8 and the checklist reader.
#pragma once
#include <cstdint>

constexpr uint8_t INFOLIST_SLOTS = 11;
constexpr uint8_t INFOLIST_NAME_SIZE = 20;   // 19 characters and the NUL
constexpr uint8_t CHECKLIST_MAX_LINES = 30;
constexpr uint8_t CHECKLIST_LINE_SIZE = 60;  // 59 characters and the NUL

// What the list offers: 0 info pages (names ending in MIF), 1 checklists (names ending in ECL).
constexpr uint8_t INFOLIST_INFO_PAGES = 0;
constexpr uint8_t INFOLIST_CHECKLISTS = 1;
// What page 8 shows.
constexpr uint8_t INFO_SHOWS_PICTURE = 1;
constexpr uint8_t INFO_SHOWS_CHECKLIST = 2;

extern uint8_t g_infolist_kind;
extern char g_infolist_names[INFOLIST_SLOTS][INFOLIST_NAME_SIZE];   // the list page; "" = empty slot
extern uint16_t g_infolist_count;        // matching files in the folder
extern uint16_t g_infolist_dir_entries;  // every file in the folder
extern uint16_t g_infolist_index;        // the selected file among the matching ones
extern uint8_t g_info_display_mode;      // INFO_SHOWS_PICTURE, INFO_SHOWS_CHECKLIST, else the title

extern char g_checklist_lines[CHECKLIST_MAX_LINES][CHECKLIST_LINE_SIZE];
extern uint8_t g_checklist_count;        // lines loaded, 0..30
extern uint8_t g_checklist_scroll;       // the selected line
extern uint8_t g_checklist_checked[32];  // one check mark a line

// Counts the card files of g_infolist_kind and opens the list pop-up, or shows why not.
void sd_infolist_open();
// Fills g_infolist_names with the list page that shows the file at index.
void sd_infolist_fill(uint16_t index);
// The list, drawn by the main display over page 8 while g_popup_timeout is not 0.
void pop_info_list();
// Reads a checklist; a file that cannot be opened leaves the loaded one as it was and gives false.
bool sd_checklist_load(const char *path);
// The "NO FILES" / "ON SD CARD" box; any key installs g_return_screen.
void scr_msg_no_files();
