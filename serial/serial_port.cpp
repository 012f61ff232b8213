#include "serial/serial_port.h"

#include <errno.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <utility>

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
// delivery on the port's own event thread, as does a close on any thread that releases that event
// thread: from there on they only return, touching the port no more. A delivery on the owner's
// thread goes on, as it always did.
// The steps keep to the opening of the device they began with (its generation), unless this very
// thread opens the port again: a delivery that another thread's close and reopen overtook does not
// read the new device's bytes.
struct DispatchFrame {
    const TCustomComPort *port;
    bool ends_with_close;
    const TComThread *thread;   // the port's own event thread delivering here, or null
    uint64_t generation;
    DispatchFrame *outer;
    bool ended = false;
    int handler_work = 0;   // port operations of a handler under way (HandlerWork)
    bool over() const { return ended || (thread && thread->Released()); }
};
thread_local DispatchFrame *t_delivery = nullptr;

class Delivery {
public:
    Delivery(const TCustomComPort *port, bool ends_with_close, uint64_t generation, const TComThread *thread = nullptr)
        : frame_{port, ends_with_close, thread, generation, t_delivery}
    {
        t_delivery = &frame_;
    }
    ~Delivery() { t_delivery = frame_.outer; }
    Delivery(const Delivery &) = delete;
    Delivery &operator=(const Delivery &) = delete;
    bool ended() const { return frame_.over(); }
    // Another thread's close released the thread: what the steps met then was that close.
    bool closed_elsewhere() const { return !frame_.ended && frame_.over(); }

private:
    DispatchFrame frame_;
};

// The opening of the port's device that the steps on this thread keep to; 0: any.
uint64_t pinned_generation(const TCustomComPort *port)
{
    for (DispatchFrame *f = t_delivery; f; f = f->outer)
        if (f->port == port)
            return f->generation;
    return 0;
}

// This thread opened the port again: its steps go on with the new device.
void rebind_frames_of(const TCustomComPort *port, uint64_t generation)
{
    for (DispatchFrame *f = t_delivery; f; f = f->outer)
        if (f->port == port)
            f->generation = generation;
}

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

// Open and Close take turns: one thread at a time changes the port's state, and calls nested on
// that thread go on (a handler of Open may close the port). A thread waits for another's turn only
// where that other thread can never come to wait for it, so that no arrangement of handlers
// opening and closing ports can hang two threads:
// - every thread waits while a close stops the port's thread and closes its device, which runs no
//   handler and never waits for one (a thread in the middle of its handlers is released);
// - a thread that runs no port's events (the owner, a thread a close released) waits for the turn
//   of the port's own event thread; freeing the port waits for any turn;
// - the port's own event thread waits while such a thread's close runs its before-close steps, so
//   that its own close is not lost when that one fails;
// - any other call does not wait: a close meeting a close, or an open meeting an open, is done by
//   the turn under way; otherwise what it asked is carried out when that turn ends, on its thread.
class TCustomComPort::Turn {
public:
    enum Kind { kOpen, kClose, kFree };

    Turn(TCustomComPort &port, Kind kind) : port_(port)
    {
        std::unique_lock lock(port.FTurnLock);
        const std::thread::id me = std::this_thread::get_id();
        for (;;) {
            // Asked again after each wait: a close may have released this thread meanwhile.
            const TComThread *running = TComThread::Running();
            const bool event = running && !running->Released();
            const bool own = event && running->Port() == &port;
            if (port.FPhase == Phase::Idle || (kind == kFree && port.FPhaseThread == me)) {
                take(kind, event, own);
                return;
            }
            if (port.FPhaseThread == me) {
                // Nested: an open goes on unless it is within an open's own start; a close goes on
                // only within the after-open steps (a close under way finishes the job).
                if (kind == kOpen ? port.FPhase != Phase::Opening : port.FPhase == Phase::AfterOpen)
                    take(kind, event, own);
                return;
            }
            if (kind == kFree || port.FPhase == Phase::Stopping || (!event && port.FPhaseByOwnThread) ||
                (own && kind == kClose && port.FPhase == Phase::Closing && !port.FPhaseByEventThread)) {
                port.FTurnChanged.wait(lock);
                continue;
            }
            const bool closing = port.FPhase == Phase::Closing;
            if (closing != (kind == kClose))
                port.FWish = kind == kClose ? Wish::Close : Wish::Open;
            return;
        }
    }
    ~Turn() { finish(); }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

    bool go() const { return go_; }
    bool fresh() const { return saved_.phase == Phase::Idle; }   // no turn of this thread around it
    void phase(Phase p)
    {
        std::lock_guard lock(port_.FTurnLock);
        port_.FPhase = p;
        port_.FTurnChanged.notify_all();
    }
    // Gives the turn back. The thread that took it afresh takes over what calls that could not
    // wait asked meanwhile (dropped when its own call failed: the port is then as they asked).
    Wish finish()
    {
        if (!go_)
            return Wish::None;
        go_ = false;
        // Told under the lock: a waiter that goes on may free the port at once.
        std::lock_guard lock(port_.FTurnLock);
        port_.FPhase = saved_.phase;
        port_.FPhaseThread = saved_.thread;
        port_.FPhaseByEventThread = saved_.by_event;
        port_.FPhaseByOwnThread = saved_.by_own;
        port_.FTurnChanged.notify_all();
        if (saved_.phase != Phase::Idle)
            return Wish::None;
        return std::exchange(port_.FWish, Wish::None);
    }

private:
    struct Holder {
        Phase phase;
        std::thread::id thread;
        bool by_event, by_own;
    };

    void take(Kind kind, bool event, bool own)
    {
        saved_ = {port_.FPhase, port_.FPhaseThread, port_.FPhaseByEventThread, port_.FPhaseByOwnThread};
        port_.FPhase = kind == kOpen ? Phase::Opening : Phase::Closing;
        port_.FPhaseThread = std::this_thread::get_id();
        port_.FPhaseByEventThread = event;
        port_.FPhaseByOwnThread = own;
        go_ = true;
    }

    TCustomComPort &port_;
    bool go_ = false;
    Holder saved_{};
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
    CloseBeforeFree();
    // Components that follow this port unregister their links while the list still exists.
    NotifyDestroying();
    FBuffer.SetComPort(nullptr);
    FParity.SetComPort(nullptr);
    FTimeouts.SetComPort(nullptr);
    FFlowControl.SetComPort(nullptr);
}

void TCustomComPort::CloseBeforeFree()
{
    // A released thread may still reopen the port on its way out: then it is closed again.
    do {
        close_port(true);
        std::vector<std::shared_ptr<const std::atomic<bool>>> released;
        {
            Turn turn(*this, Turn::kFree);
            released.swap(FReleased);
        }
        // Not the thread this runs on, if it is one of them: it touches the port no more after this.
        const TComThread *running = TComThread::Running();
        for (const auto &ended : released)
            if (!running || running->EndMark() != ended)
                ended->wait(false);
    } while (FConnected);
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
    Wish wish = Wish::None;
    bool outermost;
    {
        Turn turn(*this, Turn::kOpen);
        if (!turn.go())
            return;
        outermost = turn.fresh();
        try {
            if (!FConnected)
                open_steps(turn);
        } catch (...) {
            turn.finish();
            if (outermost)
                resume_thread();
            throw;
        }
        wish = turn.finish();
    }
    // The event thread starts once the turn is over: its handlers find the port open and theirs.
    // A handler's exception in the after-open steps leaves the port open with its thread running;
    // a handler's close there has taken the thread with it (a reopen started its own).
    if (outermost)
        resume_thread();
    carry_out(wish);
}

void TCustomComPort::resume_thread()
{
    std::lock_guard lock(FThreadLock);
    if (FEventThread)
        FEventThread->Resume();
}

void TCustomComPort::open_steps(Turn &turn)
{
    forget_released();
    DoBeforeOpen();
    CreateHandle();
    rebind_frames_of(this, FHandle.generation());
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
        FHasCounters = serial_counters(device().fd(), FErrorBase) == 0;
    }
    if (!FEvents.Empty()) {
        std::shared_ptr<TComThread> thread;
        try {
            thread = std::make_shared<TComThread>(this, FEvents);
        } catch (...) {
            DestroyHandle();
            FConnected = false;
            throw;
        }
        std::lock_guard lock(FThreadLock);
        FEventThread = std::move(thread);
        FThreadCreated = true;
    }
    turn.phase(Phase::AfterOpen);
    Delivery after_open(this, true, FHandle.generation());
    CallAfterOpen();
}

void TCustomComPort::Close()
{
    if (Designing())
        return;
    close_port(false);
}

void TCustomComPort::close_port(bool for_free)
{
    Wish wish = Wish::None;
    bool closed = false;
    HandlerWork work;
    {
        Turn turn(*this, for_free ? Turn::kFree : Turn::kClose);
        if (!turn.go())
            return;
        if (FConnected) {
            try {
                CallBeforeClose();
                AbortAllAsync();
                if (!FThreadCreated) {
                    // No event thread clears the queues on its way out; a vanished device has none left.
                    // The device as it is now, whatever a delivery on this thread began with.
                    int err = serial_purge(SerialHandle::Use(FHandle).fd(), true, true);
                    if (err && !serial_vanished(err))
                        throw EComPort(CE_PURGE_FAILED, err);
                }
            } catch (...) {
                if (!for_free)
                    throw;
                ComReportCurrentException();
            }
            // Closed from here on for every thread: a handler's close that gives way now returns
            // with it so.
            FConnected = false;
            turn.phase(Phase::Stopping);
            release_thread();
            end_frames_of(this);
            DestroyHandle();
            closed = true;
        }
        wish = turn.finish();
    }
    if (for_free) {
        // Nothing more is carried out on a port about to go.
        try {
            if (closed)
                CallAfterClose();
        } catch (...) {
            ComReportCurrentException();
        }
        return;
    }
    // What a call that could not wait asked is carried out also when this close found nothing to
    // close: the turn took it from the port.
    if (closed)
        CallAfterClose();
    carry_out(wish);
}

void TCustomComPort::carry_out(Wish wish)
{
    // Asked by a call that did not wait; nobody is left to take its failure but the report.
    try {
        if (wish == Wish::Open)
            Open();
        else if (wish == Wish::Close)
            Close();
    } catch (...) {
        ComReportCurrentException();
    }
}

SerialHandle::Use TCustomComPort::device()
{
    return SerialHandle::Use(FHandle, pinned_generation(this));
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
    kick_thread();
}

void TCustomComPort::kick_thread()
{
    std::shared_ptr<TComThread> thread;
    {
        std::lock_guard lock(FThreadLock);
        thread = FEventThread;
    }
    if (thread)
        thread->Kick();
}

void TCustomComPort::release_thread()
{
    std::shared_ptr<TComThread> thread;
    {
        std::lock_guard lock(FThreadLock);
        thread.swap(FEventThread);
        FThreadCreated = false;
    }
    if (!thread)
        return;
    if (thread->Release(thread)) {
        // Its handlers are running (the closer may be one of them): the thread ends by itself once
        // they return, and its leaving purge is done here, while the device is still open.
        forget_released();
        FReleased.push_back(thread->EndMark());
        serial_purge(SerialHandle::Use(FHandle).fd(), true, true);
    } else {
        thread->Finish();
    }
}

void TCustomComPort::forget_released()
{
    std::erase_if(FReleased, [](const auto &ended) { return ended->load(); });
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
    int err = FHandle.open(serial_device_path(Port()));
    if (err)
        throw EComPort(CE_OPEN_FAILED, err);
}

void TCustomComPort::DestroyHandle()
{
    FHandle.close();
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
    if (int err = serial_apply_line(device().fd(), s, not_applied))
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

std::string TCustomComPort::Port() const
{
    std::lock_guard lock(FPortLock);
    return FPort;
}

void TCustomComPort::SetPort(const std::string &v)
{
    {
        std::lock_guard lock(FPortLock);
        if (v == FPort)
            return;
        FPort = v;
    }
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
        {
            // A close elsewhere (a handler's) ends the transfer with the component's error.
            SerialHandle::Use device = this->device();
            if (!device)
                n = -1, err = EBADF;
            else if (a.Kind == okWrite)
                n = serial_write(device.fd(), a.Data.data() + a.Transferred, size_t(a.Requested - a.Transferred), err);
            else
                n = serial_read(device.fd(), a.ReadBuffer + a.Transferred, size_t(a.Requested - a.Transferred), err);
        }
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
        SerialHandle::Use device = this->device();
        if (int perr = device ? serial_poll(device.fd(), a.Kind == okWrite, int(left)) : EBADF) {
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
    kick_thread();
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
    if (!FHandle.is_open())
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
    if (!FHandle.is_open())
        throw EComPort(CE_PURGE_FAILED, EBADF);
    FAbortGeneration++;
}

void TCustomComPort::ClearBuffer(bool Input, bool Output)
{
    if (int err = serial_purge(device().fd(), Input, Output))
        throw EComPort(CE_PURGE_FAILED, err);
}

// ---- Queue counts, errors and line control ----

int32_t TCustomComPort::InputCount()
{
    int n = 0;
    if (int err = serial_input_count(device().fd(), n)) {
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
    if (int err = serial_output_count(device().fd(), n))
        throw EComPort(CE_CLEAR_COMM, err);
    return n;
}

TComErrors TCustomComPort::LastErrors()
{
    int n = 0;
    if (int err = serial_input_count(device().fd(), n); err && !serial_vanished(err))
        throw EComPort(CE_CLEAR_COMM, err);
    TComErrors errors;
    if (FDeviceLost)
        errors.Include(ceIO);
    std::lock_guard lock(FErrorLock);
    SerialCounters now;
    if (FHasCounters && serial_counters(device().fd(), now) == 0) {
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
    if (int err = serial_output_count(device().fd(), out))
        throw EComPort(CE_CLEAR_COMM, err);
    // Only what the modem lines tell can be known: the XOFF states stay inside the driver.
    uint8_t flags = 0;
    unsigned lines = 0;
    if (out > 0 && serial_modem_lines(device().fd(), lines) == 0) {
        if ((FFlowControl.OutCTSFlow() || FFlowControl.ControlRTS() == rtsHandshake) && !(lines & 1u))
            flags |= sfCTSHold;
    }
    return flags;
}

TComSignals TCustomComPort::Signals()
{
    unsigned lines = 0;
    int err = serial_modem_lines(device().fd(), lines);
    if (err && !serial_vanished(err))
        throw EComPort(CE_MODEM_STATUS, err);
    return TComSignals::FromBits(err ? 0 : lines);   // a vanished device has every line off
}

void TCustomComPort::SetBreak(bool OnOff)
{
    if (int err = serial_set_break(device().fd(), OnOff))
        throw EComPort(CE_ESCAPE_COMM, err);
}

void TCustomComPort::SetDTR(bool OnOff)
{
    if (int err = serial_set_output_line(device().fd(), SerialOutputLine::Dtr, OnOff))
        throw EComPort(CE_ESCAPE_COMM, err);
}

void TCustomComPort::SetRTS(bool OnOff)
{
    if (int err = serial_set_output_line(device().fd(), SerialOutputLine::Rts, OnOff))
        throw EComPort(CE_ESCAPE_COMM, err);
}

void TCustomComPort::SetXonXoff(bool OnOff)
{
    if (int err = serial_set_output_flow(device().fd(), OnOff))
        throw EComPort(CE_ESCAPE_COMM, err);
}

void TCustomComPort::TransmitChar(char Ch)
{
    // The tty layer has no priority slot: the character goes out behind what is queued.
    int err = 0;
    if (serial_write(device().fd(), &Ch, 1, err) != 1)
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
    // Asked before the list is read, each time: the last handler (the port's own, before the
    // walk) may have closed the port, which its owner may have freed since.
    if (dispatch_ended())
        return;
    const std::vector<RegisteredLink> walk = FLinks;
    for (const RegisteredLink &r : walk) {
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
    int err = waiter.attach(device().fd());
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
    const bool own = on_own_event_thread();
    Delivery delivery(this, own, FHandle.generation(), own ? TComThread::Running() : nullptr);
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
            // lost connection (OnError with ceIO, the carrier off); it is nobody's exception, nor
            // is the closed device that another thread's close left a step to meet.
            if (!delivery.closed_elsewhere() && (delivery.ended() || !own_device_lost(e)))
                ComReportException(e);
        } catch (...) {
            ComReportCurrentException();
        }
    }
}

bool TCustomComPort::dispatch_ended() const
{
    return t_delivery && t_delivery->over() && t_delivery->handler_work == 0;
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
        if (!serial_vanished(serial_input_count(device().fd(), queued)))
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
