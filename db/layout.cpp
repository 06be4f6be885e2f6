/*
 * Makes and places the controls of the database panels at fixed pixel positions, each under the
 * parent given, which then owns it through Qt's parent and child rule.
 */
#include "db/layout.h"

namespace delk {

QTableView* Grid(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    return Make<QTableView>(parent, name, left, top, width, height);
}

QComboBox* Combo(QWidget* parent, const char* name, int left, int top, int width, bool editable)
{
    auto* c = Make<QComboBox>(parent, name, left, top, width, 24);
    c->setEditable(editable);
    return c;
}

QProgressBar* Progress(QWidget* parent, const char* name, int left, int top, int width)
{
    auto* p = Make<QProgressBar>(parent, name, left, top, width, 16);
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    return p;
}

void SetUpPanel(QFrame* frame, QWidget* parent, const char* name, int left, int top, int width, int height)
{
    // The parent is set before the geometry, since left and top count from the parent's corner.
    frame->setParent(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameStyle(QFrame::StyledPanel);
    // Panels open over other panels: they paint their own ground.
    frame->setAutoFillBackground(true);
    frame->setGeometry(left, top, width, height);
    // Hidden explicitly, so showing the parent later does not bring the panel up with it.
    frame->hide();
}

FilterControls Filters(QWidget* parent, const char* deptLabel, const char* dept, const char* holderLabel,
                       const char* holder, int deptWidth)
{
    // The holder pair starts 10 pixels after the department list: with deptWidth 140 that list
    // spans 60 to 200, the label starts at 210 and the holder list spans 270 to 470.
    const int holderLeft = 70 + deptWidth;
    return {MakeLabel(parent, deptLabel, QStringLiteral("Dept.:"), 5, 8, 50), Combo(parent, dept, 60, 5, deptWidth, true),
            MakeLabel(parent, holderLabel, QStringLiteral("Holder:"), holderLeft, 8, 55),
            Combo(parent, holder, holderLeft + 60, 5, 200, true)};
}

} // namespace delk
