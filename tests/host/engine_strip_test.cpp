// The engine strip alone, drawn into a clear frame beside an empty flight display, against golden
// pictures in tests/golden/ (EFIS_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/output_files.h"
#include "display/engine_gauges.h"
#include "display/engine_page.h"
#include "display/main_display.h"
#include "gfx/draw.h"
#include "host/core/png_image.h"
#include "tests/firmware/engine_fixture.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/air_data.h"
#include "unitdata/unit_state.h"

namespace {

// Draws the engine strip from fixed sensor and state globals and checks the picture against golden
// PNGs. SetUp layers these values over the fresh-frame and engine fixtures, and each test may
// change more of them before calling settle, so that the engine, aux-slot and fuel-pressure passes
// have run before drawing. expect_strip clears the frame, draws only the strip and compares its
// RGB with the golden. any_pixel_left_of_strip checks that nothing was drawn in columns 0 to 339.
class EngineStripTest : public FreshFrameTest<EngineTest> {
protected:
    void SetUp() override
    {
        FreshFrameTest::SetUp();
        g_main_page_index = 1;
        g_kova_on = 1;
        g_blink = 1;
        g_flash = 0;
        g_strip_shows_cht = 0;
        g_egt_scan_index = 0;
        g_cht_scan_index = 2;
        g_rotor_rpm = 500;
        g_rotor_percent = 50;
        g_volts = 138;
        g_oat = 15;
        g_sensor_rpm = 600;
        g_sensor_map = 1450;
        g_sensor_flow1 = 100;
        g_sensor_tank1 = 520;
        g_sensor_aux1 = 249;
        g_sensor_aux2 = 380;
        g_sensor_aux3 = 389;
        g_sensor_aux4 = 228;
        const int16_t tc[12] = {650, 700, 90, 95, 720, 690, 110, 120, 135, 80, 100, 105};
        for (int i = 0; i < 12; i++)
            g_sensor_tc[i] = tc[i];
    }

    void TearDown() override
    {
        // Only the engine fixture's teardown is called; the page index and rotor values set in
        // SetUp are then put back to zero so later tests do not inherit them.
        EngineTest::TearDown();
        g_main_page_index = 0;
        g_rotor_rpm = g_rotor_percent = 0;
    }

    static void settle()
    {
        // Sixty rounds of the three passes, so the strip shows what these passes leave after many
        // rounds rather than after the first.
        for (int i = 0; i < 60; i++) {
            engine_pass();
            ems_aux_slots_pass();
            ems_fuel_press_current_pass();
        }
    }

    static void expect_strip(const char *name)
    {
        gfx_clear_screen();
        ems_engine_strip();
        const std::string golden = std::string(EFIS_SOURCE_DIR) + "/tests/golden/" + name;
        // With EFIS_UPDATE_GOLDEN set, the drawn frame becomes the new golden and nothing is
        // compared; the assertion takes an empty string from write_outputs as success.
        if (std::getenv("EFIS_UPDATE_GOLDEN")) {
            ASSERT_EQ(write_outputs({{golden, [](int fd) { return png_write_frame(fd, g_frame_buffer); }}}), "");
            return;
        }
        int w = 0, h = 0;
        std::vector<uint8_t> want;
        std::string why;
        ASSERT_TRUE(png_read_rgb(golden, w, h, want, why)) << golden << ": " << why;
        // The whole frame must match byte for byte; on any difference the frame is saved as the
        // golden's name plus .actual.png, next to the golden, and the golden itself is left alone.
        if (frame_rgb(g_frame_buffer) != want) {
            write_outputs({{golden + ".actual.png", [](int fd) { return png_write_frame(fd, g_frame_buffer); }}});
            FAIL() << "the strip differs from " << golden << " (frame written to " << golden << ".actual.png)";
        }
    }

    static bool any_pixel_left_of_strip()
    {
        // Scans every row for a nonzero pixel in columns 0 to 339; the frame was cleared before
        // drawing, so any hit means the strip drew outside its own area.
        for (int y = 0; y < GFX_HEIGHT; y++)
            for (int x = 0; x < 340; x++)
                if (g_frame_buffer[x + GFX_WIDTH * y])
                    return true;
        return false;
    }
};

} // namespace

TEST_F(EngineStripTest, FactorySettingsShowMapRpmEgtFuelAndTheFirstTwoSlots)
{
    settle();
    expect_strip("engine_strip_defaults.png");
    EXPECT_FALSE(any_pixel_left_of_strip());
}

TEST_F(EngineStripTest, TwelveChannelsWithAlarmsShowTheChtPhaseAndTheOtherSlots)
{
    g_settings.egt_channels = 6;
    g_settings.cht_channels = 6;
    g_settings.rpm2_display = 0;
    g_strip_shows_cht = 1;
    g_cht_scan_index = 8;
    g_flash = 1;
    g_sensor_rpm = 260;
    g_sensor_tank1 = 850;
    g_sensor_aux3 = 1500;
    g_sensor_aux4 = 4000;
    g_settings.aux_current[3].gain = 200;
    settle();
    expect_strip("engine_strip_alarms.png");
    EXPECT_FALSE(any_pixel_left_of_strip());
}

TEST_F(EngineStripTest, CruiseModeKeepsTheDeviationBarsInsideTheStrip)
{
    for (int i = 0; i < 4; i++)
        g_egt_reference[i] = 600;
    g_cruise_mode = 1;
    g_blink = 0;
    settle();
    expect_strip("engine_strip_cruise.png");
    EXPECT_FALSE(any_pixel_left_of_strip());
    // After the golden check, the CHT phase is drawn as well and only checked for staying right of
    // column 340, with no golden of its own.
    g_strip_shows_cht = 1;
    gfx_clear_screen();
    ems_engine_strip();
    EXPECT_FALSE(any_pixel_left_of_strip());
}

TEST_F(EngineStripTest, RemoteEngineUnitOffCrossesOutTheStrip)
{
    g_kova_on = 0;
    settle();
    gfx_clear_screen();
    ems_engine_strip();
    // This case has no golden: two points on row 25, at x 370 and x 450, must both hold the value
    // 247.
    EXPECT_EQ(g_frame_buffer[370 + GFX_WIDTH * 25], 247);
    EXPECT_EQ(g_frame_buffer[450 + GFX_WIDTH * 25], 247);
}
