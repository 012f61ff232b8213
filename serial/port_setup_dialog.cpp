/*
 * Builds a fixed-layout dialog of six labelled TComComboBox selectors, each bound to one
 * TComProperty, and runs it modally for a port. EditComPort binds every combo to the port and
 * loads its current values before exec. Only on OK does it apply all six, inside one
 * BeginUpdate/EndUpdate pair.
 */
#include "serial/port_setup_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "serial/com_combo_box.h"
#include "serial/dialog_fit.h"

TComSetupFrm::TComSetupFrm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Setup"));
    GroupBox1 = new QGroupBox(QStringLiteral(" Settings "), this);
    GroupBox1->setGeometry(8, 8, 217, 169);
    struct Row {
        const char *label;
        TComProperty property;
    };
    const Row rows[] = {{"Port", cpPort},           {"Baud rate", cpBaudRate}, {"Data bits", cpDataBits},
                        {"Stop bits", cpStopBits}, {"Parity", cpParity},      {"Flow control", cpFlowControl}};
    QLabel **labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6};
    TComComboBox **combos[] = {&Combo1, &Combo2, &Combo3, &Combo4, &Combo5, &Combo6};
    QWidget *previous = nullptr;
    // Each row sits 24 pixels below the previous one, and its label sits 8 pixels below its combo.
    // For example, row 2 puts the label at y 72 and the combo at y 64. Each combo is chained after
    // the previous one, so Tab walks the rows in order.
    for (int i = 0; i < 6; i++) {
        *labels[i] = new QLabel(QString::fromLatin1(rows[i].label), GroupBox1);
        (*labels[i])->setGeometry(8, 24 + 24 * i, 70, 13);
        auto *combo = new TComComboBox(GroupBox1);
        combo->setGeometry(80, 16 + 24 * i, 129, 21);
        combo->SetComProperty(rows[i].property);
        *combos[i] = combo;
        if (previous)
            QWidget::setTabOrder(previous, combo);
        previous = combo;
    }
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(70, 184, 75, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setGeometry(150, 184, 75, 25);
    // Tab goes on from the last combo to OK, then to Cancel.
    QWidget::setTabOrder(previous, Button1);
    QWidget::setTabOrder(Button1, Button2);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The size 231 by 216 holds the group box, which ends at y 177, and the buttons, which end at
    // y 209.
    ComFitDialog(*this, 231, 216);
}

void EditComPort(TCustomComPort *ComPort)
{
    TComSetupFrm form;
    TComComboBox *combos[] = {form.Combo1, form.Combo2, form.Combo3, form.Combo4, form.Combo5, form.Combo6};
    for (TComComboBox *c : combos)
        c->SetComPort(ComPort);
    // Every combo is bound to the port before any of them loads the port's current value for
    // display.
    for (TComComboBox *c : combos)
        c->UpdateSettings();
    if (form.exec() != QDialog::Accepted)
        return;
    ComPort->BeginUpdate();
    // If an ApplySettings throws, EndUpdate still runs before the exception passes on, so the
    // BeginUpdate is always matched.
    try {
        for (TComComboBox *c : combos)
            c->ApplySettings();
    } catch (...) {
        ComPort->EndUpdate();
        throw;
    }
    ComPort->EndUpdate();
}

// The component's own way to its dialog; it lives here, with the dialog, in the Qt library.
void TCustomComPort::ShowSetupDialog()
{
    EditComPort(this);
}
