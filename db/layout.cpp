#include "db/layout.h"

#include "platform/errors.h"

namespace delk {

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height)
{
    return Control<QPushButton>(parent, name, left, top, width, height,
                                [caption](QPushButton* b) { b->setText(QString::fromLatin1(caption)); });
}

QLabel* Label(QWidget* parent, const char* name, const char* caption, int left, int top, int width)
{
    return Control<QLabel>(parent, name, left, top, width, 20,
                           [caption](QLabel* l) { l->setText(QString::fromLatin1(caption)); });
}

QLineEdit* Edit(QWidget* parent, const char* name, const char* text, int maxLength, int left, int top, int width)
{
    return Control<QLineEdit>(parent, name, left, top, width, 24, [=](QLineEdit* e) {
        e->setMaxLength(maxLength);
        e->setText(QString::fromLatin1(text));
    });
}

QFrame* Panel(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    return Control<QFrame>(parent, name, left, top, width, height, [](QFrame* p) {
        p->setFrameShape(QFrame::StyledPanel);
        p->hide();
    });
}

QTableView* Grid(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    return Control<QTableView>(parent, name, left, top, width, height);
}

void OnCellClick(QTableView* grid, std::function<void()> handler)
{
    QObject::connect(grid, &QTableView::clicked, grid, [h = std::move(handler)] { RunGuarded(h); });
}

} // namespace delk
