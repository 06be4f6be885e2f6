#include "db/layout.h"

namespace delk {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height)
{
    return FindOrMake(parent, name, [&] { return MakeButton(parent, name, caption, left, top, width, height); });
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption, int left, int top, int width)
{
    return FindOrMake(parent, name, [&] { return MakeLabel(parent, name, caption, left, top, width); });
}

QLineEdit* Edit(QWidget* parent, const char* name, const QString& text, int maxLength, int left, int top, int width)
{
    return FindOrMake(parent, name, [&] { return MakeEdit(parent, name, text, maxLength, left, top, width); });
}

QFrame* Panel(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    return FindOrMake(parent, name, [&] {
        QFrame* p = MakePanel(parent, name, QFrame::StyledPanel, left, top, width, height);
        p->hide();
        return p;
    });
}

QTableView* Grid(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    return FindOrMake(parent, name, [&] { return Make<QTableView>(parent, name, left, top, width, height); });
}

} // namespace delk
