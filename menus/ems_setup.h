// EMS SETUP: the picture menu of every engine-monitor set-up page, twelve entries on two pages,
// and the read-only ROTAX 912iS engine data page.
#pragma once
#include <cstdint>

#include "unitdata/settings.h"

// Entries of EMS SETUP; each page it opens comes back on BACK with the cursor on its own entry.
enum EmsSetupEntry : uint8_t {
    EMS_ENTRY_RPM1, EMS_ENTRY_RPM2, EMS_ENTRY_EGT, EMS_ENTRY_CHT, EMS_ENTRY_FUEL, EMS_ENTRY_MAP,
    EMS_ENTRY_OIL_TEMP, EMS_ENTRY_OIL_PRESSURE, EMS_ENTRY_AUX13, EMS_ENTRY_AUX24, EMS_ENTRY_CURRENT,
    EMS_ENTRY_ROTAX, EMS_SETUP_ENTRIES
};
constexpr uint8_t EMS_ENTRY_FIRST_CHANNEL = EMS_ENTRY_OIL_TEMP;   // slot 0; slots 1..3 follow

// The channel the channel set-up pages edit: the auxiliary slot and its records, chosen when
// an entry opens such a page. They stay set after the page closes.
extern uint8_t g_cur_aux_slot;
extern PressureChannelSettings *g_cur_pressure_channel;
extern TempChannelSettings *g_cur_temp_channel;
extern CurrentChannelSettings *g_cur_current_channel;

void menu_ems_setup();
void menu_rotax912is_data();
