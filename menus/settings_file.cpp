#include "menus/settings_file.h"

#include <cstdio>

#include "display/screen.h"
#include "menus/menu_framework.h"
#include "unitdata/hal.h"
#include "unitdata/sd_card.h"
#include "unitdata/settings.h"

namespace {

constexpr const char *TEMP_PATH = "SDCARD\\SETTINGS.TMP";
// Where earlier firmware set the old file aside while the new one took its name.
constexpr const char *OLD_PATH = "SDCARD\\SETTINGS.OLD";

bool write_temp_copy()
{
    FILE *f = sd_temp_create(TEMP_PATH);
    if (!f)
        return false;
    bool written = std::fwrite(&g_settings, 1, SETTINGS_SIZE, f) == SETTINGS_SIZE;
    // A full card often shows only when the buffered bytes go out on close.
    bool closed = std::fclose(f) == 0;
    if (written && closed)
        return true;
    hal_card_remove(TEMP_PATH);
    return false;
}

} // namespace

void cfg_save_settings_file()
{
    bool ok = write_temp_copy() && sd_file_replace(TEMP_PATH, SETTINGS_FILE_PATH);
    if (ok)
        hal_card_remove(OLD_PATH);   // an older version than the one just saved
    g_current_screen = ok ? scr_msg_done : scr_msg_file_error;
}

void cfg_settings_file_restore()
{
    sd_file_restore(OLD_PATH, SETTINGS_FILE_PATH);
}

void cfg_recall_settings_file()
{
    FILE *f = hal_card_open(SETTINGS_FILE_PATH, "rb");
    if (!f) {
        g_current_screen = scr_msg_file_error;
        return;
    }
    // Firmware with a shorter record wrote shorter files: their bytes go over the leading part
    // of the record and the rest keeps its values. A longer file gives its first record's worth.
    static SettingsRecord image;
    image = g_settings;
    size_t got = std::fread(&image, 1, SETTINGS_SIZE, f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (got == 0 || failed) {
        g_current_screen = scr_msg_file_error;
        return;
    }

    cfg_check(image);   // which also writes this firmware's version word
    g_settings = image;
    cfg_settings_applied();
    g_current_screen = scr_msg_done;
}
