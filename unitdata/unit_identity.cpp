/*
 * Gives the serial number, printed at power-on padded to seven digits, e.g. 0412736.
 */
#include "unitdata/unit_identity.h"

uint32_t g_serial_number = 412736;
