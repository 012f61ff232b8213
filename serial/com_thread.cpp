#include "serial/com_thread.h"

#include "serial/com_dispatch.h"
#include "serial/serial_port.h"

namespace {

// How often line-state counters are compared on a device that has them, and how often the
// transmit queue is looked at while a write drains.
constexpr int kCounterPollMs = 50;
constexpr int kTxPollMs = 10;

// The thread object whose Execute runs on this thread, if any.
thread_local const TComThread *t_running = nullptr;

} // namespace

TComThread::TComThread(TCustomComPort *AComPort, TComEvents AEvents) : FComPort(AComPort), FMask(AEvents)
{
    {
        SerialHandle::Use device(AComPort->FHandle);
        int err = device ? FWaiter.attach(device.fd()) : EBADF;
        if (err)
            throw EComPort(CE_OPEN_FAILED, err);
        FCounters = serial_counters(device.fd(), FLast) == 0;
    }
    FInputSize = AComPort->FBuffer.InputSize();
    FThread = std::thread([this] { Execute(); });
}

TComThread::~TComThread()
{
    Finish();
}

void TComThread::Resume()
{
    FResumed = true;
    FResumed.notify_all();
}

void TComThread::Stop()
{
    FStop = true;
    FWaiter.wake();
    Resume();   // a thread stopped before it ever ran still has to end
    // A batch may be waiting for the main thread, which is here: let it go.
    ComDispatchCancel(FComPort);
}

void TComThread::Finish()
{
    if (FThread.joinable()) {
        Stop();
        FThread.join();
    }
}

const TComThread *TComThread::Running()
{
    return t_running;
}

bool TComThread::Release(std::shared_ptr<TComThread> Self)
{
    std::lock_guard lock(FDeliveryLock);
    FStop = true;
    if (!FDelivering)
        return false;
    FReleased = true;
    FSelf = std::move(Self);
    FThread.detach();
    return true;
}

void TComThread::Kick()
{
    FWaiter.wake();
}

TComEvents TComThread::PeriodicEvents()
{
    TComEvents ev;
    SerialHandle::Use device(FComPort->FHandle);
    const int fd = device.fd();
    if (FCounters) {
        SerialCounters now;
        if (serial_counters(fd, now) == 0) {
            if (now.cts != FLast.cts)
                ev.Include(evCTS);
            if (now.dsr != FLast.dsr)
                ev.Include(evDSR);
            if (now.ring != FLast.ring)
                ev.Include(evRing);
            if (now.rlsd != FLast.rlsd)
                ev.Include(evRLSD);
            if (now.brk != FLast.brk)
                ev.Include(evBreak);
            if (now.frame != FLast.frame || now.parity != FLast.parity || now.overrun != FLast.overrun ||
                now.buf_overrun != FLast.buf_overrun)
                ev.Include(evError);
            FLast = now;
        }
    }
    if (FComPort->FTxPending) {
        int out = 0;
        if (serial_output_count(fd, out) == 0 && out == 0) {
            FComPort->FTxPending = false;
            ev.Include(evTxEmpty);
        }
    }
    return ev;
}

TComEvents TComThread::InputEvents()
{
    TComEvents ev{evRxChar};
    if (!FMask.Contains(evRx80Full))
        return ev;   // nobody asks how full the queue is
    int queued = 0;
    const int err = serial_input_count(SerialHandle::Use(FComPort->FHandle).fd(), queued);
    if (serial_vanished(err))
        FComPort->FDeviceLost = true;
    const bool full = !err && int64_t(queued) * 10 >= int64_t(FInputSize) * 8;
    if (full && !FRx80Reported)
        ev.Include(evRx80Full);
    FRx80Reported = full;
    return ev;
}

void TComThread::Execute()
{
    t_running = this;
    FResumed.wait(false);
    while (!FStop) {
        int timeout = -1;
        if (FCounters)
            timeout = kCounterPollMs;
        if (FComPort->FTxPending)
            timeout = kTxPollMs;
        SerialWaitResult r;
        const int failed = FWaiter.wait(timeout, r);
        if (FStop)
            break;
        TComEvents ev;
        if (!failed && !r.hangup && !FComPort->FDeviceLost) {
            ev = PeriodicEvents();
            if (r.input)
                ev = ev + InputEvents();
        }
        if (failed || r.hangup || FComPort->FDeviceLost) {
            // The device is gone (hung up, or a read or its input count failed on it), or it can
            // no longer be waited for: report the lost carrier and the I/O error once, then end.
            FComPort->FDeviceLost = true;
            Deliver(TComEvents{evError, evRLSD} * FMask);
            break;
        }
        ev = ev * FMask;
        if (!ev.Empty() && !Deliver(ev))
            break;
    }
    // Leaving: the queues are cleared; a vanished device has none left to clear. The port closed
    // under a handler has already done so, and may be another device's by now.
    if (!FReleased)
        serial_purge(SerialHandle::Use(FComPort->FHandle).fd(), true, true);
    t_running = nullptr;
    // A released thread's object goes with it, unless someone is still kicking it.
    const std::shared_ptr<TComThread> self = std::move(FSelf);
    const std::shared_ptr<std::atomic<bool>> ended = FEnded;
    *ended = true;
    ended->notify_all();
}

bool TComThread::Deliver(TComEvents Events)
{
    {
        std::lock_guard lock(FDeliveryLock);
        if (FStop)
            return false;
        // Handlers run here only without synchronisation; otherwise the thread waits for the main
        // thread, which a close cancels.
        FDelivering = FComPort->FSyncMethod == smNone;
    }
    DispatchComMsg(Events);
    std::lock_guard lock(FDeliveryLock);
    FDelivering = false;
    return true;
}

void TComThread::DispatchComMsg(TComEvents Events)
{
    TCustomComPort *port = FComPort;
    switch (port->FSyncMethod) {
    case smThreadSync:
        ComSyncCall(port, FStop, [port, Events] { port->DoEvents(Events); }, srAfterRun);
        break;
    case smWindowSync:
        // One window message an event, its code the event's mask bit.
        for (TComEvent event : kComEventOrder) {
            if (!Events.Contains(event))
                continue;
            const int32_t code = int32_t(ComEventsToMask({event}));
            if (!ComSyncCall(port, FStop, [port, code] { port->WindowMethod(code); }, srAtStart))
                break;
        }
        break;
    case smNone:
        port->DoEvents(Events);
        break;
    }
}
