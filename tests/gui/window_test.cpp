// The real simulator window, under a virtual X server.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QTabWidget>
#include <QTextBlock>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <QTest>
#include <QTimer>

#include "display/alarm_banner.h"
#include "display/screen.h"
#include "gfx/draw.h"
#include "host/core/controls.h"
#include "host/core/host.h"
#include "host/core/palette.h"
#include "host/core/serial_link.h"
#include "host/core/timer_tick.h"
#include "host/window/frm_main.h"
#include "host/window/gl_panel.h"
#include "host/window/leak_check.h"
#include "host/window/measure_fps.h"
#include "unitdata/hal.h"
#include "unitdata/nmea_buffers.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"

namespace {

// The system's steady clock as the tick clock, noting each reading: the window's timer reads it
// once a run, before it runs the ticks that have fallen due.
int64_t s_tick_clock_read = -1;   // ms

int64_t steady_ms_noted()
{
    using namespace std::chrono;
    s_tick_clock_read = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return s_tick_clock_read;
}

class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_form = new TfrmMain;
        s_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_form));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_form->PanelSurface()));
    }
    static void TearDownTestSuite()
    {
        delete s_form;
        s_form = nullptr;
    }
    void SetUp() override
    {
        g_key_event = 0;
    }

    template <class T> T *child(const char *name)
    {
        T *w = s_form->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The panel as the screen shows it, the form raised above any other test's window.
    static QImage shown_panel()
    {
        s_form->raise();
        QWindow *panel = s_form->PanelSurface();
        return panel->screen()->grabWindow(panel->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Frame-buffer pixels the panel shows in another colour than the palette's, and the bottom
    // row where it is not black: their count and the first few, or "" when there are none.
    static std::string mismatch(const QImage &shown)
    {
        if (shown.size() != QSize(480, 273))
            return "the panel is " + std::to_string(shown.width()) + " x " + std::to_string(shown.height());
        long wrong = 0;
        std::ostringstream first;
        first << std::hex;
        for (int y = 0; y <= GFX_HEIGHT; y++)
            for (int x = 0; x < GFX_WIDTH; x++) {
                uint32_t want = y < GFX_HEIGHT ? palette_colour(g_frame_buffer[x + GFX_WIDTH * y]) : 0;
                uint32_t got = shown.pixel(x, y) & 0xffffff;
                if (got != want && wrong++ < 5)
                    first << "\n(" << std::dec << x << ", " << y << std::hex << ") shows " << got << ", expected " << want;
            }
        return wrong ? std::to_string(wrong) + " wrong pixels:" + first.str() : "";
    }

    // Waits until the panel shows the frame buffer; what was wrong at the last look otherwise.
    // A window of another test that covers the panel goes away again, and uncovered, the panel
    // is drawn anew.
    static std::string panel_mismatch()
    {
        std::string wrong;
        (void)QTest::qWaitFor(
            [&] {
                wrong = mismatch(shown_panel());
                return wrong.empty();
            },
            30000);
        return wrong;
    }

    // Every index on every row, shifted from row to row so neighbours differ in both directions.
    static void draw_every_index(int shift)
    {
        for (int y = 0; y < GFX_HEIGHT; y++)
            for (int x = 0; x < GFX_WIDTH; x++)
                g_frame_buffer[x + GFX_WIDTH * y] = uint8_t(x + 7 * y + shift);
    }

    static TfrmMain *s_form;
};

TfrmMain *Window::s_form;

TEST_F(Window, PanelShowsEveryFramePixelInItsPaletteColour)
{
    ASSERT_TRUE(s_form->ContextOk());
    draw_every_index(0);
    uint64_t presented = s_form->FramesPresented();
    s_form->PresentFrame();
    EXPECT_EQ(s_form->FramesPresented(), presented + 1);
    EXPECT_EQ(panel_mismatch(), "");
    std::fill(g_frame_buffer, g_frame_buffer + GFX_PIXELS, 0);
    s_form->PresentFrame();
}

TEST_F(Window, PanelShowsTheLastFrameAgainWhenItIsUncovered)
{
    draw_every_index(3);
    s_form->PresentFrame();
    std::fill(g_frame_buffer, g_frame_buffer + GFX_PIXELS, 0);   // the unit draws on; nothing presented
    // Unmapped, the panel's native window loses its picture; mapped again, it must show the last
    // frame presented, not the frame buffer as it is now.
    uint64_t painted = s_form->FramesPainted();
    s_form->hide();
    s_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s_form->PanelSurface()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s_form->FramesPainted() > painted; }, 10000));
    draw_every_index(3);
    EXPECT_EQ(panel_mismatch(), "");
    std::fill(g_frame_buffer, g_frame_buffer + GFX_PIXELS, 0);
    s_form->PresentFrame();
}

// Under Wayland the panel's buffer has an alpha channel, and the compositor shows the face through
// whatever is not opaque: the row below the frame, which only the clear covers, and any texel. The
// X server's picture has no alpha to grab, so the panel's context is asked what it draws with.
TEST_F(Window, PanelIsDrawnOpaque)
{
    draw_every_index(5);
    s_form->PresentFrame();
    QOpenGLContext *context = QOpenGLContext::currentContext();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->surface(), s_form->PanelSurface()) << "the panel's context is left current";
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[3], 1.0f) << "the row below the frame is cleared with alpha " << clear[3];
    std::vector<uint32_t> texels(GFX_PIXELS);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto see_through = std::count_if(texels.begin(), texels.end(), [](uint32_t t) { return t >> 24 != 0xff; });
    EXPECT_EQ(see_through, 0) << "frame pixels drawn with alpha below 1";
    std::fill(g_frame_buffer, g_frame_buffer + GFX_PIXELS, 0);
    s_form->PresentFrame();
}

// A rate of no frames measures nothing: the run fails and says why, whichever stretch it was.
TEST(MeasuringRun, AStretchWithoutAFrameFailsTheRunWithItsReason)
{
    struct Case {
        MeasuredFrames frames;
        int status;
        const char *says;
    };
    const Case cases[] = {
        {{700, 900, true}, 0, ""},
        {{1, 1, true}, 0, ""},
        {{0, 0, true}, 1, "efis-sim: no frame was presented: the panel was never shown\n"},
        {{40, 0, true}, 1, "efis-sim: no frame was presented in the main loop: the panel was not shown\n"},
        {{0, 40, true}, 1, "efis-sim: no frame was presented in the power-on pictures: the panel was not shown\n"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        const int status = measured_status(c.frames);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.frames.pictures << " and " << c.frames.main_loop << " frames";
        EXPECT_EQ(said, c.says) << c.frames.pictures << " and " << c.frames.main_loop << " frames";
    }
}

// A platform that never shows the panel (weston does not) lets a measuring run present nothing:
// the run must end with 1, never with a rate of 0.0 frames/s.
TEST(MeasuringRun, APanelNeverShownPresentsNoFrameAndFailsTheRun)
{
    TfrmMain form;   // never shown
    MeasuredFrames frames;
    measure_fps(form, 1, frames);
    QTimer::singleShot(60000, &form, &TfrmMain::Exit1Click);   // a run that never ends fails below
    testing::internal::CaptureStdout();
    QApplication::exec();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(frames.done) << "the run never ended: " << out;
    EXPECT_EQ(frames.pictures + frames.main_loop, 0u) << out;
    testing::internal::CaptureStderr();
    EXPECT_EQ(measured_status(frames), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "efis-sim: no frame was presented: the panel was never shown\n");
}

TEST(FormPlacement, TheFormsTopLeftCornerStaysOnTheScreen)
{
    struct Case {
        QRect available;
        QSize frame;
        QPoint at;
    };
    const Case cases[] = {
        {{0, 0, 1280, 1024}, {1070, 540}, {105, 242}},   // centred where it fits
        {{0, 0, 800, 600}, {1070, 540}, {0, 30}},        // wider than the screen: left edge
        {{0, 0, 400, 300}, {1070, 540}, {0, 0}},         // an 800 x 600 screen at scale 2
        {{1280, 24, 800, 576}, {1070, 540}, {1280, 42}}, // a second screen below a panel bar
    };
    for (const auto &c : cases)
        EXPECT_EQ(form_position(c.available, c.frame), c.at) << c.available.width() << " x " << c.available.height();
}

TEST_F(Window, WindowHasTheUnitsCaptionAndFixedClientArea)
{
    EXPECT_EQ(s_form->windowTitle(), "Talvex EFIS Generation 1 Simulator");
    QWidget *client = s_form->centralWidget();
    EXPECT_EQ(client->size(), QSize(1070, 477));
    EXPECT_EQ(s_form->statusBar()->height(), 19);
    EXPECT_EQ(s_form->statusBar()->geometry().top(), client->geometry().bottom() + 1);
    EXPECT_EQ(client->height() + s_form->statusBar()->height(), 496);
    EXPECT_EQ(s_form->minimumSize(), s_form->maximumSize()) << "the border is fixed";
    auto menus = s_form->menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), "&File");
    ASSERT_EQ(menus[0]->menu()->actions().size(), 1);
    EXPECT_EQ(menus[0]->menu()->actions()[0]->text(), "&Exit");
}

TEST_F(Window, ControlsSitAtTheirPlaces)
{
    struct Case { const char *name; QRect geometry; };
    const Case cases[] = {
        {"Image1", {0, 0, 550, 477}},    {"Panel1", {34, 65, 480, 273}},  {"Shape1", {48, 16, 25, 25}},
        {"Image2", {24, 416, 41, 41}},   {"Image3", {104, 416, 41, 41}},  {"Image4", {184, 416, 41, 41}},
        {"Image5", {264, 416, 41, 41}},  {"Image7", {344, 416, 41, 41}},  {"Image8", {464, 400, 49, 49}},
        {"Button3", {456, 448, 25, 25}}, {"Button4", {496, 448, 27, 25}}, {"Button1", {344, 16, 75, 25}},
        {"Button2", {440, 16, 75, 25}},  {"PageControl1", {552, 0, 513, 473}},
    };
    QWidget *client = s_form->centralWidget();
    for (const auto &c : cases) {
        QWidget *w = child<QWidget>(c.name);
        if (!w)
            continue;
        QRect r(w->mapTo(client, QPoint(0, 0)), w->size());
        EXPECT_EQ(r, c.geometry) << c.name;
    }
    EXPECT_EQ(child<QPushButton>("Button1")->text(), "&On");
    EXPECT_EQ(child<QPushButton>("Button2")->text(), "&Off");
    EXPECT_EQ(child<QPushButton>("Button3")->text(), "+");
    EXPECT_EQ(child<QPushButton>("Button4")->text(), "-");
    EXPECT_FALSE(child<QLabel>("Image1")->pixmap().isNull()) << "the face picture is shown";

    auto *tabs = child<QTabWidget>("PageControl1");
    const char *captions[] = {"AHRS&&Compass", "Flight Instruments/GPS", "EMS", "GPS", "CO Guardian"};
    ASSERT_EQ(tabs->count(), 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(tabs->tabText(i), captions[i]);
    // The serial connect buttons, the nav-database tools and "Icons" are there, hidden.
    for (const char *name : {"Button11", "Button5", "Button12", "Button6", "Button7", "Button8", "Button9", "BitBtn1"}) {
        auto *button = child<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isHidden()) << name;
    }
}

TEST_F(Window, EverySensorControlIsOnItsTabWithItsRangeAndStart)
{
    auto *tabs = child<QTabWidget>("PageControl1");
    for (const auto &c : host_controls()) {
        int tab = -1;
        for (int i = 0; i < tabs->count(); i++)
            if (tabs->tabText(i) == c.tab)
                tab = i;
        QWidget *w = tabs->findChild<QWidget *>(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_TRUE(tabs->widget(tab)->isAncestorOf(w)) << c.name << " on " << c.tab;
        QRect inside(QPoint(0, 0), tabs->widget(tab)->size());
        EXPECT_TRUE(inside.contains(QRect(w->mapTo(tabs->widget(tab), QPoint(0, 0)), w->size()))) << c.name;
        if (c.kind == ControlKind::CHECK_BOX) {
            auto *box = qobject_cast<QCheckBox *>(w);
            ASSERT_NE(box, nullptr) << c.name;
            EXPECT_EQ(box->text(), c.caption);
            continue;
        }
        auto *bar = qobject_cast<QScrollBar *>(w);
        ASSERT_NE(bar, nullptr) << c.name;
        EXPECT_EQ(bar->minimum(), c.min) << c.name;
        EXPECT_EQ(bar->maximum(), c.max) << c.name;
        EXPECT_EQ(bar->singleStep(), c.step) << c.name;
        EXPECT_EQ(tabs->findChild<QLabel *>(c.label) != nullptr, true) << c.label;
    }
    EXPECT_EQ(child<QScrollBar>("ScrollBar7")->value(), 3218);
    EXPECT_EQ(child<QScrollBar>("ScrollBar24")->value(), 31000);
    EXPECT_TRUE(child<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("CheckBox7")->isChecked());
}

TEST_F(Window, MovingABarStoresTheRawInputAndShowsTheLabel)
{
    child<QScrollBar>("ScrollBar7")->setValue(2000);
    EXPECT_EQ(g_sensor_altitude, 2000);
    EXPECT_EQ(child<QLabel>("Label20")->text(), "2000");
    child<QScrollBar>("ScrollBar37")->setValue(36000000);
    EXPECT_EQ(child<QLabel>("Label74")->text(), "0");
    child<QCheckBox>("CheckBox7")->setChecked(true);
    EXPECT_TRUE(host_checkbox("CheckBox7"));
    child<QCheckBox>("CheckBox7")->setChecked(false);
}

TEST_F(Window, ClickOnAPictureKeyStoresTheKeyByTheKeyRule)
{
    QTest::mouseClick(child<QWidget>("Image4"), Qt::LeftButton);
    EXPECT_EQ(g_key_event, KEY_SOFT3);
    QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton);
    EXPECT_EQ(g_key_event, KEY_SOFT3) << "a second key before the first is consumed is dropped";
    g_key_event = 0;
    QTest::mouseClick(child<QWidget>("Image8"), Qt::LeftButton);
    EXPECT_EQ(g_key_event, KEY_PUSH);
    g_key_event = 0;
    QTest::mouseClick(child<QPushButton>("Button4"), Qt::LeftButton);
    EXPECT_EQ(g_key_event, KEY_MINUS);
}

TEST_F(Window, AlarmLampFollowsTheUnit)
{
    cfg_set_defaults();   // as power-on leaves the record
    g_alarm_led = 1;
    host_main_loop_pass();
    auto *lamp = child<TShape>("Shape1");
    EXPECT_EQ(lamp->BrushColor(), QColor(255, 0, 0));
    g_alarm_led = 0;
    host_main_loop_pass();
    EXPECT_EQ(lamp->BrushColor(), QColor(128, 0, 0));
}

TEST_F(Window, TimerTicksEveryFiftyMillisecondsWhileTheUnitIsOff)
{
    auto *timer = s_form->findChild<QTimer *>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 50);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    // The ticks follow elapsed time, however late the timer's events come: each run makes up every
    // tick that has fallen due by the time it reads and none beyond. So the ticks counted from one
    // run to a later one are what fell due between the two readings, whatever was owed before the
    // first or how long the test took to look.
    constexpr int64_t PERIOD_MS = 50;
    host_tick_clock_set(steady_ms_noted);
    s_tick_clock_read = -1;
    const bool ran = QTest::qWaitFor([] { return s_tick_clock_read >= 0; }, 30000);
    const int64_t first_read = s_tick_clock_read;
    const uint32_t first_count = g_tick_count;
    const bool ticked = ran && QTest::qWaitFor([&] { return g_tick_count - first_count >= 20; }, 30000);
    const int64_t due = (s_tick_clock_read - first_read) / PERIOD_MS;
    const int64_t counted = g_tick_count - first_count;
    host_tick_clock_set(nullptr);
    ASSERT_TRUE(ran) << "the timer never ran";
    ASSERT_TRUE(ticked) << "the timer stopped ticking";
    // A stall of the whole machine longer than the catch-up is not made up.
    EXPECT_GE(counted, std::min<int64_t>(due, TICK_CATCH_UP_MAX));
    EXPECT_LE(counted, due + 1);
}

TEST_F(Window, CommunicationsMemoKeepsTheHostsBoundAndNoEmptyLinesAfterCarriageReturns)
{
    auto *memo = child<QPlainTextEdit>("Memo1");
    // Lines come a few at a time, and the widget catches up on every tick.
    for (size_t i = 0; i < 3 * HOST_MEMO_MAX_LINES; i++) {
        host_memo_add("$ALT,00" + std::to_string(i) + "\r");
        if (i % 50 == 0)
            s_form->Timer1Timer();
    }
    host_memo_add("0x82\r\n");
    s_form->Timer1Timer();
    EXPECT_LE(size_t(memo->document()->blockCount()), HOST_MEMO_MAX_LINES);
    EXPECT_GE(size_t(memo->document()->blockCount()), host_memo_lines().size());
    EXPECT_EQ(memo->document()->lastBlock().text(), "0x82");
    for (auto block = memo->document()->begin(); block.isValid(); block = block.next())
        ASSERT_FALSE(block.text().isEmpty()) << "an empty line after block " << block.blockNumber() - 1;
}

TEST_F(Window, GpsConnectReceivesSentencesThroughTheWindowsEventLoop)
{
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    host_set_serial_port(name);
    s_form->Button5Click();   // "&GPS Connect"
    ASSERT_TRUE(host_serial_connected());
    g_nmea_rmc_ready = 0;
    const char sentence[] = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
    ASSERT_EQ(write(master, sentence, sizeof sentence - 1), ssize_t(sizeof sentence - 1));
    EXPECT_TRUE(QTest::qWaitFor([] { return g_nmea_rmc_ready == 1; }, 30000));
    s_form->Button12Click();  // "&Disconnect"
    EXPECT_FALSE(host_serial_connected());
    g_nmea_rmc_ready = 0;
    close(slave);
    close(master);
    host_set_serial_port("COM1");
}

// Runs last: closing the window ends the loop.
TEST_F(Window, ClosingWhileTheUnitRunsHidesTheWindowAtOnceAndEndsTheLoop)
{
    // Keys end the splash and the notices quickly; then the window is closed from inside the loop.
    QTimer keys;
    QObject::connect(&keys, &QTimer::timeout, [] {
        if (host_powering_on())
            host_key_click(KEY_SOFT1);
    });
    keys.start(10);
    bool was_running = false, second_on_returned = false, hidden_at_once = false;
    QTimer::singleShot(500, s_form, [&] {
        was_running = host_running() && !host_powering_on();
        s_form->Button1Click();   // a second "&On" while running is ignored
        second_on_returned = true;
        s_form->close();
        hidden_at_once = !s_form->isVisible();
    });
    s_form->Button1Click();
    keys.stop();
    EXPECT_TRUE(was_running);
    EXPECT_TRUE(second_on_returned);
    EXPECT_TRUE(hidden_at_once);
    EXPECT_FALSE(host_running());
    // A firmware wait of a closing program gets a tick each time it lets events in, so it ends
    // at once whatever it counts.
    uint32_t before = g_tick_count;
    hal_process_messages();
    hal_process_messages();
    EXPECT_GE(g_tick_count - before, 2u);
}

} // namespace

namespace {

// The tests from start to the toolkit's end, never inlined, so that the leak check after it sees
// what they dropped, as the window programs' own does.
[[gnu::noinline]] int run_tests(int argc, char **argv)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName("Talvex");
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    app.reset();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    const int status = run_tests(argc, argv);
    leak_check_now();
    return status;
}
