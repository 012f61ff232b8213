/*
 * Gathers received bytes in FBuffer and cuts them into packets. FindStart discards what lies
 * before a packet's start, and FindEnd cuts the packet at a custom position, a fixed size or a
 * stop string and hands it to OnPacket. HandleBuffer alternates the two until no complete packet
 * is left. FInPacket tells which search is pending, and FScanned lets Seek skip bytes it has
 * already searched. Changing a delimiter or the size resets the search and, outside loading,
 * discards the buffer.
 */
#include "serial/com_data_packet.h"

#include <algorithm>
#include <cstddef>

#include "serial/ascii_case.h"

TComDataPacket::TComDataPacket(TComponent *AOwner) : TComponent(AOwner), FComLink(std::make_unique<TComLink>())
{
    FComLink->OnRxBuf = [this](TObject *Sender, const void *Buffer, int32_t Count) { RxBuf(Sender, Buffer, Count); };
}

TComDataPacket::~TComDataPacket()
{
    try {
        // Unlinks from the port; an exception from the unlink must not escape the destructor.
        SetComPort(nullptr);
    } catch (...) {
        // The port no longer knew the link: nothing is left to undo.
    }
}

void TComDataPacket::SetComPort(TCustomComPort *Value)
{
    ComRelinkPort(this, FComPort, FComLink.get(), Value);
}

void TComDataPacket::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && FComPort && AComponent == static_cast<TComponent *>(FComPort))
        SetComPort(nullptr);
}

void TComDataPacket::ResetOnChange()
{
    // FScanned belongs to the old delimiter, so it is cleared even while loading, when the buffer
    // is kept.
    FScanned = 0;
    if (!Loading())
        EmptyBuffer();
}

void TComDataPacket::SetCaseInsensitive(bool Value)
{
    if (Value == FCaseInsensitive)
        return;
    FCaseInsensitive = Value;
    ResetOnChange();
}

void TComDataPacket::SetSize(int32_t Value)
{
    if (Value == FSize)
        return;
    FSize = Value;
    ResetOnChange();
}

void TComDataPacket::SetStartString(const std::string &Value)
{
    if (Value == FStartString)
        return;
    FStartString = Value;
    ResetOnChange();
}

void TComDataPacket::SetStopString(const std::string &Value)
{
    if (Value == FStopString)
        return;
    FStopString = Value;
    ResetOnChange();
}

void TComDataPacket::RxBuf(TObject *, const void *Buffer, int32_t Count)
{
    if (Count > 0)
        AddData(std::string(static_cast<const char *>(Buffer), size_t(Count)));
}

void TComDataPacket::AddData(const std::string &Str)
{
    // Nothing can end a packet here, so each chunk becomes a packet on its own and is never
    // buffered; a start string then has no effect.
    if (FSize <= 0 && FStopString.empty() && !OnCustomStop) {
        DoPacket(Str);
        return;
    }
    FBuffer += Str;
    HandleBuffer();
}

void TComDataPacket::EmptyBuffer()
{
    // The buffer and the search state are reset before OnDiscard runs, so a handler that adds data
    // sees a fresh start.
    std::string gone;
    gone.swap(FBuffer);
    FInPacket = false;
    FScanned = 0;
    if (!gone.empty())
        DoDiscard(gone);
}

size_t TComDataPacket::Pos(const std::string &sub, const std::string &str, size_t from) const
{
    if (sub.empty() || from > str.size())
        return 0;
    // Searched in place: the buffer is not copied for every chunk that arrives.
    size_t at = std::string::npos;
    if (!FCaseInsensitive) {
        at = str.find(sub, from);
    } else {
        auto it = std::search(str.begin() + std::ptrdiff_t(from), str.end(), sub.begin(), sub.end(), ascii_same_letter);
        if (it != str.end())
            at = size_t(it - str.begin());
    }
    // 1-based so that 0 can mean absent, e.g. a match at index 4 returns 5.
    return at == std::string::npos ? 0 : at + 1;
}

bool TComDataPacket::StartsWith(const std::string &str, const std::string &prefix) const
{
    if (prefix.empty() || str.size() < prefix.size())
        return false;
    if (!FCaseInsensitive)
        return str.compare(0, prefix.size(), prefix) == 0;
    return ascii_starts_with(str, prefix);
}

size_t TComDataPacket::Seek(const std::string &sub, size_t from)
{
    if (sub.empty())
        return 0;
    // A match may begin in the last sub.size() - 1 bytes already searched and end in new ones.
    if (FScanned >= sub.size())
        from = std::max(from, FScanned - (sub.size() - 1));
    size_t p = Pos(sub, FBuffer, from);
    // On a hit FScanned drops to 0 because the buffer is about to be cut. On a miss it records
    // that no match lies anywhere in the buffer.
    FScanned = p ? 0 : FBuffer.size();
    return p;
}

// Out of a packet: finds where one starts and discards what lies before it.
bool TComDataPacket::FindStart()
{
    int32_t pos = -1;
    DoCustomStart(FBuffer, pos);
    size_t p = 0;
    // A custom position above 0 is the 1-based start; 0 means no start yet, and -1 leaves the
    // choice to the start string.
    if (pos > 0)
        p = size_t(pos);
    else if (pos == -1)
        p = FStartString.empty() ? 1 : Seek(FStartString, 0);   // without a start string a packet starts at once
    if (p == 0)
        return false;
    FInPacket = true;
    FScanned = 0;
    // p is 1-based, so p - 1 bytes precede the start, e.g. p 4 drops 3 bytes. min keeps a custom
    // position past the end from overrunning.
    size_t cut = std::min(p - 1, FBuffer.size());
    if (cut > 0) {
        std::string gone = FBuffer.substr(0, cut);
        FBuffer.erase(0, cut);
        DoDiscard(gone);
    }
    return true;
}

// In a packet: finds its end and reports it.
bool TComDataPacket::FindEnd()
{
    int32_t pos = -1;
    DoCustomStop(FBuffer, pos);
    size_t len = 0;
    if (pos > 0) {
        len = std::min(size_t(pos), FBuffer.size());
    } else if (pos == -1) {
        // Until FSize bytes have gathered, a stop string can still end the packet early; once they
        // have, the packet is exactly FSize bytes.
        if (FSize <= 0 || FBuffer.size() < size_t(FSize)) {
            // The search starts after the start string's length, so a stop string that also occurs
            // inside the start string does not end the packet there.
            size_t q = Seek(FStopString, std::min(FStartString.size(), FBuffer.size()));
            if (q)
                len = q - 1 + FStopString.size();
        } else {
            len = size_t(FSize);
        }
    }
    if (len == 0)
        return false;
    FInPacket = false;
    FScanned = 0;
    std::string packet = FBuffer.substr(0, len);
    FBuffer.erase(0, len);
    if (!FIncludeStrings) {
        if (StartsWith(packet, FStartString))
            packet.erase(0, FStartString.size());
        size_t q = Pos(FStopString, packet);
        // The stop string is stripped only when the occurrence found sits at the very end of the
        // packet.
        if (q && q == packet.size() - FStopString.size() + 1)
            packet.erase(packet.size() - FStopString.size());
    }
    DoPacket(packet);
    return true;
}

void TComDataPacket::HandleBuffer()
{
    // Packet after packet while the buffer holds complete ones (a loop, so that a burst of many
    // small packets cannot exhaust the stack).
    auto bound = [this] {
        // Reaching the limit discards the whole buffer through OnDiscard, so a packet that never
        // ends cannot grow without bound.
        size_t limit = FMaxBufferSize > 0 ? size_t(FMaxBufferSize) : kBufferCeiling;
        if (FBuffer.size() >= limit)
            EmptyBuffer();
    };
    try {
        // Each pass either finds a start (or is already in a packet) and then an end, consuming
        // one packet. The loop stops at the first failed search, and FInPacket keeps the place to
        // resume.
        while ((FInPacket || FindStart()) && FindEnd()) {
        }
    } catch (...) {
        // Also bounded when a handler throws, before the exception passes on.
        bound();
        throw;
    }
    bound();
}

void TComDataPacket::DoDiscard(const std::string &Str)
{
    if (OnDiscard)
        OnDiscard(this, Str);
}

void TComDataPacket::DoPacket(const std::string &Str)
{
    if (OnPacket)
        OnPacket(this, Str);
}

void TComDataPacket::DoCustomStart(const std::string &Str, int32_t &Pos)
{
    if (OnCustomStart)
        OnCustomStart(this, Str, Pos);
}

void TComDataPacket::DoCustomStop(const std::string &Str, int32_t &Pos)
{
    if (OnCustomStop)
        OnCustomStop(this, Str, Pos);
}
