// The event thread of an open port: waits on the device and hands each batch of events to the
// port's handlers by the port's SyncMethod.
#pragma once
#include <atomic>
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
    bool InThread() const;   // true when called on this thread
    // For a handler that closes the port on this very thread, which cannot wait for itself: the
    // port gives up the object, and the thread ends as soon as the handler returns, touching
    // neither the port nor its device again, and frees itself.
    void Release();

    // The thread object whose Execute runs on the calling thread, if any, and what it asks of it.
    static const TComThread *Running();
    const TCustomComPort *Port() const { return FComPort; }
    bool Released() const { return FReleased; }   // on the thread itself only

private:
    void Execute();
    void DispatchComMsg(TComEvents Events);
    TComEvents PeriodicEvents();
    TComEvents InputEvents();   // on an arrival; finds the device lost when it cannot count its input

    TCustomComPort *FComPort;
    TComEvents FMask;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FResumed{false};
    bool FReleased = false;   // set and read on the thread itself only
    SerialWaiter FWaiter;
    SerialCounters FLast;
    bool FCounters = false;
    bool FRx80Reported = false;
    int32_t FInputSize = 0;   // the 80 % mark is taken from the size at open
    std::thread FThread;
};
