/*
 * Paints the lamp centred in its widget, black-outlined.
 */
#include "app/shape.h"

#include <QPainter>

void TShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(brush_);
    p.setPen(Qt::black);
    // The margin keeps the outline inside: 20 by 30 gives d 18 at (1, 6).
    const int d = qMin(width(), height()) - 2;
    p.drawEllipse((width() - d) / 2, (height() - d) / 2, d, d);
}
