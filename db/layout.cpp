#include "db/layout.h"

namespace delk {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height)
{
    return MakeButton(parent, name, caption, left, top, width, height);
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption, int left, int top, int width)
{
    return MakeLabel(parent, name, caption, left, top, width);
}

QLineEdit* Edit(QWidget* parent, const char* name, const QString& text, int maxLength, int left, int top, int width)
{
    return MakeEdit(parent, name, text, maxLength, left, top, width);
}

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

QCheckBox* Check(QWidget* parent, const char* name, const char* caption, int left, int top, int width, bool checked)
{
    QCheckBox* c = MakeCheck(parent, name, QString::fromLatin1(caption), left, top, width, 22);
    c->setChecked(checked);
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
    frame->setParent(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameStyle(QFrame::StyledPanel);
    // Panels open over other panels: they paint their own ground.
    frame->setAutoFillBackground(true);
    frame->setGeometry(left, top, width, height);
    frame->hide();
}

FilterControls Filters(QWidget* parent, const char* deptLabel, const char* dept, const char* holderLabel,
                       const char* holder, int deptWidth)
{
    const int holderLeft = 70 + deptWidth;
    return {Label(parent, deptLabel, "Dept.:", 5, 8, 50), Combo(parent, dept, 60, 5, deptWidth, true),
            Label(parent, holderLabel, "Holder:", holderLeft, 8, 55), Combo(parent, holder, holderLeft + 60, 5, 200, true)};
}

} // namespace delk
