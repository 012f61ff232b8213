// point-presenter: the reference the simulator's panel is measured against. It shows the main
// display's first page the way the unit's own host did, one GL point a non-black pixel in
// immediate mode, in a window of the simulator's size with the panel at its place, swapped and
// followed by the window's events, as fast as it can for the given seconds; then it prints the
// rate. bench/compare_presenters.sh runs it beside the simulator.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QWidget>
#include <QWindow>

#include "bench/power_on.h"
#include "gfx/draw.h"
#include "host/core/host.h"
#include "host/core/palette.h"
#include "host/window/toolkit_start.h"
#include "host/window/window_layout.h"
#include "common/tool_io.h"

namespace {

const char kUsage[] = "usage: point-presenter SECONDS\n";

// The main display's first page, as the unit draws it after a keyed power-on.
void draw_first_page()
{
    bench_power_on();
    host_main_loop_pass();
}

// Viewport origin (0, -1), an orthographic projection with row 0 at the top.
void set_projection(int width, int height)
{
    glViewport(0, -1, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, width, height, -1);
    glMatrixMode(GL_MODELVIEW);
}

// Cleared before the frame and again before its points, flushed, as the unit's host did.
void draw_points()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glBegin(GL_POINTS);
    for (int y = 0; y < GFX_HEIGHT; y++)
        for (int x = 0; x < GFX_WIDTH; x++) {
            uint32_t colour = palette_colour(g_frame_buffer[x + GFX_WIDTH * y]);
            if (colour) {
                glColor3ub(GLubyte(colour >> 16), GLubyte(colour >> 8), GLubyte(colour));
                glVertex2i(x, y);
            }
        }
    glEnd();
    glFlush();
}

// Shows the first page for `seconds` and prints the rate; the window and its context are gone
// when this returns.
int present(long long seconds)
{
    draw_first_page();

    QWidget form;
    form.setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);
    auto *panel = new QWindow;
    panel->setSurfaceType(QSurface::OpenGLSurface);
    QSurfaceFormat format;
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setDepthBufferSize(32);
    format.setSwapInterval(0);
    panel->setFormat(format);
    panel->resize(PANEL_WIDTH, PANEL_HEIGHT);
    QWidget::createWindowContainer(panel, &form)->setGeometry(PANEL_LEFT, PANEL_TOP, PANEL_WIDTH, PANEL_HEIGHT);
    form.show();

    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create()) {
        std::fputs("point-presenter: no OpenGL context\n", stderr);
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    while (!panel->isExposed() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (!context.makeCurrent(panel)) {
        std::fputs("point-presenter: the panel never came up\n", stderr);
        return 1;
    }
    glClearColor(0, 0, 0, 1);   // opaque: a compositor would show what lies behind a clear pixel
    set_projection(PANEL_WIDTH, PANEL_HEIGHT);

    uint64_t frames = 0;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        draw_points();
        context.swapBuffers(panel);
        QCoreApplication::processEvents();
        frames++;
    }
    std::printf("one point a pixel: %.1f s, %.1f frames/s\n", clock.nsecsElapsed() / 1e9,
                double(frames) / (clock.nsecsElapsed() / 1e9));
    return 0;
}

// Everything the presenter does, from its command line to the toolkit's end. Never inlined, so
// that none of its frame is left to hide a dropped block from the leak check that runs after it.
[[gnu::noinline]] int run_program(int argc, char **argv)
{
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const auto seconds = argc == 2 ? parse_integer(argv[1], 1, 3600) : std::nullopt;
    if (!seconds) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::unique_ptr<QApplication> app = toolkit_start("point-presenter", argv);
    const int status = present(*seconds);
    app.reset();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    return window_program_main("point-presenter", run_program, argc, argv);
}
