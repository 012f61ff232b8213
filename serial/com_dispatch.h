// Delivery of the event thread's work on the main thread. The component queues calls here; the
// main thread runs them from its message processing (ComDispatchDrain). A front end installs a
// TComDispatcher whose Wake makes its event loop drain soon; without one, the owner of the main
// loop drains explicitly (headless runner, tests).
#pragma once
#include <atomic>
#include <exception>
#include <functional>

class TComDispatcher {
public:
    virtual ~TComDispatcher() = default;
    // Called from any thread after a call was queued.
    virtual void Wake() = 0;
    // The application's exception report: an exception that no caller can take.
    virtual void ReportException(const std::exception &e);
};

void ComSetDispatcher(TComDispatcher *d);
// Runs the queued calls on the calling (main) thread; returns how many ran.
int ComDispatchDrain();
// The installed dispatcher's report, or standard error without one.
void ComReportException(const std::exception &e);
// Reports the exception being handled, of whatever type: one that is no std::exception is told
// with a fixed text. Call only inside a catch block.
void ComReportCurrentException();

enum TComSyncRelease {
    srAfterRun,   // the caller waits until the call has run (thread synchronisation)
    srAtStart,    // the caller goes on as soon as the call starts (window messages)
};
// Queues `call` for the main thread and waits as `release` says, or until ComDispatchCancel(owner).
// Returns false when cancelled before it could run, or when `stop` is already set (whoever sets it
// then cancels, so a call queued after that can never be left waiting).
bool ComSyncCall(const void *owner, const std::atomic<bool> &stop, std::function<void()> call,
                 TComSyncRelease release);
// Drops the queued calls of `owner` and releases their waiters, also one whose call is running
// now (so a handler may close its own port).
void ComDispatchCancel(const void *owner);
