// A framed column of radio buttons bound to one setting of a port, one button per choice; a
// click hands the choice to the port, at once with AutoApply.
#pragma once
#include <QGroupBox>
#include <memory>

#include "serial/com_select.h"

class QAbstractButton;
class QButtonGroup;
class QVBoxLayout;

class TComRadioGroup : public QGroupBox, public TComponent {
    Q_OBJECT
public:
    explicit TComRadioGroup(QWidget *parent = nullptr);
    ~TComRadioGroup() override;

    TCustomComPort *ComPort() const { return FComSelect->ComPort(); }
    void SetComPort(TCustomComPort *Value);
    TComProperty ComProperty() const { return FComSelect->ComProperty(); }
    void SetComProperty(TComProperty Value);
    bool AutoApply() const { return FComSelect->AutoApply(); }
    void SetAutoApply(bool Value) { FComSelect->SetAutoApply(Value); }
    int32_t ItemIndex() const;
    void SetItemIndex(int32_t Value);
    int32_t ItemCount() const { return int32_t(FComSelect->Items().size()); }
    QAbstractButton *Button(int32_t Index) const;
    void UpdateSettings();
    void ApplySettings() { FComSelect->ApplySettings(); }

    TNotifyEvent OnClick;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    virtual void Click();

private:
    void FillItems();
    std::unique_ptr<TComSelect> FComSelect;
    QButtonGroup *FButtons;
    QVBoxLayout *FLayout;
    int32_t FOldIndex = -1;
};
