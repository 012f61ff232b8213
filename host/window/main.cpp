// efis-sim: the simulator window.
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QSurfaceFormat>

#include "host/core/card.h"
#include "host/core/host.h"
#include "host/window/frm_main.h"
#include "host/window/measure_fps.h"
#include "host/window/toolkit_start.h"
#include "common/tool_io.h"

namespace {

const char USAGE[] = "usage: efis-sim [--port DEVICE] [--developer-tools] [--card DIR] [--measure-fps SECONDS]\n";

struct Options {
    const char *port = nullptr;
    const char *card = nullptr;   // the folder that holds SDCARD/, when not the working directory
    int measure_seconds = 0;
    bool developer_tools = false;
    bool help = false;
};

// Every argument is read here, before the toolkit opens a display; false on a bad one.
bool parse_arguments(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const bool has_value = i + 1 < argc && *argv[i + 1];   // an empty name is no value
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--developer-tools") {
            o.developer_tools = true;
        } else if (a == "--port" && has_value) {
            o.port = argv[++i];
        } else if (a == "--card" && has_value) {
            o.card = argv[++i];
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

// The window from its start to its end: it is gone, with its rendering context, its panel's
// surface and the serial port's event thread, when this returns.
int run_window(const Options &options)
{
    // A measuring run is watched by no one, so a failed context is not told in a box it would wait on.
    const bool measuring = options.measure_seconds > 0;
    TfrmMain form(nullptr, options.developer_tools, !measuring);
    if (!form.ContextOk() && (measuring || !toolkit_shows_windows()))
        return 1;   // nothing can be measured, and no one could see the window
    form.show();
    MeasuredFrames frames;
    if (measuring)
        measure_fps(form, options.measure_seconds, frames);
    const int status = QApplication::exec();
    return frames.done && status == 0 ? measured_status(frames) : status;
}

// Everything efis-sim does, from its command line to the toolkit's end: the window goes with its
// rendering context, panel and serial thread, then the application. Never inlined, so that none of
// its frame is left to hide a dropped block from the leak check that runs after it.
[[gnu::noinline]] int run_program(int argc, char **argv)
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
    // A card folder that is not there is a bad argument; one the system cannot look at, its error.
    std::string failure;
    if (options.card) {
        if (const CardFolder use = card_use_folder(options.card, failure); use != CardFolder::used) {
            print_failure("efis-sim", failure);
            if (use == CardFolder::unreadable)
                return 1;
            std::fputs(USAGE, stderr);
            return 2;
        }
    }
    const std::string card = options.card ? options.card : ".";
    // One program a card: a second one on a card in use stops before its window shows.
    if (!card_hold(card, failure)) {
        print_failure("efis-sim", failure);
        return 1;
    }

    // Presentation must never wait for the display's refresh.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);

    std::unique_ptr<QApplication> app = toolkit_start("efis-sim", argv);
    // A card folder without its SDCARD/ is told once, where the window can run; the unit runs on,
    // as with its card out.
    if (const std::string notice = card_absent_notice(card); !notice.empty())
        print_failure("efis-sim", notice);
    QApplication::setApplicationName("Talvex");
    if (options.port)
        host_set_serial_port(options.port);
    const int status = run_window(options);
    app.reset();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    return window_program_main("efis-sim", run_program, argc, argv);
}
