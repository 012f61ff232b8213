#include "menus/settings_file.h"

#include <cstdio>
#include <cstring>

#include "display/screen.h"
#include "menus/menu_framework.h"
#include "unitdata/engine.h"
#include "unitdata/fuel_system.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"

namespace {

constexpr const char *TEMP_PATH = "SDCARD\\SETTINGS.TMP";
constexpr const char *OLD_PATH = "SDCARD\\SETTINGS.OLD";

bool card_file_exists(const char *path)
{
    FILE *f = hal_card_open(path, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool write_temp_copy()
{
    FILE *f = hal_card_open(TEMP_PATH, "wb");
    if (!f)
        return false;
    bool written = std::fwrite(&g_settings, 1, SETTINGS_SIZE, f) == SETTINGS_SIZE;
    // A full card often shows only when the buffered bytes go out on close.
    bool closed = std::fclose(f) == 0;
    return written && closed;
}

// The card's rename never overwrites, so the old file steps aside first and comes back if the
// new one cannot take its name.
bool replace_settings_file()
{
    hal_card_remove(OLD_PATH);   // left over from an interrupted save
    bool had_old = card_file_exists(SETTINGS_FILE_PATH);
    if (had_old && hal_card_rename(SETTINGS_FILE_PATH, OLD_PATH) != 0)
        return false;
    if (hal_card_rename(TEMP_PATH, SETTINGS_FILE_PATH) != 0) {
        if (had_old)
            hal_card_rename(OLD_PATH, SETTINGS_FILE_PATH);
        return false;
    }
    if (had_old)
        hal_card_remove(OLD_PATH);
    return true;
}

} // namespace

void cfg_save_settings_file()
{
    bool ok = write_temp_copy() && replace_settings_file();
    if (!ok)
        hal_card_remove(TEMP_PATH);
    g_current_screen = ok ? scr_msg_done : scr_msg_file_error;
}

void cfg_recall_settings_file()
{
    FILE *f = hal_card_open(SETTINGS_FILE_PATH, "rb");
    if (!f) {
        g_current_screen = scr_msg_file_error;
        return;
    }
    // One byte more than the record tells a long file from an exact one.
    static uint8_t image[SETTINGS_SIZE + 1];
    size_t got = std::fread(image, 1, sizeof image, f);
    std::fclose(f);
    if (got != SETTINGS_SIZE) {
        g_current_screen = scr_msg_file_error;
        return;
    }

    std::memcpy(&g_settings, image, SETTINGS_SIZE);
    cfg_check(g_settings);
    g_settings.version = SETTINGS_VERSION;
    hal_settings_changed();
    ems_fuel_system_type_update();
    ems_rpm_constant_update();
    g_current_screen = scr_msg_done;
}
