/*
 * Wraps a non-editable combo box around a TComSelectControl: FillItems loads FComSelect's choices,
 * and a pick the user makes runs Change, which hands the text to FComSelect and then raises
 * OnChange.
 */
#include "serial/com_combo_box.h"

TComComboBox::TComComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);   // a drop-down list: only the listed texts can be chosen
    connect(this, &QComboBox::activated, this, [this](int) { Change(); });
}

void TComComboBox::FillItems()
{
    clear();
    for (const std::string &item : FComSelect.Items())
        addItem(QString::fromStdString(item));
}

std::string TComComboBox::Text() const
{
    // An empty text when no item is selected (index -1).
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
    FComSelect.Change(Text());
    if (OnChange)
        OnChange(this);
}
