// Who this unit is: its serial number and the firmware version shown at power-on.
#pragma once
#include <cstdint>

constexpr double UNIT_FIRMWARE_VERSION = 1.36;

extern uint32_t g_serial_number;   // shown as "s/n: %07d"
