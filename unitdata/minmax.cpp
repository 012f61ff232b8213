/*
 * Holds the one MIN/MAX record. sens_minmax_reset copies the present air-data, power, GPS, engine,
 * thermocouple and auxiliary values into every minimum and maximum, so each entry starts from the
 * value now shown. sens_minmax_raise and sens_minmax_lower then move the entries on from there.
 */
#include "unitdata/minmax.h"

#include "display/flight_boxes.h"
#include "unitdata/air_data.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/engine.h"
#include "unitdata/gps.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"

MinMaxRecord g_minmax;

void sens_minmax_reset()
{
    g_minmax.ias_max = g_ias;
    g_minmax.volts_min = g_volts;
    g_minmax.volts_max = g_volts;
    g_minmax.altitude_max = g_baro_alt_disp;
    g_minmax.oat_min = g_oat;
    g_minmax.oat_max = g_oat;
    g_minmax.map_min = g_map;
    g_minmax.map_max = g_map;
    g_minmax.gforce_min = g_gforce;
    g_minmax.gforce_max = g_gforce;
    g_minmax.wind_max = g_wind_speed;
    g_minmax.gps_speed_max = g_gps_speed;
    g_minmax.rpm_max = g_rpm;
    g_minmax.rotor_rpm_max = g_rotor_rpm;
    // Only the first TC_CHANNELS entries of the 16-entry tc_max are set here; any entry beyond
    // them keeps what it held.
    for (int i = 0; i < TC_CHANNELS; i++)
        g_minmax.tc_max[i] = g_tc_temp[i];
    for (int slot = 0; slot < AUX_SLOTS; slot++) {
        g_minmax.aux_press_max[slot] = g_aux_press[slot];
        g_minmax.aux_temp_max[slot] = g_aux_temp[slot];
        g_minmax.aux_current_min[slot] = g_aux_current[slot];
        g_minmax.aux_current_max[slot] = g_aux_current[slot];
    }
    g_minmax.fuel_press_max = g_fuel_pressure;
    g_minmax.current_min = g_current;
    g_minmax.current_max = g_current;
}
