/*
 * Builds the scroll bars with position panels and the upper-case edits that the card pages place
 * in their groups.
 */
#include "devices/reader/pages/position_bar.h"

#include "app/form_helpers.h"
#include "devices/reader/engine/settings_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace reader {

QScrollBar* MakePositionBar(QWidget* parent, const char* name, const char* panelName, QLabel** panel, int maximum,
                            int largeStep, int value, int left, int top, int width)
{
    auto* bar = Make<QScrollBar>(parent, name, left, top, width, 18);
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(0, maximum);
    bar->setPageStep(largeStep);
    bar->setValue(value);
    *panel = MakeTextPanel(parent, panelName, left + width + 4, top - 2, 36, 22);
    // Needed for the first display, since no change handler is connected yet.
    ShowPosition(bar, *panel);
    return bar;
}

void ShowPosition(const QScrollBar* bar, QLabel* panel) { panel->setText(QString::asprintf("%d", bar->value())); }

QLineEdit* MakeUpperEdit(QWidget* parent, const char* name, const QString& text, int maxLength, int left, int top,
                         int width)
{
    QLineEdit* e = MakeValueEdit(parent, name, text.toUpper(), maxLength, left, top, width);
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString& t) {
        const QString upper = t.toUpper();
        // The setText below emits textChanged again; this test ends that second round.
        if (upper == t) return;
        // setText moves the cursor to the end, so its place is kept for someone typing in the
        // middle. Changing "1a2" to "1A2" leaves it after the A.
        const int cursor = e->cursorPosition();
        e->setText(upper);
        e->setCursorPosition(cursor);
    });
    return e;
}

} // namespace reader
