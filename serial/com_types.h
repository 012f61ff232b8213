// Enumerations, sets and event signatures shared by the serial-port component and its users.
// Ordinals matter: settings storage, selectors and lookup tables index by them.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>

// A set of enumerators stored in one 32-bit word, each enumerator's ordinal giving its bit. For
// example {evTxEmpty, evCTS} holds 1 << 1 | 1 << 5 = 0x22.
template <typename E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items)
    {
        for (E e : items)
            bits_ |= bit(e);
    }
    // Takes the word as it is, without checking it against the enumeration.
    static constexpr TSet FromBits(uint32_t bits)
    {
        TSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr bool Contains(E e) const { return bits_ & bit(e); }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr uint32_t Bits() const { return bits_; }
    constexpr void Include(E e) { bits_ |= bit(e); }
    constexpr void Exclude(E e) { bits_ &= ~bit(e); }
    // Union of two sets; operator* below is their intersection, which is how an event batch is cut
    // down to a mask.
    constexpr TSet operator+(TSet o) const { return FromBits(bits_ | o.bits_); }
    constexpr TSet operator*(TSet o) const { return FromBits(bits_ & o.bits_); }
    // Equal exactly when the two bit words are equal.
    constexpr bool operator==(const TSet &) const = default;

private:
    // Every enumeration in this file has at most 16 members, so each bit fits in the 32-bit word.
    static constexpr uint32_t bit(E e) { return 1u << unsigned(e); }
    uint32_t bits_ = 0;
};

enum TBaudRate {
    brCustom, br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400, br56000,
    br57600, br115200, br128000, br256000
};
enum TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum TFlowControl { fcHardware, fcSoftware, fcNone, fcCustom };
enum TComEvent { evRxChar, evTxEmpty, evRxFlag, evRing, evBreak, evCTS, evDSR, evError, evRLSD, evRx80Full };
enum TComSignal { csCTS, csDSR, csRing, csRLSD };
enum TComError { ceFrame, ceRxParity, ceOverrun, ceBreak, ceIO, ceMode, ceRxOver, ceTxFull };
enum TSyncMethod { smThreadSync, smWindowSync, smNone };
enum TStoreType { stRegistry, stIniFile };
enum TStoredProp { spBasic, spFlowControl, spBuffer, spTimeouts, spParity, spOthers };
enum TComLinkEvent { leConn, leCTS, leDSR, leRLSD, leRing, leRx, leTx, leTxEmpty, leRxFlag };
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

using TComEvents = TSet<TComEvent>;
using TComSignals = TSet<TComSignal>;
using TComErrors = TSet<TComError>;
using TStoredProps = TSet<TStoredProp>;

// All ten events, ordinals 0 to 9, so Bits() is 0x3FF.
constexpr TComEvents kAllComEvents = {evRxChar, evTxEmpty, evRxFlag, evRing, evBreak,
                                      evCTS,    evDSR,     evError,  evRLSD, evRx80Full};

// The sender of every event is the component that raised it.
class TObject {
public:
    // The virtual destructor makes TObject a polymorphic base for the Sender of every event
    // signature.
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject *Sender)>;
using TRxCharEvent = std::function<void(TObject *Sender, int32_t Count)>;
using TRxBufEvent = std::function<void(TObject *Sender, const void *Buffer, int32_t Count)>;
using TComErrorEvent = std::function<void(TObject *Sender, TComErrors Errors)>;
using TComSignalEvent = std::function<void(TObject *Sender, bool OnOff)>;
