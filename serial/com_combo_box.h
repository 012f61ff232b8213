// A drop-down list bound to one setting of a port: it offers the setting's choices, shows the
// port's current one and hands the user's pick to the port, at once with AutoApply.
#pragma once
#include <QComboBox>
#include <memory>
#include <string>

#include "serial/com_select.h"

class TComComboBox : public QComboBox, public TComponent {
    Q_OBJECT
public:
    explicit TComComboBox(QWidget *parent = nullptr);
    ~TComComboBox() override;

    TCustomComPort *ComPort() const { return FComSelect->ComPort(); }
    void SetComPort(TCustomComPort *Value);
    TComProperty ComProperty() const { return FComSelect->ComProperty(); }
    void SetComProperty(TComProperty Value);
    bool AutoApply() const { return FComSelect->AutoApply(); }
    void SetAutoApply(bool Value) { FComSelect->SetAutoApply(Value); }
    std::string Text() const;
    void SetText(const std::string &Value);   // selects the item with that text, if there is one
    void UpdateSettings();
    void ApplySettings() { FComSelect->ApplySettings(); }

    TNotifyEvent OnChange;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    virtual void Change();

private:
    void FillItems();
    std::unique_ptr<TComSelect> FComSelect;
};
