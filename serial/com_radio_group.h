// A framed column of radio buttons bound to one setting of a port, one button per choice; a
// click hands the choice to the port, at once with AutoApply.
#pragma once
#include <QGroupBox>

#include "serial/com_select.h"

class QAbstractButton;
class QButtonGroup;
class QVBoxLayout;

class TComRadioGroup : public QGroupBox, public TComSelectControl {
    Q_OBJECT
public:
    explicit TComRadioGroup(QWidget *parent = nullptr);

    int32_t ItemIndex() const;
    void SetItemIndex(int32_t Value);
    int32_t ItemCount() const { return int32_t(FComSelect.Items().size()); }
    QAbstractButton *Button(int32_t Index) const;

    TNotifyEvent OnClick;

protected:
    virtual void Click();
    void FillItems() override;
    void ShowIndex(int32_t Index) override;

private:
    QButtonGroup *FButtons;
    QVBoxLayout *FLayout;
    int32_t FOldIndex = -1;   // the last index handled
};
