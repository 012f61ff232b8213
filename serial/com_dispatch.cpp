/*
 * Keeps one process-wide queue of calls that event threads hand to the main thread. ComSyncCall
 * queues a Job and blocks on s_changed until the job leaves the Queued and Running states.
 * ComDispatchDrain runs the jobs one by one and keeps each in s_running while it runs, so
 * ComDispatchCancel can release a waiter whose call is still running. s_mutex guards both queues
 * and every job's state.
 */
#include "serial/com_dispatch.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

enum class JobState { Queued, Running, Released, Done, Cancelled };

struct Job {
    const void *owner;
    std::function<void()> call;
    TComSyncRelease release;
    JobState state = JobState::Queued;
};

std::mutex s_mutex;
std::condition_variable s_changed;
std::deque<std::shared_ptr<Job>> s_queue;
std::deque<std::shared_ptr<Job>> s_running;   // nested drains run one inside another
TComDispatcher *s_dispatcher;

void report_to_stderr(const std::exception &e)
{
    std::fprintf(stderr, "serial port: %s\n", e.what());
}

} // namespace

void TComDispatcher::ReportException(const std::exception &e)
{
    report_to_stderr(e);
}

void ComSetDispatcher(TComDispatcher *d)
{
    std::lock_guard lock(s_mutex);
    s_dispatcher = d;
}

void ComReportException(const std::exception &e)
{
    TComDispatcher *d;
    {
        std::lock_guard lock(s_mutex);
        d = s_dispatcher;
    }
    if (d)
        d->ReportException(e);
    else
        report_to_stderr(e);
}

void ComReportCurrentException()
{
    try {
        throw;
    } catch (const std::exception &e) {
        ComReportException(e);
    } catch (...) {
        ComReportException(std::runtime_error("Unknown exception raised by an event handler"));
    }
}

int ComDispatchDrain()
{
    int ran = 0;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(s_mutex);
            if (s_queue.empty())
                break;
            job = s_queue.front();
            s_queue.pop_front();
            // A srAtStart job counts as released as soon as it is taken, so its waiter resumes
            // while the call runs.
            job->state = job->release == srAtStart ? JobState::Released : JobState::Running;
            s_running.push_back(job);
        }
        if (job->release == srAtStart)
            s_changed.notify_all();
        try {
            job->call();
        } catch (...) {
            // Whatever it was, the waiting event thread is released below and delivery goes on.
            ComReportCurrentException();
        }
        {
            std::lock_guard lock(s_mutex);
            // Only a job still Running becomes Done; one that ComDispatchCancel released during
            // its run stays Released.
            if (job->state == JobState::Running)
                job->state = JobState::Done;
            std::erase(s_running, job);
        }
        s_changed.notify_all();
        ran++;
    }
    return ran;
}

bool ComSyncCall(const void *owner, const std::atomic<bool> &stop, std::function<void()> call,
                 TComSyncRelease release)
{
    auto job = std::make_shared<Job>(Job{owner, std::move(call), release});
    TComDispatcher *d;
    {
        std::lock_guard lock(s_mutex);
        // Checked under the same lock ComDispatchCancel takes: either the stop is seen here, or
        // the job is already queued where the cancel will find it.
        if (stop)
            return false;
        s_queue.push_back(job);
        d = s_dispatcher;
    }
    // Wake is called outside the lock, so a dispatcher that drains at once from this thread does
    // not block on s_mutex.
    if (d)
        d->Wake();
    std::unique_lock lock(s_mutex);
    s_changed.wait(lock, [&] { return job->state != JobState::Queued && job->state != JobState::Running; });
    // Only a job dropped from the queue is Cancelled; a call released while running still returns
    // true.
    return job->state != JobState::Cancelled;
}

void ComDispatchCancel(const void *owner)
{
    {
        std::lock_guard lock(s_mutex);
        for (auto it = s_queue.begin(); it != s_queue.end();) {
            if ((*it)->owner == owner) {
                (*it)->state = JobState::Cancelled;
                it = s_queue.erase(it);
            } else {
                ++it;
            }
        }
        for (auto &job : s_running)
            if (job->owner == owner && job->state == JobState::Running)
                job->state = JobState::Released;
    }
    s_changed.notify_all();
}
