// A stream over an open port, and the list of the system's serial ports.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "serial/serial_port.h"

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// The framework's stream: what code that reads and writes streams works on.
class TStream : public TObject {
public:
    virtual int32_t Read(void *Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void *Buffer, int32_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
};

// Reads and writes go to the port's blocking operations, under the port's time-outs.
class TComStream : public TStream {
public:
    explicit TComStream(TCustomComPort *ComPort) : FComPort(ComPort) {}
    int32_t Read(void *Buffer, int32_t Count) override;
    int32_t Write(const void *Buffer, int32_t Count) override;
    // A serial line has no position: always 0.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

private:
    TCustomComPort *FComPort;
};

constexpr const char *kSysTtyRoot = "/sys/class/tty";

// Replaces Strings with the ports' names, sorted ignoring case. A folder that cannot be read
// raises code 23 with the OS error and leaves Strings as it was.
void EnumComPorts(std::vector<std::string> &Strings, const std::string &SysRoot = kSysTtyRoot);
