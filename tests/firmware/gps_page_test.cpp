#include <gtest/gtest.h>

#include "display/gps_page.h"
#include "unitdata/gps.h"
#include "unitdata/settings.h"

TEST(GpsTexts, TrackTrueOrMagneticWithoutAFixDashed)
{
    cfg_set_defaults();
    g_gps_track = 123;
    g_gps_track_mag = 120;
    struct Case { int mode, valid; const char *text; };
    const Case cases[] = {{1, 1, "123\xB0T"}, {0, 1, "120\xB0M"}, {1, 0, "---\xB0T"}, {0, 0, "---\xB0M"}};
    for (auto c : cases) {
        g_settings.heading_mode = uint8_t(c.mode);
        g_gps_valid = uint8_t(c.valid);
        char text[GPS_TRACK_TEXT_SIZE];
        gps_format_track(text);
        EXPECT_STREQ(text, c.text);
    }
    g_gps_valid = 0;
}
