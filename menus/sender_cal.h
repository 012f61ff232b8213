// CALIBRATE SENDER: the curve editor of a user-defined pressure or temperature sender. It edits
// a working copy; only BACK writes the copy into the channel.
#pragma once
#include <cstdint>

#include "display/screen.h"
#include "unitdata/settings.h"

enum : uint8_t { CAL_CHANNEL_PRESSURE = 0, CAL_CHANNEL_TEMPERATURE = 1 };

extern SenderCalTable g_cal_points_work;
extern uint8_t g_cal_channel_kind;   // which channel BACK writes: g_cur_pressure_channel or g_cur_temp_channel

// Opens the editor on a copy of `table`; BACK returns to `back`.
void menu_sender_cal_open(const SenderCalTable &table, uint8_t kind, ScreenFn back);
void menu_sender_calibrate();
// One row of the editor; `row` counts from the first visible row, and only ten are shown.
void menu_draw_cal_row(int8_t row, const char *label, const char *value);
