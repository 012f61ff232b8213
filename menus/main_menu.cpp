/*
 * Runs the MAIN MENU, whose seventeen table entries are laid out eight to a page over three pages,
 * and a stand-by screen for an entry whose table row has no page. One table gives each entry's
 * labels, picture, subtitle, page and an optional hook run before the page opens. Drawing and
 * opening both index that table by the cursor g_menu_pos, and the page shown is worked out from
 * that cursor. An entry without a page stores its index in g_menu_pending_entry and opens
 * menu_area_pending, which takes its title from the same table and, on BACK, re-enters the main
 * menu at that entry.
 */
#include "menus/main_menu.h"

#include "display/flight_boxes.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/mif.h"
#include "gfx/text.h"
#include "menus/adc_values.h"
#include "menus/ap_setup.h"
#include "menus/compass_setup.h"
#include "menus/display_setup.h"
#include "menus/efis_setup.h"
#include "menus/elec_co_gps_setup.h"
#include "menus/ems_setup.h"
#include "menus/flight_log_menu.h"
#include "menus/menu_framework.h"
#include "menus/menu_images.h"
#include "menus/misc_setup.h"
#include "menus/recording_setup.h"
#include "menus/xpdr_setup.h"
#include "menus/timers_setup.h"
#include "nav/route_screens.h"
#include "nav/waypoint_screens.h"

// Read by menu_area_pending to title itself and to return to the right entry.
uint8_t g_menu_pending_entry;

namespace {

// Pages hold entries 0..7, 8..15, and 16 alone.
constexpr uint8_t ENTRIES_PER_PAGE = 8;

struct MainMenuEntry {
    const char *upper;
    const char *lower;
    const MifImage *icon;   // nullptr: the entry's picture is drawn
    const char *area;      // subtitle of the entry's page
    ScreenFn page;         // nullptr: the area's pages are not in this unit yet
    void (*before)();      // run before the page opens
};

// The order must match the entry numbers other pages pass to menu_enter: FLIGHT LOG at 0, EMS at
// 4, GPS at 7, ELEC at 9 and CO at 10.
const MainMenuEntry kEntries[MAIN_MENU_ENTRIES] = {
    {"FLIGHT", "LOG", &g_icon_flight_log_mif, "FLIGHT LOG", menu_flight_log, nullptr},
    {"WAYPOINT", "SETUP", &g_icon_waypoint_mif, "WAYPOINT SETUP", menu_waypoint_setup, nullptr},
    {"ROUTE", "SETUP", &g_icon_route_mif, "ROUTE SETUP", menu_route_setup, nullptr},
    {"EFIS", "SETUP", &g_icon_efis_mif, "EFIS SETUP", menu_efis_setup, nullptr},
    {"EMS", "SETUP", &g_icon_ems_mif, "EMS SETUP", menu_ems_setup, nullptr},
    {"COMPASS", "SETUP", &g_icon_compass_mif, "COMPASS SETUP", menu_compass_setup, nullptr},
    {"HORIZON", "SETUP", &g_icon_horizon_mif, "HORIZON SETUP", menu_horizon_setup, nullptr},
    {"GPS", "SETUP", &g_icon_gps_mif, "GPS SETUP", menu_gps_setup, nullptr},
    {"TIMERS", "SETUP", &g_icon_timers_mif, "TIMERS SETUP", menu_timers_setup, nullptr},
    {"ELEC SYS", "SETUP", nullptr, "ELEC SYS SETUP", menu_elec_setup, nullptr},
    {"CO MONITOR", "SETUP", nullptr, "CO MONITOR SETUP", menu_co_monitor_setup, nullptr},
    {"DATA REC", "SETUP", &g_icon_data_rec_mif, "DATA REC SETUP", menu_data_rec_setup, rec_clear_status},
    {"DISPLAY", "SETUP", &g_icon_display_mif, "DISPLAY SETUP", menu_display_setup, nullptr},
    {"MISC", "SETUP", &g_confirm_icon_mif, "MISC SETUP", menu_misc_setup, nullptr},
    {"TRANSPONDER", "SETUP", &g_icon_transponder_mif, "TRANSPONDER SETUP", menu_xpdr_setup, nullptr},
    {"AUTOPILOT", "SETUP", nullptr, "AUTOPILOT SETUP", menu_ap_setup, nullptr},
    {"ADC", "VALUES", &g_icon_adc_values_mif, "ADC VALUES", menu_adc_values, nullptr},
};

// These entries have no icon; their pictures are drawn in code at fixed spots matching their
// cells.
constexpr uint8_t ENTRY_ELEC = 9;
constexpr uint8_t ENTRY_CO = 10;
constexpr uint8_t ENTRY_AUTOPILOT = 15;

// Draws in ELEC's cell (entry 9: page 2, column 1, upper row). On each of 15 rows from y 62, two
// red spans run in from the edges at x 160 and x 192 and shrink by one pixel per row. Below them,
// from y 78, a white span centred on x 176 grows to 2i + 1 pixels, and two white rows close the
// base.
void draw_elec_picture()
{
    for (int16_t i = 0; i < 15; i++) {
        gfx_hline(160, int16_t(175 - i), int16_t(62 + i), RED);
        gfx_hline(int16_t(177 + i), 192, int16_t(62 + i), RED);
        gfx_hline(int16_t(176 - i), int16_t(176 + i), int16_t(78 + i), WHITE);
    }
    gfx_put_pixel(160, 77, RED);
    gfx_put_pixel(192, 77, RED);
    gfx_hline(161, 191, 93, WHITE);
    gfx_hline(160, 192, 94, WHITE);
}

// CO's cell is entry 10, column 2, upper row; the green text is crossed out in red.
void draw_co_picture()
{
    gfx_text(304, 60, "CO", 0, 20, 0, GREEN);
    ins_red_cross(284, 60, 324, 100);
}

void draw_entry(uint8_t entry)
{
    const MainMenuEntry &e = kEntries[entry];
    // Uses the same grid as EMS SETUP: entry 15 is cell 7, column 3, lower row, so AUTOPILOT's
    // "AP" lands near x 432, y 160.
    uint8_t cell = entry % ENTRIES_PER_PAGE;
    int16_t c = cell % 4;
    bool upper_row = cell < 4;
    int16_t x = int16_t(48 + 128 * c);
    gfx_text(x, upper_row ? 107 : 205, e.upper, 0, 8, 0, WHITE);
    gfx_text(x, upper_row ? 122 : 220, e.lower, 0, 8, 0, WHITE);
    if (e.icon)
        gfx_draw_mif(int16_t(23 + 128 * c), upper_row ? 54 : 153, *e.icon);
    else if (entry == ENTRY_ELEC)
        draw_elec_picture();
    else if (entry == ENTRY_CO)
        draw_co_picture();
    else if (entry == ENTRY_AUTOPILOT)
        gfx_text(432, 160, "AP", 0, 20, 0, RED);
}

void open_entry(uint8_t entry)
{
    const MainMenuEntry &e = kEntries[entry];
    // The hook runs before the page's first frame; DATA REC uses it to call rec_clear_status.
    if (e.before)
        e.before();
    if (!e.page)
        g_menu_pending_entry = entry;
    // An entry without a page opens menu_area_pending, which reads the index stored just above.
    menu_open(e.page ? e.page : menu_area_pending);
}

} // namespace

void menu_main()
{
    // A cursor left past the entries by another page must not pick a page that is not there.
    if (g_menu_pos >= MAIN_MENU_ENTRIES)
        g_menu_pos = 0;
    // The page number, 0, 1 or 2, indexes the page names and the softkey jump tables below.
    uint8_t page = g_menu_pos / ENTRIES_PER_PAGE;
    static const char *const kPageNames[] = {"PAGE 1", "PAGE 2", "PAGE 3"};
    menu_header("MAIN MENU", kPageNames[page]);
    // The bracket marks the cursor's cell within its page.
    menu_softkey_bracket(g_menu_pos % ENTRIES_PER_PAGE);
    for (uint8_t entry = uint8_t(page * ENTRIES_PER_PAGE);
         entry < MAIN_MENU_ENTRIES && entry < (page + 1) * ENTRIES_PER_PAGE; entry++)
        draw_entry(entry);
    menu_arrow_icon_at(240);
    menu_arrow_right_icon();
    menu_softkeys(0);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT4: {   // the last entry of the page before, page 1 wrapping to page 3
        // Page 1 jumps to entry 16, page 2 to entry 7, and page 3 to entry 15.
        static const uint8_t kPrev[] = {16, 7, 15};
        g_menu_pos = kPrev[page];
        break;
    }
    case KEY_SOFT5: {   // the first entry of the next page
        static const uint8_t kNext[] = {8, 16, 0};
        g_menu_pos = kNext[page];
        break;
    }
    case KEY_PLUS:
        // PLUS and MINUS wrap between entry 16 and entry 0, crossing pages.
        g_menu_pos = g_menu_pos + 1 < MAIN_MENU_ENTRIES ? uint8_t(g_menu_pos + 1) : 0;
        break;
    case KEY_MINUS:
        g_menu_pos = g_menu_pos > 0 ? uint8_t(g_menu_pos - 1) : uint8_t(MAIN_MENU_ENTRIES - 1);
        break;
    case KEY_PUSH:
        open_entry(g_menu_pos);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_area_pending()
{
    // Guards the table read against an out-of-range index.
    if (g_menu_pending_entry >= MAIN_MENU_ENTRIES)
        g_menu_pending_entry = 0;
    menu_header("", kEntries[g_menu_pending_entry].area);
    // There are no rows to scroll, so the count is 0.
    menu_scrollbar(g_menu_pos, 0);
    menu_softkeys(MENU_KEYS_BACK);
    if (g_key_event == KEY_SOFT1)
        menu_leave();
    else if (g_key_event == KEY_SOFT2)
        menu_enter(g_menu_pending_entry);
    g_key_event = KEY_NONE;
}
