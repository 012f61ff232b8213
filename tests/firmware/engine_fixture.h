// Factory settings and a quiet engine state for the engine-monitor tests.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "nav/nav_state.h"
#include "unitdata/alarm_words.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/engine.h"
#include "unitdata/fuel_system.h"
#include "unitdata/minmax.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"

// Base for the engine tests. SetUp loads the calibration and settings defaults, recomputes the
// values derived from them, and zeroes the alarm, min-max, filter, EGT, sensor and fuel state.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cfg_calibration_defaults();
        cfg_set_defaults();
        // Both derive values from the settings, so they must run after the defaults. Tests that
        // later change the pulses per revolution or the fuel settings call them again.
        ems_rpm_constant_update();
        ems_fuel_system_type_update();
        g_hw_variant = 0;
        g_alarm_holdoff = 0;
        g_alarm_flags = 0;
        g_alarm_ack = 0;
        std::memset(&g_minmax, 0, sizeof g_minmax);
        g_map_filter_state = 0;
        g_tank1_filter_state = g_tank2_filter_state = 0;
        g_lean_mode = g_cruise_mode = 0;
        std::memset(g_egt_reference, 0, sizeof g_egt_reference);
        std::memset(g_egt_delta, 0, sizeof g_egt_delta);
        std::memset(g_egt_peak_order, 0, sizeof g_egt_peak_order);
        std::memset(g_sensor_tc, 0, sizeof g_sensor_tc);
        g_sensor_cjc = 2240;   // 0 degrees C
        g_fuel_used1 = g_fuel_used2 = 0;
        g_fuel_remaining1 = g_fuel_remaining2 = 0;
        g_sensor_flow1 = g_sensor_flow2 = 0;
        g_sensor_duty1 = g_sensor_duty2 = 0;
        g_tick_count = 0;
        g_goto_active = 0;
        g_tank1_fault = g_tank2_fault = 0;
        ems_fuel_flow_init();
    }

    // Later tests of other modules find the engine inputs quiet and the factory settings.
    void TearDown() override
    {
        // Also zeroes raw inputs that SetUp leaves alone, such as the RPM, MAP, tank, aux,
        // fuel-pressure and current counts, which the tests set directly.
        g_hw_variant = 0;
        g_sensor_rpm = 0;
        g_sensor_map = 0;
        g_sensor_tank1 = g_sensor_tank2 = 0;
        g_sensor_flow1 = g_sensor_flow2 = 0;
        g_sensor_aux1 = g_sensor_aux2 = g_sensor_aux3 = g_sensor_aux4 = 0;
        g_sensor_fuel_press = g_sensor_current = 0;
        std::memset(g_sensor_tc, 0, sizeof g_sensor_tc);
        g_lean_mode = g_cruise_mode = 0;
        g_goto_active = 0;
        cfg_calibration_defaults();
        cfg_set_defaults();
        g_alarm_flags = g_alarm_ack = 0;
    }

    // True when any bit of the given mask is set in g_alarm_flags.
    static bool alarm(uint32_t bit) { return (g_alarm_flags & bit) != 0; }

    // The engine steps of one main-loop pass.
    static void engine_pass()
    {
        // sens_cjc runs before the channel loop, the same order the thermocouple channel test uses
        // when it calls them by hand. The fuel computer runs last, after the tank levels and RPM.
        ems_map();
        sens_cjc();
        for (int i = 0; i < TC_CHANNELS; i++)
            ems_tc_channel(i);
        ems_tank1_level();
        ems_tank2_level();
        ems_rpm();
        ems_fuel_computer();
    }
};
