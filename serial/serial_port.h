// The serial-port component: TCustomComPort owns one serial device, applies the line settings of
// its properties and option groups, runs an event thread while open and offers blocking and
// asynchronous reads and writes. TComPort is the form's flavour of it.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/com_errors.h"
#include "serial/com_types.h"
#include "serial/option_groups.h"
#include "serial/posix_serial.h"

class TCustomComPort;
class TComThread;
class IniFile;
class RegistryStore;

enum TOperation { opInsert, opRemove };

// The framework's component: an owner, a name, the loading and design states of form streaming,
// and the notices that let components refer to each other without owning each other.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent *AOwner) : FOwner(AOwner) {}
    ~TComponent() override { NotifyDestroying(); }
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;
    TComponent *Owner() const { return FOwner; }
    const std::string &Name() const { return FName; }
    void SetName(const std::string &v) { FName = v; }
    // Both components are told (Notification with opRemove) when the other one goes.
    void FreeNotification(TComponent *AComponent);
    void RemoveFreeNotification(TComponent *AComponent);
    bool Loading() const { return FLoading; }
    bool Designing() const { return FDesigning; }
    // The form reader's part: properties set from here until Loaded are only stored.
    void BeginLoading() { FLoading = true; }
    void SetDesigning(bool on) { FDesigning = on; }
    virtual void Loaded() { FLoading = false; }

protected:
    virtual void Notification(TComponent *AComponent, TOperation Operation);
    // Sends the removal notices. A derived destructor whose members the receivers may still use
    // (a port's link list) calls it first; the base destructor calls it for everyone else.
    void NotifyDestroying();

private:
    TComponent *FOwner;
    std::string FName;
    std::vector<TComponent *> FFreeNotifies;
    bool FLoading = false;
    bool FDesigning = false;
};

// ---- Links: components that follow a port without taking its events. ----

class TComLink : public TObject {
public:
    TComSignalEvent OnConn;
    TRxBufEvent OnRxBuf;
    TRxBufEvent OnTxBuf;
    TNotifyEvent OnTxEmpty;
    TNotifyEvent OnRxFlag;
    TComSignalEvent OnCTSChange;
    TComSignalEvent OnDSRChange;
    TComSignalEvent OnRLSDChange;
    TNotifyEvent OnRing;
    TComSignalEvent OnTx;
    TComSignalEvent OnRx;
};

// ---- One read or write in flight. ----

enum TOperationKind { okWrite, okRead };

struct TAsync {
    TOperationKind Kind = okWrite;
    std::vector<uint8_t> Data;   // copy of the last write started with this record; it is what is sent
    // The operation in flight: it moves on whenever the record is waited for or checked.
    uint8_t *ReadBuffer = nullptr;
    int32_t Requested = 0;
    int32_t Transferred = 0;
    bool Completed = true;
    int Error = 0;
    uint64_t AbortGeneration = 0;
    std::chrono::steady_clock::time_point Start, LastByte;
};
using PAsync = TAsync *;

// Modem-status state-flag bits of StateFlags.
enum : uint8_t { sfCTSHold = 0x01, sfDSRHold = 0x02, sfRLSDHold = 0x04 };

class TCustomComPort : public TComponent {
public:
    explicit TCustomComPort(TComponent *AOwner = nullptr);
    ~TCustomComPort() override;
    TCustomComPort(const TCustomComPort &) = delete;
    TCustomComPort &operator=(const TCustomComPort &) = delete;

    void Loaded() override;
    void Open();
    void Close();
    void BeginUpdate();
    void EndUpdate();
    // The set-up dialog; defined with the dialog in the Qt controls library (efis_serial_qt).
    void ShowSetupDialog();

    // Properties.
    bool Connected() const { return FConnected; }
    void SetConnected(bool v);
    TBaudRate BaudRate() const { return FBaudRate; }
    void SetBaudRate(TBaudRate v);
    int32_t CustomBaudRate() const { return FCustomBaudRate; }
    void SetCustomBaudRate(int32_t v);
    std::string Port() const;
    void SetPort(const std::string &v);
    TStopBits StopBits() const { return FStopBits; }
    void SetStopBits(TStopBits v);
    TDataBits DataBits() const { return FDataBits; }
    void SetDataBits(TDataBits v);
    bool DiscardNull() const { return FDiscardNull; }
    void SetDiscardNull(bool v);
    char EventChar() const { return FEventChar; }
    void SetEventChar(char v);
    TComEvents Events() const { return FEvents; }
    void SetEvents(TComEvents v) { FEvents = v; }
    TComBuffer &Buffer() { return FBuffer; }
    void SetBuffer(const TComBuffer &v);
    TComParity &Parity() { return FParity; }
    void SetParity(const TComParity &v);
    TComTimeouts &Timeouts() { return FTimeouts; }
    void SetTimeouts(const TComTimeouts &v);
    TComFlowControl &FlowControl() { return FFlowControl; }
    void SetFlowControl(const TComFlowControl &v);
    TSyncMethod SyncMethod() const { return FSyncMethod; }
    void SetSyncMethod(TSyncMethod v);
    TStoredProps StoredProps() const { return FStoredProps; }
    void SetStoredProps(TStoredProps v) { FStoredProps = v; }
    bool TriggersOnRxChar() const;
    void SetTriggersOnRxChar(bool v);
    TThreadPriority EventThreadPriority() const { return FEventThreadPriority; }
    void SetEventThreadPriority(TThreadPriority v);

    // Settings storage, group by group as StoredProps selects, under the component's Name: the
    // target is an ini file's path (below the configuration folder unless absolute) or a registry
    // key "ROOT\path". Failures of any kind raise code 16 (store) or 17 (load), with the system's
    // reason (errno) where it refused the file. A store changes only this port's keys of the file
    // as other programs may have left it meanwhile (IniFile::update).
    void StoreSettings(TStoreType StoreType, const std::string &StoreTo);
    void LoadSettings(TStoreType StoreType, const std::string &LoadFrom);

    // Settings that were accepted and stored but that Linux cannot apply to the open device.
    std::vector<std::string> NotApplied() const;

    // Reads, writes and line control.
    void InitAsync(PAsync &AsyncPtr);
    void DoneAsync(PAsync &AsyncPtr);
    int32_t WriteAsync(const void *Buffer, int32_t Count, PAsync &AsyncPtr);
    int32_t Write(const void *Buffer, int32_t Count);
    int32_t WriteStrAsync(const std::string &Str, PAsync &AsyncPtr);
    int32_t WriteStr(const std::string &Str);
    int32_t ReadAsync(void *Buffer, int32_t Count, PAsync &AsyncPtr);
    int32_t Read(void *Buffer, int32_t Count);
    int32_t ReadStrAsync(std::string &Str, int32_t Count, PAsync &AsyncPtr);
    int32_t ReadStr(std::string &Str, int32_t Count);
    int32_t WaitForAsync(PAsync &AsyncPtr);
    bool IsAsyncCompleted(PAsync AsyncPtr);
    void AbortAllAsync();
    void ClearBuffer(bool Input, bool Output);
    int32_t InputCount();
    int32_t OutputCount();
    TComErrors LastErrors();
    uint8_t StateFlags();
    TComSignals Signals();
    void SetBreak(bool OnOff);
    void SetDTR(bool OnOff);
    void SetRTS(bool OnOff);
    void SetXonXoff(bool OnOff);
    void TransmitChar(char Ch);

    // Links and waiting without the event thread. StopEvent is a descriptor that becomes
    // readable to end the wait early (an eventfd), or -1.
    void RegisterLink(TComLink *Link);
    void UnRegisterLink(TComLink *Link);
    bool HasLink() const;
    void WaitForEvent(TComEvents &Events, int StopEvent, int32_t Timeout);

    // Events.
    TRxCharEvent OnRxChar;
    TRxBufEvent OnRxBuf;
    TNotifyEvent OnTxEmpty;
    TNotifyEvent OnBreak;
    TNotifyEvent OnRing;
    TComSignalEvent OnCTSChange;
    TComSignalEvent OnDSRChange;
    TComSignalEvent OnRLSDChange;
    TComErrorEvent OnError;
    TNotifyEvent OnRxFlag;
    TNotifyEvent OnAfterOpen;
    TNotifyEvent OnAfterClose;
    TNotifyEvent OnBeforeOpen;
    TNotifyEvent OnBeforeClose;
    TNotifyEvent OnRx80Full;

    // Apply methods, called by the option groups; they act only on an open port outside
    // BeginUpdate/EndUpdate, loading and design mode.
    virtual void ApplyDCB();
    virtual void ApplyTimeouts();
    virtual void ApplyBuffer();

protected:
    virtual void StoreRegistry(RegistryStore &Reg);
    virtual void StoreIniFile(IniFile &Ini);
    virtual void LoadRegistry(RegistryStore &Reg);
    virtual void LoadIniFile(IniFile &Ini);
    virtual void CreateHandle();
    virtual void DestroyHandle();
    virtual void SetupComPort();

    // Closes the port for good before it is freed: as Close does, in the same turns, also when a
    // close step or a handler throws (reported, as a handler's exception in a delivery is); every
    // event thread it ever had, also one released to a handler, has ended when it returns. The
    // most derived destructor calls it, so that no event thread sees a half-destroyed port.
    void CloseBeforeFree();

    virtual void DoAfterClose();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoBeforeOpen();
    virtual void DoRxChar(int32_t Count);
    virtual void DoRxBuf(const void *Buffer, int32_t Count);
    virtual void DoTxEmpty();
    virtual void DoBreak();
    virtual void DoRing();
    virtual void DoRxFlag();
    virtual void DoCTSChange(bool OnOff);
    virtual void DoDSRChange(bool OnOff);
    virtual void DoError(TComErrors Errors);
    virtual void DoRLSDChange(bool OnOff);
    virtual void DoRx80Full();

    // Event dispatch (the event thread hands its batches here).
    void CallRxChar();
    void CallTxEmpty();
    void CallRxFlag();
    void CallRing();
    void CallBreak();
    void CallCTSChange();
    void CallDSRChange();
    void CallRLSDChange();
    void CallError();
    void CallRx80Full();
    void CallAfterOpen();
    void CallBeforeClose();
    void CallAfterClose();
    void SendSignalToLink(TComLinkEvent Event, bool OnOff);
    void NotifyLink(TComLinkEvent Event);
    void TxNotifyLink(const void *Buffer, int32_t Count);
    void CheckSignals(bool Open);
    // One batch in the fixed order; events after a handler closed the port are skipped.
    void DoEvents(TComEvents Events);
    // One event code of the window-message delivery (smWindowSync).
    void WindowMethod(int32_t Code);

private:
    friend class TComThread;

    class Turn;
    enum class Phase : uint8_t { Idle, Opening, AfterOpen, Closing, Stopping };
    enum class Wish : uint8_t { None, Open, Close };

    bool applies() const;
    bool inert() const { return Designing() || Loading(); }
    void progress(TAsync &a, bool block);
    int32_t complete_async(TAsync &a);   // WaitForAsync's work, for the port's own reads too
    int32_t read_blocking(void *Buffer, int32_t Count);
    void open_steps(Turn &turn);
    // Close's steps; `for_free` (the port is about to be freed) waits for any turn and goes on
    // past failures, reporting them.
    void close_port(bool for_free);
    void carry_out(Wish wish);
    void resume_thread();
    void release_thread();
    void forget_released();   // the released threads that have ended
    void kick_thread();
    // The device held open for one call into it: the opening that the steps on this thread keep to.
    SerialHandle::Use device();
    bool on_own_event_thread() const;
    void device_lost(int err);   // the failure of this device's own that lost it
    // The batch being delivered on this thread ended with the port's close, a handler's on its
    // event thread or any close that released that thread: the rest touches the port no more.
    bool dispatch_ended() const;
    // Whether a handler's port error is this port's own device gone (and then has the event
    // thread report it as the lost connection).
    bool own_device_lost(const EComPort &e);
    // Calls `call` for each link registered when the walk begins and still registered when its
    // turn comes, however the handlers change the list.
    template <typename F>
    void each_link(F call);

    struct RegisteredLink {
        TComLink *link;
        uint64_t serial;   // tells a link registered again, or anew at a freed one's address, from the old
        bool operator==(const RegisteredLink &) const = default;
    };

    // The event thread, shared with whoever kicks it meanwhile (any thread, under FThreadLock), and
    // the end marks of the threads a close released, which freeing the port waits for.
    std::shared_ptr<TComThread> FEventThread;
    std::mutex FThreadLock;
    std::vector<std::shared_ptr<const std::atomic<bool>>> FReleased;
    std::atomic<bool> FThreadCreated{false};
    SerialHandle FHandle;
    int32_t FUpdateCount = 0;
    std::vector<RegisteredLink> FLinks;
    uint64_t FLinkSerial = 0;
    bool FTriggersOnRxChar = true;
    TThreadPriority FEventThreadPriority = tpNormal;
    bool FHasLink = false;
    std::atomic<bool> FConnected{false};
    TBaudRate FBaudRate = br9600;
    int32_t FCustomBaudRate = 9600;
    std::string FPort = "COM1";   // under FPortLock: a handler may re-point the port while another thread opens it
    mutable std::mutex FPortLock;
    TStopBits FStopBits = sbOneStopBit;
    TDataBits FDataBits = dbEight;
    bool FDiscardNull = false;
    char FEventChar = 0;
    TComEvents FEvents = kAllComEvents;
    TComBuffer FBuffer;
    TComParity FParity;
    TComTimeouts FTimeouts;
    TComFlowControl FFlowControl;
    TSyncMethod FSyncMethod = smThreadSync;
    TStoredProps FStoredProps = {spBasic};

    std::vector<std::string> FNotAppliedDCB, FNotAppliedBuffer;
    std::atomic<uint64_t> FAbortGeneration{0};
    std::atomic<bool> FTxPending{false};   // a write went out; the thread watches for transmit-empty
    std::atomic<bool> FDeviceLost{false};   // hung up, or a read, count or wait failed: only closing is left
    std::atomic<int> FLostError{0};         // the OS error of the read or count that lost it
    // Opening and closing, one thread's turn at a time (Turn), under FTurnLock.
    std::mutex FTurnLock;
    std::condition_variable FTurnChanged;
    Phase FPhase = Phase::Idle;
    std::thread::id FPhaseThread;
    bool FPhaseByEventThread = false;   // the turn's thread runs the events of some port
    bool FPhaseByOwnThread = false;     // it is this port's own event thread
    Wish FWish = Wish::None;            // of a call that could not wait for the turn
    std::mutex FErrorLock;
    SerialCounters FErrorBase;
    bool FHasCounters = false;
};

class TComPort : public TCustomComPort {
public:
    using TCustomComPort::TCustomComPort;
    ~TComPort() override { CloseBeforeFree(); }
};

// Moves Owner's Link from the port it uses to Value, with the free notifications that clear
// Owner's pointer when a port goes away.
void ComRelinkPort(TComponent *Owner, TCustomComPort *&Port, TComLink *Link, TCustomComPort *Value);

// The event-mask bits of the device interface, for TComEvents.
uint32_t ComEventsToMask(TComEvents Events);
TComEvents MaskToComEvents(uint32_t Mask);

// The fixed order in which the events of one batch are delivered, whatever the sync method.
inline constexpr TComEvent kComEventOrder[] = {evError, evRxChar, evTxEmpty, evBreak, evRing,
                                               evCTS,   evDSR,    evRxFlag,  evRLSD,  evRx80Full};
