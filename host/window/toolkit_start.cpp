#include "host/window/toolkit_start.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <QApplication>

#include "host/window/leak_check.h"
#ifdef EFIS_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

const char *s_program = "";
int s_toolkit_argc = 1;   // outlives the application, as the toolkit requires
std::mutex s_start_mutex;
std::vector<QString> s_start_messages;

void start_message(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr,
                     "%s: no display could be opened; set DISPLAY or WAYLAND_DISPLAY to a running display "
                     "server, or QT_QPA_PLATFORM to an available platform\n",
                     s_program);
        std::_Exit(1);   // the application is half-made: nothing may run its destructors
    }
    const std::lock_guard<std::mutex> lock(s_start_mutex);
    s_start_messages.push_back(qFormatLogMessage(type, context, message));
}

} // namespace

std::unique_ptr<QApplication> toolkit_start(const char *program, char **argv)
{
    s_program = program;
    const QtMessageHandler toolkit_handler = qInstallMessageHandler(start_message);
    auto app = std::make_unique<QApplication>(s_toolkit_argc, argv);
    qInstallMessageHandler(toolkit_handler);
    const std::lock_guard<std::mutex> lock(s_start_mutex);
    for (const QString &m : s_start_messages)
        std::fprintf(stderr, "%s\n", qPrintable(m));
    s_start_messages.clear();
    return app;
}

int toolkit_end(std::unique_ptr<QApplication> app, int status)
{
    app.reset();
#ifdef EFIS_LEAK_CHECK
    __lsan_do_leak_check();   // ends the program with the sanitizer's status where something leaked
#endif
    return status;
}

bool toolkit_shows_windows()
{
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}
