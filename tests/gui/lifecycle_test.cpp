// The simulator as a user meets it: efis-sim runs as a child process on the same X server, and
// the test talks to its window through the server as the window system would (clicks, a close
// request, a destroyed window) and watches the panel's pixels.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "gfx/colours.h"
#include "host/core/palette.h"
#include "host/window/leak_check.h"
#include "common/printable_text.h"

namespace {

// Generous bounds: the tests run beside everything else under one virtual X server.
constexpr int START_MS = 30000;
constexpr int PHASE_MS = 30000;
constexpr int END_MS = 10000;   // a closed program ends well within this; it took 20 s and more before

// The panel's client-area place in the form, and the controls the tests click.
const QPoint PANEL(34, 65);
const QPoint ON_BUTTON(344 + 37, 16 + 12);
const QPoint OFF_BUTTON(440 + 37, 16 + 12);
const QPoint SOFT_KEY1(24 + 20, 416 + 20);

// What the panel shows, told apart by two pixels: the maintenance box covers both, the narrower
// airframe box only the middle one, the main display's sky both, and the splash of an empty card
// neither.
enum class Phase { SPLASH, MAINTENANCE, AIRFRAME, MAIN_LOOP, OTHER };

// The pictures of power-on in the order a soft key steps through them.
constexpr Phase kPowerOn[] = {Phase::SPLASH, Phase::MAINTENANCE, Phase::AIRFRAME, Phase::MAIN_LOOP};

const char *phase_name(Phase p)
{
    switch (p) {
    case Phase::SPLASH: return "splash";
    case Phase::MAINTENANCE: return "maintenance notice";
    case Phase::AIRFRAME: return "airframe notice";
    case Phase::MAIN_LOOP: return "main loop";
    default: return "something else";
    }
}

Phase phase_of(uint32_t left, uint32_t middle)
{
    const uint32_t black = palette_colour(BLACK), red = palette_colour(RED), sky = palette_colour(SKY);
    if (left == black && middle == black)
        return Phase::SPLASH;
    if (left == red && middle == red)
        return Phase::MAINTENANCE;
    if (left == black && middle == red)
        return Phase::AIRFRAME;
    if (left == sky && middle == sky)
        return Phase::MAIN_LOOP;
    return Phase::OTHER;
}

// The test's own connection to the X server.
class XServer {
public:
    XServer() : c_(xcb_connect(nullptr, &screen_number_))
    {
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screen_number_; i++)
            xcb_screen_next(&it);
        root_ = it.data->root;
    }
    ~XServer() { xcb_disconnect(c_); }
    bool ok() const { return !xcb_connection_has_error(c_); }

    xcb_atom_t atom(const char *name)
    {
        auto *r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr);
        xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }

    std::vector<xcb_window_t> children(xcb_window_t w)
    {
        std::vector<xcb_window_t> out;
        if (auto *r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr)) {
            auto *kids = xcb_query_tree_children(r);
            out.assign(kids, kids + xcb_query_tree_children_length(r));
            free(r);
        }
        return out;
    }

    bool viewable(xcb_window_t w)
    {
        auto *r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
        bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        free(r);
        return v;
    }

    QSize size(xcb_window_t w)
    {
        auto *r = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        QSize s = r ? QSize(r->width, r->height) : QSize();
        free(r);
        return s;
    }

    uint32_t pid(xcb_window_t w)
    {
        auto *r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
        uint32_t p = r && xcb_get_property_value_length(r) == 4 ? *static_cast<uint32_t *>(xcb_get_property_value(r)) : 0;
        free(r);
        return p;
    }

    // The process's main window: a viewable top-level of its own that is wider than any menu.
    xcb_window_t form_of(qint64 process) { return top_level_of(process, 1000); }

    // A viewable top-level window of the process at least `min_width` wide, other than `besides`.
    xcb_window_t top_level_of(qint64 process, int min_width = 1, xcb_window_t besides = XCB_WINDOW_NONE)
    {
        for (xcb_window_t w : children(root_))
            if (w != besides && pid(w) == uint32_t(process) && viewable(w) && size(w).width() >= min_width)
                return w;
        return XCB_WINDOW_NONE;
    }

    // The panel's own native window, somewhere below the form, at the toolkit's scale.
    xcb_window_t panel_in(xcb_window_t form, int scale)
    {
        for (xcb_window_t w : children(form)) {
            if (size(w) == QSize(480, 273) * scale)
                return w;
            if (xcb_window_t inner = panel_in(w, scale))
                return inner;
        }
        return XCB_WINDOW_NONE;
    }

    QPoint offset(xcb_window_t from, xcb_window_t to)
    {
        auto *r = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, from, to, 0, 0), nullptr);
        QPoint p = r ? QPoint(r->dst_x, r->dst_y) : QPoint();
        free(r);
        return p;
    }

    // The pixel as the screen shows it, 0xRRGGBB; the form is raised first so no other test's
    // window covers it.
    uint32_t pixel(xcb_window_t form, xcb_window_t w, int x, int y)
    {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, form, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        auto *r = xcb_get_image_reply(
            c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr);
        uint32_t p = 0xffffffff;
        if (r && xcb_get_image_data_length(r) >= 4) {
            std::memcpy(&p, xcb_get_image_data(r), 4);
            p &= 0xffffff;
        }
        free(r);
        return p;
    }

    // A left click as the server delivers it, at a point of the window.
    void click(xcb_window_t w, QPoint at)
    {
        for (bool press : {true, false}) {
            xcb_button_press_event_t e{};
            e.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
            e.detail = 1;
            e.time = time_ += 1000;   // apart enough never to make a double click
            e.root = root_;
            e.event = w;
            e.event_x = int16_t(at.x());
            e.event_y = int16_t(at.y());
            e.state = press ? 0 : XCB_BUTTON_MASK_1;
            e.same_screen = 1;
            xcb_send_event(c_, 0, w, press ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE,
                           reinterpret_cast<const char *>(&e));
        }
        xcb_flush(c_);
    }

    // The input focus on the window, as a window manager gives it to the window clicked.
    void focus(xcb_window_t w)
    {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }

    // The key of the server's keyboard that types `keysym`; 0 where none does.
    xcb_keycode_t keycode_of(xcb_keysym_t keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(c_);
        const auto count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
        auto *r = xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr);
        xcb_keycode_t code = 0;
        if (r) {
            const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(r);
            for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(r) && !code; i++)
                if (keysyms[i] == keysym)
                    code = xcb_keycode_t(setup->min_keycode + i / r->keysyms_per_keycode);
            free(r);
        }
        return code;
    }

    // A key pressed and let go while `modifiers` are held, as the server delivers it.
    void key(xcb_window_t w, xcb_keycode_t code, uint16_t modifiers)
    {
        for (bool press : {true, false}) {
            xcb_key_press_event_t e{};
            e.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
            e.detail = code;
            e.time = time_ += 1000;
            e.root = root_;
            e.event = w;
            e.state = modifiers;
            e.same_screen = 1;
            xcb_send_event(c_, 0, w, press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char *>(&e));
        }
        xcb_flush(c_);
    }

    // What a window manager sends when the user clicks the close button.
    void request_close(xcb_window_t w)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom("WM_PROTOCOLS");
        e.data.data32[0] = atom("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
        xcb_flush(c_);
    }

    // What `xdotool windowclose` does: the window is gone without a word to its owner.
    void destroy(xcb_window_t w)
    {
        xcb_destroy_window(c_, w);
        xcb_flush(c_);
    }

private:
    int screen_number_ = 0;
    xcb_connection_t *c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    uint32_t time_ = 1000000;
};

// One efis-sim with an empty card, so that its splash is black but for its texts.
class Simulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x_.ok()) << "no X server";
        ASSERT_TRUE(QDir(card_.path()).mkdir("SDCARD"));
    }
    void TearDown() override
    {
        if (sim_.state() != QProcess::NotRunning) {
            sim_.kill();
            sim_.waitForFinished(END_MS);
        }
    }

    // Starts the simulator and waits for its window; false when it never came.
    bool start(const QStringList &extra = {}, int scale = 1)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_XCB_NO_XI2", "1");   // clicks arrive as core events, which the test can send
        env.insert("QT_SCALE_FACTOR", QString::number(scale));
        scale_ = scale;
        sim_.setProcessEnvironment(env);
        sim_.start(EFIS_SIM_PATH, QStringList{"--card", card_.path()} + extra);
        if (!sim_.waitForStarted(START_MS))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < START_MS && sim_.state() == QProcess::Running) {
            form_ = x_.form_of(sim_.processId());
            panel_ = form_ ? x_.panel_in(form_, scale) : xcb_window_t(XCB_WINDOW_NONE);
            if (panel_) {
                client_ = x_.offset(panel_, form_) - PANEL * scale;
                return true;
            }
            QThread::msleep(20);
        }
        return false;
    }

    void click(QPoint in_client) { x_.click(form_, client_ + in_client * scale_); }

    // A pixel of the panel in frame coordinates; at scale 2 a frame pixel is 2 x 2 on the screen.
    uint32_t panel_pixel(int x, int y) { return x_.pixel(form_, panel_, x * scale_, y * scale_); }

    Phase phase() { return phase_of(panel_pixel(80, 100), panel_pixel(240, 100)); }

    // Waits until the panel's screen pixel (x, y) shows the colour; false when it never does.
    bool shows(int x, int y, uint32_t colour)
    {
        return QTest::qWaitFor([&] { return x_.pixel(form_, panel_, x, y) == colour; }, PHASE_MS);
    }

    // Waits until the panel shows `want`; the last phase seen otherwise.
    Phase wait_for(Phase want)
    {
        Phase seen = Phase::OTHER;
        (void)QTest::qWaitFor(
            [&] {
                seen = phase();
                return seen == want || sim_.state() != QProcess::Running;
            },
            PHASE_MS);
        return seen;
    }

    // "&On", then a soft key a picture until `until` shows.
    void power_on_to(Phase until)
    {
        click(ON_BUTTON);
        step_to(until);
    }

    // From the splash, a soft key a picture until `until` shows.
    void step_to(Phase until)
    {
        for (Phase p : kPowerOn) {
            ASSERT_EQ(phase_name(wait_for(p)), std::string(phase_name(p)));
            if (p == until)
                return;
            click(SOFT_KEY1);
        }
    }

    // True when the program ended, by itself and without a crash, within the bound.
    ::testing::AssertionResult ends_soon()
    {
        if (!sim_.waitForFinished(END_MS))
            return ::testing::AssertionFailure() << "still running " << END_MS << " ms later";
        if (sim_.exitStatus() != QProcess::NormalExit || sim_.exitCode() != 0)
            return ::testing::AssertionFailure() << "exit code " << sim_.exitCode() << ", output:\n"
                                                 << sim_.readAllStandardError().toStdString();
        return ::testing::AssertionSuccess();
    }

    XServer x_;
    QTemporaryDir card_;
    QProcess sim_;
    xcb_window_t form_ = XCB_WINDOW_NONE, panel_ = XCB_WINDOW_NONE;
    QPoint client_;
    int scale_ = 1;
};

// Closing the window, or File > Exit, ends the program whatever the unit is showing.
TEST_F(Simulator, ClosingTheWindowOrFileExitEndsTheProgramFromEveryPhase)
{
    const xcb_keycode_t e = x_.keycode_of('e');
    ASSERT_NE(e, 0) << "the server's keyboard has no E";
    for (const bool menu : {false, true})
        for (Phase p : kPowerOn) {
            SCOPED_TRACE(std::string(menu ? "File > Exit" : "closing the window") + " during the " + phase_name(p));
            ASSERT_TRUE(start());
            power_on_to(p);
            if (HasFatalFailure())
                return;
            if (menu) {
                x_.focus(form_);
                click(QPoint(15, -10));   // "File" on the menu bar above the client area opens its menu
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return x_.top_level_of(sim_.processId(), 1, form_) != XCB_WINDOW_NONE; }, PHASE_MS))
                    << "the File menu never opened";
                x_.key(form_, e, 0);   // the open menu takes the keys: E is "&Exit"
            } else {
                x_.request_close(form_);
            }
            EXPECT_TRUE(ends_soon());
            TearDown();
        }
}

// A card folder without SDCARD/ is told once on standard error as the window starts, naming a folder
// there whose name differs only in letter case; the unit runs without its card and the window
// closes as ever.
TEST_F(Simulator, ACardFolderWithoutSdcardIsToldOnceAtTheStart)
{
    struct Case {
        const char *folder;   // the one folder in the card folder
        QString notice;       // the line told, or "" for none
    };
    const QString runs = ": the unit runs without its card\n";
    const Case cases[] = {
        {"SDCARD", ""},
        {"sdcard", "efis-sim: no SDCARD folder in " + card_.path() + ", only sdcard" + runs},
        {nullptr, "efis-sim: no SDCARD folder in " + card_.path() + runs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder ? c.folder : "no folder");
        QDir card(card_.path());
        ASSERT_TRUE(card.removeRecursively() && card.mkpath("."));
        if (c.folder) {
            ASSERT_TRUE(card.mkdir(c.folder));
        }
        ASSERT_TRUE(start());
        x_.request_close(form_);
        EXPECT_TRUE(ends_soon());
        const QString err = sim_.readAllStandardError();
        EXPECT_EQ(err.count("SDCARD folder"), c.notice.isEmpty() ? 0 : 1) << err.toStdString();
        EXPECT_TRUE(err.contains(c.notice)) << err.toStdString();
        TearDown();
    }
}

// Under X11 without OpenGL the rendering context cannot be made. A measuring run ends with 1 and
// the message, never with a rate of no frames; a plain run also tells it in a box, then shows the
// window without its panel, and still closes.
TEST_F(Simulator, X11WithoutOpenGLTellsTheContextFailure)
{
    const QString message = "efis-sim: Creating Rendering Context failed.\n";
    for (bool measuring : {true, false}) {
        SCOPED_TRACE(measuring ? "--measure-fps 1" : "no options");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_XCB_GL_INTEGRATION", "none");
        sim_.setProcessEnvironment(env);
        QStringList args = {"--card", card_.path()};
        if (measuring)
            args << "--measure-fps" << "1";
        sim_.start(EFIS_SIM_PATH, args);
        ASSERT_TRUE(sim_.waitForStarted(START_MS));
        if (measuring) {
            ASSERT_TRUE(sim_.waitForFinished(PHASE_MS)) << "still running";
            EXPECT_EQ(sim_.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(sim_.exitCode(), 1);
            const QString err = sim_.readAllStandardError();
            EXPECT_TRUE(err.contains(message)) << err.toStdString();
            const QString out = sim_.readAllStandardOutput();
            EXPECT_FALSE(out.contains("frames/s")) << out.toStdString();
            continue;
        }
        QString err;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                err += sim_.readAllStandardError();
                return err.contains(message) || sim_.state() != QProcess::Running;
            },
            PHASE_MS));
        EXPECT_TRUE(err.contains(message)) << err.toStdString();
        xcb_window_t box = XCB_WINDOW_NONE;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = x_.top_level_of(sim_.processId())) != XCB_WINDOW_NONE; },
                                    PHASE_MS))
            << "no box";
        EXPECT_LT(x_.size(box).width(), 1000) << "the window came before the box was answered";
        x_.request_close(box);
        ASSERT_TRUE(QTest::qWaitFor([&] { return (form_ = x_.form_of(sim_.processId())) != XCB_WINDOW_NONE; },
                                    PHASE_MS))
            << "the window never came after the box";
        x_.request_close(form_);
        EXPECT_TRUE(ends_soon());
    }
}

TEST_F(Simulator, OnAfterOffDuringTheSplashKeepsTheUnitOnAndTheWindowStillCloses)
{
    ASSERT_TRUE(start());
    click(ON_BUTTON);
    click(OFF_BUTTON);   // the splash runs on, as the unit does
    click(ON_BUTTON);    // the last click wins: the unit stays on
    step_to(Phase::MAIN_LOOP);
    if (HasFatalFailure())
        return;
    x_.request_close(form_);
    EXPECT_TRUE(ends_soon());
}

// One program a card, with a display as without: a second simulator on the card of a running one
// names the folder in use and ends with 1 at once, before any window of its own shows, so that
// the two never lose each other's saves.
TEST_F(Simulator, ASecondSimulatorOnTheCardInUseEndsWithoutAWindow)
{
    ASSERT_TRUE(start());
    QProcess second;
    second.setProcessEnvironment(sim_.processEnvironment());
    second.start(EFIS_SIM_PATH, {"--card", card_.path()});
    ASSERT_TRUE(second.waitForStarted(START_MS));
    const qint64 pid = second.processId();
    bool window = false;
    (void)QTest::qWaitFor(
        [&] {
            window = x_.top_level_of(pid) != XCB_WINDOW_NONE;
            return window || second.state() == QProcess::NotRunning;
        },
        PHASE_MS);
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished(END_MS);
        FAIL() << (window ? "its window showed" : "still running");
    }
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(second.readAllStandardError().toStdString(),
              "efis-sim: card folder " + card_.path().toStdString() + " is in use by another program\n");
    EXPECT_EQ(second.readAllStandardOutput().toStdString(), "");
    x_.request_close(form_);
    EXPECT_TRUE(ends_soon());
}

// "&On" and "&Off" share their letter; as in a dialog, the first of the two takes it, so the unit
// can be switched on from the keyboard.
TEST_F(Simulator, AltOSwitchesTheUnitOn)
{
    ASSERT_TRUE(start());
    const xcb_keycode_t o = x_.keycode_of('o');
    ASSERT_NE(o, 0) << "the server's keyboard has no O";
    x_.focus(form_);
    x_.key(form_, o, XCB_MOD_MASK_1);   // Mod1 is Alt on the server's keyboard
    // The button is pressed a moment after the key, so soft keys go on until a picture after the
    // splash shows; while the unit is off they do nothing.
    QElapsedTimer since_key;
    since_key.start();
    Phase seen = Phase::SPLASH;
    (void)QTest::qWaitFor(
        [&] {
            seen = phase();
            if (seen == Phase::MAINTENANCE || seen == Phase::AIRFRAME || seen == Phase::MAIN_LOOP)
                return true;
            if (since_key.elapsed() >= 500) {
                click(SOFT_KEY1);
                since_key.restart();
            }
            return sim_.state() != QProcess::Running;
        },
        PHASE_MS);
    ASSERT_EQ(sim_.state(), QProcess::Running) << sim_.readAllStandardError().toStdString();
    ASSERT_TRUE(seen == Phase::MAINTENANCE || seen == Phase::AIRFRAME || seen == Phase::MAIN_LOOP)
        << "the unit never came on: the panel shows " << phase_name(seen);
    x_.request_close(form_);
    EXPECT_TRUE(ends_soon());
}

TEST_F(Simulator, AWindowDestroyedFromOutsideEndsTheProgram)
{
    ASSERT_TRUE(start());
    power_on_to(Phase::MAIN_LOOP);
    if (HasFatalFailure())
        return;
    x_.destroy(form_);
    EXPECT_TRUE(ends_soon()) << "the main loop runs on without its window";
}

TEST_F(Simulator, AtScaleTwoThePanelShowsTheFrameOnItsWholePlace)
{
    ASSERT_TRUE(start({}, 2));
    power_on_to(Phase::MAIN_LOOP);   // the phases are told by scaled pixels
    if (HasFatalFailure())
        return;
    for (int x : {0, 479 * 2 + 1})
        for (int y : {272 * 2, 272 * 2 + 1})
            EXPECT_TRUE(shows(x, y, 0)) << "the row below the frame is black at (" << x << ", " << y << ")";
    EXPECT_TRUE(shows(240 * 2 + 1, 100 * 2 + 1, palette_colour(SKY))) << "a frame pixel covers 2 x 2";
    x_.request_close(form_);
    EXPECT_TRUE(ends_soon());
}

TEST_F(Simulator, MeasureFpsReportsThePicturesAndTheMainLoopAndQuits)
{
    ASSERT_TRUE(start({"--measure-fps", "1"}));
    std::string out;
    QElapsedTimer t;
    t.start();
    while (out.find("main loop:") == std::string::npos && t.elapsed() < PHASE_MS && sim_.state() == QProcess::Running) {
        sim_.waitForReadyRead(100);
        out += sim_.readAllStandardOutput().toStdString();
    }
    EXPECT_NE(out.find("power-on pictures: "), std::string::npos) << out;
    EXPECT_NE(out.find("main loop: "), std::string::npos) << out;
    EXPECT_TRUE(ends_soon());
}

// A measuring run whose standard output cannot take its figures (a full device, a file at the
// account's size limit, with the signal for a write past it at its default) says so with the
// system's reason and ends with 1, the window's as the reference presenter's.
TEST(MeasuringRun, AStandardOutputThatCannotBeWrittenEndsItWith1)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ASSERT_TRUE(QDir(scratch.path()).mkpath("card/SDCARD"));
    // As root the device is the test's own: a program broken to replace its output replaces that.
    QString full = "/dev/full";
    if (geteuid() == 0) {
        full = scratch.filePath("full");
        ASSERT_EQ(mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)), 0) << std::strerror(errno);
    }
    constexpr rlim_t kLimit = 1024;
    const QString figures = scratch.filePath("figures");
    struct Program {
        QString path;
        QStringList args;
    };
    const Program programs[] = {{EFIS_SIM_PATH, {"--card", scratch.filePath("card"), "--measure-fps", "1"}},
                                {EFIS_POINT_PRESENTER_PATH, {"1"}}};
    for (const Program &p : programs)
        for (const bool to_full : {true, false}) {
            const QString name = QFileInfo(p.path).fileName();
            SCOPED_TRACE((name + (to_full ? " into a full device" : " into a file at the size limit")).toStdString());
            QProcess run;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "xcb");
            run.setProcessEnvironment(env);
            if (to_full) {
                run.setStandardOutputFile(full);
            } else {
                QFile file(figures);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(file.write(QByteArray(kLimit, 'x')), qint64(kLimit));
                file.close();
                run.setStandardOutputFile(figures, QIODevice::Append);
                run.setChildProcessModifier([] {
                    const rlimit limit{kLimit, kLimit};
                    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_DFL) == SIG_ERR)
                        _exit(127);
                });
            }
            run.start(p.path, p.args);
            if (!run.waitForFinished(START_MS + 2 * PHASE_MS)) {
                run.kill();
                run.waitForFinished(END_MS);
                ADD_FAILURE() << "still running";
                continue;
            }
            const QString err = run.readAllStandardError();
            EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
            const QString reason = to_full ? "No space left on device" : "File too large";
            EXPECT_TRUE(err.contains(name + ": cannot write standard output: " + reason + "\n")) << err.toStdString();
            if (!to_full) {
                EXPECT_EQ(QFileInfo(figures).size(), qint64(kLimit)) << "the file grew past the limit";
            }
        }
}

// A headless weston of the test's own; tools/ensure-packages.sh installs weston and Qt's Wayland
// plugin, so that it runs on every machine.
class Weston {
public:
    ~Weston()
    {
        if (weston_.state() != QProcess::NotRunning) {
            weston_.terminate();
            if (!weston_.waitForFinished(END_MS)) {
                weston_.kill();
                weston_.waitForFinished(END_MS);
            }
        }
    }

    // What this machine lacks to run the test under weston, or "".
    static QString missing()
    {
        if (QStandardPaths::findExecutable("weston").isEmpty())
            return "weston is not installed";
        const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
        if (platforms.entryList({"*wayland*"}, QDir::Files).isEmpty())
            return "Qt's Wayland plugin (qt6-wayland) is not installed";
        return "";
    }

    // Starts it and waits for its socket; false when it never came.
    bool start()
    {
        if (!runtime_.isValid())
            return false;
        weston_.setProcessEnvironment(client_environment(false));
        weston_.setStandardOutputFile(QProcess::nullDevice());
        weston_.setStandardErrorFile(QProcess::nullDevice());
        weston_.start("weston", {"--no-config", "--backend=headless-backend.so", "--socket=" + QString(SOCKET),
                                 "--width=1280", "--height=1024"});
        return weston_.waitForStarted(START_MS) &&
               QTest::qWaitFor(
                   [&] { return QFile::exists(runtime_.filePath(SOCKET)) || weston_.state() != QProcess::Running; },
                   START_MS) &&
               weston_.state() == QProcess::Running;
    }

    // The user's environment with weston's runtime folder; a client's also names weston's display and
    // the Wayland platform.
    QProcessEnvironment client_environment(bool client = true) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        if (client) {
            env.insert("WAYLAND_DISPLAY", SOCKET);
            env.insert("QT_QPA_PLATFORM", "wayland");
        }
        return env;
    }

private:
    static constexpr const char *SOCKET = "wayland-efis-test";
    QTemporaryDir runtime_;   // made 0700, as the clients' library demands
    QProcess weston_;
};

// Under weston the panel's window may never be shown, and then a measuring run has measured
// nothing: it must end with 1 and say so, never with 0 and a rate of 0.0 frames/s. Where frames
// were shown, it ends with 0. Either way the sanitizer-built window reports no leak of the
// Wayland client library's own.
TEST(UnderWeston, AMeasuringRunEndsWithWhatItMeasuredAndNoLeakOfTheToolkits)
{
    const QString lacks = Weston::missing();
    ASSERT_TRUE(lacks.isEmpty()) << lacks.toStdString() << ": tools/ensure-packages.sh installs it";
    Weston weston;
    ASSERT_TRUE(weston.start()) << "weston never opened its socket";
    QTemporaryDir card;
    ASSERT_TRUE(card.isValid());
    QProcess sim;
    sim.setProcessEnvironment(weston.client_environment());
    sim.start(EFIS_SIM_PATH, {"--card", card.path(), "--measure-fps", "1"});
    ASSERT_TRUE(sim.waitForFinished(PHASE_MS)) << "still running";
    const QString out = sim.readAllStandardOutput(), err = sim.readAllStandardError();
    ASSERT_EQ(sim.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_FALSE(err.contains("LeakSanitizer")) << err.toStdString();
    ASSERT_TRUE(out.contains("main loop: ")) << out.toStdString() << err.toStdString();
    const bool nothing_shown = out.contains(" 0.0 frames/s");
    EXPECT_EQ(sim.exitCode(), nothing_shown ? 1 : 0) << out.toStdString() << err.toStdString();
    EXPECT_EQ(err.contains("efis-sim: no frame was presented"), nothing_shown) << err.toStdString();
}

// A measuring run whose panel is never shown has measured nothing, under weston as under a library
// that keeps every window from being exposed: the program ends with 1 and says so, never with 0
// and a rate of 0.0 frames/s.
TEST(MeasuringRunNeverShown, TheProgramEndsWithOneAndSaysWhy)
{
    QTemporaryDir card;
    ASSERT_TRUE(card.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LD_PRELOAD", EFIS_NEVER_EXPOSED_PATH);
    QProcess sim;
    sim.setProcessEnvironment(env);
    sim.start(EFIS_SIM_PATH, {"--card", card.path(), "--measure-fps", "1"});
    if (!sim.waitForFinished(PHASE_MS)) {
        sim.kill();
        sim.waitForFinished(END_MS);
        FAIL() << "still running";
    }
    const QString out = sim.readAllStandardOutput(), err = sim.readAllStandardError();
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(sim.exitCode(), 1) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("main loop: ")) << out.toStdString();
    EXPECT_TRUE(err.contains("efis-sim: no frame was presented: the panel was never shown\n")) << err.toStdString();
}

#ifdef EFIS_LEAK_CHECK
// The window programs' own leak check in main, in the sanitizer build: a block the program drops
// (here a library loaded before it drops one) ends the run with 1 and a leak report naming where it
// was taken, though the run measured what it was to measure. The sanitizer's own check among the
// exit handlers is left out: the toolkit ends its last thread there, and the program does not
// count on it.
TEST(WindowProgramsLeakCheck, ABlockTheProgramDropsEndsTheRunWithALeakReport)
{
    QTemporaryDir card;
    ASSERT_TRUE(card.isValid());
    struct Program {
        const char *path;
        QStringList args;
        const char *figures;   // what a run that measured prints
    };
    const Program programs[] = {
        {EFIS_SIM_PATH, {"--card", card.path(), "--measure-fps", "1"}, "main loop: "},
        {EFIS_POINT_PRESENTER_PATH, {"1"}, "one point a pixel: "},
    };
    for (const Program &p : programs) {
        SCOPED_TRACE(p.path);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LD_PRELOAD", EFIS_DROP_ONE_BLOCK_PATH);
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=1:leak_check_at_exit=0");
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(p.path, p.args);
        if (!program.waitForFinished(PHASE_MS)) {
            program.kill();
            program.waitForFinished(END_MS);
            ADD_FAILURE() << "still running";
            continue;
        }
        const QString out = program.readAllStandardOutput(), err = program.readAllStandardError();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_TRUE(out.contains(p.figures)) << out.toStdString() << err.toStdString();
        EXPECT_EQ(program.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("LeakSanitizer: detected memory leaks")) << err.toStdString();
        EXPECT_TRUE(err.contains("drop_one_block")) << err.toStdString();
    }
}
#endif

// Runs a window program to its end without DISPLAY or WAYLAND_DISPLAY, on the given
// QT_QPA_PLATFORM (or none), with the settings of `env` ("NAME=value") on top; false unless it
// ended by itself within END_MS. Nothing of the user's desktop chooses the platform for it.
bool run_without_display(QProcess &sim, const QString &program, const QStringList &args, const char *platform,
                         const QStringList &env_settings = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_QPA_PLATFORM_PLUGIN_PATH",
                             "QT_PLUGIN_PATH", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"})
        env.remove(name);
    if (platform)
        env.insert("QT_QPA_PLATFORM", platform);
    for (const QString &setting : env_settings)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    sim.setProcessEnvironment(env);
    sim.start(program, args);
    if (!sim.waitForFinished(END_MS)) {
        sim.kill();
        sim.waitForFinished(END_MS);
        return false;
    }
    return sim.exitStatus() == QProcess::NormalExit;
}

// How a window program answers a command line where no display can be opened.
struct Answer {
    QStringList args;
    const char *platform;   // QT_QPA_PLATFORM, or unset
    int status;
    QString starts;         // what the output (standard output for status 0) starts with
};

// Every line of a program's message names the program: none of the toolkit's comes raw.
::testing::AssertionResult all_lines_name(const QString &program, const QString &message)
{
    for (const QString &line : message.split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith(QFileInfo(program).fileName() + ": "))
            return ::testing::AssertionFailure() << "a line without the program's name: " << line.toStdString();
    return ::testing::AssertionSuccess();
}

// Arguments are checked first; a start that would need the display then ends with its message
// and status 1, never the toolkit's abort.
template <size_t N> void check_answers(const QString &program, const Answer (&cases)[N])
{
    for (const Answer &c : cases) {
        SCOPED_TRACE((c.args.join(' ') + " QT_QPA_PLATFORM=" + (c.platform ? c.platform : "(unset)")).toStdString());
        QProcess sim;
        ASSERT_TRUE(run_without_display(sim, program, c.args, c.platform));
        EXPECT_EQ(sim.exitCode(), c.status);
        const QString out = c.status == 0 ? sim.readAllStandardOutput() : sim.readAllStandardError();
        EXPECT_TRUE(out.startsWith(c.starts)) << out.toStdString();
        if (c.status == 1) {
            if (c.starts.contains(": no display")) {
                EXPECT_TRUE(out.section('\n', 0, 0).contains("QT_QPA_PLATFORM")) << out.toStdString();
            }
            EXPECT_TRUE(all_lines_name(program, out)) << out.toStdString();
        }
    }
}

// `program` copied into `dir` beside a qt.conf that gives the toolkit a plugin folder of its own:
// every platform plugin installed but Wayland's, as on a desktop without qt6-wayland. The copy's
// path, or "" where it could not be made.
QString without_wayland_plugin(const QString &program, const QString &dir)
{
    const QString platforms = dir + "/plugins/platforms";
    if (!QDir().mkpath(platforms))
        return {};
    const QDir installed(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    for (const QFileInfo &plugin : installed.entryInfoList(QDir::Files))
        if (!plugin.fileName().contains("wayland") &&
            !QFile::link(plugin.absoluteFilePath(), platforms + "/" + plugin.fileName()))
            return {};
    QFile conf(dir + "/qt.conf");
    if (!conf.open(QIODevice::WriteOnly) || conf.write("[Paths]\nPlugins = plugins\n") < 0)
        return {};
    const QString copy = dir + "/" + QFileInfo(program).fileName();
    return QFile::copy(program, copy) ? copy : QString();
}

// Where no display or platform can be had, the message names what the program was pointed at and
// passes on the toolkit's reason; a Wayland desktop without the toolkit's plugin learns the
// package it lacks. Status 1 throughout.
void check_no_display(const QString &program, const QStringList &args)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString no_wayland = without_wayland_plugin(program, scratch.path());
    ASSERT_FALSE(no_wayland.isEmpty()) << "no copy without the Wayland plugin";
    const QString name = QFileInfo(program).fileName();
    const QString advice = "); set DISPLAY or WAYLAND_DISPLAY to a running display server, or QT_QPA_PLATFORM "
                           "to an available platform\n";
    const QString available = "Available platform plugins are: ";
    const QString not_found = "qt.qpa.plugin: Could not find the Qt platform plugin \"%1\"";
    const QString package = "install the Debian package qt6-wayland";
    struct Case {
        QStringList env;
        bool wayland_plugin;   // false: the program finds no Wayland platform plugin
        QString tried;         // what the first line names
        QStringList says;      // parts of the lines after it
    };
    const Case cases[] = {
        {{}, true, "neither DISPLAY nor WAYLAND_DISPLAY is set", {available}},
        {{"QT_QPA_PLATFORM=xcb"}, true, "QT_QPA_PLATFORM=\"xcb\"", {available}},
        {{"DISPLAY=:159"}, true, "DISPLAY=\":159\"", {"qt.qpa.xcb: could not connect to display :159", available}},
        {{"QT_QPA_PLATFORM=nosuchplatform"}, true, "QT_QPA_PLATFORM=\"nosuchplatform\"",
         {not_found.arg("nosuchplatform"), available}},
        {{"QT_QPA_PLATFORM=waylandx"}, false, "QT_QPA_PLATFORM=\"waylandx\"", {not_found.arg("waylandx"), available}},
        {{"WAYLAND_DISPLAY=wayland-efis-test"}, false, "WAYLAND_DISPLAY=\"wayland-efis-test\"",
         {not_found.arg("wayland"), available, package}},
        {{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-efis-test"}, false,
         "QT_QPA_PLATFORM=\"wayland\", WAYLAND_DISPLAY=\"wayland-efis-test\"", {not_found.arg("wayland"), package}},
        {{"QT_QPA_PLATFORM=wayland-egl"}, false, "QT_QPA_PLATFORM=\"wayland-egl\"",
         {not_found.arg("wayland-egl"), package}},
        {{"DISPLAY=\x1b]0;title\x07"}, true, "DISPLAY=\"\\x1b]0;title\\x07\"", {available}},
    };
    for (const Case &c : cases) {
        const QString trace = c.env.join(' ') + (c.wayland_plugin ? "" : " without the Wayland plugin");
        SCOPED_TRACE(printable_text(trace.toStdString()));
        QProcess sim;
        ASSERT_TRUE(run_without_display(sim, c.wayland_plugin ? program : no_wayland, args, nullptr, c.env));
        EXPECT_EQ(sim.exitCode(), 1);
        EXPECT_TRUE(sim.readAllStandardOutput().isEmpty());
        const QString err = sim.readAllStandardError();
        EXPECT_TRUE(err.startsWith(name + ": no display could be opened (" + c.tried + advice)) << err.toStdString();
        for (const QString &part : c.says)
            EXPECT_TRUE(err.contains(part)) << part.toStdString() << " in:\n" << err.toStdString();
        EXPECT_EQ(err.contains("qt6-wayland"), c.says.contains(package)) << err.toStdString();
        EXPECT_TRUE(all_lines_name(name, err)) << err.toStdString();
        EXPECT_FALSE(err.contains('\x1b')) << "a terminal escape passed on raw";
    }
}

TEST(SimulatorArguments, HelpBadArgumentsAndAMissingDisplayAreAnsweredWithAMessage)
{
    QTemporaryDir scratch;   // an existing folder without SDCARD/ is a card folder like any other
    ASSERT_TRUE(scratch.isValid());
    const QString missing = scratch.filePath("missing");
    const QString file = scratch.filePath("file");
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));

    const char USAGE[] = "usage: efis-sim ";
    const char NO_DISPLAY[] = "efis-sim: no display could be opened (";
    const QString not_a_folder = "efis-sim: --card '%1': not a folder\nusage: efis-sim ";
    const QString too_long(300, 'a');   // longer than a name in a folder may be: the system will not look it up
    const Answer cases[] = {
        {{"--help"}, "xcb", 0, USAGE},
        {{"-h"}, "xcb", 0, USAGE},
        {{"--frobnicate"}, "xcb", 2, USAGE},
        {{"--port"}, "xcb", 2, USAGE},
        {{"--card"}, "xcb", 2, USAGE},
        {{"--measure-fps"}, "xcb", 2, USAGE},
        {{"--measure-fps", "0"}, "xcb", 2, USAGE},
        {{"--measure-fps", "3s"}, "xcb", 2, USAGE},
        {{"--card", ".", "extra"}, "xcb", 2, USAGE},
        {{"--card", ""}, "xcb", 2, USAGE},   // an empty name names no folder, not even the working one
        {{"--port", ""}, "xcb", 2, USAGE},
        {{"--card", missing}, "xcb", 2, not_a_folder.arg(missing)},
        {{"--card", file}, "xcb", 2, not_a_folder.arg(file)},
        {{"--card", file + "/card"}, "xcb", 2, not_a_folder.arg(file + "/card")},
        {{"--card", "no\x1b[2J\x07" "card"}, "xcb", 2, not_a_folder.arg("no\\x1b[2J\\x07card")},
        {{"--card", " "}, "xcb", 2, not_a_folder.arg(" ")},
        // A card folder the system cannot look at is its error, with the reason, and no bad argument.
        {{"--card", too_long}, "xcb", 1, "efis-sim: --card '" + too_long + "': File name too long\n"},
        {{"--developer-tools", "--card", scratch.path()}, nullptr, 1, NO_DISPLAY},
    };
    check_answers(EFIS_SIM_PATH, cases);
    check_no_display(EFIS_SIM_PATH, {"--card", scratch.path()});
}

// The reference presenter that the window is measured against keeps the same conventions.
TEST(ReferencePresenterArguments, HelpBadArgumentsAndAMissingDisplayAreAnsweredWithAMessage)
{
    const char USAGE[] = "usage: point-presenter SECONDS\n";
    const Answer cases[] = {
        {{"--help"}, "xcb", 0, USAGE},
        {{"-h"}, "xcb", 0, USAGE},
        {{}, "xcb", 2, USAGE},
        {{"--bogus"}, "xcb", 2, USAGE},
        {{"abc"}, "xcb", 2, USAGE},
        {{"0"}, "xcb", 2, USAGE},
        {{"-3"}, "xcb", 2, USAGE},
        {{"1", "1"}, "xcb", 2, USAGE},
    };
    check_answers(EFIS_POINT_PRESENTER_PATH, cases);
    check_no_display(EFIS_POINT_PRESENTER_PATH, {"1"});
}

// Where no window can be seen, a rendering context that cannot be made is not told in a box no one
// could answer: the message goes to standard error and the program ends with status 1.
TEST(SimulatorArguments, APlatformWithoutWindowsEndsWithTheContextMessage)
{
    QTemporaryDir card;
    ASSERT_TRUE(card.isValid());
    const QStringList plain = {"--card", card.path()};
    const QStringList measuring = plain + QStringList{"--measure-fps", "1"};
    for (const char *platform : {"offscreen", "minimal"})
        for (const QStringList &args : {plain, measuring}) {
            SCOPED_TRACE((args.join(' ') + " QT_QPA_PLATFORM=" + platform).toStdString());
            QProcess sim;
            ASSERT_TRUE(run_without_display(sim, EFIS_SIM_PATH, args, platform)) << "still waiting";
            EXPECT_EQ(sim.exitCode(), 1);
            const QString err = sim.readAllStandardError();
            EXPECT_TRUE(err.contains("efis-sim: Creating Rendering Context failed.\n")) << err.toStdString();
            EXPECT_TRUE(sim.readAllStandardOutput().isEmpty());
        }
}

// The reference presenter cannot measure without a rendering context either: it says so and ends
// with 1, under X11 without OpenGL as on the platforms that show no window.
TEST(ReferencePresenterArguments, NoRenderingContextEndsWithItsMessage)
{
    struct Case {
        const char *platform;
        bool x11_without_gl;
    };
    for (const Case c : {Case{"offscreen", false}, Case{"minimal", false}, Case{"xcb", true}}) {
        SCOPED_TRACE(c.platform);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", c.platform);
        if (c.x11_without_gl)
            env.insert("QT_XCB_GL_INTEGRATION", "none");
        else
            env.remove("DISPLAY");
        QProcess presenter;
        presenter.setProcessEnvironment(env);
        presenter.start(EFIS_POINT_PRESENTER_PATH, {"1"});
        if (!presenter.waitForFinished(END_MS)) {
            presenter.kill();
            presenter.waitForFinished(END_MS);
            ADD_FAILURE() << "still running";
            continue;
        }
        EXPECT_EQ(presenter.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(presenter.exitCode(), 1);
        const QString err = presenter.readAllStandardError();
        EXPECT_TRUE(err.contains("point-presenter: no OpenGL context\n")) << err.toStdString();
        EXPECT_TRUE(presenter.readAllStandardOutput().isEmpty());
    }
}

} // namespace
