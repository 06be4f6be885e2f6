// Start and stop of the window, the clock and the About box.
#include "app/form_helpers.h"
#include "app/globals.h"
#include "app/long_task.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "db/db_module.h"
#include "link/device_link.h"
#include "link/port_pages.h"
#include "platform/error_display.h"
#include "platform/dialogs.h"

#include <QDateTime>
#include <QLineEdit>

TDateTimeScratch DateTimeScratch;

void TfrmModule::FormClose()
{
    dbModule->DeptNoList.reset();
    pcPort->ClosePort();
}

bool TfrmModule::PutOffWhileBusy(const void* key, std::function<void()> press)
{
    if (!Link || !Link->Busy()) return false;
    if (!putOff_.contains(key)) {
        putOff_.insert(key);
        Link->WhenIdle([this, key, press = std::move(press)] {
            putOff_.remove(key);
            RunGuarded(press);
        });
    }
    return true;
}

// The one key of the three ways to exit: a second one while the first waits
// is the same exit.
static const char exitKey = 0;

bool TfrmModule::ExitAfterWait(std::function<void()> exit)
{
    // A run the user can stop asks first (closeEvent); the window is
    // disabled meanwhile, so only a close reaches it.
    if (LongTask::StoppableRunning()) return false;
    return PutOffWhileBusy(&exitKey, std::move(exit));
}

void TfrmModule::mnuExitClick()
{
    if (ExitAfterWait([this] { mnuExitClick(); })) return;
    close();
}

void TfrmModule::btnExitClick()
{
    if (ExitAfterWait([this] { btnExitClick(); })) return;
    if (!RefuseWhileBusy()) pcPort->btnCloseClick();
    close();
}

void TfrmModule::mnuAboutClick()
{
    Dialogs::MessageBox(ModuleText(11), ModuleText(8), Dialogs::MbOk);
}

// Formats year to second of the record as "2018/08/10 09:05:07".
static QString ClockText(const TDateTimeScratch& d)
{
    return QString::asprintf("%04d/%02d/%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
}

void TakePcClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    DateTimeScratch.year = quint16(date.year());
    DateTimeScratch.month = quint16(date.month());
    DateTimeScratch.day = quint16(date.day());
    DateTimeScratch.hour = quint16(time.hour());
    DateTimeScratch.minute = quint16(time.minute());
    DateTimeScratch.second = quint16(time.second());
    DateTimeScratch.millisecond = quint16(time.msec());
}

void TfrmModule::tmrClockTimer()
{
    TakePcClock();
    // No pause here: the tick also fires while a command waits for its reply,
    // and sleeping on the window's thread would stall that reply's collection.
    edClock->setText(ClockText(DateTimeScratch));
}
