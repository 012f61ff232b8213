// RPM 1 SETUP and RPM 2 SETUP: display form, gauge label, range, alarms and cautions, the
// sender's pulses a revolution and the display resolution of the two speed inputs.
#pragma once
#include <cstdint>

// Kinds of RPM SETUP row (the page shows them in the order of its table, not of the numbers).
enum RpmSetupItem : uint8_t {
    RPM_ITEM_DISPLAY = 1, RPM_ITEM_DISPLAY_MAX, RPM_ITEM_DISPLAY_MIN, RPM_ITEM_100PCT, RPM_ITEM_LOW_ALARM_ON,
    RPM_ITEM_LOW_ALARM, RPM_ITEM_LOW_CAUTION, RPM_ITEM_HIGH_CAUTION, RPM_ITEM_HIGH_ALARM_ON, RPM_ITEM_HIGH_ALARM,
    RPM_ITEM_PULSES, RPM_ITEM_RESOLUTION, RPM_ITEM_LABEL
};

constexpr uint8_t RPM_SETUP_MAX_ROWS = 13;

void menu_rpm1_setup();
void menu_rpm2_setup();
// Act on the pending key when the cursor is on `row`, a row of kind `kind`.
void menu_rpm1_setup_item(uint8_t kind, uint8_t row);
void menu_rpm2_setup_item(uint8_t kind, uint8_t row);
// On the cursor row, the step in soft key 3's cell: mode 0 RPM (tens), mode 1 pulses (tenths).
void menu_rpm_step_label(uint8_t mode, uint8_t row);
// The rows of an RPM page (1 or 2) under the present settings; returns their count.
uint8_t menu_rpm_setup_rows(uint8_t input, uint8_t *kinds);
