// Whatever the set-up pages write, a recall of the saved file gives back byte for byte: the
// recall's check holds each value to what its page allows, and no page goes beyond that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>

#include "menus/ap_setup.h"
#include "menus/channel_setup.h"
#include "menus/display_setup.h"
#include "menus/efis_setup.h"
#include "menus/egt_cht_map_setup.h"
#include "menus/ems_setup.h"
#include "menus/fuel_setup.h"
#include "menus/rpm_setup.h"
#include "menus/sender_cal.h"
#include "menus/tank_setup.h"
#include "menus/volts_oat_setup.h"
#include "nav/waypoint_screens.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/unit_state.h"

namespace {

// The pages that edit values of the settings record, each opened as its menu opens it.
void open_page(std::mt19937 &rng)
{
    const ScreenFn plain[] = {
        menu_vsi_setup,  menu_asi_setup,     menu_altitude_setup, menu_volts_setup,     menu_oat_setup,
        menu_rpm1_setup, menu_rpm2_setup,    menu_egt_setup,      menu_cht_setup,       menu_map_setup,
        menu_fuel_setup, menu_tank1_setup,   menu_tank2_setup,    menu_tank1_calibrate, menu_tank2_calibrate,
        menu_ap_setup,   menu_display_setup, menu_waypoint_setup,
    };
    const size_t slot = rng() % AUX_SLOTS;
    g_cur_aux_slot = uint8_t(slot);
    g_cur_pressure_channel = &g_settings.aux_pressure[slot];
    g_cur_temp_channel = &g_settings.aux_temperature[slot];
    g_cur_current_channel = &g_settings.aux_current[slot];
    switch (const size_t pick = rng() % (std::size(plain) + 5)) {
    case std::size(plain): menu_open(menu_channel_setup); break;
    case std::size(plain) + 1:
        g_cur_pressure_channel = &g_settings.fuel_pressure;
        menu_open(menu_fuel_pressure_setup);
        break;
    case std::size(plain) + 2:
        g_cur_current_channel = &g_settings.current;
        menu_open(menu_current_setup);
        break;
    case std::size(plain) + 3:
        if (rng() % 2)
            g_cur_pressure_channel = &g_settings.fuel_pressure;
        menu_sender_cal_open(g_cur_pressure_channel->cal, CAL_CHANNEL_PRESSURE, menu_ems_setup);
        break;
    case std::size(plain) + 4:
        menu_sender_cal_open(g_cur_temp_channel->cal, CAL_CHANNEL_TEMPERATURE, menu_ems_setup);
        break;
    default: menu_open(plain[pick]); break;
    }
}

// The field of the record that holds byte `at`.
const char *field_at(size_t at)
{
    for (const SettingsField &f : cfg_settings_fields())
        if (at >= f.offset && at < f.offset + size_t(f.size) * f.count)
            return f.name;
    return "?";
}

class PageWrittenSettingsTest : public MenuTest {};

// Turns of the knob on random rows of random pages, at every step a row offers, far enough to
// pass the ends of the ranges; after each turn the record must be one the recall keeps.
TEST_F(PageWrittenSettingsTest, RecallKeepsEveryRecordThePagesWrite)
{
    g_sd_card_mounted = 0;   // the waypoint rows that need the card only ask for it
    for (unsigned seed : {1u, 136u, 1288u}) {
        std::mt19937 rng(seed);
        cfg_set_defaults();
        for (int turn = 1; turn <= 500; turn++) {
            const SettingsRecord before = g_settings;
            open_page(rng);
            const ScreenFn page = g_current_screen;
            for (unsigned row = rng() % 20; row > 0; row--)
                press(KEY_PLUS);
            for (unsigned step = rng() % 4; step > 0; step--)
                press(KEY_SOFT3);
            press(KEY_PUSH);
            const uint8_t key = rng() % 2 ? KEY_PLUS : KEY_MINUS;
            for (unsigned clicks = rng() % 60 + 1; clicks > 0 && g_current_screen == page; clicks--)
                press(key);
            if (page == menu_sender_calibrate && g_current_screen == page)
                press(KEY_SOFT2);   // BACK stores the edited curve
            if ((page == menu_tank1_calibrate || page == menu_tank2_calibrate) && g_current_screen == page) {
                press(KEY_SOFT2);
                // A curve the slope check refuses never leaves the page: the pilot mends it first.
                if (g_current_screen == scr_msg_slope_error) {
                    std::memcpy(g_settings.tank1_cal, before.tank1_cal, sizeof before.tank1_cal);
                    std::memcpy(g_settings.tank2_cal, before.tank2_cal, sizeof before.tank2_cal);
                }
            }
            SettingsRecord recalled = g_settings;
            cfg_check(recalled);
            const auto *a = reinterpret_cast<const uint8_t *>(&g_settings);
            const auto *b = reinterpret_cast<const uint8_t *>(&recalled);
            const auto diff = std::mismatch(a, a + SETTINGS_SIZE, b);
            ASSERT_EQ(diff.first, a + SETTINGS_SIZE)
                << "seed " << seed << ", turn " << turn << ": the recall changes " << field_at(size_t(diff.first - a))
                << " (byte 0x" << std::hex << (diff.first - a) << ": 0x" << int(*diff.first) << " becomes 0x"
                << int(*diff.second) << ")";
        }
    }
}

} // namespace
