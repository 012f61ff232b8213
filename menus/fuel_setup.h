// FUEL SETUP: fuel unit, speed source, flow senders and their K-factors, flow mode, injector,
// and the links to the tank and fuel-pressure pages.
#pragma once
#include <cstdint>

// Kinds of FUEL SETUP row, in the order the page shows them.
enum FuelSetupItem : uint8_t {
    FUEL_ITEM_UNIT = 1, FUEL_ITEM_SPEED, FUEL_ITEM_FLOW1, FUEL_ITEM_KFACTOR1, FUEL_ITEM_FLOW2,
    FUEL_ITEM_KFACTOR2, FUEL_ITEM_MODE, FUEL_ITEM_INJECTOR, FUEL_ITEM_FLOW_MODE, FUEL_ITEM_TANK1,
    FUEL_ITEM_TANK2, FUEL_ITEM_PRESSURE
};

extern uint8_t g_fuel_setup_row;   // the row a tank or fuel-pressure page was opened from

void menu_fuel_setup();
// Acts on the pending key when the cursor is on `row`, a row of kind `kind`.
void menu_fuel_setup_item(uint8_t kind, uint8_t row);
// The rows the page shows under the present settings; returns their count (at most 12).
uint8_t menu_fuel_setup_rows(uint8_t *kinds);
