#pragma once
// The database panels' own control makers, beside the shared ones of
// app/form_helpers.h (MakeButton, MakeLabel, MakeEdit, MakeCheck): grids,
// editable lists, thin progress bars, hidden panels and the filter pair. Every
// control is made once, by the panel that owns it.
#include "app/form_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

namespace delk {

QTableView* Grid(QWidget* parent, const char* name, int left, int top, int width, int height);
QComboBox* Combo(QWidget* parent, const char* name, int left, int top, int width, bool editable);
// A thin progress bar running from 0 to 100, at 0.
QProgressBar* Progress(QWidget* parent, const char* name, int left, int top, int width);
// Makes frame a hidden, framed panel named name at its place under parent.
void SetUpPanel(QFrame* frame, QWidget* parent, const char* name, int left, int top, int width, int height);

// The department and holder filters above a panel's grid.
struct FilterControls {
    QLabel* deptLabel;
    QComboBox* dept;
    QLabel* holderLabel;
    QComboBox* holder;
};
FilterControls Filters(QWidget* parent, const char* deptLabel, const char* dept, const char* holderLabel,
                       const char* holder, int deptWidth);

} // namespace delk
