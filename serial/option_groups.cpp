/*
 * Setters and copies for the serial port's option groups. Each group's set() stores a value only
 * when it differs from the stored one, and then, if a port is attached, calls that port's
 * ApplyTimeouts, ApplyDCB or ApplyBuffer for the part of the device settings the group feeds.
 * AssignTo copies option values into another group without calling any Apply method and leaves the
 * destination attached to its own port.
 */
#include "serial/option_groups.h"

#include "serial/serial_port.h"

// Returning early on an equal value means setting the value a group already has never reaches the
// device.
void TComTimeouts::set(int32_t &field, int32_t v)
{
    if (field == v)
        return;
    field = v;
    if (FComPort)
        FComPort->ApplyTimeouts();
}

// Writes straight into Dest's fields rather than through its setters, so Dest's port is not told
// to apply them.
void TComTimeouts::AssignTo(TComTimeouts &Dest) const
{
    Dest.FReadInterval = FReadInterval;
    Dest.FReadTotalM = FReadTotalM;
    Dest.FReadTotalC = FReadTotalC;
    Dest.FWriteTotalM = FWriteTotalM;
    Dest.FWriteTotalC = FWriteTotalC;
}

template <typename T>
void TComFlowControl::set(T &field, T v)
{
    if (field == v)
        return;
    field = v;
    if (FComPort)
        FComPort->ApplyDCB();
}

// A preset is named only when all four fields match it exactly; DTR, DSR and the XON/XOFF
// characters are not looked at. Example: RTS handshake with CTS flow but XonXoffIn set gives
// fcCustom.
TFlowControl TComFlowControl::FlowControl() const
{
    if (FControlRTS == rtsHandshake && FOutCTSFlow && !FXonXoffIn && !FXonXoffOut)
        return fcHardware;
    if (FControlRTS == rtsDisable && !FOutCTSFlow && FXonXoffIn && FXonXoffOut)
        return fcSoftware;
    if (FControlRTS == rtsDisable && !FOutCTSFlow && !FXonXoffIn && !FXonXoffOut)
        return fcNone;
    return fcCustom;
}

// A preset first clears the four fields to the fcNone state and then sets its own. fcCustom
// changes nothing. Unlike set(), this applies to the port even when nothing changed.
void TComFlowControl::SetFlowControl(TFlowControl v)
{
    if (v != fcCustom) {
        FControlRTS = rtsDisable;
        FOutCTSFlow = false;
        FXonXoffIn = false;
        FXonXoffOut = false;
        if (v == fcHardware) {
            FControlRTS = rtsHandshake;
            FOutCTSFlow = true;
        } else if (v == fcSoftware) {
            FXonXoffIn = true;
            FXonXoffOut = true;
        }
    }
    if (FComPort)
        FComPort->ApplyDCB();
}

void TComFlowControl::AssignTo(TComFlowControl &Dest) const
{
    // The whole-object copy would also copy FComPort, so Dest's own port is saved first and put
    // back.
    TCustomComPort *port = Dest.FComPort;
    Dest = *this;
    Dest.FComPort = port;
}

template <typename T>
void TComParity::set(T &field, T v)
{
    if (field == v)
        return;
    field = v;
    if (FComPort)
        FComPort->ApplyDCB();
}

// The template bodies exist only in this file, so each field type the header's inline setters pass
// needs an instantiation here to link.
template void TComFlowControl::set(bool &, bool);
template void TComFlowControl::set(char &, char);
template void TComFlowControl::set(TDTRFlowControl &, TDTRFlowControl);
template void TComFlowControl::set(TRTSFlowControl &, TRTSFlowControl);
template void TComParity::set(bool &, bool);
template void TComParity::set(char &, char);
template void TComParity::set(TParityBits &, TParityBits);

void TComParity::AssignTo(TComParity &Dest) const
{
    TCustomComPort *port = Dest.FComPort;
    Dest = *this;
    Dest.FComPort = port;
}

// The comparison uses the unrounded value. Example: with 1024 stored, setting 1025 stores 1024
// again but still calls ApplyBuffer. Zero and negative sizes are kept as given.
void TComBuffer::set(int32_t &field, int32_t v)
{
    if (field == v)
        return;
    // The driver takes even sizes.
    field = v > 0 && v % 2 ? v - 1 : v;
    if (FComPort)
        FComPort->ApplyBuffer();
}

// Copies without rounding and without calling ApplyBuffer.
void TComBuffer::AssignTo(TComBuffer &Dest) const
{
    Dest.FInputSize = FInputSize;
    Dest.FOutputSize = FOutputSize;
}
