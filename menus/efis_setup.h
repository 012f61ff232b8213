// EFIS SETUP and the air-data set-up pages it opens (altitude with the encoder test, ASI with
// its zero, VSI), HORIZON SETUP, and the "COMMUNICATION" / "ERROR" box of the attitude pages.
#pragma once
#include <cstdint>

constexpr uint8_t MAIN_MENU_EFIS_ENTRY = 3;
constexpr uint8_t MAIN_MENU_HORIZON_ENTRY = 6;
constexpr uint8_t EFIS_SETUP_ENTRIES = 5;
constexpr uint8_t EFIS_ENTRY_VOLTS = 3;
constexpr uint8_t EFIS_ENTRY_OAT = 4;

// The texts of SettingsRecord.vsi_unit on the set-up pages.
extern const char *const EFIS_VSI_UNITS[2];

// The altitudes the encoder test steps through, ft.
constexpr int ENCODER_TEST_STEPS = 10;
extern const int32_t ENCODER_TEST_ALTITUDES[ENCODER_TEST_STEPS];

void menu_efis_setup();
// BACK from one of its pages: EFIS SETUP with the cursor on the page's entry.
void menu_efis_setup_return(uint8_t entry);
void menu_vsi_setup();
void menu_asi_setup();
void menu_asi_zero_confirm();
void menu_altitude_setup();
void menu_alt_encoder_test_warning();
void menu_alt_encoder_test();
void menu_horizon_setup();
void scr_msg_comm_error();
