/*
 * Forwards stream reads and writes to the bound port's own Read and Write, and builds the sorted
 * list of the system's serial port names.
 */
#include "serial/com_stream.h"

#include <errno.h>

#include <algorithm>

#include "serial/ascii_case.h"
#include "serial/posix_serial.h"

int32_t TComStream::Read(void *Buffer, int32_t Count)
{
    // A stream made without a port reads like a closed one.
    if (!FComPort)
        throw EComPort(CE_READ_FAILED, EBADF);
    return FComPort->Read(Buffer, Count);
}

int32_t TComStream::Write(const void *Buffer, int32_t Count)
{
    if (!FComPort)
        throw EComPort(CE_WRITE_FAILED, EBADF);
    return FComPort->Write(Buffer, Count);
}

int64_t TComStream::Seek(int64_t, TSeekOrigin)
{
    return 0;
}

void EnumComPorts(std::vector<std::string> &Strings, const std::string &SysRoot)
{
    std::vector<std::string> names;
    // On a listing error the call throws before Strings is touched, so it keeps its old contents.
    if (int err = serial_list_ports(SysRoot, names))
        throw EComPort(CE_REGISTRY, err);
    std::sort(names.begin(), names.end(), ascii_less);
    // The list is sorted before it is moved in, so the caller only ever receives the finished
    // result.
    Strings = std::move(names);
}
