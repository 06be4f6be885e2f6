#pragma once
// A scoped guard for work that runs over many exchanges or rows (imports,
// exports, downloads, transfers). While it lives, the link counts as busy (so
// a language switch, a port open or close, exit, window close and the
// realtime tick are refused or skipped), the cursor is the hourglass and the
// given controls are disabled. Leaving its scope in any way, an error
// included, restores all of it.
//
// A run over device numbers is made stoppable: Esc, or closing the window,
// while it runs asks the user whether to stop it. The question comes at the
// run's next check between two exchanges (StopAsked), so the exchange under
// way always ends first; a Yes sets the link's LoopStopFlag, the flag the
// common Stop button sets for the polling loops, and the run ends there.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace delk {
class DeviceLink;
}

// The wait cursor while it lives. Nested guards keep it until the outermost
// ends.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

class LongTask {
public:
    enum class Stoppable { No, Yes };

    LongTask(delk::DeviceLink& link, const QList<QWidget*>& disable = {}, bool waitCursor = true,
             Stoppable stoppable = Stoppable::No);
    ~LongTask();
    LongTask(const LongTask&) = delete;
    LongTask& operator=(const LongTask&) = delete;

    // Called by a stoppable run between two exchanges: true once the user
    // chose to stop (the link's LoopStopFlag is set). When Esc was pressed or
    // the window was asked to close since the last call, asks first, with the
    // wait cursor off and the disabled controls enabled behind the box.
    bool StopAsked();
    // Esc or a window close: the innermost stoppable run asks at its next
    // check. False when no stoppable run is under way.
    static bool RequestStop();
    // Whether a run the user can stop is under way.
    static bool StoppableRunning();

private:
    delk::DeviceLink& link_;
    // Only the controls that were enabled are enabled again; a control that
    // went away meanwhile is skipped.
    QList<QPointer<QWidget>> disabled_;
    bool waitCursor_;
    bool stoppable_ = false;
    bool stopRequested_ = false;
    LongTask* outerStoppable_ = nullptr;   // the stoppable run this one is nested in
};

// Whether the link a run began on went away during it (the device was
// unplugged, switched off or dropped the connection): the run's summary then
// says so, beside the numbers it names as unanswered.
class LinkWatch {
public:
    explicit LinkWatch(const delk::DeviceLink& link);
    // The sentence that says the link was lost, with a line break before it;
    // empty while the link stands (or when there was none to lose).
    QString LostNote() const;

private:
    const delk::DeviceLink& link_;
    bool openAtStart_;
};
