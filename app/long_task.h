#pragma once
// A scoped guard for work that runs over many exchanges or rows (imports,
// exports, downloads, transfers). While it lives, the link counts as busy (so
// a language switch, a port open or close, exit, window close and the
// realtime tick are refused or skipped), the cursor is the hourglass and the
// given controls are disabled. Leaving its scope in any way, an error
// included, restores all of it.
#include <QList>
#include <QPointer>
#include <QWidget>

namespace delk {
class DeviceLink;
}

class LongTask {
public:
    LongTask(delk::DeviceLink& link, const QList<QWidget*>& disable = {}, bool waitCursor = true);
    ~LongTask();
    LongTask(const LongTask&) = delete;
    LongTask& operator=(const LongTask&) = delete;

private:
    delk::DeviceLink& link_;
    // Only the controls that were enabled are enabled again; a control that
    // went away meanwhile is skipped.
    QList<QPointer<QWidget>> disabled_;
    bool waitCursor_;
};
