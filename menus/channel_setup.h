// The channel set-up pages: the four auxiliary slots (pressure, temperature or current), FUEL
// PRESSURE SETUP, CURRENT SETUP and the two current-sensor zero confirmations.
#pragma once
#include <cstdint>

// Row kinds of the pressure handler.
enum PressureItem : uint8_t {
    PRESS_ITEM_TYPE = 1, PRESS_ITEM_SENDER, PRESS_ITEM_VDO_MODEL, PRESS_ITEM_CALIBRATE, PRESS_ITEM_MODEL,
    PRESS_ITEM_AT_4MA, PRESS_ITEM_AT_20MA, PRESS_ITEM_LABEL = 9, PRESS_ITEM_UNIT, PRESS_ITEM_DISPLAY_MAX,
    PRESS_ITEM_DISPLAY_MIN, PRESS_ITEM_HIGH_ALARM_ON, PRESS_ITEM_HIGH_ALARM, PRESS_ITEM_HIGH_CAUTION,
    PRESS_ITEM_LOW_CAUTION, PRESS_ITEM_LOW_ALARM_ON, PRESS_ITEM_LOW_ALARM, PRESS_ITEM_FUEL_DISPLAY
};
// Row kinds of the temperature handler, with the function rows of the channel page (14..16).
enum TempItem : uint8_t {
    TEMP_ITEM_SENDER = 1, TEMP_ITEM_LM335, TEMP_ITEM_CALIBRATE, TEMP_ITEM_LABEL, TEMP_ITEM_UNIT,
    TEMP_ITEM_DISPLAY_MAX, TEMP_ITEM_DISPLAY_MIN, TEMP_ITEM_HIGH_ALARM_ON, TEMP_ITEM_HIGH_ALARM,
    TEMP_ITEM_HIGH_CAUTION, TEMP_ITEM_LOW_CAUTION, TEMP_ITEM_LOW_ALARM_ON, TEMP_ITEM_LOW_ALARM,
    TEMP_ITEM_FUNCTION, TEMP_ITEM_SLOT0_FUNCTION, TEMP_ITEM_SLOT1_FUNCTION
};
// Row kinds of the current handler.
enum CurrentItem : uint8_t {
    CURRENT_ITEM_DISPLAY_MAX = 1, CURRENT_ITEM_DISPLAY_MIN, CURRENT_ITEM_HIGH_ALARM_ON, CURRENT_ITEM_HIGH_ALARM,
    CURRENT_ITEM_HIGH_CAUTION, CURRENT_ITEM_LOW_CAUTION, CURRENT_ITEM_LOW_ALARM_ON, CURRENT_ITEM_LOW_ALARM,
    CURRENT_ITEM_ZERO_AUX, CURRENT_ITEM_GAIN, CURRENT_ITEM_DISPLAY, CURRENT_ITEM_ZERO_MAIN
};

void menu_channel_setup();
void menu_fuel_pressure_setup();
void menu_current_setup();
void menu_aux_current_zero_confirm();
void menu_current_zero_confirm();

// Act on the pending key when the cursor is on `row`, a row of kind `kind`.
void menu_pressure_sender_item(uint8_t kind, uint8_t row);
void menu_temp_sender_item(uint8_t kind, uint8_t row);
void menu_current_item(uint8_t kind, uint8_t row);

// Brings the current pressure channel's range and alarm values inside its unit's limit.
void menu_pressure_limits_clamp();
// The step of a value row in `unit` (1 whole units, else tenths), while the cursor is on `row`.
void menu_step_label(uint8_t unit, uint8_t row);
