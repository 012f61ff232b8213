// The event thread of an open port: waits on the device and hands each batch of events to the
// port's handlers by the port's SyncMethod.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "serial/com_types.h"
#include "serial/posix_serial.h"

class TCustomComPort;

class TComThread {
public:
    // Makes the thread suspended: it hands the port nothing before Resume, so that the port's Open
    // has stored it and run its after-open steps first.
    TComThread(TCustomComPort *AComPort, TComEvents AEvents);
    ~TComThread();   // Finish
    TComThread(const TComThread &) = delete;
    TComThread &operator=(const TComThread &) = delete;

    void Resume();
    void Stop();
    void Finish();   // Stop, then wait for Execute to end
    void Kick();   // a write went out: look at the transmit queue again
    // Stops the thread for a close. One in the middle of a delivery without synchronisation, its
    // handlers running here (one of them may be the closer), is not waited for: it ends as soon as
    // the delivery returns, touching neither the port nor its device again, and keeps the object
    // (Self) until then. False when the thread was not released and is to be finished.
    bool Release(std::shared_ptr<TComThread> Self);
    // Set once a released thread touches no port any more; it outlives the thread object, so that
    // waiting for it orders whatever comes next after the thread's last steps.
    std::shared_ptr<const std::atomic<bool>> EndMark() const { return FEnded; }

    // The thread object whose Execute runs on the calling thread, if any, and what it asks of it.
    static const TComThread *Running();
    const TCustomComPort *Port() const { return FComPort; }
    bool Released() const { return FReleased; }

private:
    void Execute();
    // One batch for the handlers; false when the thread was stopped before it could begin.
    bool Deliver(TComEvents Events);
    void DispatchComMsg(TComEvents Events);
    TComEvents PeriodicEvents();
    TComEvents InputEvents();   // on an arrival; finds the device lost when it cannot count its input

    TCustomComPort *FComPort;
    TComEvents FMask;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FResumed{false};
    const std::shared_ptr<std::atomic<bool>> FEnded = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> FReleased{false};
    std::mutex FDeliveryLock;   // between a delivery's start and end and a close's release
    bool FDelivering = false;   // handlers may run on this thread now
    std::shared_ptr<TComThread> FSelf;   // of a released thread
    SerialWaiter FWaiter;
    SerialCounters FLast;
    bool FCounters = false;
    bool FRx80Reported = false;
    int32_t FInputSize = 0;   // the 80 % mark is taken from the size at open
    std::thread FThread;
};
