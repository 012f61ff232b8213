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
    // Starts the thread; the waiter must already be attached to the port's device.
    TComThread(TCustomComPort *AComPort, TComEvents AEvents);
    ~TComThread();   // Stop, then wait for Execute to end
    TComThread(const TComThread &) = delete;
    TComThread &operator=(const TComThread &) = delete;

    void Stop();
    void Kick();   // a write went out: look at the transmit queue again
    bool InThread() const;   // true when called on this thread
    // For a handler that closes the port on this very thread, which cannot wait for itself: the
    // port gives up the object, and the thread ends as soon as the handler returns, touching
    // neither the port nor its device again, and frees itself.
    void Release();

private:
    void Execute();
    void DispatchComMsg(TComEvents Events);
    TComEvents PeriodicEvents();
    TComEvents InputEvents();   // on an arrival; finds the device lost when it cannot count its input

    TCustomComPort *FComPort;
    TComEvents FMask;
    std::atomic<bool> FStop{false};
    bool FReleased = false;   // set and read on the thread itself only
    SerialWaiter FWaiter;
    SerialCounters FLast;
    bool FCounters = false;
    bool FRx80Reported = false;
    int32_t FInputSize = 0;   // the 80 % mark is taken from the size at open
    std::thread FThread;
};
