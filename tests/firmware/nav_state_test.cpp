#include <gtest/gtest.h>

#include "nav/nav_state.h"
#include "unitdata/gps.h"
#include "unitdata/rtc.h"
#include "unitdata/settings.h"

TEST(NavTexts, TimeToGoAndArrivalNeedGroundSpeedAndAFix)
{
    cfg_set_defaults();
    struct Case { int km, mph, valid; const char *ete; uint32_t seconds; };
    const Case cases[] = {{200, 100, 1, "1:14", 4440}, {20000, 100, 1, "--:--", 124 * 3600 + 16 * 60},
                          {200, 0, 1, "--:--", 0},     {200, 100, 0, "--:--", 0},
                          {0, 100, 1, "0:00", 0}};
    for (auto c : cases) {
        g_nav_distance_km = c.km;
        g_gps_speed_mph = uint16_t(c.mph);
        g_gps_valid = uint8_t(c.valid);
        char text[8];
        nav_format_ete(text);
        EXPECT_STREQ(text, c.ete) << c.km << " km at " << c.mph;
        EXPECT_EQ(g_nav_ete_seconds, c.seconds) << c.km << " km at " << c.mph;
    }
    g_local_seconds = 12 * 3600 + 50 * 60;
    g_nav_distance_km = 200;
    g_gps_speed_mph = 100;
    g_gps_valid = 1;
    char ete[8], eta[8];
    nav_format_ete(ete);
    nav_format_eta(eta);
    EXPECT_STREQ(eta, "14:04");
    g_gps_valid = 0;
    nav_format_eta(eta);
    EXPECT_STREQ(eta, "--:--");
    EXPECT_EQ(g_nav_ete_seconds, 0u);
}

TEST(NavTexts, DistanceInThePilotsUnit)
{
    cfg_set_defaults();
    const int32_t expected[3] = {62, 100, 53};
    for (uint8_t unit = 0; unit < 3; unit++) {
        g_settings.speed_unit = unit;
        EXPECT_EQ(nav_distance_to_unit(100), expected[unit]) << int(unit);
    }
}
