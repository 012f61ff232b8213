#include "serial/com_combo_box.h"

TComComboBox::TComComboBox(QWidget *parent)
    : QComboBox(parent), TComponent(nullptr), FComSelect(std::make_unique<TComSelect>())
{
    setEditable(false);   // a drop-down list: only the listed texts can be chosen
    connect(this, &QComboBox::activated, this, [this](int) { Change(); });
}

TComComboBox::~TComComboBox()
{
    SetComPort(nullptr);
}

void TComComboBox::SetComPort(TCustomComPort *Value)
{
    if (FComSelect->Bind(this, Value))
        UpdateSettings();
}

void TComComboBox::FillItems()
{
    clear();
    for (const std::string &item : FComSelect->Items())
        addItem(QString::fromStdString(item));
}

void TComComboBox::SetComProperty(TComProperty Value)
{
    FComSelect->SetComProperty(Value);
    FillItems();
    if (!FComSelect->Items().empty())
        setCurrentIndex(ComPort() ? FComSelect->UpdateSettings() : 0);
}

void TComComboBox::UpdateSettings()
{
    setCurrentIndex(FComSelect->UpdateSettings());
}

void TComComboBox::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (FComSelect->Forget(AComponent, Operation) && count() > 0)
        setCurrentIndex(0);
}

std::string TComComboBox::Text() const
{
    return currentIndex() < 0 ? std::string() : currentText().toStdString();
}

void TComComboBox::SetText(const std::string &Value)
{
    const int index = findText(QString::fromStdString(Value), Qt::MatchExactly);
    if (index >= 0)
        setCurrentIndex(index);
}

void TComComboBox::Change()
{
    FComSelect->Change(Text());
    if (OnChange)
        OnChange(this);
}
