/*
 * Drives a measuring run from timers on the form: a zero-delay shot switches the unit on and
 * starts the first stretch, then a 10 ms poll waits out the power-on pictures, pressing the first
 * soft key once the time is up, times the main loop for the same span and quits. Both lambdas
 * share one heap block of state.
 */
#include "host/window/measure_fps.h"

#include <cstdio>
#include <memory>

#include <QElapsedTimer>
#include <QTimer>

#include "common/output_files.h"
#include "display/screen.h"
#include "host/core/host.h"
#include "host/window/frm_main.h"

namespace {

// Frames swapped onto the panel over one stretch of time.
struct Stretch {
    QElapsedTimer clock;
    uint64_t first_frame = 0;

    void start(const TfrmMain &form)
    {
        clock.start();
        first_frame = form.FramesPresented();
    }
    // Prints the rate and returns the frames presented.
    uint64_t print(const char *phase, const TfrmMain &form) const
    {
        const double s = double(clock.nsecsElapsed()) / 1e9;
        // Counts frames since start() by difference, so the form's counter must only grow.
        const uint64_t frames = form.FramesPresented() - first_frame;
        std::printf("%s: %.1f s, %.1f frames/s\n", phase, s, double(frames) / s);
        return frames;
    }
};

} // namespace

void measure_fps(TfrmMain &form, int seconds, MeasuredFrames &frames)
{
    struct Measure {
        Stretch pictures, loop;
        bool in_loop = false;
    };
    // Shared so that it lives as long as either lambda, after measure_fps has returned.
    auto m = std::make_shared<Measure>();
    auto *poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, &form, [&form, &frames, m, poll, seconds] {
        if (!m->in_loop) {
            if (host_powering_on()) {
                // Once the time is up, a soft-key press goes out every poll (10 ms) until the
                // pictures end.
                if (m->pictures.clock.elapsed() >= seconds * 1000)
                    host_key_click(KEY_SOFT1);
                return;
            }
            frames.pictures = m->pictures.print("power-on pictures", form);
            m->loop.start(form);
            m->in_loop = true;
        }
        if (m->loop.clock.elapsed() < seconds * 1000)
            return;
        frames.main_loop = m->loop.print("main loop", form);
        frames.done = true;
        flush_standard_output();
        poll->stop();
        form.Exit1Click();
    });
    QTimer::singleShot(0, &form, [&form, m, poll] {
        m->pictures.start(form);
        poll->start(10);
        form.Button1Click();
    });
}

int measured_status(const MeasuredFrames &frames)
{
    // Both stretches need at least one frame; otherwise the message names the empty one.
    if (frames.pictures && frames.main_loop)
        return 0;
    if (!frames.pictures && !frames.main_loop)
        std::fputs("efis-sim: no frame was presented: the panel was never shown\n", stderr);
    else
        std::fprintf(stderr, "efis-sim: no frame was presented in the %s: the panel was not shown\n",
                     frames.pictures ? "main loop" : "power-on pictures");
    return 1;
}
