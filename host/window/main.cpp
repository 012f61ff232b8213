// efis-sim: the simulator window.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QSurfaceFormat>
#include <QTimer>

#include "host/core/card.h"
#include "host/core/host.h"
#include "host/window/frm_main.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: efis-sim [--port DEVICE] [--developer-tools] [--card DIR] [--measure-fps SECONDS]\n");
    return 2;
}

// Switches the unit on, lets it run for `seconds` and prints how many frames reached the panel.
void measure_fps(TfrmMain &form, int seconds)
{
    QTimer::singleShot(0, &form, [&form, seconds] {
        QElapsedTimer clock;
        uint64_t presented = form.FramesPresented(), painted = form.FramesPainted();
        clock.start();
        QTimer::singleShot(seconds * 1000, &form, [&form, clock, presented, painted] {
            double s = double(clock.nsecsElapsed()) / 1e9;
            std::printf("%.1f s: %.1f frames/s presented, %.1f frames/s painted\n", s,
                        double(form.FramesPresented() - presented) / s, double(form.FramesPainted() - painted) / s);
            std::fflush(stdout);
            form.Exit1Click();
        });
        form.Button1Click();
    });
}

} // namespace

int main(int argc, char **argv)
{
    // Presentation must never wait for the display's refresh.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");   // the unit's texts always use a decimal point
    QApplication::setApplicationName("Talvex");

    int fps_seconds = 0;
    bool developer_tools = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--port" && i + 1 < argc)
            host_set_serial_port(argv[++i]);
        else if (a == "--developer-tools")
            developer_tools = true;
        else if (a == "--card" && i + 1 < argc)
            card_set_root(std::string(argv[++i]) + "/SDCARD");
        else if (a == "--measure-fps" && i + 1 < argc)
            fps_seconds = std::atoi(argv[++i]);
        else
            return usage();
    }

    TfrmMain form(nullptr, developer_tools);
    form.show();
    if (fps_seconds > 0)
        measure_fps(form, fps_seconds);
    return app.exec();
}
