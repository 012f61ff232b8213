// TComDataPacket follows a port through a link and cuts the received bytes into packets: by a
// start string, a stop string, a fixed size or positions its own events give.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "serial/serial_port.h"

using TComStrEvent = std::function<void(TObject *Sender, const std::string &Str)>;
// Pos comes in as -1; a handler sets it to a 1-based position, or 0 for "not here".
using TCustPacketEvent = std::function<void(TObject *Sender, const std::string &Str, int32_t &Pos)>;

class TComDataPacket : public TComponent {
public:
    explicit TComDataPacket(TComponent *AOwner = nullptr);
    ~TComDataPacket() override;

    TCustomComPort *ComPort() const { return FComPort; }
    void SetComPort(TCustomComPort *Value);
    bool CaseInsensitive() const { return FCaseInsensitive; }
    void SetCaseInsensitive(bool Value);
    bool IncludeStrings() const { return FIncludeStrings; }
    void SetIncludeStrings(bool Value) { FIncludeStrings = Value; }
    // 0 or less leaves the size to kBufferCeiling.
    int32_t MaxBufferSize() const { return FMaxBufferSize; }
    void SetMaxBufferSize(int32_t Value) { FMaxBufferSize = Value; }
    const std::string &StartString() const { return FStartString; }
    void SetStartString(const std::string &Value);
    const std::string &StopString() const { return FStopString; }
    void SetStopString(const std::string &Value);
    int32_t Size() const { return FSize; }
    void SetSize(int32_t Value);

    // Received text, as the link delivers it.
    void AddData(const std::string &Str);
    // Reports what is buffered as discarded and starts afresh.
    void EmptyBuffer();

    TComStrEvent OnDiscard;
    TComStrEvent OnPacket;
    TCustPacketEvent OnCustomStart;
    TCustPacketEvent OnCustomStop;

    // Without a MaxBufferSize, a packet that never ends is discarded once this much has gathered.
    static constexpr size_t kBufferCeiling = 1 << 20;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    virtual void HandleBuffer();
    virtual void DoDiscard(const std::string &Str);
    virtual void DoPacket(const std::string &Str);
    virtual void DoCustomStart(const std::string &Str, int32_t &Pos);
    virtual void DoCustomStop(const std::string &Str, int32_t &Pos);

private:
    void RxBuf(TObject *Sender, const void *Buffer, int32_t Count);
    // 1-based position of the first occurrence of `sub` in `str` at or after index `from`, 0 when
    // absent or empty; letter case counts unless CaseInsensitive.
    size_t Pos(const std::string &sub, const std::string &str, size_t from = 0) const;
    // Whether `str` begins with `prefix` (not empty); letter case as in Pos.
    bool StartsWith(const std::string &str, const std::string &prefix) const;
    // Pos of `sub` in the buffer at or after `from`, resuming after what the last fruitless search
    // of the same string covered: a chunk that brings no delimiter costs only its own length.
    size_t Seek(const std::string &sub, size_t from);
    bool FindStart();
    bool FindEnd();
    void ResetOnChange();

    std::unique_ptr<TComLink> FComLink;
    TCustomComPort *FComPort = nullptr;
    std::string FStartString;
    std::string FStopString;
    int32_t FMaxBufferSize = 1024;
    int32_t FSize = 0;
    bool FIncludeStrings = false;
    bool FCaseInsensitive = false;
    bool FInPacket = false;
    std::string FBuffer;
    // No occurrence of the string now sought (where it is sought) lies within the buffer's first
    // FScanned bytes; 0 whenever the buffer is cut or the string sought changes.
    size_t FScanned = 0;
};
