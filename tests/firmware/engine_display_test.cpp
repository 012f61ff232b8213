/*
 * Renders the engine page, the engine strip and the fuel widgets into the frame buffer, then
 * checks colours at chosen pixels or counts of pixels in regions. The fixture pairs a fresh frame
 * buffer with EngineTest's factory settings. It starts on main page 5 with the remote engine unit
 * on and the blink phase on, and its TearDown also resets the page and the rotor values. Several
 * tests pass empty or extreme settings and check only that drawing stays inside its block or
 * finishes.
 */
#include <cstring>

#include "display/engine_gauges.h"
#include "display/engine_page.h"
#include "display/fuel_widgets.h"
#include "display/main_display.h"
#include "gfx/draw.h"
#include "tests/firmware/engine_fixture.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/unit_state.h"

namespace {

// Palette indices the drawn pixels are compared against.
constexpr uint8_t WHITE = 15, RED = 247, YELLOW = 249, GREY = 250, GREEN = 252;

class EngineDisplayTest : public FreshFrameTest<EngineTest> {
protected:
    void SetUp() override
    {
        FreshFrameTest::SetUp();
        g_main_page_index = 5;
        g_kova_on = 1;
        g_blink = 1;
    }

    void TearDown() override
    {
        EngineTest::TearDown();
        g_main_page_index = 0;
        g_rotor_rpm = g_rotor_percent = 0;
    }

    // Clears the buffer, loads g_hbar with a fixed placement followed by the value, maximum,
    // minimum and four limits in that order, and draws it, so each case sees only its own bar.
    static void bar(int32_t value, int32_t max, int32_t min, int32_t la, int32_t lc, int32_t hc, int32_t ha)
    {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_hbar = {100, 100, 100, 10, value, max, min, la, lc, hc, ha};
        ems_hbar();
    }
};

} // namespace

TEST_F(EngineDisplayTest, RangeBarBandsFollowTheLimitsAndThePointerStaysNearTheBar)
{
    struct Case { int32_t value; int pointer_x; };
    // 0..100 over 100 pixels: red below 10, yellow below 20, green to 80, yellow to 90, red above
    const Case cases[] = {{50, 150}, {-40, 102}, {0, 102}, {100, 200}, {500, 202}};
    for (auto c : cases) {
        bar(c.value, 100, 0, 10, 20, 80, 90);
        // The probes at x 105, 115, 140, 185 and 195 are values 5, 15, 40, 85 and 95, one inside
        // each band.
        EXPECT_EQ(at(105, 105), RED);
        EXPECT_EQ(at(115, 105), YELLOW);
        EXPECT_EQ(at(140, 105), GREEN);
        EXPECT_EQ(at(185, 105), YELLOW);
        EXPECT_EQ(at(195, 105), RED);
        // The pointer is looked for at y 97 and y 113, above and below the bar's rows.
        EXPECT_EQ(at(c.pointer_x, 97), WHITE) << "value " << c.value;
        EXPECT_EQ(at(c.pointer_x, 113), WHITE) << "value " << c.value;
    }
}

TEST_F(EngineDisplayTest, RangeBarWithoutRangeOrWithLimitsOutsideItStaysOnTheBar)
{
    struct Case { int32_t max, min, la, lc, hc, ha; };
    // Zero range, reversed range, limits far outside 0..100 and the int32 extremes must not push
    // any pixel outside x 98 to 204, y 97 to 113.
    const Case cases[] = {{50, 50, 10, 20, 80, 90}, {0, 100, 10, 20, 80, 90}, {100, 0, -5000, -3000, 3000, 90000},
                          {100, 0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}};
    for (auto c : cases) {
        bar(50, c.max, c.min, c.la, c.lc, c.hc, c.ha);
        int outside = 0;
        for (int y = 0; y < GFX_HEIGHT; y++)
            for (int x = 0; x < GFX_WIDTH; x++)
                if (at(x, y) && (x < 98 || x > 204 || y < 97 || y > 113))
                    outside++;
        EXPECT_EQ(outside, 0) << "max " << c.max << " min " << c.min;
    }
}

TEST_F(EngineDisplayTest, GraphsWithoutChannelsOrRangeDrawWithoutDividingByZero)
{
    struct Case { uint8_t egt, cht; uint8_t lean, cruise; uint16_t max; };
    // Each row pairs EGT and CHT channel counts from 0 to 12 with lean or cruise mode and a
    // display maximum. Both page 1's strip and page 5 are drawn for every row.
    const Case cases[] = {{0, 0, 0, 1, 850}, {0, 4, 0, 1, 850}, {4, 0, 1, 0, 850}, {12, 0, 0, 1, 400},
                          {6, 6, 0, 0, 400}, {0, 12, 0, 0, 850}, {12, 12, 0, 0, 850}};
    for (auto c : cases) {
        g_settings.egt_channels = c.egt;
        g_settings.cht_channels = c.cht;
        g_settings.egt_display_max = c.max;   // 400 is the display min: no range
        // CHT gets a maximum of 0 in the same rows, so both graphs lose their range together.
        g_settings.cht_display_max = c.max == 400 ? 0 : 150;
        g_lean_mode = c.lean;
        g_cruise_mode = c.cruise;
        for (uint8_t page : {1, 5}) {
            g_main_page_index = page;
            if (page == 5)
                scr_engine_page();
            else
                ems_engine_strip();
        }
    }
    // Reaching this line is the whole check; a division by zero would end the run first.
    SUCCEED();
}

TEST_F(EngineDisplayTest, RemoteEngineUnitOffCrossesOutTheEnginePage)
{
    // With the unit on, (50, 50) is not red. With g_kova_on cleared, a red cross passes through it
    // and through (429, 50).
    scr_engine_page();
    EXPECT_NE(at(50, 50), RED);
    g_kova_on = 0;
    scr_engine_page();
    EXPECT_EQ(at(50, 50), RED);
    EXPECT_EQ(at(429, 50), RED);
}

TEST_F(EngineDisplayTest, FuelQuantitiesInTheFuelUnit)
{
    struct Case { uint8_t unit, resolution; int32_t value; const char *text, *suffix; };
    // Units 0 and 4 show litres, and units 1 and 5 show gallons. Unit 0 shows tenths only with the
    // resolution set, while unit 1 shows them even at resolution 0 (452 to 45.2). Unit 5 turns 7
    // into 0.7, and unit 6 writes nothing.
    const Case cases[] = {{0, 0, 45, "45", "L"}, {0, 1, 452, "45.2", "L"}, {1, 0, 452, "45.2", "G"},
                          {4, 0, 7, "7", "L"}, {5, 1, 7, "0.7", "G"}, {6, 0, 45, "", ""}};
    for (auto c : cases) {
        g_settings.fuel_unit = c.unit;
        g_settings.tank_litre_resolution = c.resolution;
        // Starting from "x" means an empty result proves the function wrote a terminator. The text
        // is then emptied so the suffix is checked on its own.
        char text[16] = "x";
        ems_format_fuel(text, c.value);
        EXPECT_STREQ(text, c.text);
        text[0] = 0;
        ems_append_fuel_unit(text);
        EXPECT_STREQ(text, c.suffix);
    }
}

TEST_F(EngineDisplayTest, FailedTankSenderBlinksFailInARedBox)
{
    g_tank1_fault = 1;
    g_tank1_level = 5;   // below the alarm: the failure wins
    g_blink = 1;
    ems_fuel_flow_level();
    // With blink on, over 100 red pixels form the box. With blink off, the area holds no red and
    // no white digits, so the failure replaces the contents instead of drawing over them.
    EXPECT_GT(count(400, 194, 479, 212, RED), 100);
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    g_blink = 0;
    ems_fuel_flow_level();
    EXPECT_EQ(count(400, 185, 479, 216, RED), 0);
    EXPECT_EQ(count(400, 185, 479, 194, WHITE), 0);   // nothing where the contents go
}

TEST_F(EngineDisplayTest, TankContentsAtTheAlarmLevelAreOnlyACaution)
{
    struct Case { uint16_t level; uint8_t box; };
    // Level 9 gives a red box, 10 through 19 give yellow, and 20 gives none.
    const Case cases[] = {{9, RED}, {10, YELLOW}, {19, YELLOW}, {20, 0}};
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_tank1_level = c.level;
        ems_fuel_flow_level();
        // the box row just above the digits
        int red = count(410, 189, 479, 190, RED), yellow = count(410, 189, 479, 190, YELLOW);
        EXPECT_EQ(red > 0, c.box == RED) << "level " << c.level;
        EXPECT_EQ(yellow > 0, c.box == YELLOW) << "level " << c.level;
    }
}

TEST_F(EngineDisplayTest, PressureOnlySystemDrawsNothingInTheStrip)
{
    // Type 9 draws nothing on page 1. On page 5 it shows the fuel-pressure label unless
    // fuel_press_display is 0. A count equal to GFX_PIXELS means every pixel is still 0.
    g_fuel_system_type = 9;
    g_main_page_index = 1;
    ems_fuel_widgets();
    EXPECT_EQ(count(0, 0, 479, 271, 0), GFX_PIXELS);
    g_main_page_index = 5;
    ems_fuel_widgets();
    EXPECT_GT(count(280, 180, 479, 200, GREY), 0);   // "FUEL PRESSURE"
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    g_settings.fuel_press_display = 0;
    ems_fuel_widgets();
    EXPECT_EQ(count(0, 0, 479, 271, 0), GFX_PIXELS);
}

TEST_F(EngineDisplayTest, EveryFuelSystemTypeDrawsInsideItsBlock)
{
    // Every type from 0 to 15, with flow 2 above flow 1 in mode 1, must keep its pixels at or
    // right of x0 and between y0 and y1. That is x 280 and y 130 to 271 on page 5, and x 340 and y
    // 110 to 180 on page 1.
    for (uint8_t type = 0; type <= 15; type++) {
        g_fuel_system_type = type;
        g_fuel_flow1 = 100;
        g_fuel_flow2 = 300;   // a negative net flow in differential mode
        g_settings.flow_mode = 1;
        for (uint8_t page : {1, 5}) {
            std::memset(g_frame_buffer, 0, GFX_PIXELS);
            g_main_page_index = page;
            ems_fuel_widgets();
            int x0 = page == 5 ? 280 : 340, y0 = page == 5 ? 130 : 110, y1 = page == 5 ? 271 : 180;
            int lit_outside = 0;
            for (int y = 0; y < GFX_HEIGHT; y++)
                for (int x = 0; x < GFX_WIDTH; x++)
                    if (at(x, y) && (x < x0 || y < y0 || y > y1))
                        lit_outside++;
            EXPECT_EQ(lit_outside, 0) << "type " << int(type) << " page " << int(page);
        }
    }
}
