#include "unitdata/minmax.h"

#include "unitdata/air_data.h"

MinMaxRecord g_minmax;

void sens_minmax_reset()
{
    g_minmax.ias_max = g_ias;
    g_minmax.volts_min = g_volts;
    g_minmax.volts_max = g_volts;
    g_minmax.altitude_max = g_baro_alt_disp;
    g_minmax.oat_min = g_oat;
    g_minmax.oat_max = g_oat;
    // MAP: the engine values join here once the engine module exists.
    g_minmax.gforce_min = g_gforce;
    g_minmax.gforce_max = g_gforce;
}
