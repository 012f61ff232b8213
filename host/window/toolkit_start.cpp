#include "host/window/toolkit_start.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>

#include "common/output_files.h"
#include "common/printable_text.h"
#include "common/tool_io.h"
#include "host/window/leak_check.h"

namespace {

const char *s_program = "";
int s_toolkit_argc = 1;   // outlives the application, as the toolkit requires
std::mutex s_start_mutex;
std::vector<QString> s_start_messages;
bool s_wayland_plugin_missing = false;

// The toolkit's Wayland platforms ("wayland", "wayland-egl", ...) all come with one package,
// which a desktop that runs on X11 may lack.
bool names_missing_wayland_plugin(const QString &message)
{
    static const QString kNotFound = "Could not find the Qt platform plugin \"";
    if (!message.startsWith(kNotFound))
        return false;
    const QString name = message.mid(kNotFound.size()).section('"', 0, 0);
    return name == "wayland" || name.startsWith("wayland-");
}

// The display and platform the toolkit was pointed at, as the user set them.
std::string display_tried()
{
    std::string tried;
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (const char *value = std::getenv(name))
            tried += std::string(tried.empty() ? "" : ", ") + name + "=\"" + printable_text(value) + "\"";
    return tried.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : tried;
}

// The toolkit's own lines say why it could open nothing (the display it could not reach, the
// platform plugin it could not find, the ones it has); they follow the program's line.
[[noreturn]] void no_display(const QString &fatal)
{
    std::fprintf(stderr,
                 "%s: no display could be opened (%s); set DISPLAY or WAYLAND_DISPLAY to a running display "
                 "server, or QT_QPA_PLATFORM to an available platform\n",
                 s_program, display_tried().c_str());
    const auto pass_on = [](const QString &message) {
        for (const QString &line : message.split('\n', Qt::SkipEmptyParts))
            std::fprintf(stderr, "%s: %s\n", s_program, printable_text(line.toUtf8().toStdString()).c_str());
    };
    for (const QString &message : s_start_messages)
        pass_on(message);
    pass_on(fatal);
    if (s_wayland_plugin_missing)
        std::fprintf(stderr, "%s: Qt's Wayland platform plugin is missing; install the Debian package qt6-wayland\n",
                     s_program);
    std::_Exit(1);   // the application is half-made: nothing may run its destructors
}

void start_message(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const std::lock_guard<std::mutex> lock(s_start_mutex);
    if (type == QtFatalMsg)
        no_display(qFormatLogMessage(type, context, message));
    s_wayland_plugin_missing = s_wayland_plugin_missing || names_missing_wayland_plugin(message);
    s_start_messages.push_back(qFormatLogMessage(type, context, message));
}

} // namespace

int window_program_main(const char *program, int (*run)(int argc, char **argv), int argc, char **argv)
{
    ignore_file_size_signal();
    check_standard_output_at_exit(program);
    const int status = run(argc, argv);
    leak_check_now();
    return status;
}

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
    // The toolkit took the locale from the environment; the programs' texts and figures always
    // use a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    return app;
}

bool toolkit_shows_windows()
{
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}
