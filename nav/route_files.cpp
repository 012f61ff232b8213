#include "nav/route_files.h"

#include <cstdio>
#include <cstring>

#include "display/screen.h"
#include "menus/menu_framework.h"
#include "nav/route_screens.h"
#include "nav/routes.h"
#include "unitdata/hal.h"
#include "unitdata/sd_card.h"

const char ROUTE_DIR[] = "SDCARD\\";
const char ROUTE_TEMP_PATH[] = "SDCARD\\TEMP.ERT";

char g_route_name[ROUTE_PATH_SIZE];
char g_route_old_path[ROUTE_PATH_SIZE];
char g_route_path[ROUTE_PATH_SIZE];
char g_route_display_name[ROUTE_PATH_SIZE];
char g_route_active_path[ROUTE_PATH_SIZE];
char g_route_list_names[ROUTE_LIST_SLOTS][ROUTE_LIST_NAME_SIZE];
uint16_t g_route_file_count;
uint16_t g_route_dir_entries;
uint16_t g_route_list_index;
WaypointRecord g_wpt_selected;
uint32_t g_route_page_leg_km[WPT_PAGE_ROWS];

namespace {

// "SDCARD\" + the 8 characters of an entry + ".ERT".
void entry_path(char *path, const char *name)
{
    std::snprintf(path, ROUTE_PATH_SIZE, "%s%.*s.ERT", ROUTE_DIR, ROUTE_NAME_LEN, name);
}

void count_entry(const char *name, void *)
{
    if (g_route_dir_entries < UINT16_MAX)
        g_route_dir_entries++;
    if (nav_is_route_file(name) && g_route_file_count < UINT16_MAX)
        g_route_file_count++;
}

struct FillState {
    uint16_t seen;      // folder entries looked at
    uint16_t matched;   // route files passed so far
    uint16_t skip;      // route files before the first slot
    uint8_t slot;       // next slot to fill
};

void fill_entry(const char *name, void *ctx)
{
    FillState &f = *static_cast<FillState *>(ctx);
    // The folder may have grown since it was counted: look no further than the count.
    if (f.seen >= g_route_dir_entries || f.slot >= ROUTE_LIST_SLOTS)
        return;
    f.seen++;
    if (!nav_is_route_file(name))
        return;
    if (f.matched++ < f.skip)
        return;
    // A name too long for a slot could not be opened again by it: it is not offered.
    if (std::strlen(name) >= ROUTE_LIST_NAME_SIZE)
        return;
    std::snprintf(g_route_list_names[f.slot++], ROUTE_LIST_NAME_SIZE, "%s", name);
}

// Rewrites g_route_path through the scratch file: record `drop` left out, g_wpt_selected put
// before record `put` (UINT32_MAX: none). `put` and `drop` are given as functions of the count
// the file really holds.
template <typename Plan>
bool rewrite_route(Plan plan)
{
    nav_route_close();
    FILE *from = hal_card_open(g_route_path, "rb");
    if (!from)
        return false;
    uint32_t count = 0, drop = UINT32_MAX, put = UINT32_MAX;
    bool ok = nav_wpt_records_in(from, count) && plan(count, drop, put);
    const WaypointRecord selected = g_wpt_selected;
    if (ok)
        ok = nav_records_rewrite(from, count, ROUTE_TEMP_PATH, drop, put, &selected);
    std::fclose(from);
    return ok && sd_file_replace(ROUTE_TEMP_PATH, g_route_path);
}

} // namespace

bool nav_is_route_file(const char *name)
{
    if (!sd_name_ends_in(name, "ERT"))
        return false;
    // The rewrites' scratch copy is no route, even when a power loss has left it behind; a
    // route's name has eight characters, so no route is ever called that.
    return !sd_name_equal(name, ROUTE_TEMP_PATH + std::strlen(ROUTE_DIR));
}

void nav_route_full_path(char *path, const char *name)
{
    // Listed names are shorter than a list slot, so the path always holds them.
    std::snprintf(path, ROUTE_PATH_SIZE, "SDCARD\\%.*s", ROUTE_LIST_NAME_SIZE - 1, name);
}

bool nav_route_scan_folder()
{
    g_route_file_count = 0;
    g_route_dir_entries = 0;
    return hal_card_list(ROUTE_DIR, "", count_entry, nullptr) >= 0;
}

bool nav_route_file_create(const char *name)
{
    char path[ROUTE_PATH_SIZE];
    entry_path(path, name);
    // A route of that name is kept as it is, and synced like a new one: it may be the file of an
    // earlier create whose sync failed.
    return hal_card_create(path, HAL_CREATE_KEEP) == 0;
}

bool nav_route_there(const char *path)
{
    const SdLook look = sd_file_look(path);
    if (look == SD_FILE_UNREADABLE)
        g_current_screen = scr_msg_file_error;
    return look == SD_FILE_THERE;
}

void nav_route_rename()
{
    char to[ROUTE_PATH_SIZE], from[ROUTE_PATH_SIZE];
    entry_path(to, g_route_name);
    nav_route_full_path(from, g_route_old_path);
    std::memcpy(g_route_name, to, sizeof to);
    std::memcpy(g_route_old_path, from, sizeof from);
    if (nav_route_there(g_route_old_path))
        g_current_screen = hal_card_rename(g_route_old_path, g_route_name) == 0 ? scr_msg_done : scr_msg_file_error;
    g_menu_pos = 4;
    g_return_screen = menu_route_setup;
}

void nav_route_list_page(uint16_t index)
{
    if (index > g_route_file_count)
        return;
    FillState f{0, 0, uint16_t(index < ROUTE_LIST_SLOTS ? 0 : index - (ROUTE_LIST_SLOTS - 1)), 0};
    char kept[ROUTE_LIST_SLOTS][ROUTE_LIST_NAME_SIZE];
    std::memcpy(kept, g_route_list_names, sizeof kept);
    std::memset(g_route_list_names, 0, sizeof g_route_list_names);
    // A folder that has gone keeps the page that was shown.
    if (hal_card_list(ROUTE_DIR, "", fill_entry, &f) < 0)
        std::memcpy(g_route_list_names, kept, sizeof kept);
}

void nav_route_write_first()
{
    // The route's first waypoint; one already there is replaced.
    const bool ok = rewrite_route([](uint32_t count, uint32_t &drop, uint32_t &put) {
        drop = count > 0 ? 0 : UINT32_MAX;
        put = 0;
        return true;
    });
    g_current_screen = ok ? scr_msg_done : scr_msg_file_error;
    g_return_screen = menu_route_setup;
    g_menu_pos = 1;
}

bool nav_route_insert_wpt(uint32_t n)
{
    const bool ok = rewrite_route([n](uint32_t count, uint32_t &, uint32_t &put) {
        // Past the end the waypoint is appended.
        put = n < count ? n + 1 : count;
        return true;
    });
    if (ok)
        g_route_wpt_count++;
    return ok;
}

bool nav_route_remove_wpt(uint32_t n)
{
    return rewrite_route([n](uint32_t count, uint32_t &drop, uint32_t &) {
        drop = n;
        return n < count;
    });
}

bool nav_route_first_page(const char *path, uint8_t rows)
{
    g_menu_pos = 0;
    g_menu_top = 0;
    const bool read = nav_route_totals(path);
    return nav_route_load_page(0, rows) && read;
}

bool nav_route_load_page(int32_t first, uint8_t rows)
{
    g_wpt_page_rows = 0;
    if (g_route_open != 1 || !g_route_file || first < 0)
        return true;
    const uint8_t page = rows < WPT_PAGE_ROWS ? rows : WPT_PAGE_ROWS;
    if (std::fseek(g_route_file, long(first) * long(sizeof(WaypointRecord)), SEEK_SET) != 0)
        return false;
    for (uint32_t row = 0; row < page && row < g_route_wpt_count && g_menu_pos < g_route_wpt_count; row++) {
        WaypointRecord r;
        if (std::fread(&r, sizeof r, 1, g_route_file) != 1)
            return !std::ferror(g_route_file);   // the file may end here, whatever the count said
        g_wpt_page[row] = r;
        // The legs are drawn every frame; they are worked out once, with the page.
        g_route_page_leg_km[row] = row > 0 ? nav_leg_km(g_wpt_page[row - 1], r) : 0;
        g_wpt_page_rows = uint8_t(row + 1);
    }
    return true;
}
