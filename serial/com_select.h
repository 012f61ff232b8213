// What the port-bound combo box and radio group share: the setting they stand for, its list of
// choices, the value the user picked, and their binding to the port.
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
    void SetComPort(TCustomComPort *Value) { FComPort = Value; }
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

// A control bound to one setting of a port through its selector: the combo box and the radio
// group differ only in how they show the choices and which one is selected.
class TComSelectControl : public TComponent {
public:
    TComSelectControl() : TComponent(nullptr) {}
    ~TComSelectControl() override { SetComPort(nullptr); }

    TCustomComPort *ComPort() const { return FComSelect.ComPort(); }
    // Follows Value, with the free notification that makes the control forget it when it goes.
    void SetComPort(TCustomComPort *Value);
    TComProperty ComProperty() const { return FComSelect.ComProperty(); }
    void SetComProperty(TComProperty Value);
    bool AutoApply() const { return FComSelect.AutoApply(); }
    void SetAutoApply(bool Value) { FComSelect.SetAutoApply(Value); }
    // Selects the port's current value.
    void UpdateSettings();
    void ApplySettings() { FComSelect.ApplySettings(); }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // The control's own list of choices, made anew from the selector's items.
    virtual void FillItems() = 0;
    // Selects choice Index (-1: none).
    virtual void ShowIndex(int32_t Index) = 0;

    TComSelect FComSelect;
};
