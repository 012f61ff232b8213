/*
 * Builds a modal set-up dialog for a serial terminal's text and emulation options, and moves
 * values between it and a TCustomComTerminal. The constructor places two group boxes of check
 * boxes, combo boxes and line edits at fixed pixel positions, makes OK end the dialog with 1 and
 * Cancel with 2, and chains the tab order. EditComTerminal fills the widgets from the terminal's
 * getters and runs the dialog. Only when it ends with 1 does it write each widget back through the
 * matching setter.
 */
#include "serial/terminal_setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <charconv>
#include <iterator>
#include <string>

#include "serial/com_terminal.h"
#include "serial/dialog_fit.h"

namespace {

// Returns the same pointer with its concrete type W, so a caller can create, position and store a
// widget in one expression. The coordinates are relative to the widget's parent.
template <typename W>
W *place(W *w, int left, int top, int width, int height)
{
    w->setGeometry(left, top, width, height);
    return w;
}

QCheckBox *check(QWidget *group, const char *caption, int top, int width)
{
    // Every check box sits at left 8 with height 17; only its top and width vary.
    return place(new QCheckBox(QString::fromLatin1(caption), group), 8, top, width, 17);
}

QComboBox *choices(QWidget *group, std::initializer_list<const char *> items, int top, int width)
{
    // Combo boxes start at left 72, just past the labels, which sit at left 8 and are 60 wide.
    auto *box = place(new QComboBox(group), 72, top, width, 21);
    for (const char *item : items)
        box->addItem(QString::fromLatin1(item));
    return box;
}

// The text as a whole 32-bit number, or Default.
int32_t int_or(const QString &text, int32_t Default)
{
    const std::string s = text.toStdString();
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Accepts only text that is entirely one in-range number. "80" gives 80. "80x" stops before
    // the 'x', so it gives Default. "" gives Default. " 80" and "+80" fail, because from_chars
    // takes neither leading spaces nor '+'. A value beyond 32 bits reports result_out_of_range,
    // which also gives Default.
    return ec == std::errc() && ptr == s.data() + s.size() && !s.empty() ? value : Default;
}

} // namespace

TComTrmSetForm::TComTrmSetForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Setup"));
    GroupBox1 = place(new QGroupBox(QStringLiteral(" ASCII Settings "), this), 8, 8, 281, 113);
    // The texts are the dialog's own, spelling included.
    CheckBox1 = check(GroupBox1, "Echo typed charachters locally", 24, 177);
    CheckBox2 = check(GroupBox1, "Send line feeds with carriage return", 40, 193);
    CheckBox3 = check(GroupBox1, "Wrap lines that exceed terminal width", 56, 217);
    CheckBox4 = check(GroupBox1, "Force incoming data to 7 bit ASCII", 72, 193);
    CheckBox5 = check(GroupBox1, "Append line feeds to incoming carriage return", 88, 241);
    GroupBox2 = place(new QGroupBox(QStringLiteral(" Terminal Settings "), this), 8, 128, 281, 121);
    Label1 = place(new QLabel(QStringLiteral("Caret"), GroupBox2), 8, 24, 60, 13);
    ComboBox1 = choices(GroupBox2, {"Block", "Underline"}, 16, 97);
    Label2 = place(new QLabel(QStringLiteral("Emulation"), GroupBox2), 8, 48, 60, 13);
    ComboBox2 = choices(GroupBox2, {"ANSI/VT100", "VT52", "None"}, 40, 97);
    Label3 = place(new QLabel(QStringLiteral("Columns"), GroupBox2), 8, 72, 60, 13);
    Edit1 = place(new QLineEdit(GroupBox2), 72, 64, 49, 21);
    Label4 = place(new QLabel(QStringLiteral("Rows"), GroupBox2), 144, 72, 36, 13);
    Edit2 = place(new QLineEdit(GroupBox2), 184, 64, 49, 21);
    Label5 = place(new QLabel(QStringLiteral("Cursor keys"), GroupBox2), 8, 96, 60, 13);
    ComboBox3 = choices(GroupBox2, {"Act as terminal keys", "Act as windows keys"}, 88, 161);
    Button1 = place(new QPushButton(QStringLiteral("OK"), this), 134, 256, 75, 25);
    Button2 = place(new QPushButton(QStringLiteral("Cancel"), this), 214, 256, 75, 25);
    Button1->setDefault(true);
    // The result values are what EditComTerminal tests; only 1 counts as OK.
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
    QWidget *order[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, ComboBox1,
                        ComboBox2, ComboBox3, Edit1,     Edit2,     Button1,   Button2};
    // Links each widget to the next, so 12 widgets take 11 calls. The i + 1 test stops before the
    // last widget.
    for (size_t i = 0; i + 1 < std::size(order); i++)
        QWidget::setTabOrder(order[i], order[i + 1]);
    ComFitDialog(*this, 295, 287);
}

void EditComTerminal(TCustomComTerminal *Terminal)
{
    TComTrmSetForm form;
    form.CheckBox1->setChecked(Terminal->LocalEcho());
    form.CheckBox2->setChecked(Terminal->SendLF());
    form.CheckBox3->setChecked(Terminal->WrapLines());
    form.CheckBox4->setChecked(Terminal->Force7Bit());
    form.CheckBox5->setChecked(Terminal->AppendLF());
    // Each index is the enum value cast to int, so the items must follow the enum's order.
    form.ComboBox1->setCurrentIndex(int(Terminal->Caret()));   // no item for tcNone: none selected
    form.ComboBox2->setCurrentIndex(int(Terminal->Emulation()));
    form.Edit1->setText(QString::number(Terminal->Columns()));
    form.Edit2->setText(QString::number(Terminal->Rows()));
    form.ComboBox3->setCurrentIndex(int(Terminal->ArrowKeys()));
    // Cancel ends with 2 and closing the window ends with QDialog's rejected value. In both cases
    // the terminal is left untouched.
    if (form.exec() != 1)
        return;
    Terminal->SetLocalEcho(form.CheckBox1->isChecked());
    Terminal->SetSendLF(form.CheckBox2->isChecked());
    Terminal->SetWrapLines(form.CheckBox3->isChecked());
    Terminal->SetForce7Bit(form.CheckBox4->isChecked());
    Terminal->SetAppendLF(form.CheckBox5->isChecked());
    // A box left without a selection keeps the terminal's value rather than an index of -1.
    if (form.ComboBox1->currentIndex() >= 0)
        Terminal->SetCaret(TTermCaret(form.ComboBox1->currentIndex()));
    if (form.ComboBox2->currentIndex() >= 0)
        Terminal->SetEmulation(TTermEmulation(form.ComboBox2->currentIndex()));
    // Empty or non-numeric text falls back to 80 columns and 24 rows. Numeric values are passed on
    // with no range check here.
    Terminal->SetColumns(int_or(form.Edit1->text(), 80));
    Terminal->SetRows(int_or(form.Edit2->text(), 24));
    if (form.ComboBox3->currentIndex() >= 0)
        Terminal->SetArrowKeys(TArrowKeys(form.ComboBox3->currentIndex()));
}
