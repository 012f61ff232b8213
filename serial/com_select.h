// What the port-bound combo box and radio group share: the setting they stand for, its list of
// choices, the value the user picked, and the binding to the port that goes with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "serial/serial_port.h"

enum TComProperty { cpNone, cpPort, cpBaudRate, cpDataBits, cpStopBits, cpParity, cpFlowControl };

// The pending value of one setting and its list of choices.
class TComSelect : public TObject {
public:
    void SetComProperty(TComProperty Value);   // refills the items
    TComProperty ComProperty() const { return FComProperty; }
    const std::vector<std::string> &Items() const { return FItems; }
    TCustomComPort *ComPort() const { return FComPort; }
    // Moves Owner's binding to Value, with the free notification that clears it when the port
    // goes away; true when Owner now has a port whose setting it should show.
    bool Bind(TComponent *Owner, TCustomComPort *Value);
    // Owner's Notification: forgets a bound port that is going away; true when it was that one.
    bool Forget(TComponent *AComponent, TOperation Operation);
    bool AutoApply() const { return FAutoApply; }
    void SetAutoApply(bool Value) { FAutoApply = Value; }
    // The user chose Text.
    void Change(const std::string &Text);
    // Gives the pending value to the port; a setting never chosen (its box without a selection)
    // is left alone rather than applied empty.
    void ApplySettings();
    // The item of the port's current value (-1 when absent), which also becomes the pending one.
    int32_t UpdateSettings();

private:
    void SetPending(const std::string &Text);

    std::string FPort;
    TBaudRate FBaudRate = br9600;
    TDataBits FDataBits = dbEight;
    TStopBits FStopBits = sbOneStopBit;
    TParityBits FParity = prNone;
    TFlowControl FFlowControl = fcNone;
    bool FPending = false;
    std::vector<std::string> FItems;
    TComProperty FComProperty = cpNone;
    TCustomComPort *FComPort = nullptr;
    bool FAutoApply = false;
};
