// The serial component's one exception class and the texts of its line settings.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include "serial/com_types.h"

// Error codes of EComPort, 1..23.
enum : int32_t {
    CE_OPEN_FAILED = 1,
    CE_WRITE_FAILED,
    CE_READ_FAILED,
    CE_INVALID_ASYNC,
    CE_PURGE_FAILED,
    CE_ASYNC_STATUS,
    CE_SET_STATE,
    CE_SET_TIMEOUTS,
    CE_SETUP_COMM,
    CE_CLEAR_COMM,
    CE_MODEM_STATUS,
    CE_ESCAPE_COMM,
    CE_TRANSMIT_CHAR,
    CE_CONN_CHANGE_PROP,
    CE_ENUM_PORTS,
    CE_STORE_FAILED,
    CE_LOAD_FAILED,
    CE_LINK_REGISTRATION,
    CE_LED_STATE,
    CE_THREAD_CREATED,
    CE_WAIT_FAILED,
    CE_HAS_LINK,
    CE_REGISTRY,
};

class EComPort : public std::runtime_error {
public:
    // With an OS error (errno); the message carries it as a suffix.
    EComPort(int32_t code, int32_t os_error);
    explicit EComPort(int32_t code);

    int32_t OSErrorCode() const { return FOSErrorCode; }
    int32_t ErrorCode() const { return FErrorCode; }

private:
    int32_t FOSErrorCode;
    int32_t FErrorCode;
};

// The message of a code; empty for a code outside 1..23.
std::string ComErrorMessage(int32_t code);

std::string BaudRateToStr(TBaudRate v);
std::string StopBitsToStr(TStopBits v);
std::string DataBitsToStr(TDataBits v);
std::string ParityToStr(TParityBits v);
std::string FlowControlToStr(TFlowControl v);
std::string DTRToStr(TDTRFlowControl v);
std::string RTSToStr(TRTSFlowControl v);

// Case-insensitive; an unknown text gives the value named in each line.
TBaudRate StrToBaudRate(const std::string &s);         // br9600
TStopBits StrToStopBits(const std::string &s);         // sbOneStopBit
TDataBits StrToDataBits(const std::string &s);         // dbEight
TParityBits StrToParity(const std::string &s);         // prNone
TFlowControl StrToFlowControl(const std::string &s);   // fcCustom
TDTRFlowControl StrToDTR(const std::string &s);        // dtrDisable
TRTSFlowControl StrToRTS(const std::string &s);        // rtsDisable
