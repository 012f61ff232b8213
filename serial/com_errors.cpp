/*
 * Maps the serial component's error codes and line-setting enums to text and back. An error code n
 * picks kMessages[n - 1], and each enum value is the index of its text. The reverse lookups ignore
 * letter case and fall back to a fixed value when no text matches. EComPort builds its message
 * from the code's text.
 */
#include "serial/com_errors.h"

#include <iterator>

#include "serial/ascii_case.h"

namespace {

// Ordered as the CE_ codes, from CE_OPEN_FAILED at index 0; a new code needs its text at the
// matching place.
const char *const kMessages[] = {
    "Unable to open com port",
    "WriteFile function failed",
    "ReadFile function failed",
    "Invalid Async parameter",
    "PurgeComm function failed",
    "Unable to get async status",
    "SetCommState function failed",
    "SetCommTimeouts failed",
    "SetupComm function failed",
    "ClearCommError function failed",
    "GetCommModemStatus function failed",
    "EscapeCommFunction function failed",
    "TransmitCommChar function failed",
    "Cannot set property while connected",
    "EnumPorts function failed",
    "Failed to store settings",
    "Failed to load settings",
    "Link (un)registration failed",
    "Cannot change led state if ComPort is selected",
    "Cannot wait for event if event thread is created",
    "WaitForEvent method failed",
    "A component is linked to OnRxBuf event",
    "Registry error",
};

// Position i holds the text of the enum value whose integer is i, so each table's order must match
// its enum's.
const char *const kBaudTexts[] = {"Custom", "110",   "300",   "600",   "1200",   "2400",   "4800",   "9600",
                                  "14400",  "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
const char *const kStopTexts[] = {"1", "1.5", "2"};
const char *const kDataTexts[] = {"5", "6", "7", "8"};
const char *const kParityTexts[] = {"None", "Odd", "Even", "Mark", "Space"};
const char *const kFlowTexts[] = {"Hardware", "Software", "None", "Custom"};
const char *const kDTRTexts[] = {"Disable", "Enable", "Handshake"};
const char *const kRTSTexts[] = {"Disable", "Enable", "Handshake", "Toggle"};

template <typename E, size_t N>
std::string to_text(const char *const (&table)[N], E v)
{
    // A negative value turns into a huge size_t and fails the bound, giving an empty text, as does
    // any value past the table.
    size_t i = size_t(v);
    return i < N ? table[i] : "";
}

template <typename E, size_t N>
E from_text(const char *const (&table)[N], const std::string &s, E fallback)
{
    // The first match wins, e.g. "115200" matches index 13 of kBaudTexts and gives the TBaudRate
    // whose integer is 13.
    for (size_t i = 0; i < N; i++)
        if (ascii_equal(table[i], s))
            return E(i);
    return fallback;
}

} // namespace

std::string ComErrorMessage(int32_t code)
{
    // 0, negatives and codes past the table give an empty message; 23, the last code, reads
    // kMessages[22].
    if (code < 1 || code > int32_t(std::size(kMessages)))
        return "";
    return kMessages[code - 1];
}

EComPort::EComPort(int32_t code, int32_t os_error)
    : std::runtime_error(ComErrorMessage(code) + " (win error code: " + std::to_string(os_error) + ")"),
      FOSErrorCode(os_error), FErrorCode(code)
{
}

// Without an OS error, OSErrorCode reads -1 and the message has no suffix.
EComPort::EComPort(int32_t code) : std::runtime_error(ComErrorMessage(code)), FOSErrorCode(-1), FErrorCode(code) {}

std::string BaudRateToStr(TBaudRate v) { return to_text(kBaudTexts, v); }
std::string StopBitsToStr(TStopBits v) { return to_text(kStopTexts, v); }
std::string DataBitsToStr(TDataBits v) { return to_text(kDataTexts, v); }
std::string ParityToStr(TParityBits v) { return to_text(kParityTexts, v); }
std::string FlowControlToStr(TFlowControl v) { return to_text(kFlowTexts, v); }
std::string DTRToStr(TDTRFlowControl v) { return to_text(kDTRTexts, v); }
std::string RTSToStr(TRTSFlowControl v) { return to_text(kRTSTexts, v); }

TBaudRate StrToBaudRate(const std::string &s) { return from_text(kBaudTexts, s, br9600); }
TStopBits StrToStopBits(const std::string &s) { return from_text(kStopTexts, s, sbOneStopBit); }
TDataBits StrToDataBits(const std::string &s) { return from_text(kDataTexts, s, dbEight); }
TParityBits StrToParity(const std::string &s) { return from_text(kParityTexts, s, prNone); }
TFlowControl StrToFlowControl(const std::string &s) { return from_text(kFlowTexts, s, fcCustom); }
TDTRFlowControl StrToDTR(const std::string &s) { return from_text(kDTRTexts, s, dtrDisable); }
TRTSFlowControl StrToRTS(const std::string &s) { return from_text(kRTSTexts, s, rtsDisable); }
