// A drop-down list bound to one setting of a port: it offers the setting's choices, shows the
// port's current one and hands the user's pick to the port, at once with AutoApply.
#pragma once
#include <QComboBox>
#include <string>

#include "serial/com_select.h"

class TComComboBox : public QComboBox, public TComSelectControl {
    Q_OBJECT
public:
    explicit TComComboBox(QWidget *parent = nullptr);

    std::string Text() const;
    void SetText(const std::string &Value);   // selects the item with that text, if there is one

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    void FillItems() override;
    void ShowIndex(int32_t Index) override { setCurrentIndex(Index); }
};
