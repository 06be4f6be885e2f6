#include "app/long_task.h"

#include "link/device_link.h"

#include <QApplication>

LongTask::LongTask(delk::DeviceLink& link, const QList<QWidget*>& disable, bool waitCursor)
    : link_(link), waitCursor_(waitCursor)
{
    link_.BeginLongTask();
    for (QWidget* w : disable) {
        if (!w || !w->isEnabled()) continue;
        w->setEnabled(false);
        disabled_.append(w);
    }
    if (waitCursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
}

LongTask::~LongTask()
{
    if (waitCursor_) QApplication::restoreOverrideCursor();
    for (const QPointer<QWidget>& w : disabled_)
        if (w) w->setEnabled(true);
    link_.EndLongTask();
}
