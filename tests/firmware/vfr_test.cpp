/*
 * Checks the VFR instrument drawing: the needle angle functions for airspeed, vertical speed, g
 * and altitude, and the boxes, labels and panels drawn around them. Each case sets the globals a
 * routine reads, clears the screen and draws. It then checks either one pixel's colour or a text
 * string at a fixed position. Highlight fills are tested with g_blink at both 1 and 0, since they
 * appear only while it is 1. The fixture zeroes readings, alarms and page state before each test
 * and resets the panel, goto and flight flags afterwards.
 */
#include <climits>

#include "display/dial_gauges.h"
#include "display/engine_gauges.h"
#include "display/main_display.h"
#include "display/flight_boxes.h"
#include "display/vfr_pages.h"
#include "display/vfr_readouts.h"
#include "nav/nav_state.h"
#include "tests/firmware/instrument_fixture.h"
#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/flight_log.h"
#include "unitdata/fuel_system.h"
#include "unitdata/gps.h"
#include "unitdata/minmax.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

namespace {

// These are the palette indices that the pixel and text checks compare against.
constexpr uint8_t BLACK = 0, WHITE = 15, RED = 247, MAGENTA = 248, YELLOW = 249, GREY = 250;

class VfrTest : public InstrumentTest {
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        g_blink = 1;
        g_alarm_flags = 0;
        g_flight_running = 0;
        g_ias = 0;
        g_vsi = g_vsi_disp = 0;
        g_gforce = 0;
        g_baro_alt_disp = 0;
        g_gps_fix = 1;
        g_gps_valid = 0;
        g_compass_present = 1;
        g_goto_active = 0;
        g_co_link_ok = 0;
        g_vfr_panel = 0;
        g_minmax.gforce_min = g_minmax.gforce_max = 30;   // marks out of the way of the needle
    }
    void TearDown() override
    {
        g_vfr_panel = 0;
        g_goto_active = 0;
        g_flight_running = 0;
        InstrumentTest::TearDown();
    }
};

// The needle of each dial, by value: its screen angle and a pixel near its tip.
struct NeedleCase {
    int value;
    // Angles turn clockwise on screen: 0 points right, 90 down, 180 left and 270 up, as the VSI
    // cases show.
    int angle;
    int x, y;
};

TEST_F(VfrTest, AirspeedNeedleRunsClockwiseFromTheTopAndPinsAt340Degrees)
{
    // span 250 mph at 330 degrees; the tip pixel is 55 pixels out from (87, 67)
    const NeedleCase cases[] = {{0, 270, 87, 12},    {125, 75, 101, 120}, {250, 240, 60, 20},
                                {258, 250, 69, 16},  {400, 250, 69, 16},  {65535, 250, 69, 16}};
    // 125 mph is 165 degrees past the top, and 270 + 165 wraps to 75. 258 reaches 340 past the
    // top, which is 250 on screen, and every faster value stays there.
    for (auto c : cases) {
        EXPECT_EQ(ins_asi_needle_angle(uint16_t(c.value)), c.angle) << "ias " << c.value;
        // Clearing before each draw keeps the previous case's needle from lighting the checked
        // pixel.
        clear();
        g_ias = uint16_t(c.value);
        ins_asi_dial(87, 67);
        EXPECT_EQ(at(c.x, c.y), WHITE) << "ias " << c.value;
    }
}

TEST_F(VfrTest, VsiNeedleLeftAtZeroOverTheTopInAClimbAndPinnedAtThreeOClock)
{
    // ft/min, scale 1: 2000 ft/min full scale; tip pixel 58 out from (240, 67)
    const NeedleCase cases[] = {{0, 180, 182, 67},     {1000, 270, 240, 9},  {-1000, 90, 240, 125},
                                {2000, 0, 298, 67},    {5000, 0, 298, 67},   {-5000, 0, 298, 67},
                                {SHRT_MIN, 0, 298, 67}};
    // Climbs turn clockwise from 180 through 270, and descents turn anticlockwise through 90. Both
    // reach 0 at full scale, so every larger magnitude, SHRT_MIN included, pins at three o'clock.
    for (auto c : cases) {
        EXPECT_EQ(ins_vsi_needle_angle(int16_t(c.value)), c.angle) << "vsi " << c.value;
        clear();
        g_vsi_disp = int16_t(c.value);
        ins_vsi_dial(1, 240, 67);
        EXPECT_EQ(at(c.x, c.y), WHITE) << "vsi " << c.value;
    }
}

TEST_F(VfrTest, VsiFullScaleFollowsUnitAndScale)
{
    struct Case { uint8_t unit, scale; int full; };
    // Unit 1 halves unit 0's full scale, and a scale of 9 reads like scale 1.
    const Case cases[] = {{0, 0, 1000}, {0, 1, 2000}, {0, 2, 4000}, {0, 9, 2000},
                          {1, 0, 500},  {1, 1, 1000}, {1, 2, 2000}, {1, 9, 1000}};
    for (auto c : cases) {
        g_settings.vsi_unit = c.unit;
        g_settings.vsi_scale = c.scale;
        EXPECT_EQ(ins_vsi_full_scale(), c.full) << "unit " << int(c.unit) << " scale " << int(c.scale);
        // every scale draws within the frame, and the needle pins at three o'clock
        EXPECT_EQ(ins_vsi_needle_angle(int16_t(c.full + 1)), 0);
        ins_vsi_dial(0, 267, 217);
    }
}

TEST_F(VfrTest, GMeterNeedlePinsBeyondMinusThreeAndSixWhileTheNumberShowsTheTrueValue)
{
    // tip pixel 48 out from (380, 217)
    const NeedleCase cases[] = {{0, 144, 342, 245},  {10, 180, 332, 217}, {60, 0, 428, 217},
                                {99, 0, 428, 217},   {-30, 36, 418, 245}, {-99, 36, 418, 245}};
    // The needle turns 36 degrees per 10: 0 sits at 144 and 10 at 180. So 60 reaches 360, read as
    // 0, and -30 reaches 36; values beyond either end stay there.
    for (auto c : cases) {
        EXPECT_EQ(ins_g_angle(int16_t(c.value)), c.angle) << "g " << c.value;
        clear();
        g_gforce = int16_t(c.value);
        ins_g_meter(380, 217);
        EXPECT_EQ(at(c.x, c.y), WHITE) << "g " << c.value;
    }
    // At 99 the needle is pinned at 6.0, yet the readout still shows +9.9.
    g_gforce = 99;
    clear();
    ins_g_meter(380, 217);
    EXPECT_TRUE(shows_text(343, 253, "+9.9", 12, GFX_ALIGN_RIGHT, WHITE));
}

TEST_F(VfrTest, AltimeterHandsTurnOncePerTenThousandThousandAndHundredFeet)
{
    struct Case { int32_t alt; int tens, thousands, hundreds; };
    const Case cases[] = {{0, 270, 270, 270},         {500, 271, 288, 90},     {10000, 306, 270, 270},
                          {9999, 305, 269, 269},      {15000, 324, 90, 270},   {20000, 342, 270, 270},
                          {-500, 269, 270, 270},      {100000, 270, 270, 270}, {INT32_MIN, 329, 270, 270}};
    // Fractions truncate. At 500 ft the tens hand is at 271.8, truncated to 271, the thousands
    // hand at 288 and the hundreds hand at 90. 9999 ft gives 305 and 269, one below the 306 and
    // 270 of 10000 ft.
    for (auto c : cases) {
        EXPECT_EQ(ins_altimeter_hand_angle(c.alt, 0), c.tens) << "alt " << c.alt;
        EXPECT_EQ(ins_altimeter_hand_angle(c.alt, 1), c.thousands) << "alt " << c.alt;
        EXPECT_EQ(ins_altimeter_hand_angle(c.alt, 2), c.hundreds) << "alt " << c.alt;
    }
    // at exactly 10000 ft the thousands hand stands at the top, as at 0
    g_baro_alt_disp = 10000;
    ins_altimeter_dial(393, 67);
    // The pixel 44 above the centre lies on the upright thousands hand.
    EXPECT_EQ(at(393, 67 - 44), WHITE);
}

TEST_F(VfrTest, AirspeedLabelsRoundHalfUpToTens)
{
    struct Case { uint16_t span; int angle; const char *text; };
    // With span 300, 40 degrees is 300 × 40 / 330, about 36.4, labelled 40. With span 250 it is
    // about 30.3, labelled 30.
    const Case cases[] = {{250, 40, "30"}, {300, 40, "40"}, {300, 280, "250"}, {300, 240, "220"}, {0, 320, "0"}};
    for (auto c : cases) {
        g_settings.asi_span = c.span;
        clear();
        ins_asi_label(c.angle, 100, 100, 0, 0, GFX_ALIGN_LEFT);
        EXPECT_TRUE(shows_text(100, 100, c.text, 8, GFX_ALIGN_LEFT, GREY)) << "span " << c.span << " at " << c.angle;
    }
}

TEST_F(VfrTest, AirspeedNumberYellowAboveVnoRedBeyondVneOrBelowVs1InFlight)
{
    // Vs1 30, Vno 180, Vne 220; the box's bottom row is 91 below the dial centre
    struct Case { uint16_t ias; uint8_t flying, blink, fill; };
    // Yellow starts one above Vno at 181, and red starts one above Vne at 221, but only while
    // g_blink is 1. An airspeed of 29 is red only while a flight is running.
    const Case cases[] = {{180, 0, 1, BLACK}, {181, 0, 1, YELLOW}, {220, 0, 1, YELLOW}, {221, 0, 1, RED},
                          {221, 0, 0, BLACK}, {29, 0, 1, BLACK},   {29, 1, 1, RED},     {30, 1, 1, BLACK}};
    for (auto c : cases) {
        g_ias = c.ias;
        g_flight_running = c.flying;
        g_blink = c.blink;
        clear();
        ins_asi_dial(87, 67);
        EXPECT_EQ(at(87, 67 + 91), c.fill) << "ias " << c.ias << " flying " << int(c.flying);
    }
}

TEST_F(VfrTest, ZeroOrHugeSpeedSettingsDrawWithinTheFrame)
{
    struct Case { uint16_t span, vs0, vs1, vfe, vno, vne; uint8_t fill; };
    // The dial must still draw within the frame with zero span, limits at 65535 or 0, limits in
    // reverse order, units of 9, and airspeed and altitude at their maximums. The airspeed box is
    // red in every case except where Vne is 65535.
    const Case cases[] = {{0, 20, 30, 50, 180, 220, RED}, {250, 65535, 65535, 65535, 65535, 65535, BLACK},
                          {1, 0, 0, 0, 0, 0, RED}, {250, 220, 180, 50, 30, 20, RED}};
    for (auto c : cases) {
        SettingsRecord &s = g_settings;
        s.asi_span = c.span;
        s.vs0 = c.vs0;
        s.vs1 = c.vs1;
        s.vfe = c.vfe;
        s.vno = c.vno;
        s.vne = c.vne;
        s.speed_unit = 9;
        s.altitude_unit = 9;
        g_ias = 65535;
        g_baro_alt_disp = INT32_MAX;
        clear();
        ins_asi_dial(87, 67);
        ins_altimeter_dial(5, 265);
        EXPECT_EQ(at(87, 67 + 91), c.fill) << "span " << c.span << " vne " << c.vne;
    }
}

TEST_F(VfrTest, VoltsBoxBlinksItsRedAndYellowHighlightsOneUnitPastEachLimit)
{
    // alarms below 10.0 and above 15.0 V, cautions below 11.0 and above 14.0 V
    struct Case { uint16_t volts; uint8_t blink; uint8_t fill, ink; const char *text; };
    // Yellow covers 10.0 to 10.9 and 14.1 to 15.0, with black text. Red, below 10.0 or above 15.0,
    // keeps white text. With g_blink 0 neither fill is drawn and the text is white.
    const Case cases[] = {{99, 1, RED, WHITE, "9.9"},     {100, 1, YELLOW, BLACK, "10.0"},
                          {109, 1, YELLOW, BLACK, "10.9"}, {110, 1, BLACK, WHITE, "11.0"},
                          {140, 1, BLACK, WHITE, "14.0"},  {141, 1, YELLOW, BLACK, "14.1"},
                          {150, 1, YELLOW, BLACK, "15.0"}, {151, 1, RED, WHITE, "15.1"},
                          {99, 0, BLACK, WHITE, "9.9"},    {141, 0, BLACK, WHITE, "14.1"}};
    for (auto c : cases) {
        g_volts = c.volts;
        g_blink = c.blink;
        clear();
        ins_volts_box(115, 165);
        EXPECT_EQ(at(113, 166), c.fill) << "volts " << c.volts << " blink " << int(c.blink);
        EXPECT_TRUE(shows_text(115, 165, c.text, 8, GFX_ALIGN_LEFT, c.ink)) << "volts " << c.volts;
    }
}

TEST_F(VfrTest, DataPanelOatAlarmHonoursItsSwitches)
{
    SettingsRecord &s = g_settings;
    s.oat_unit = 0;
    s.oat_low_alarm = -10;
    s.oat_high_alarm = 40;
    struct Case { int16_t oat; uint8_t low_on, high_on, fill; const char *text; };
    // The alarm needs a reading past the limit, not at it, and that side's switch on. An OAT of
    // 151 shows dashes and no fill.
    const Case cases[] = {{-11, 1, 1, RED, "-11"}, {-10, 1, 1, BLACK, "-10"}, {-11, 0, 1, BLACK, "-11"},
                          {41, 1, 1, RED, "41"},   {40, 1, 1, BLACK, "40"},   {41, 1, 0, BLACK, "41"},
                          {151, 0, 0, BLACK, "---"}};
    for (auto c : cases) {
        g_oat = c.oat;
        s.oat_low_alarm_on = c.low_on;
        s.oat_high_alarm_on = c.high_on;
        clear();
        ins_data_panel();
        EXPECT_EQ(at(113, 181), c.fill) << "oat " << c.oat;
        EXPECT_TRUE(shows_text(115, 180, c.text, 8, GFX_ALIGN_LEFT, WHITE)) << "oat " << c.oat;
    }
}

TEST_F(VfrTest, DataPanelRatioRowReadsGlideAtZeroVerticalSpeed)
{
    struct Case { int16_t vsi; const char *label; };
    // Zero and descending vertical speeds give the glide label; only a climb gives the climb
    // label.
    const Case cases[] = {{0, "Glide Ratio:"}, {-10, "Glide Ratio:"}, {10, "Climb Ratio:"}};
    for (auto c : cases) {
        g_vsi = c.vsi;
        clear();
        ins_data_panel();
        EXPECT_TRUE(shows_text(0, 195, c.label, 8, GFX_ALIGN_LEFT, GREY)) << "vsi " << c.vsi;
    }
}

TEST_F(VfrTest, ExpiredMaintenanceAndAirframeTimersBlinkRed)
{
    struct Case { uint16_t hours; uint8_t minutes, blink, fill; };
    // Only 0 hours and 0 minutes counts as expired; one minute or one hour left keeps the plain
    // background.
    const Case cases[] = {{0, 0, 1, RED}, {0, 0, 0, BLACK}, {0, 1, 1, BLACK}, {1, 0, 1, BLACK}};
    for (auto c : cases) {
        g_maint_timer = g_airframe_timer = c.hours;
        g_maint_minutes = g_airframe_minutes = c.minutes;
        g_blink = c.blink;
        clear();
        ins_times_panel();
        EXPECT_EQ(at(113, 241), c.fill) << "maintenance " << c.hours << ":" << int(c.minutes);
        EXPECT_EQ(at(113, 256), c.fill) << "airframe " << c.hours << ":" << int(c.minutes);
    }
}

TEST_F(VfrTest, SmallReadoutsShowDashesWithoutTheirInputs)
{
    struct Case { uint8_t gps_valid; int16_t oat_c; const char *gs, *da; };
    // Ground speed shows dashes while GPS is invalid. Density altitude shows dashes once g_oat_c
    // reaches 100 or -100, and shows its value at 99 and -99.
    const Case cases[] = {{0, 20, "---", "1234"}, {1, 99, "120", "1234"}, {1, 100, "120", "-----"},
                          {1, -100, "120", "-----"}, {1, -99, "120", "1234"}};
    g_gps_speed = 120;
    g_density_alt = 1234;
    for (auto c : cases) {
        g_gps_valid = c.gps_valid;
        g_oat_c = c.oat_c;
        clear();
        ins_gs_box(15, 0);
        ins_density_alt_box(165, 0);
        EXPECT_TRUE(shows_text(15, 15, c.gs, 8, GFX_ALIGN_CENTRE, WHITE)) << c.gs;
        EXPECT_TRUE(shows_text(165, 15, c.da, 8, GFX_ALIGN_CENTRE, WHITE)) << c.da;
    }
}

TEST_F(VfrTest, GpsFixLabelAcquiringInRedUntilAFix)
{
    struct Case { uint8_t fix; const char *text; uint8_t colour; };
    // Only fixes 2 and 3 show their kind, in white; 0, 1 and any other value, 9 here, show AQ in
    // red.
    const Case cases[] = {{0, "AQ", RED}, {1, "AQ", RED}, {2, "2D", WHITE}, {3, "3D", WHITE}, {9, "AQ", RED}};
    for (auto c : cases) {
        g_gps_fix = c.fix;
        clear();
        ins_gps_fix_label(450, 5);
        EXPECT_TRUE(shows_text(450, 5, c.text, 8, GFX_ALIGN_LEFT, c.colour)) << "fix " << int(c.fix);
    }
}

TEST_F(VfrTest, HeadingBoxCrossedOutWithoutItsSource)
{
    struct Case { uint8_t display, compass, gps_valid; uint8_t corner, digits; };
    // Display 1 is crossed out without a compass, and display 2 without valid GPS, whatever the
    // other source. The digits are white for 1 and magenta for 2, and are checked only when the
    // box is not crossed out.
    const Case cases[] = {{1, 1, 0, GREY, WHITE}, {1, 0, 1, RED, WHITE}, {2, 0, 1, GREY, MAGENTA},
                          {2, 1, 0, RED, MAGENTA}};
    g_heading = g_heading_mag = 75;
    for (auto c : cases) {
        g_settings.compass_display = c.display;
        g_compass_present = c.compass;
        g_gps_valid = c.gps_valid;
        clear();
        ins_heading_box(197, 170);
        EXPECT_EQ(at(197, 170), c.corner) << "display " << int(c.display);
        if (c.corner == GREY) {
            EXPECT_TRUE(shows_fixed(201, 172, "075", 20, c.digits)) << "display " << int(c.display);
        }
    }
}

TEST_F(VfrTest, CarbonMonoxideBoxBlinksRedWithItsAlarm)
{
    g_sensor_co_ppm = 42;
    struct Case { uint32_t flags; uint8_t blink, fill; };
    // The fill needs both the alarm bit and g_blink at 1; the ppm text stays white in all three
    // cases.
    const Case cases[] = {{ALARM_CO, 1, RED}, {ALARM_CO, 0, BLACK}, {0, 1, BLACK}};
    for (auto c : cases) {
        g_alarm_flags = c.flags;
        g_blink = c.blink;
        clear();
        ins_co_box(115, 240);
        EXPECT_EQ(at(113, 241), c.fill);
        EXPECT_TRUE(shows_text(115, 240, "42", 8, GFX_ALIGN_LEFT, WHITE));
    }
}

TEST_F(VfrTest, FuelAtWaypointBlinksRedBelowZeroAndIsAbsentWithoutGoto)
{
    g_fuel_endurance = 90;
    struct Case { uint8_t goto_active; int32_t fuel; uint8_t blink, fill; const char *text; };
    // Zero fuel is not red. Without a goto, the block from (0, 250) to (200, 271) holds only
    // black, 201 × 22 pixels counting both ends.
    const Case cases[] = {{1, -1, 1, RED, "-1"}, {1, -1, 0, BLACK, "-1"}, {1, 0, 1, BLACK, "0"}, {0, -1, 1, BLACK, ""}};
    for (auto c : cases) {
        g_goto_active = c.goto_active;
        g_fuel_at_destination = c.fuel;
        g_blink = c.blink;
        clear();
        ins_fuel_at_wpt(0, 255);
        EXPECT_EQ(at(113, 256), c.fill) << "fuel " << c.fuel;
        if (c.goto_active) {
            EXPECT_TRUE(shows_text(115, 255, c.text, 8, GFX_ALIGN_LEFT, WHITE)) << "fuel " << c.fuel;
        } else {
            EXPECT_EQ(count(0, 250, 200, 271, BLACK), 201 * 22);
        }
    }
}

TEST_F(VfrTest, PanelKeyChoiceSelectsTimesDataOrDialPanel)
{
    g_settings.nav_gforce_display = 1;
    struct Case { uint8_t page, panel, fuel_type; const char *label; };
    // Page 3 draws scr_vfr_page and page 4 the engine page. Panel 0 shows the times, panel 1 the
    // data rows with fuel endurance at row 225, panel 2 a dial with its G label, and panel 3
    // nothing. Fuel system type 5 leaves rows 225 to 271 blank, 201 × 47 pixels; panel 3 blanks
    // rows 160 to 271, 201 × 112 pixels.
    const Case cases[] = {{3, 0, 0, "Flight Time:"}, {3, 1, 0, "Volts:"},   {4, 0, 0, "Flight Time:"},
                          {4, 1, 0, "Volts:"},       {4, 1, 0, "Fuel Endur:"}, {4, 2, 0, nullptr},
                          {4, 1, 5, nullptr},        {4, 3, 0, nullptr}};
    for (auto c : cases) {
        g_vfr_panel = c.panel;
        g_fuel_system_type = c.fuel_type;
        clear();
        if (c.page == 3)
            scr_vfr_page();
        else
            scr_vfr_engine_page();
        const std::string what = "page " + std::to_string(c.page) + " panel " + std::to_string(c.panel);
        if (c.label) {
            const int y = std::string(c.label) == "Fuel Endur:" ? 225 : 165;
            EXPECT_TRUE(shows_text(0, y, c.label, 8, GFX_ALIGN_LEFT, GREY)) << what;
        } else if (c.panel == 1) {
            EXPECT_EQ(count(0, 225, 200, 271, BLACK), 201 * 47) << what << ": no fuel lines";
        } else if (c.panel == 2) {
            EXPECT_TRUE(shows_text(100, 209, "G", 8, GFX_ALIGN_CENTRE, GREY)) << what;
        } else {
            EXPECT_EQ(count(0, 160, 200, 271, BLACK), 201 * 112) << what << ": no panel";
        }
    }
    // The last draw was page 4 with panel 3, so this grey pixel belongs to the page, not to a
    // panel.
    EXPECT_EQ(at(340, 100), GREY) << "page 4's rule beside the engine strip";
}

TEST_F(VfrTest, CarbonMonoxideLineCrossedOutWhileItsLinkIsDown)
{
    g_settings.co_monitor = 1;
    g_vfr_panel = 1;
    // With the CO monitor on and panel 1 shown, the two pixels below the Aircraft Reg line are red
    // while the link is down and black once it is up.
    for (uint8_t link : {0, 1}) {
        g_co_link_ok = link;
        clear();
        scr_vfr_page();
        EXPECT_TRUE(shows_text(0, 225, "Aircraft Reg:", 8, GFX_ALIGN_LEFT, GREY));
        EXPECT_EQ(at(0, 242), link ? BLACK : RED) << "link " << int(link);
        EXPECT_EQ(at(0, 254), link ? BLACK : RED) << "link " << int(link);
    }
}

} // namespace
