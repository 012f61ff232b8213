/*
 * TComSelect keeps one port setting: which setting it is, its choices as text, and a pending typed
 * value. Change parses a chosen text into that pending field, and ApplySettings writes the field
 * to the port. UpdateSettings goes the other way: it reads the port's value, finds the matching
 * item and makes it pending. TComSelectControl ties a selector to a port through free
 * notifications and has the subclass refill its list (FillItems) and then show an index
 * (ShowIndex), always in that order.
 */
#include "serial/com_select.h"

#include <algorithm>

#include "serial/com_stream.h"

void TComSelect::SetComProperty(TComProperty Value)
{
    FComProperty = Value;
    // A value parsed for the previous setting must not be applied as the new one, so nothing is
    // pending after a switch.
    FPending = false;
    FItems.clear();
    switch (Value) {
    case cpNone: break;
    // FItems was just cleared, and EnumComPorts leaves its argument unchanged when it throws, so a
    // failed listing leaves no items.
    case cpPort: EnumComPorts(FItems); break;
    case cpBaudRate:
        // Items follow enum order, so the item at index i stands for brCustom + i; the same holds
        // for each list below.
        for (int v = brCustom; v <= br256000; v++)
            FItems.push_back(BaudRateToStr(TBaudRate(v)));
        break;
    case cpDataBits:
        for (int v = dbFive; v <= dbEight; v++)
            FItems.push_back(DataBitsToStr(TDataBits(v)));
        break;
    case cpStopBits:
        for (int v = sbOneStopBit; v <= sbTwoStopBits; v++)
            FItems.push_back(StopBitsToStr(TStopBits(v)));
        break;
    case cpParity:
        for (int v = prNone; v <= prSpace; v++)
            FItems.push_back(ParityToStr(TParityBits(v)));
        break;
    case cpFlowControl:
        for (int v = fcHardware; v <= fcCustom; v++)
            FItems.push_back(FlowControlToStr(TFlowControl(v)));
        break;
    }
}

void TComSelect::SetPending(const std::string &Text)
{
    switch (FComProperty) {
    // With no setting chosen, nothing becomes pending.
    case cpNone: return;
    case cpPort: FPort = Text; break;
    case cpBaudRate: FBaudRate = StrToBaudRate(Text); break;
    case cpDataBits: FDataBits = StrToDataBits(Text); break;
    case cpStopBits: FStopBits = StrToStopBits(Text); break;
    case cpParity: FParity = StrToParity(Text); break;
    case cpFlowControl: FFlowControl = StrToFlowControl(Text); break;
    }
    FPending = true;
}

void TComSelect::Change(const std::string &Text)
{
    SetPending(Text);
    if (FAutoApply)
        ApplySettings();
}

void TComSelect::ApplySettings()
{
    // Without a port, or before any choice or UpdateSettings, ApplySettings does nothing.
    if (!FComPort || !FPending)
        return;
    switch (FComProperty) {
    case cpNone: break;
    case cpPort: FComPort->SetPort(FPort); break;
    case cpBaudRate: FComPort->SetBaudRate(FBaudRate); break;
    case cpDataBits: FComPort->SetDataBits(FDataBits); break;
    case cpStopBits: FComPort->SetStopBits(FStopBits); break;
    case cpParity: FComPort->Parity().SetBits(FParity); break;
    case cpFlowControl: FComPort->FlowControl().SetFlowControl(FFlowControl); break;
    }
}

int32_t TComSelect::UpdateSettings()
{
    if (!FComPort || FComProperty == cpNone)
        return -1;
    std::string current;
    switch (FComProperty) {
    case cpNone: break;
    case cpPort: current = FComPort->Port(); break;
    case cpBaudRate: current = BaudRateToStr(FComPort->BaudRate()); break;
    case cpDataBits: current = DataBitsToStr(FComPort->DataBits()); break;
    case cpStopBits: current = StopBitsToStr(FComPort->StopBits()); break;
    case cpParity: current = ParityToStr(FComPort->Parity().Bits()); break;
    case cpFlowControl: current = FlowControlToStr(FComPort->FlowControl().FlowControl()); break;
    }
    // The port's value is turned into text with the same functions that filled the items, so an
    // exact match finds it; a port name missing from the list gives -1.
    auto it = std::find(FItems.begin(), FItems.end(), current);
    if (it == FItems.end())
        return -1;
    // Making the port's own value pending means a later ApplySettings, with no user choice in
    // between, writes back the value the port already has.
    SetPending(*it);
    return int32_t(it - FItems.begin());
}

void TComSelectControl::SetComPort(TCustomComPort *Value)
{
    TCustomComPort *old = FComSelect.ComPort();
    // Rebinding the same port would register the free notification a second time.
    if (Value == old)
        return;
    if (old)
        old->RemoveFreeNotification(this);
    FComSelect.SetComPort(Value);
    if (Value) {
        Value->FreeNotification(this);
        // This is the control's UpdateSettings, so the port's current value is also shown.
        UpdateSettings();
    }
}

void TComSelectControl::SetComProperty(TComProperty Value)
{
    FComSelect.SetComProperty(Value);
    FillItems();
    if (!FComSelect.Items().empty())
        ShowIndex(ComPort() ? FComSelect.UpdateSettings() : 0);
}

void TComSelectControl::UpdateSettings()
{
    ShowIndex(FComSelect.UpdateSettings());
}

void TComSelectControl::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The departing port is dropped from the selector directly, and item 0 is shown, as
    // SetComProperty does when there is no port.
    if (Operation == opRemove && AComponent == FComSelect.ComPort()) {
        FComSelect.SetComPort(nullptr);
        if (!FComSelect.Items().empty())
            ShowIndex(0);
    }
}
