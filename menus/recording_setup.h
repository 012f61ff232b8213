// DATA RECORDING SETUP: what a recording holds, and the creation of the recording file.
#pragma once
#include <cstdint>

constexpr uint8_t MAIN_MENU_DATA_REC_ENTRY = 11;

extern uint32_t g_rec_free_space;   // free card space, shown as (value x 1024) / 1000 MB; 0 until measured

// Run by the main menu before the page opens.
void rec_clear_status();
void menu_data_rec_setup();
void menu_data_rec_create_confirm();
// Creates (or empties) the recording file, then shows "DONE" or "FILE ERROR", which return to
// DATA RECORDING SETUP.
void menu_data_rec_create();
