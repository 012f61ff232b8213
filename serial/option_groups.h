// The option groups of a serial port (time-outs, flow control, parity, driver queue sizes): each
// setter stores a changed value and has its port re-apply its part of the device settings.
#pragma once
#include <cstdint>

#include "serial/com_types.h"

// Groups only hold a pointer to the port; its Apply methods are called from option_groups.cpp.
class TCustomComPort;

// Five time-out values; each setter goes through set(), which applies them to the attached port
// only on a real change.
class TComTimeouts : public TObject {
public:
    // The port is not owned. Attaching applies nothing, and with no port (the default) the setters
    // only store values.
    void SetComPort(TCustomComPort *port) { FComPort = port; }
    int32_t ReadInterval() const { return FReadInterval; }
    int32_t ReadTotalMultiplier() const { return FReadTotalM; }
    int32_t ReadTotalConstant() const { return FReadTotalC; }
    int32_t WriteTotalMultiplier() const { return FWriteTotalM; }
    int32_t WriteTotalConstant() const { return FWriteTotalC; }
    void SetReadInterval(int32_t v) { set(FReadInterval, v); }
    void SetReadTotalM(int32_t v) { set(FReadTotalM, v); }
    void SetReadTotalC(int32_t v) { set(FReadTotalC, v); }
    void SetWriteTotalM(int32_t v) { set(FWriteTotalM, v); }
    void SetWriteTotalC(int32_t v) { set(FWriteTotalC, v); }
    void AssignTo(TComTimeouts &Dest) const;

private:
    void set(int32_t &field, int32_t v);
    TCustomComPort *FComPort = nullptr;
    // Defaults: read interval -1, both read totals 0, write multiplier 100 and write constant
    // 1000. set() stores any int32_t unchecked.
    int32_t FReadInterval = -1;
    int32_t FReadTotalM = 0;
    int32_t FReadTotalC = 0;
    int32_t FWriteTotalM = 100;
    int32_t FWriteTotalC = 1000;
};

// Line-signalling and XON/XOFF options, applied through ApplyDCB. FlowControl() reads, and
// SetFlowControl() writes, the four fields that decide the hardware, software and none presets:
// FControlRTS, FOutCTSFlow, FXonXoffIn and FXonXoffOut.
class TComFlowControl : public TObject {
public:
    void SetComPort(TCustomComPort *port) { FComPort = port; }
    bool OutCTSFlow() const { return FOutCTSFlow; }
    bool OutDSRFlow() const { return FOutDSRFlow; }
    TDTRFlowControl ControlDTR() const { return FControlDTR; }
    TRTSFlowControl ControlRTS() const { return FControlRTS; }
    bool XonXoffOut() const { return FXonXoffOut; }
    bool XonXoffIn() const { return FXonXoffIn; }
    bool DSRSensitivity() const { return FDSRSensitivity; }
    bool TxContinueOnXoff() const { return FTxContinueOnXoff; }
    char XonChar() const { return FXonChar; }
    char XoffChar() const { return FXoffChar; }
    // Derived from the current fields on each call, not stored, so any single setter can turn it
    // into fcCustom.
    TFlowControl FlowControl() const;
    void SetOutCTSFlow(bool v) { set(FOutCTSFlow, v); }
    void SetOutDSRFlow(bool v) { set(FOutDSRFlow, v); }
    void SetControlDTR(TDTRFlowControl v) { set(FControlDTR, v); }
    void SetControlRTS(TRTSFlowControl v) { set(FControlRTS, v); }
    void SetXonXoffOut(bool v) { set(FXonXoffOut, v); }
    void SetXonXoffIn(bool v) { set(FXonXoffIn, v); }
    void SetDSRSensitivity(bool v) { set(FDSRSensitivity, v); }
    void SetTxContinueOnXoff(bool v) { set(FTxContinueOnXoff, v); }
    void SetXonChar(char v) { set(FXonChar, v); }
    void SetXoffChar(char v) { set(FXoffChar, v); }
    // Unlike the field setters, this applies to the port even when the preset is already in place.
    void SetFlowControl(TFlowControl v);
    void AssignTo(TComFlowControl &Dest) const;

private:
    // Instantiated in option_groups.cpp only for bool, char, TDTRFlowControl and TRTSFlowControl;
    // a setter of any other field type would not link.
    template <typename T>
    void set(T &field, T v);
    TCustomComPort *FComPort = nullptr;
    bool FOutCTSFlow = false;
    bool FOutDSRFlow = false;
    TDTRFlowControl FControlDTR = dtrDisable;
    TRTSFlowControl FControlRTS = rtsDisable;
    bool FXonXoffOut = false;
    bool FXonXoffIn = false;
    bool FDSRSensitivity = false;
    bool FTxContinueOnXoff = false;
    // Defaults are the ASCII XON and XOFF control codes (DC1 and DC3).
    char FXonChar = 17;
    char FXoffChar = 19;
};

// Parity bits, checking and replacement of bad characters. All four setters apply through
// ApplyDCB, the same call flow control uses.
class TComParity : public TObject {
public:
    void SetComPort(TCustomComPort *port) { FComPort = port; }
    TParityBits Bits() const { return FBits; }
    bool Check() const { return FCheck; }
    bool Replace() const { return FReplace; }
    char ReplaceChar() const { return FReplaceChar; }
    void SetBits(TParityBits v) { set(FBits, v); }
    void SetCheck(bool v) { set(FCheck, v); }
    void SetReplace(bool v) { set(FReplace, v); }
    void SetReplaceChar(char v) { set(FReplaceChar, v); }
    void AssignTo(TComParity &Dest) const;

private:
    // Instantiated in option_groups.cpp only for bool, char and TParityBits.
    template <typename T>
    void set(T &field, T v);
    TCustomComPort *FComPort = nullptr;
    TParityBits FBits = prNone;
    bool FCheck = false;
    bool FReplace = false;
    // The default of 0 is stored in settings files as "#0".
    char FReplaceChar = 0;
};

// Driver queue sizes, applied through ApplyBuffer. The setter rounds odd positive sizes down to
// even.
class TComBuffer : public TObject {
public:
    void SetComPort(TCustomComPort *port) { FComPort = port; }
    int32_t InputSize() const { return FInputSize; }
    int32_t OutputSize() const { return FOutputSize; }
    void SetInputSize(int32_t v) { set(FInputSize, v); }
    void SetOutputSize(int32_t v) { set(FOutputSize, v); }
    void AssignTo(TComBuffer &Dest) const;

private:
    void set(int32_t &field, int32_t v);
    TCustomComPort *FComPort = nullptr;
    // Both defaults are already even, so the setter's rounding never changes them.
    int32_t FInputSize = 1024;
    int32_t FOutputSize = 1024;
};
