#pragma once
// Controls the card memory pages share: a scroll bar whose panel shows its
// position, and an edit for hexadecimal text that keeps its letters upper case.
#include <QString>

class QLabel;
class QLineEdit;
class QScrollBar;
class QWidget;

namespace reader {

// A horizontal scroll bar from 0 to maximum at value, and into *panel the
// sunken panel panelName to its right, showing the position.
QScrollBar* MakePositionBar(QWidget* parent, const char* name, const char* panelName, QLabel** panel, int maximum,
                            int largeStep, int value, int left, int top, int width);
// The position as "%d" in its panel: what each bar's change handler does.
void ShowPosition(const QScrollBar* bar, QLabel* panel);

// An edit for hexadecimal digits: typed letters become upper case, and so do
// texts set by the program; maxLength limits typing only.
QLineEdit* MakeUpperEdit(QWidget* parent, const char* name, const QString& text, int maxLength, int left, int top,
                         int width);

} // namespace reader
