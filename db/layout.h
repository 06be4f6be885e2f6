#pragma once
// Creating the card-holder area's controls. A control that another part of
// the window has made already under the same name is used as it is (never
// made twice); otherwise it is made at the place given.
#include "app/form_helpers.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace delk {

// setup(control) runs only on a control made here, never on another's.
template <class T, class Setup>
T* Control(QWidget* parent, const char* name, int left, int top, int width, int height, Setup setup)
{
    if (T* existing = parent->window()->findChild<T*>(QString::fromLatin1(name))) return existing;
    T* made = Make<T>(parent, name, left, top, width, height);
    setup(made);
    return made;
}

template <class T>
T* Control(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    return Control<T>(parent, name, left, top, width, height, [](T*) {});
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                    int height = 28);
QLabel* Label(QWidget* parent, const char* name, const char* caption, int left, int top, int width);
QLineEdit* Edit(QWidget* parent, const char* name, const char* text, int maxLength, int left, int top, int width);
// A panel of the card-holder area, hidden until a switch shows it.
QFrame* Panel(QWidget* parent, const char* name, int left, int top, int width, int height);
QTableView* Grid(QWidget* parent, const char* name, int left, int top, int width, int height);
// Connects a click on a grid's cell to a handler that runs guarded.
void OnCellClick(QTableView* grid, std::function<void()> handler);

} // namespace delk
