// The hardware hooks are empty in this unit; see unitdata/hal.h.
#include "unitdata/hal.h"

void hal_power_on_before_calibration() {}
void hal_power_on_before_settings() {}
void hal_power_on_after_settings() {}
void hal_settings_changed() {}
void hal_calibration_changed() {}
void hal_servo_send() {}
void hal_flight_record_stop() {}
void hal_fuel_changed() {}
void hal_timers_changed() {}
void hal_timers_tick() {}
void hal_idle_hook() {}
void hal_co_monitor_reset() {}
