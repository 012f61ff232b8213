#include "display/gps_page.h"

#include <cstdio>

#include "unitdata/gps.h"
#include "unitdata/settings.h"

void gps_format_track(char *buffer)
{
    const bool true_track = g_settings.heading_mode == 1;
    const char reference = true_track ? 'T' : 'M';
    if (g_gps_valid == 1)
        std::snprintf(buffer, GPS_TRACK_TEXT_SIZE, "%d\xB0%c", true_track ? g_gps_track : g_gps_track_mag, reference);
    else
        std::snprintf(buffer, GPS_TRACK_TEXT_SIZE, "---\xB0%c", reference);
}
