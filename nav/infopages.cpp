#include "nav/infopages.h"

#include <cstdio>
#include <cstring>

#include "display/alarm_banner.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/mif.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "unitdata/hal.h"
#include "unitdata/sd_card.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

uint8_t g_infolist_kind;
char g_infolist_names[INFOLIST_SLOTS][INFOLIST_NAME_SIZE];
uint16_t g_infolist_count;
uint16_t g_infolist_dir_entries;
uint16_t g_infolist_index;
uint8_t g_info_display_mode;

char g_checklist_lines[CHECKLIST_MAX_LINES][CHECKLIST_LINE_SIZE];
uint8_t g_checklist_count;
uint8_t g_checklist_scroll;
uint8_t g_checklist_checked[32];

namespace {

constexpr uint8_t LIST_OPEN = 10;
constexpr uint8_t LAST_SLOT = INFOLIST_SLOTS - 1;

const char INFOPAGE_DIR[] = "SDCARD\\INFOPAGE\\";
const char CHECKLIST_DIR[] = "SDCARD\\CHECKLST\\";

const char *list_dir()
{
    return g_infolist_kind == INFOLIST_CHECKLISTS ? CHECKLIST_DIR : INFOPAGE_DIR;
}

// A name longer than a list slot could not be opened again from the slot, so it is not offered.
bool matches(const char *name)
{
    if (std::strlen(name) >= INFOLIST_NAME_SIZE)
        return false;
    return sd_name_ends_in(name, g_infolist_kind == INFOLIST_CHECKLISTS ? "ECL" : "MIF");
}

void count_entry(const char *name, void *)
{
    g_infolist_dir_entries++;
    if (matches(name))
        g_infolist_count++;
}

struct FillState {
    uint16_t seen;      // folder entries looked at
    uint16_t matched;   // matching names passed so far
    uint16_t skip;      // matches before the first slot
    uint8_t slot;       // next slot to fill
};

void fill_entry(const char *name, void *ctx)
{
    FillState &f = *static_cast<FillState *>(ctx);
    // The folder may have grown since it was counted: look no further than the count.
    if (f.seen >= g_infolist_dir_entries || f.slot >= INFOLIST_SLOTS)
        return;
    f.seen++;
    if (!matches(name))
        return;
    if (f.matched++ < f.skip)
        return;
    std::snprintf(g_infolist_names[f.slot++], INFOLIST_NAME_SIZE, "%s", name);
}

void choose(const char *name)
{
    char path[sizeof g_settings.doc_file] = {};
    if (sd_name_ends_in(name, "MIF")) {
        gfx_clear_background();
        std::snprintf(path, sizeof path, "%s%s", INFOPAGE_DIR, name);
        gfx_load_mif_background(0, 0, path);
        g_info_display_mode = INFO_SHOWS_PICTURE;
    } else {
        std::snprintf(path, sizeof path, "%s%s", CHECKLIST_DIR, name);
        // A checklist gone from the card since it was listed leaves the page on the document it
        // showed, name and lines together.
        if (!sd_checklist_load(path))
            return;
        gfx_clear_background();
        g_info_display_mode = INFO_SHOWS_CHECKLIST;
        g_checklist_scroll = 0;
        std::memset(g_checklist_checked, 0, sizeof g_checklist_checked);
    }
    g_settings.doc_kind = g_info_display_mode;
    std::memcpy(g_settings.doc_file, path, sizeof path);
    hal_settings_changed();
}

} // namespace

void sd_infolist_open()
{
    g_infolist_count = 0;
    g_infolist_dir_entries = 0;
    // An unmounted card has no folders to list, whatever the PC folder holds.
    if (g_sd_card_mounted != 1 || hal_card_list(list_dir(), "", count_entry, nullptr) < 0) {
        g_return_screen = scr_main_display;
        g_current_screen = scr_msg_insert_sd_card;
        return;
    }
    if (g_infolist_count == 0) {
        g_return_screen = scr_main_display;
        g_current_screen = scr_msg_no_files;
        return;
    }
    g_popup_screen = pop_info_list;
    g_infolist_index = 0;
    g_menu_pos = 0;
    sd_infolist_fill(0);
}

void sd_infolist_fill(uint16_t index)
{
    if (index > g_infolist_count)
        return;
    FillState f{0, 0, uint16_t(index < INFOLIST_SLOTS ? 0 : index - LAST_SLOT), 0};
    char kept[INFOLIST_SLOTS][INFOLIST_NAME_SIZE];
    std::memcpy(kept, g_infolist_names, sizeof kept);
    std::memset(g_infolist_names, 0, sizeof g_infolist_names);
    // A folder that has gone keeps the page that was shown.
    if (hal_card_list(list_dir(), "", fill_entry, &f) < 0)
        std::memcpy(g_infolist_names, kept, sizeof kept);
}

void pop_info_list()
{
    menu_header("", g_infolist_kind == INFOLIST_CHECKLISTS ? "CHECKLISTS" : "INFO PAGES");
    menu_scrollbar(g_infolist_index, g_infolist_count);
    for (uint8_t r = 0; r < INFOLIST_SLOTS; r++)
        if (g_infolist_names[r][0])
            gfx_text(175, menu_row_y(r), g_infolist_names[r], 0, 8, GFX_ALIGN_LEFT, r == g_menu_pos ? RED : WHITE);
    g_popup_timeout = LIST_OPEN;
    menu_softkeys(0);

    switch (g_key_event) {
    case KEY_SOFT1:
        g_popup_timeout = 0;
        break;
    case KEY_PLUS:
        if (g_infolist_index + 1 < g_infolist_count) {
            g_infolist_index++;
            sd_infolist_fill(g_infolist_index);
            if (g_menu_pos < LAST_SLOT)
                g_menu_pos++;
        }
        break;
    case KEY_MINUS:
        if (g_infolist_index > 0) {
            g_infolist_index--;
            sd_infolist_fill(g_infolist_index);
            if (g_infolist_index < LAST_SLOT && g_menu_pos > 0)
                g_menu_pos--;
        }
        break;
    case KEY_PUSH:
        g_popup_timeout = 0;
        // A slot emptied by a card changed under the list has nothing to open.
        if (g_menu_pos < INFOLIST_SLOTS && g_infolist_names[g_menu_pos][0])
            choose(g_infolist_names[g_menu_pos]);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

bool sd_checklist_load(const char *path)
{
    FILE *f = hal_card_open(path, "rb");
    if (!f)
        return false;
    for (auto &line : g_checklist_lines)
        line[0] = 0;
    g_checklist_count = 0;
    uint8_t column = 0;
    // Lines are cut at 59 characters and the file is read no further than 30 lines; the file is
    // closed however the reading ends.
    while (g_checklist_count < CHECKLIST_MAX_LINES) {
        int c = std::fgetc(f);
        char *line = g_checklist_lines[g_checklist_count];
        if (c == EOF) {
            line[column] = 0;   // an unfinished last line is kept terminated but not counted
            break;
        }
        if (c == '\n') {
            line[column] = 0;
            g_checklist_count++;
            column = 0;
        } else if (c != '\r' && column < CHECKLIST_LINE_SIZE - 1) {
            line[column++] = char(c);
        }
    }
    std::fclose(f);
    return true;
}

void scr_msg_no_files()
{
    gfx_clear_screen();
    gfx_draw_rect(140, 96, 340, 176, WHITE);
    gfx_fill_rect(141, 97, 339, 175, RED);
    gfx_text(240, 104, "NO FILES", 0, 16, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 138, "ON SD CARD", 0, 16, GFX_ALIGN_CENTRE, WHITE);
    menu_msg_dismiss();
}
