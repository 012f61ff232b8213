// efis-sim: the simulator window.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QSurfaceFormat>
#include <QTimer>

#include "display/screen.h"
#include "host/core/card.h"
#include "host/core/host.h"
#include "host/window/frm_main.h"
#include "tools/common/tool_io.h"

namespace {

const char USAGE[] = "usage: efis-sim [--port DEVICE] [--developer-tools] [--card DIR] [--measure-fps SECONDS]\n";

struct Options {
    const char *port = nullptr;
    int measure_seconds = 0;
    bool developer_tools = false;
    bool help = false;
};

// Every argument is read here, before the toolkit opens a display; false on a bad one.
bool parse_arguments(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--developer-tools") {
            o.developer_tools = true;
        } else if (a == "--port" && has_value) {
            o.port = argv[++i];
        } else if (a == "--card" && has_value) {
            const char *card = argv[++i];
            if (!card_use_folder(card)) {
                std::fprintf(stderr, "efis-sim: --card %s: not a folder\n", card);
                return false;
            }
        } else if (a == "--measure-fps" && has_value) {
            const auto seconds = parse_integer(argv[++i], 1, 3600);
            if (!seconds)
                return false;
            o.measure_seconds = int(*seconds);
        } else {
            return false;
        }
    }
    return true;
}

// The toolkit aborts when it can open no display. While the application starts, its messages are
// held back; the fatal one becomes one line and exit status 1, and the others are shown after a
// good start.
std::mutex g_start_mutex;
std::vector<QString> g_start_messages;

void start_message(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs("efis-sim: no display could be opened; set DISPLAY or WAYLAND_DISPLAY to a running display "
                   "server, or QT_QPA_PLATFORM to an available platform\n",
                   stderr);
        std::_Exit(1);   // the application is half-made: nothing may run its destructors
    }
    const std::lock_guard<std::mutex> lock(g_start_mutex);
    g_start_messages.push_back(qFormatLogMessage(type, context, message));
}

void show_start_messages()
{
    const std::lock_guard<std::mutex> lock(g_start_mutex);
    for (const QString &m : g_start_messages)
        std::fprintf(stderr, "%s\n", qPrintable(m));
    g_start_messages.clear();
}

// Frames swapped onto the panel over one stretch of time.
struct Stretch {
    QElapsedTimer clock;
    uint64_t first_frame = 0;

    void start(const TfrmMain &form)
    {
        clock.start();
        first_frame = form.FramesPresented();
    }
    void print(const char *phase, const TfrmMain &form) const
    {
        double s = double(clock.nsecsElapsed()) / 1e9;
        std::printf("%s: %.1f s, %.1f frames/s\n", phase, s, double(form.FramesPresented() - first_frame) / s);
    }
};

// Switches the unit on and measures up to `seconds` of the power-on pictures, then `seconds` of
// the main loop; pictures still showing by then are ended by soft-key presses, as a user would.
// Prints both rates and quits.
void measure_fps(TfrmMain &form, int seconds)
{
    struct Measure {
        Stretch pictures, loop;
        bool in_loop = false;
    };
    auto m = std::make_shared<Measure>();
    auto *poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, &form, [&form, m, poll, seconds] {
        if (!m->in_loop) {
            if (host_powering_on()) {
                if (m->pictures.clock.elapsed() >= seconds * 1000)
                    host_key_click(KEY_SOFT1);
                return;
            }
            m->pictures.print("power-on pictures", form);
            m->loop.start(form);
            m->in_loop = true;
        }
        if (m->loop.clock.elapsed() < seconds * 1000)
            return;
        m->loop.print("main loop", form);
        std::fflush(stdout);
        poll->stop();
        form.Exit1Click();
    });
    QTimer::singleShot(0, &form, [&form, m, poll] {
        m->pictures.start(form);
        poll->start(10);
        form.Button1Click();
    });
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse_arguments(argc, argv, options)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (options.help) {
        std::fputs(USAGE, stdout);
        return 0;
    }

    // Presentation must never wait for the display's refresh.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);

    int toolkit_argc = 1;   // the toolkit takes none of the arguments
    const QtMessageHandler toolkit_handler = qInstallMessageHandler(start_message);
    QApplication app(toolkit_argc, argv);
    qInstallMessageHandler(toolkit_handler);
    show_start_messages();
    std::setlocale(LC_NUMERIC, "C");   // the unit's texts always use a decimal point
    QApplication::setApplicationName("Talvex");
    if (options.port)
        host_set_serial_port(options.port);

    TfrmMain form(nullptr, options.developer_tools);
    form.show();
    if (options.measure_seconds > 0)
        measure_fps(form, options.measure_seconds);
    return app.exec();
}
