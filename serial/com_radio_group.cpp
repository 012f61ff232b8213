/*
 * Builds a column of radio buttons from the selector's items, giving each button an id equal to
 * its item index, and turns the user's clicks into choices for the selector. FOldIndex records the
 * last index dealt with: Click passes a choice on only when the checked id differs from it, and
 * ShowIndex sets it before selecting, so a selection made in code is not handed back to the
 * selector as if the user had made it.
 */
#include "serial/com_radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TComRadioGroup::TComRadioGroup(QWidget *parent)
    : QGroupBox(parent), FButtons(new QButtonGroup(this)), FLayout(new QVBoxLayout(this))
{
    FButtons->setExclusive(true);
    // setChecked in SetItemIndex does not emit clicked, so only real clicks reach Click.
    connect(FButtons, &QButtonGroup::idClicked, this, [this](int) { Click(); });
}

void TComRadioGroup::FillItems()
{
    // The old buttons are removed before new ones are added, so ids restart at 0 and still equal
    // item indices.
    for (QAbstractButton *b : FButtons->buttons()) {
        FButtons->removeButton(b);
        delete b;
    }
    int id = 0;
    for (const std::string &item : FComSelect.Items()) {
        auto *button = new QRadioButton(QString::fromStdString(item), this);
        FButtons->addButton(button, id++);
        FLayout->addWidget(button);
    }
}

QAbstractButton *TComRadioGroup::Button(int32_t Index) const
{
    return FButtons->button(Index);
}

int32_t TComRadioGroup::ItemIndex() const
{
    return FButtons->checkedId();
}

void TComRadioGroup::SetItemIndex(int32_t Value)
{
    if (QAbstractButton *b = FButtons->button(Value)) {
        b->setChecked(true);
    } else if (QAbstractButton *checked = FButtons->checkedButton()) {
        // No button stands for the index: none is checked.
        FButtons->setExclusive(false);
        checked->setChecked(false);
        FButtons->setExclusive(true);
    }
}

void TComRadioGroup::ShowIndex(int32_t Index)
{
    FOldIndex = Index;
    SetItemIndex(Index);
}

void TComRadioGroup::Click()
{
    const int32_t index = ItemIndex();
    if (index != FOldIndex) {
        // checkedId is -1 when no button is checked; only a real index is looked up in the items.
        if (index >= 0)
            FComSelect.Change(FComSelect.Items()[size_t(index)]);
        FOldIndex = index;
    }
    if (OnClick)
        OnClick(this);
}
