#include "serial/serial_port.h"

#include <errno.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "serial/com_dispatch.h"
#include "serial/com_thread.h"

namespace {

const uint32_t kBaudRates[] = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                               14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

struct MaskBit {
    TComEvent event;
    uint32_t bit;
};
const MaskBit kMaskBits[] = {
    {evRxChar, 0x0001}, {evTxEmpty, 0x0004}, {evRxFlag, 0x0002}, {evRing, 0x0100},  {evBreak, 0x0040},
    {evCTS, 0x0008},    {evDSR, 0x0010},     {evError, 0x0080},  {evRLSD, 0x0020},  {evRx80Full, 0x0400},
};

// A time-out of -1 stands for the largest unsigned value.
constexpr uint32_t kMaxTimeout = 0xFFFFFFFFu;

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Longest single sleep of a waiting transfer, so that an abort is seen soon.
constexpr int kWaitSliceMs = 50;

// What the start of a transfer returns: the count when it completed at once, else 0. One that an
// error cut short after some bytes is still going as far as the caller knows: its completion
// (WaitForAsync) reports the failure.
int32_t done_at_once(const TAsync &a)
{
    return a.Completed && !a.Error ? a.Transferred : 0;
}

// The port's own steps that call handlers, on this thread: a batch's delivery (DoEvents) or the
// after-open steps of Open. A handler that closes the port ends the after-open steps, and the
// delivery on the port's own event thread: from there on they only return, touching the port no
// more. A delivery on the owner's thread goes on, as it always did.
struct DispatchFrame {
    const TCustomComPort *port;
    bool ends_with_close;
    DispatchFrame *outer;
    bool ended = false;
    int handler_work = 0;   // port operations of a handler under way (HandlerWork)
};
thread_local DispatchFrame *t_delivery = nullptr;

class Delivery {
public:
    Delivery(const TCustomComPort *port, bool ends_with_close) : frame_{port, ends_with_close, t_delivery}
    {
        t_delivery = &frame_;
    }
    ~Delivery() { t_delivery = frame_.outer; }
    Delivery(const Delivery &) = delete;
    Delivery &operator=(const Delivery &) = delete;
    bool ended() const { return frame_.ended; }

private:
    DispatchFrame frame_;
};

// Ends the steps of `port` on this thread that its close ends.
void end_frames_of(const TCustomComPort *port)
{
    for (DispatchFrame *f = t_delivery; f; f = f->outer)
        if (f->port == port && f->ends_with_close)
            f->ended = true;
}

// The port's own operations that a handler calls (open, close, transfers) are the handler's work,
// not the delivery around it: they tell the links in full, also after the delivery has ended.
class HandlerWork {
public:
    HandlerWork() : frame_(t_delivery)
    {
        if (frame_)
            frame_->handler_work++;
    }
    ~HandlerWork()
    {
        if (frame_)
            frame_->handler_work--;
    }
    HandlerWork(const HandlerWork &) = delete;
    HandlerWork &operator=(const HandlerWork &) = delete;

private:
    DispatchFrame *frame_;
};

} // namespace

// Open and Close take turns when two threads call them at once (the owner, and a handler on the
// event thread under smNone): the second waits for the first to end. Calls nested on the thread
// under way go on (a handler of Open may close the port). The port's own event thread does not
// wait for another thread's close, which ends that very thread: it gives up, and the rest of its
// batch goes with the port.
class TCustomComPort::Transition {
public:
    explicit Transition(TCustomComPort &port) : port_(port)
    {
        std::unique_lock lock(port.FTransitionLock);
        const std::thread::id me = std::this_thread::get_id();
        while (port.FTransitionDepth > 0 && port.FTransitionThread != me) {
            if (port.FClosing && port.on_own_event_thread()) {
                end_frames_of(&port);
                return;
            }
            port.FTransitionDone.wait(lock);
        }
        port.FTransitionThread = me;
        port.FTransitionDepth++;
        entered_ = true;
    }
    ~Transition()
    {
        if (!entered_)
            return;
        // Told under the lock: a waiter that goes on may free the port at once.
        std::lock_guard lock(port_.FTransitionLock);
        if (--port_.FTransitionDepth == 0) {
            port_.FTransitionThread = {};
            port_.FTransitionDone.notify_all();
        }
    }
    Transition(const Transition &) = delete;
    Transition &operator=(const Transition &) = delete;
    bool entered() const { return entered_; }

private:
    TCustomComPort &port_;
    bool entered_ = false;
};

uint32_t ComEventsToMask(TComEvents Events)
{
    uint32_t mask = 0;
    for (const auto &m : kMaskBits)
        if (Events.Contains(m.event))
            mask |= m.bit;
    return mask;
}

TComEvents MaskToComEvents(uint32_t Mask)
{
    TComEvents ev;
    for (const auto &m : kMaskBits)
        if (Mask & m.bit)
            ev.Include(m.event);
    return ev;
}

// ---- Components ----

void TComponent::FreeNotification(TComponent *AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent *AComponent)
{
    if (!AComponent)
        return;
    std::erase(FFreeNotifies, AComponent);
    std::erase(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent *, TOperation) {}

void TComponent::NotifyDestroying()
{
    // A receiver may drop notices of its own while it is told, so take them one at a time.
    while (!FFreeNotifies.empty()) {
        TComponent *c = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        std::erase(c->FFreeNotifies, this);
        c->Notification(this, opRemove);
    }
}

// ---- Construction, open and close ----

TCustomComPort::TCustomComPort(TComponent *AOwner) : TComponent(AOwner)
{
    FBuffer.SetComPort(this);
    FParity.SetComPort(this);
    FTimeouts.SetComPort(this);
    FFlowControl.SetComPort(this);
}

TCustomComPort::~TCustomComPort()
{
    try {
        Close();
    } catch (...) {
        // A destructor must not throw: let the device go whatever the handlers did.
        release_thread();
        DestroyHandle();
        FConnected = false;
    }
    // Components that follow this port unregister their links while the list still exists.
    NotifyDestroying();
    FBuffer.SetComPort(nullptr);
    FParity.SetComPort(nullptr);
    FTimeouts.SetComPort(nullptr);
    FFlowControl.SetComPort(nullptr);
}

void TCustomComPort::Loaded()
{
    TComponent::Loaded();
    if (FConnected && !Designing()) {
        FConnected = false;
        try {
            Open();
        } catch (const std::exception &e) {
            ComReportException(e);
        }
    }
}

void TCustomComPort::Open()
{
    if (Designing())
        return;
    Transition turn(*this);
    if (!turn.entered() || FConnected)
        return;
    DoBeforeOpen();
    CreateHandle();
    FConnected = true;
    try {
        SetupComPort();
    } catch (...) {
        DestroyHandle();
        FConnected = false;
        throw;
    }
    FDeviceLost = false;
    FTxPending = false;
    {
        std::lock_guard lock(FErrorLock);
        FHasCounters = serial_counters(FHandle, FErrorBase) == 0;
    }
    if (FEvents.Empty()) {
        FThreadCreated = false;
    } else {
        try {
            FEventThread = std::make_unique<TComThread>(this, FEvents);
        } catch (...) {
            DestroyHandle();
            FConnected = false;
            throw;
        }
        FThreadCreated = true;
    }
    // The event thread starts once the after-open steps are over: a handler's exception leaves the
    // port open with its thread running, and a handler's close has taken the thread with it (a
    // reopen started its own).
    auto start_thread = [this] {
        if (FEventThread)
            FEventThread->Resume();
    };
    try {
        Delivery after_open(this, true);
        CallAfterOpen();
    } catch (...) {
        start_thread();
        throw;
    }
    start_thread();
}

void TCustomComPort::Close()
{
    if (Designing())
        return;
    Transition turn(*this);
    // A close under way on this thread (a handler of its own steps) finishes the job.
    if (!turn.entered() || !FConnected || FClosing)
        return;
    HandlerWork work;
    set_closing(true);
    try {
        CallBeforeClose();
        AbortAllAsync();
        if (!FEventThread) {
            // No event thread clears the queues on its way out; a vanished device has none left.
            if (int err = serial_purge(FHandle, true, true); err && !serial_vanished(err))
                throw EComPort(CE_PURGE_FAILED, err);
        }
    } catch (...) {
        set_closing(false);
        throw;
    }
    release_thread();
    end_frames_of(this);
    DestroyHandle();
    FConnected = false;
    set_closing(false);
    CallAfterClose();
}

void TCustomComPort::set_closing(bool on)
{
    // An event thread waiting for this thread's turn gives up once it is a close.
    std::lock_guard lock(FTransitionLock);
    FClosing = on;
    FTransitionDone.notify_all();
}

bool TCustomComPort::on_own_event_thread() const
{
    const TComThread *t = TComThread::Running();
    return t && t->Port() == this && !t->Released();
}

void TCustomComPort::device_lost(int err)
{
    // A device that fails a read or its input count is as good as gone, whether or not its line
    // hung up: the event thread reports it as it reports a hang-up.
    FLostError = err;
    FDeviceLost = true;
    if (FEventThread)
        FEventThread->Kick();
}

void TCustomComPort::release_thread()
{
    if (FEventThread && FEventThread->InThread()) {
        // A handler closes the port on the event thread, which cannot wait for itself: the thread
        // ends by itself once the handler returns, and its leaving purge is done here, while the
        // device is still open.
        FEventThread.release()->Release();
        serial_purge(FHandle, true, true);
    } else if (FEventThread) {
        FEventThread->Finish();   // ended before its pointer goes: a handler may still look at it
    }
    FEventThread.reset();
    FThreadCreated = false;
}

void TCustomComPort::BeginUpdate()
{
    FUpdateCount++;
}

void TCustomComPort::EndUpdate()
{
    if (FUpdateCount < 1)
        return;
    if (--FUpdateCount == 0)
        SetupComPort();
}

void TCustomComPort::CreateHandle()
{
    int err = serial_open(serial_device_path(FPort), FHandle);
    if (err)
        throw EComPort(CE_OPEN_FAILED, err);
}

void TCustomComPort::DestroyHandle()
{
    if (FHandle >= 0)
        serial_close(FHandle);
    FHandle = -1;
}

void TCustomComPort::SetupComPort()
{
    ApplyBuffer();
    ApplyDCB();
    ApplyTimeouts();
}

bool TCustomComPort::applies() const
{
    return FConnected && FUpdateCount == 0 && !inert();
}

void TCustomComPort::ApplyBuffer()
{
    if (!applies())
        return;
    // The tty layer's buffers have a fixed size; the sizes are kept for the 80 % mark.
    FNotAppliedBuffer = {"driver queue sizes (input " + std::to_string(FBuffer.InputSize()) + ", output " +
                         std::to_string(FBuffer.OutputSize()) + ")"};
}

void TCustomComPort::ApplyDCB()
{
    if (!applies())
        return;
    SerialLineSettings s;
    s.baud_rate = FBaudRate == brCustom ? uint32_t(FCustomBaudRate) : kBaudRates[FBaudRate];
    s.data_bits = 5 + int(FDataBits);
    static const SerialParity parities[] = {SerialParity::None, SerialParity::Odd, SerialParity::Even,
                                            SerialParity::Mark, SerialParity::Space};
    s.parity = parities[FParity.Bits()];
    static const SerialStopBits stops[] = {SerialStopBits::One, SerialStopBits::OneAndHalf, SerialStopBits::Two};
    s.stop_bits = stops[FStopBits];
    s.parity_check = FParity.Check();
    s.parity_replace = FParity.Check() && FParity.Replace();
    s.replace_char = uint8_t(FParity.ReplaceChar());
    s.discard_null = FDiscardNull;
    s.out_cts_flow = FFlowControl.OutCTSFlow();
    s.out_dsr_flow = FFlowControl.OutDSRFlow();
    s.dtr_control = int(FFlowControl.ControlDTR());
    s.rts_control = int(FFlowControl.ControlRTS());
    s.xon_xoff_out = FFlowControl.XonXoffOut();
    s.xon_xoff_in = FFlowControl.XonXoffIn();
    s.dsr_sensitivity = FFlowControl.DSRSensitivity();
    s.tx_continue_on_xoff = FFlowControl.TxContinueOnXoff();
    s.xon_char = uint8_t(FFlowControl.XonChar());
    s.xoff_char = uint8_t(FFlowControl.XoffChar());
    s.xon_limit = s.xoff_limit = FBuffer.InputSize() / 4;
    std::vector<std::string> not_applied;
    if (FBaudRate == brCustom && FCustomBaudRate <= 0)
        throw EComPort(CE_SET_STATE, EINVAL);
    if (int err = serial_apply_line(FHandle, s, not_applied))
        throw EComPort(CE_SET_STATE, err);
    if (FEventChar != 0)
        not_applied.push_back("event character (no rx-flag event is reported)");
    FNotAppliedDCB = std::move(not_applied);
}

void TCustomComPort::ApplyTimeouts()
{
    // Time-outs are the component's own: the transfers below measure them.
}

std::vector<std::string> TCustomComPort::NotApplied() const
{
    std::vector<std::string> all = FNotAppliedBuffer;
    all.insert(all.end(), FNotAppliedDCB.begin(), FNotAppliedDCB.end());
    if (FEventThreadPriority != tpNormal)
        all.push_back("event thread priority");
    return all;
}

// ---- Property setters ----

void TCustomComPort::SetConnected(bool v)
{
    if (inert()) {
        FConnected = v;
        return;
    }
    if (v == FConnected)
        return;
    if (v)
        Open();
    else
        Close();
}

void TCustomComPort::SetBaudRate(TBaudRate v)
{
    if (v == FBaudRate)
        return;
    FBaudRate = v;
    ApplyDCB();
}

void TCustomComPort::SetCustomBaudRate(int32_t v)
{
    if (v == FCustomBaudRate)
        return;
    FCustomBaudRate = v;
    ApplyDCB();
}

void TCustomComPort::SetPort(const std::string &v)
{
    if (v == FPort)
        return;
    FPort = v;
    if (FConnected && !inert()) {
        Close();
        Open();
    }
}

void TCustomComPort::SetStopBits(TStopBits v)
{
    if (v == FStopBits)
        return;
    FStopBits = v;
    ApplyDCB();
}

void TCustomComPort::SetDataBits(TDataBits v)
{
    if (v == FDataBits)
        return;
    FDataBits = v;
    ApplyDCB();
}

void TCustomComPort::SetDiscardNull(bool v)
{
    if (v == FDiscardNull)
        return;
    FDiscardNull = v;
    ApplyDCB();
}

void TCustomComPort::SetEventChar(char v)
{
    if (v == FEventChar)
        return;
    FEventChar = v;
    ApplyDCB();
}

void TCustomComPort::SetBuffer(const TComBuffer &v)
{
    v.AssignTo(FBuffer);
    ApplyBuffer();
}

void TCustomComPort::SetParity(const TComParity &v)
{
    v.AssignTo(FParity);
    ApplyDCB();
}

void TCustomComPort::SetTimeouts(const TComTimeouts &v)
{
    v.AssignTo(FTimeouts);
    ApplyTimeouts();
}

void TCustomComPort::SetFlowControl(const TComFlowControl &v)
{
    v.AssignTo(FFlowControl);
    ApplyDCB();
}

void TCustomComPort::SetSyncMethod(TSyncMethod v)
{
    if (v == FSyncMethod)
        return;
    if (FConnected && !inert())
        throw EComPort(CE_CONN_CHANGE_PROP);
    FSyncMethod = v;
}

void TCustomComPort::SetEventThreadPriority(TThreadPriority v)
{
    if (v == FEventThreadPriority)
        return;
    if (FConnected && !inert())
        throw EComPort(CE_CONN_CHANGE_PROP);
    FEventThreadPriority = v;
}

bool TCustomComPort::TriggersOnRxChar() const
{
    return FTriggersOnRxChar && !FHasLink;
}

void TCustomComPort::SetTriggersOnRxChar(bool v)
{
    if (FHasLink)
        throw EComPort(CE_HAS_LINK);
    FTriggersOnRxChar = v;
}

// ---- Asynchronous transfers ----
// The device is non-blocking: an operation moves as many bytes as the driver takes at its start
// and goes on whenever its record is waited for or checked, until its time-out.

void TCustomComPort::InitAsync(PAsync &AsyncPtr)
{
    AsyncPtr = new TAsync;
}

void TCustomComPort::DoneAsync(PAsync &AsyncPtr)
{
    delete AsyncPtr;
    AsyncPtr = nullptr;
}

void TCustomComPort::progress(TAsync &a, bool block)
{
    while (!a.Completed) {
        if (a.AbortGeneration != FAbortGeneration) {
            a.Error = ECANCELED;
            a.Completed = true;
            return;
        }
        int err = 0;
        long n;
        if (a.Kind == okWrite)
            n = serial_write(FHandle, a.Data.data() + a.Transferred, size_t(a.Requested - a.Transferred), err);
        else
            n = serial_read(FHandle, a.ReadBuffer + a.Transferred, size_t(a.Requested - a.Transferred), err);
        auto now = Clock::now();
        if (n > 0) {
            a.Transferred += int32_t(n);
            a.LastByte = now;
            a.Completed = a.Transferred >= a.Requested;
            continue;
        }
        if (n < 0 && err != EAGAIN) {
            a.Error = err;
            a.Completed = true;
            if (a.Kind == okRead)
                device_lost(err);
            return;
        }
        // Nothing moves now: the time-outs decide whether the operation is over.
        Clock::time_point deadline = Clock::time_point::max();
        if (a.Kind == okWrite) {
            uint64_t total = uint64_t(uint32_t(FTimeouts.WriteTotalMultiplier())) * uint32_t(a.Requested) +
                             uint32_t(FTimeouts.WriteTotalConstant());
            if (total)
                deadline = a.Start + Ms(total);
        } else {
            uint32_t ri = uint32_t(FTimeouts.ReadInterval()), rm = uint32_t(FTimeouts.ReadTotalMultiplier()),
                     rc = uint32_t(FTimeouts.ReadTotalConstant());
            if (ri == kMaxTimeout && rm == 0 && rc == 0) {
                a.Completed = true;   // return at once with what was queued
                return;
            }
            if (ri == kMaxTimeout && rm == kMaxTimeout && rc != 0 && rc != kMaxTimeout) {
                if (a.Transferred > 0) {
                    a.Completed = true;
                    return;
                }
                deadline = a.Start + Ms(rc);
            } else {
                uint64_t total = uint64_t(rm) * uint32_t(a.Requested) + rc;
                if (total)
                    deadline = a.Start + Ms(total);
                if (ri != 0 && ri != kMaxTimeout && a.Transferred > 0)
                    deadline = std::min(deadline, a.LastByte + Ms(ri));
            }
        }
        if (now >= deadline) {
            a.Completed = true;   // a time-out is not a failure
            return;
        }
        if (!block)
            return;
        auto left = deadline == Clock::time_point::max()
                        ? kWaitSliceMs
                        : std::min<int64_t>(kWaitSliceMs, std::chrono::ceil<Ms>(deadline - now).count());
        if (int perr = serial_poll(FHandle, a.Kind == okWrite, int(left))) {
            a.Error = perr;
            a.Completed = true;
            return;
        }
    }
}

int32_t TCustomComPort::WriteAsync(const void *Buffer, int32_t Count, PAsync &AsyncPtr)
{
    if (!AsyncPtr)
        throw EComPort(CE_INVALID_ASYNC);
    HandlerWork work;
    TAsync &a = *AsyncPtr;
    a.Kind = okWrite;
    // Sent from the record's own copy, so the caller may reuse its buffer at once.
    a.Data.assign(static_cast<const uint8_t *>(Buffer), static_cast<const uint8_t *>(Buffer) + std::max(Count, 0));
    a.ReadBuffer = nullptr;
    a.Requested = int32_t(a.Data.size());
    a.Transferred = 0;
    a.Error = 0;
    a.Completed = false;
    a.AbortGeneration = FAbortGeneration;
    a.Start = a.LastByte = Clock::now();
    progress(a, false);
    if (a.Error && a.Transferred == 0)
        throw EComPort(CE_WRITE_FAILED, a.Error);
    SendSignalToLink(leTx, true);
    FTxPending = true;
    if (FEventThread)
        FEventThread->Kick();
    return done_at_once(a);
}

int32_t TCustomComPort::Write(const void *Buffer, int32_t Count)
{
    PAsync a = nullptr;
    InitAsync(a);
    try {
        WriteAsync(Buffer, Count, a);
        int32_t n = WaitForAsync(a);
        DoneAsync(a);
        return n;
    } catch (...) {
        DoneAsync(a);
        throw;
    }
}

int32_t TCustomComPort::WriteStrAsync(const std::string &Str, PAsync &AsyncPtr)
{
    if (Str.empty())
        return 0;
    return WriteAsync(Str.data(), int32_t(Str.size()), AsyncPtr);
}

int32_t TCustomComPort::WriteStr(const std::string &Str)
{
    if (Str.empty())
        return 0;
    return Write(Str.data(), int32_t(Str.size()));
}

int32_t TCustomComPort::ReadAsync(void *Buffer, int32_t Count, PAsync &AsyncPtr)
{
    if (!AsyncPtr)
        throw EComPort(CE_INVALID_ASYNC);
    TAsync &a = *AsyncPtr;
    a.Kind = okRead;
    a.ReadBuffer = static_cast<uint8_t *>(Buffer);
    a.Requested = std::max(Count, 0);
    a.Transferred = 0;
    a.Error = 0;
    a.Completed = a.Requested == 0;
    a.AbortGeneration = FAbortGeneration;
    a.Start = a.LastByte = Clock::now();
    if (FHandle < 0)
        throw EComPort(CE_READ_FAILED, EBADF);
    progress(a, false);
    if (a.Error && a.Transferred == 0)
        throw EComPort(CE_READ_FAILED, a.Error);
    return done_at_once(a);
}

int32_t TCustomComPort::Read(void *Buffer, int32_t Count)
{
    HandlerWork work;
    return read_blocking(Buffer, Count);
}

int32_t TCustomComPort::read_blocking(void *Buffer, int32_t Count)
{
    PAsync a = nullptr;
    InitAsync(a);
    try {
        ReadAsync(Buffer, Count, a);
        int32_t n = complete_async(*a);
        DoneAsync(a);
        return n;
    } catch (...) {
        DoneAsync(a);
        throw;
    }
}

int32_t TCustomComPort::ReadStrAsync(std::string &Str, int32_t Count, PAsync &AsyncPtr)
{
    Str.resize(size_t(std::max(Count, 0)));
    if (Count <= 0)
        return 0;
    return ReadAsync(Str.data(), Count, AsyncPtr);
}

int32_t TCustomComPort::ReadStr(std::string &Str, int32_t Count)
{
    Str.resize(size_t(std::max(Count, 0)));
    if (Count <= 0)
        return 0;
    int32_t n = Read(Str.data(), Count);
    Str.resize(size_t(n));
    return n;
}

int32_t TCustomComPort::WaitForAsync(PAsync &AsyncPtr)
{
    if (!AsyncPtr)
        throw EComPort(CE_INVALID_ASYNC);
    HandlerWork work;
    return complete_async(*AsyncPtr);
}

int32_t TCustomComPort::complete_async(TAsync &a)
{
    progress(a, true);
    // The links hear of the bytes that went out, also of those before a failure, and of no others.
    if (a.Kind == okWrite && a.Transferred > 0)
        TxNotifyLink(a.Data.data(), a.Transferred);
    if (a.Error)
        throw EComPort(a.Kind == okWrite ? CE_WRITE_FAILED : CE_READ_FAILED, a.Error);
    if (a.Kind == okRead && InputCount() == 0)
        SendSignalToLink(leRx, false);
    return a.Transferred;
}

bool TCustomComPort::IsAsyncCompleted(PAsync AsyncPtr)
{
    if (!AsyncPtr)
        throw EComPort(CE_INVALID_ASYNC);
    progress(*AsyncPtr, false);
    if (AsyncPtr->Error)
        throw EComPort(CE_ASYNC_STATUS, AsyncPtr->Error);
    return AsyncPtr->Completed;
}

void TCustomComPort::AbortAllAsync()
{
    // Ends the transfers in flight; the queues keep what they hold (emptying them is ClearBuffer's).
    if (FHandle < 0)
        throw EComPort(CE_PURGE_FAILED, EBADF);
    FAbortGeneration++;
}

void TCustomComPort::ClearBuffer(bool Input, bool Output)
{
    if (int err = serial_purge(FHandle, Input, Output))
        throw EComPort(CE_PURGE_FAILED, err);
}

// ---- Queue counts, errors and line control ----

int32_t TCustomComPort::InputCount()
{
    int n = 0;
    if (int err = serial_input_count(FHandle, n)) {
        // A device that cannot count its input is gone as one that fails a read is: the event
        // thread reports it, also when the caller is its own receive event.
        if (serial_vanished(err))
            device_lost(err);
        throw EComPort(CE_CLEAR_COMM, err);
    }
    return n;
}

int32_t TCustomComPort::OutputCount()
{
    int n = 0;
    if (int err = serial_output_count(FHandle, n))
        throw EComPort(CE_CLEAR_COMM, err);
    return n;
}

TComErrors TCustomComPort::LastErrors()
{
    int n = 0;
    if (int err = serial_input_count(FHandle, n); err && !serial_vanished(err))
        throw EComPort(CE_CLEAR_COMM, err);
    TComErrors errors;
    if (FDeviceLost)
        errors.Include(ceIO);
    std::lock_guard lock(FErrorLock);
    SerialCounters now;
    if (FHasCounters && serial_counters(FHandle, now) == 0) {
        if (now.frame != FErrorBase.frame)
            errors.Include(ceFrame);
        if (now.parity != FErrorBase.parity && FParity.Check())
            errors.Include(ceRxParity);
        if (now.overrun != FErrorBase.overrun)
            errors.Include(ceOverrun);
        if (now.buf_overrun != FErrorBase.buf_overrun)
            errors.Include(ceRxOver);
        if (now.brk != FErrorBase.brk)
            errors.Include(ceBreak);
        FErrorBase = now;
    }
    return errors;
}

uint8_t TCustomComPort::StateFlags()
{
    int out = 0;
    if (int err = serial_output_count(FHandle, out))
        throw EComPort(CE_CLEAR_COMM, err);
    // Only what the modem lines tell can be known: the XOFF states stay inside the driver.
    uint8_t flags = 0;
    unsigned lines = 0;
    if (out > 0 && serial_modem_lines(FHandle, lines) == 0) {
        if ((FFlowControl.OutCTSFlow() || FFlowControl.ControlRTS() == rtsHandshake) && !(lines & 1u))
            flags |= sfCTSHold;
    }
    return flags;
}

TComSignals TCustomComPort::Signals()
{
    unsigned lines = 0;
    int err = serial_modem_lines(FHandle, lines);
    if (err && !serial_vanished(err))
        throw EComPort(CE_MODEM_STATUS, err);
    return TComSignals::FromBits(err ? 0 : lines);   // a vanished device has every line off
}

void TCustomComPort::SetBreak(bool OnOff)
{
    if (int err = serial_set_break(FHandle, OnOff))
        throw EComPort(CE_ESCAPE_COMM, err);
}

void TCustomComPort::SetDTR(bool OnOff)
{
    if (int err = serial_set_output_line(FHandle, SerialOutputLine::Dtr, OnOff))
        throw EComPort(CE_ESCAPE_COMM, err);
}

void TCustomComPort::SetRTS(bool OnOff)
{
    if (int err = serial_set_output_line(FHandle, SerialOutputLine::Rts, OnOff))
        throw EComPort(CE_ESCAPE_COMM, err);
}

void TCustomComPort::SetXonXoff(bool OnOff)
{
    if (int err = serial_set_output_flow(FHandle, OnOff))
        throw EComPort(CE_ESCAPE_COMM, err);
}

void TCustomComPort::TransmitChar(char Ch)
{
    // The tty layer has no priority slot: the character goes out behind what is queued.
    int err = 0;
    if (serial_write(FHandle, &Ch, 1, err) != 1)
        throw EComPort(CE_TRANSMIT_CHAR, err ? err : EAGAIN);
}

// ---- Links ----

void TCustomComPort::RegisterLink(TComLink *Link)
{
    auto registered = [Link](const RegisteredLink &r) { return r.link == Link; };
    if (std::any_of(FLinks.begin(), FLinks.end(), registered))
        throw EComPort(CE_LINK_REGISTRATION);
    FLinks.push_back({Link, ++FLinkSerial});
    FHasLink = HasLink();
}

void TCustomComPort::UnRegisterLink(TComLink *Link)
{
    auto it = std::find_if(FLinks.begin(), FLinks.end(), [Link](const RegisteredLink &r) { return r.link == Link; });
    if (it == FLinks.end())
        throw EComPort(CE_LINK_REGISTRATION);
    FLinks.erase(it);
    FHasLink = HasLink();
}

bool TCustomComPort::HasLink() const
{
    return std::any_of(FLinks.begin(), FLinks.end(), [](const RegisteredLink &r) { return bool(r.link->OnRxBuf); });
}

template <typename F>
void TCustomComPort::each_link(F call)
{
    const std::vector<RegisteredLink> walk = FLinks;
    for (const RegisteredLink &r : walk) {
        // Asked before the list is: the last handler may have closed the port under the walk.
        if (dispatch_ended())
            return;
        if (std::find(FLinks.begin(), FLinks.end(), r) != FLinks.end())
            call(*r.link);
    }
}

void TCustomComPort::SendSignalToLink(TComLinkEvent Event, bool OnOff)
{
    each_link([&](TComLink &l) {
        const TComSignalEvent *h = nullptr;
        switch (Event) {
        case leConn: h = &l.OnConn; break;
        case leCTS: h = &l.OnCTSChange; break;
        case leDSR: h = &l.OnDSRChange; break;
        case leRLSD: h = &l.OnRLSDChange; break;
        case leRx: h = &l.OnRx; break;
        case leTx: h = &l.OnTx; break;
        default: break;
        }
        if (h && *h)
            (*h)(this, OnOff);
    });
}

void TCustomComPort::NotifyLink(TComLinkEvent Event)
{
    each_link([&](TComLink &l) {
        const TNotifyEvent *h = nullptr;
        switch (Event) {
        case leRing: h = &l.OnRing; break;
        case leTxEmpty: h = &l.OnTxEmpty; break;
        case leRxFlag: h = &l.OnRxFlag; break;
        default: break;
        }
        if (h && *h)
            (*h)(this);
    });
}

void TCustomComPort::TxNotifyLink(const void *Buffer, int32_t Count)
{
    each_link([&](TComLink &l) {
        if (l.OnTxBuf)
            l.OnTxBuf(this, Buffer, Count);
    });
}

void TCustomComPort::CheckSignals(bool Open)
{
    if (Open) {
        // A handler may close the port in any of these: the rest of the report is then not asked.
        CallCTSChange();
        if (dispatch_ended())
            return;
        CallDSRChange();
        if (dispatch_ended())
            return;
        CallRLSDChange();
    } else {
        SendSignalToLink(leCTS, false);
        SendSignalToLink(leDSR, false);
        SendSignalToLink(leRLSD, false);
        DoCTSChange(false);
        DoDSRChange(false);
        DoRLSDChange(false);
    }
}

void TCustomComPort::WaitForEvent(TComEvents &Events, int StopEvent, int32_t Timeout)
{
    if (FThreadCreated)
        throw EComPort(CE_THREAD_CREATED);
    SerialWaiter waiter;
    int err = waiter.attach(FHandle);
    if (!err && StopEvent >= 0)
        err = waiter.add_stop(StopEvent);
    SerialWaitResult r;
    if (!err)
        err = waiter.wait(Timeout < 0 ? -1 : Timeout, r);
    if (err)
        throw EComPort(CE_WAIT_FAILED, err);
    TComEvents got;
    if (r.hangup) {
        FDeviceLost = true;
        got = TComEvents{evError, evRLSD};
    } else if (r.input) {
        got.Include(evRxChar);
    }
    Events = got * Events;
}

// ---- Event dispatch ----

void TCustomComPort::DoEvents(TComEvents Events)
{
    using Call = void (TCustomComPort::*)();
    // In the order of TComEvent.
    static const Call calls[] = {
        &TCustomComPort::CallRxChar,     &TCustomComPort::CallTxEmpty,   &TCustomComPort::CallRxFlag,
        &TCustomComPort::CallRing,       &TCustomComPort::CallBreak,     &TCustomComPort::CallCTSChange,
        &TCustomComPort::CallDSRChange,  &TCustomComPort::CallError,     &TCustomComPort::CallRLSDChange,
        &TCustomComPort::CallRx80Full,
    };
    static_assert(std::size(calls) == std::size(kComEventOrder));
    Delivery delivery(this, on_own_event_thread());
    for (TComEvent event : kComEventOrder) {
        if (delivery.ended())   // asked first: the port may be another thread's by now
            break;
        if (!Events.Contains(event) || !FConnected)
            continue;
        // Whatever a handler throws reaches the report, and the rest of the batch its handlers.
        try {
            (this->*calls[event])();
        } catch (const EComPort &e) {
            // This port's own device gone under a handler is the event thread's to report, as the
            // lost connection (OnError with ceIO, the carrier off); it is nobody's exception.
            if (delivery.ended() || !own_device_lost(e))
                ComReportException(e);
        } catch (...) {
            ComReportCurrentException();
        }
    }
}

bool TCustomComPort::dispatch_ended() const
{
    return t_delivery && t_delivery->ended && t_delivery->handler_work == 0;
}

bool TCustomComPort::own_device_lost(const EComPort &e)
{
    if (FDeviceLost && e.OSErrorCode() == FLostError)
        return true;   // the failure that lost the device
    if (!serial_vanished(e.OSErrorCode()))
        return false;
    // A vanished device's error may be another port's: it is this one's when this device is
    // found gone too (its line may have hung up before the event thread saw it).
    if (!FDeviceLost) {
        int queued = 0;
        if (!serial_vanished(serial_input_count(FHandle, queued)))
            return false;
        device_lost(e.OSErrorCode());
    }
    return true;
}

void TCustomComPort::WindowMethod(int32_t Code)
{
    // A message carries one event code; anything else stands for no event.
    if (std::has_single_bit(uint32_t(Code)))
        DoEvents(MaskToComEvents(uint32_t(Code)));
}

// After each step that runs handlers the delivery may have ended: the port is then left alone.

void TCustomComPort::CallRxChar()
{
    int32_t count = InputCount();
    if (count > 0) {
        SendSignalToLink(leRx, true);
        if (dispatch_ended())
            return;
    }
    // The bytes are read here when a link takes them or the port does not trigger OnRxChar. Read
    // once, for the port's OnRxBuf and every link that takes them (the walk would read at its
    // first such link, before calling anyone).
    if (count > 0 && !TriggersOnRxChar() && (!FTriggersOnRxChar || HasLink())) {
        std::vector<uint8_t> buf(static_cast<size_t>(count));
        // The port's own read: a link that closes the port on the emptied queue ends the walk.
        read_blocking(buf.data(), count);
        if (dispatch_ended())
            return;
        DoRxBuf(buf.data(), count);
        each_link([&](TComLink &l) {
            if (l.OnRxBuf)
                l.OnRxBuf(this, buf.data(), count);
        });
        return;
    }
    if (count > 0)
        DoRxChar(count);
}

void TCustomComPort::CallTxEmpty()
{
    SendSignalToLink(leTx, false);
    if (dispatch_ended())
        return;
    NotifyLink(leTxEmpty);
    if (dispatch_ended())
        return;
    DoTxEmpty();
}

void TCustomComPort::CallRxFlag()
{
    NotifyLink(leRxFlag);
    if (!dispatch_ended())
        DoRxFlag();
}

void TCustomComPort::CallRing()
{
    NotifyLink(leRing);
    if (!dispatch_ended())
        DoRing();
}

void TCustomComPort::CallBreak()
{
    DoBreak();
}

void TCustomComPort::CallCTSChange()
{
    bool state = Signals().Contains(csCTS);
    SendSignalToLink(leCTS, state);
    if (!dispatch_ended())
        DoCTSChange(state);
}

void TCustomComPort::CallDSRChange()
{
    bool state = Signals().Contains(csDSR);
    SendSignalToLink(leDSR, state);
    if (!dispatch_ended())
        DoDSRChange(state);
}

void TCustomComPort::CallRLSDChange()
{
    bool state = Signals().Contains(csRLSD);
    SendSignalToLink(leRLSD, state);
    if (!dispatch_ended())
        DoRLSDChange(state);
}

void TCustomComPort::CallError()
{
    TComErrors errors = LastErrors();
    if (!errors.Empty())
        DoError(errors);
}

void TCustomComPort::CallRx80Full()
{
    DoRx80Full();
}

void TCustomComPort::CallAfterOpen()
{
    SendSignalToLink(leConn, true);
    if (dispatch_ended())
        return;
    DoAfterOpen();
    if (!dispatch_ended())
        CheckSignals(true);
}

void TCustomComPort::CallBeforeClose()
{
    CheckSignals(false);
    DoBeforeClose();
}

void TCustomComPort::CallAfterClose()
{
    SendSignalToLink(leConn, false);
    DoAfterClose();
}

// ---- Do methods: each fires its event only when assigned ----

void TCustomComPort::DoAfterClose() { if (OnAfterClose) OnAfterClose(this); }
void TCustomComPort::DoAfterOpen() { if (OnAfterOpen) OnAfterOpen(this); }
void TCustomComPort::DoBeforeClose() { if (OnBeforeClose) OnBeforeClose(this); }
void TCustomComPort::DoBeforeOpen() { if (OnBeforeOpen) OnBeforeOpen(this); }
void TCustomComPort::DoRxChar(int32_t Count) { if (OnRxChar) OnRxChar(this, Count); }
void TCustomComPort::DoRxBuf(const void *Buffer, int32_t Count) { if (OnRxBuf) OnRxBuf(this, Buffer, Count); }
void TCustomComPort::DoTxEmpty() { if (OnTxEmpty) OnTxEmpty(this); }
void TCustomComPort::DoBreak() { if (OnBreak) OnBreak(this); }
void TCustomComPort::DoRing() { if (OnRing) OnRing(this); }
void TCustomComPort::DoRxFlag() { if (OnRxFlag) OnRxFlag(this); }
void TCustomComPort::DoCTSChange(bool OnOff) { if (OnCTSChange) OnCTSChange(this, OnOff); }
void TCustomComPort::DoDSRChange(bool OnOff) { if (OnDSRChange) OnDSRChange(this, OnOff); }
void TCustomComPort::DoError(TComErrors Errors) { if (OnError) OnError(this, Errors); }
void TCustomComPort::DoRLSDChange(bool OnOff) { if (OnRLSDChange) OnRLSDChange(this, OnOff); }
void TCustomComPort::DoRx80Full() { if (OnRx80Full) OnRx80Full(this); }

void ComRelinkPort(TComponent *Owner, TCustomComPort *&Port, TComLink *Link, TCustomComPort *Value)
{
    if (Value == Port)
        return;
    if (Port) {
        Port->UnRegisterLink(Link);
        Port->RemoveFreeNotification(Owner);
    }
    Port = Value;
    if (Port) {
        Port->FreeNotification(Owner);
        Port->RegisterLink(Link);
    }
}
