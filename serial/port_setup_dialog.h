// The port's set-up dialog: six selectors bound to the port, applied together on OK.
#pragma once
#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class TComComboBox;
class TCustomComPort;

class TComSetupFrm : public QDialog {
    Q_OBJECT
public:
    explicit TComSetupFrm(QWidget *parent = nullptr);

    QGroupBox *GroupBox1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    TComComboBox *Combo1, *Combo2, *Combo3, *Combo4, *Combo5, *Combo6;
    QPushButton *Button1, *Button2;
};

// Shows the dialog modally for ComPort; only OK changes the port, in one update.
void EditComPort(TCustomComPort *ComPort);
