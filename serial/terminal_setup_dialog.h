// The terminal's set-up dialog: its text and emulation options, applied on OK.
#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCustomComTerminal;

class TComTrmSetForm : public QDialog {
    Q_OBJECT
public:
    explicit TComTrmSetForm(QWidget *parent = nullptr);

    QGroupBox *GroupBox1, *GroupBox2;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3;
    QLineEdit *Edit1, *Edit2;
    QPushButton *Button1, *Button2;
};

// Shows the dialog modally for Terminal; only OK changes the terminal.
void EditComTerminal(TCustomComTerminal *Terminal);
