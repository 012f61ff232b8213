#include "serial/dialog_fit.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The controls of the form, those inside its group boxes included.
void collect(QWidget &Parent, std::vector<QWidget *> &Controls)
{
    for (QWidget *w : Parent.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow())
            continue;   // a combo box's pop-up list
        Controls.push_back(w);
        if (qobject_cast<QGroupBox *>(w))
            collect(*w, Controls);
    }
}

// The room a control needs to show its caption whole. A group box's hint is about its children,
// and an edit's asks for a dozen characters: their minimums are their caption and their line.
QSize needed(const QWidget &Control)
{
    if (qobject_cast<const QGroupBox *>(&Control) || qobject_cast<const QLineEdit *>(&Control))
        return Control.minimumSizeHint();
    return Control.sizeHint();
}

} // namespace

void ComFitDialog(QWidget &Form, int Width, int Height)
{
    Form.ensurePolished();
    std::vector<QWidget *> controls;
    collect(Form, controls);
    double fx = 1, fy = 1;
    for (const QWidget *w : controls) {
        const QSize n = needed(*w);
        fx = std::max(fx, double(n.width()) / std::max(1, w->width()));
        fy = std::max(fy, double(n.height()) / std::max(1, w->height()));
    }
    auto grow = [](int v, double f) { return int(std::ceil(v * f)); };
    if (fx > 1 || fy > 1) {
        for (QWidget *w : controls) {
            const QRect g = w->geometry();
            w->setGeometry(int(g.x() * fx), int(g.y() * fy), grow(g.width(), fx), grow(g.height(), fy));
        }
    }
    Form.setFixedSize(grow(Width, fx), grow(Height, fy));
}
