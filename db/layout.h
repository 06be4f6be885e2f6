#pragma once
// Creating the card-holder area's controls. A control that another part of
// the window has made already under the same name is used as it is (never
// made twice); otherwise it is made at the place given, as the shared
// helpers of app/form_helpers.h make it.
#include "app/form_helpers.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace delk {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                    int height = 28);
QLabel* Label(QWidget* parent, const char* name, const QString& caption, int left, int top, int width);
QLineEdit* Edit(QWidget* parent, const char* name, const QString& text, int maxLength, int left, int top, int width);
// A panel of the card-holder area, hidden until a switch shows it.
QFrame* Panel(QWidget* parent, const char* name, int left, int top, int width, int height);
QTableView* Grid(QWidget* parent, const char* name, int left, int top, int width, int height);

} // namespace delk
