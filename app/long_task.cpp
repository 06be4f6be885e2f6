#include "app/long_task.h"

#include "app/module_texts.h"
#include "link/device_link.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

namespace {

// The innermost stoppable run, and whether its question is on the screen.
LongTask* stoppableRun = nullptr;
bool asking = false;

// Sees Esc pressed anywhere in the main window while a stoppable run goes
// on; the window is disabled then, so the key reaches no handler of its own.
class EscapeWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || asking || !watched->isWidgetType()) return false;
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        if (!qobject_cast<QMainWindow*>(static_cast<QWidget*>(watched)->window())) return false;
        event->accept();
        return LongTask::RequestStop();
    }
};

EscapeWatch* escapeWatch = nullptr;

} // namespace

LongTask::LongTask(delk::DeviceLink& link, const QList<QWidget*>& disable, bool waitCursor, Stoppable stoppable)
    : link_(link), waitCursor_(waitCursor), stoppable_(stoppable == Stoppable::Yes)
{
    link_.BeginLongTask();
    for (QWidget* w : disable) {
        if (!w || !w->isEnabled()) continue;
        w->setEnabled(false);
        disabled_.append(w);
    }
    if (waitCursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!stoppable_) return;
    if (!stoppableRun) link_.LoopStopFlag = 0;
    outerStoppable_ = stoppableRun;
    stoppableRun = this;
    if (!escapeWatch && qApp) {
        escapeWatch = new EscapeWatch;
        qApp->installEventFilter(escapeWatch);
    }
}

LongTask::~LongTask()
{
    if (stoppable_) {
        stoppableRun = outerStoppable_;
        if (!stoppableRun && escapeWatch) {
            delete escapeWatch;   // also takes it off the application
            escapeWatch = nullptr;
        }
    }
    if (waitCursor_) QApplication::restoreOverrideCursor();
    for (const QPointer<QWidget>& w : disabled_)
        if (w) w->setEnabled(true);
    link_.EndLongTask();
}

bool LongTask::RequestStop()
{
    if (!stoppableRun) return false;
    stoppableRun->stopRequested_ = true;
    return true;
}

bool LongTask::StoppableRunning() { return stoppableRun != nullptr; }

bool LongTask::StopAsked()
{
    if (link_.LoopStopFlag) return true;
    if (!stopRequested_ || asking) return false;
    stopRequested_ = false;
    // The box takes the input; the window behind it shows as usual, with
    // no wait cursor (an outer task may have set one too).
    int cursors = 0;
    for (; QApplication::overrideCursor(); ++cursors) QApplication::restoreOverrideCursor();
    for (const QPointer<QWidget>& w : disabled_)
        if (w) w->setEnabled(true);
    asking = true;
    const bool stop = Dialogs::MessageBox(ModuleText(RowStopRunQuestion), Dialogs::MessageCaption(),
                                          Dialogs::MbYesNo | Dialogs::MbIconQuestion)
                      == Dialogs::IdYes;
    asking = false;
    for (const QPointer<QWidget>& w : disabled_)
        if (w) w->setEnabled(false);
    for (; cursors > 0; --cursors) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (stop) link_.LoopStopFlag = 1;
    return stop;
}

LinkWatch::LinkWatch(const delk::DeviceLink& link) : link_(link), openAtStart_(link.PortOpen != 0) {}

QString LinkWatch::LostNote() const
{
    return openAtStart_ && !link_.PortOpen ? QLatin1Char('\n') + ModuleText(RowRunLinkLost) : QString();
}
