// The commands every device answers: device ID, the action command (warm
// start, initialise, network initialise / factory / save) and the clock.
#include "app/globals.h"
#include "app/module.h"
#include "devices/identify/device_blocks.h"
#include "devices/identify/identity_group.h"
#include "link/link_state.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>

using namespace delk;

void TIdentityGroup::DeviceActionCommand(quint8 subCode, int timeoutMs)
{
    const QByteArray request = DeviceActionRequest(w_->edSN->text(), DeviceAction(subCode));
    // The device acknowledges an action with no data; anything else is a failure.
    const bool ok = w_->SendCommand(CmdDeviceAction, request, timeoutMs) == 1 && w_->Link->ReplyDataLength == 0;
    w_->ShowResult(ok ? 1 : 0);
}

void TIdentityGroup::btnWarmStartClick() { DeviceActionCommand(quint8(DeviceAction::WarmStart), 0); }
// The device answers the initialise at once; a short wait keeps the window quick.
void TIdentityGroup::btnInitialClick() { DeviceActionCommand(quint8(DeviceAction::Initialise), 100); }
void TIdentityGroup::btnNetInitialClick() { DeviceActionCommand(quint8(DeviceAction::NetInitialise), 0); }
void TIdentityGroup::btnNetFactoryClick() { DeviceActionCommand(quint8(DeviceAction::NetFactory), 0); }
void TIdentityGroup::btnNetSaveClick() { DeviceActionCommand(quint8(DeviceAction::NetSave), 0); }

// Shows the serial number and ID of a 0x0002 reply; false for a reply of
// the wrong length, which shows nothing.
void TIdentityGroup::ShowDeviceIdReply()
{
    const std::optional<DeviceIdReply> reply = DecodeDeviceIdReply(w_->Link->ReplyData, w_->Link->ReplyDataLength);
    if (!reply) return;
    pnDeviceSN->setText(QString::asprintf("%08X", reply->serial));
    pnDeviceID->setText(QString::number(reply->deviceId));
}

void TIdentityGroup::btnSetIDClick()
{
    // Set ID writes no result line, on success or failure.
    if (w_->SendCommand(CmdDeviceId, SetIdRequest(w_->edSN->text(), edSetID->text())) == 1) ShowDeviceIdReply();
}

void TIdentityGroup::btnGetIDClick()
{
    const bool ok = w_->SendCommand(CmdDeviceId, QByteArray()) == 1 &&
                    DecodeDeviceIdReply(w_->Link->ReplyData, w_->Link->ReplyDataLength).has_value();
    if (ok) ShowDeviceIdReply();
    w_->ShowResult(ok ? 1 : 0);
}

// Takes the device's date and time of a clock reply into DateTimeScratch and
// shows them; a reply of the wrong length changes nothing.
void TIdentityGroup::ShowDeviceClockReply()
{
    const std::optional<DeviceClock> clock = DecodeClockReply(w_->Link->ReplyData, w_->Link->ReplyDataLength);
    if (!clock) return;
    DateTimeScratch.year = clock->year;
    DateTimeScratch.month = clock->month;
    DateTimeScratch.day = clock->day;
    DateTimeScratch.hour = clock->hour;
    DateTimeScratch.minute = clock->minute;
    DateTimeScratch.second = clock->second;
    DateTimeScratch.weekday = clock->weekday;
    edGetClock->setText(ClockText(*clock));
}

void TIdentityGroup::btnGetClockClick()
{
    if (w_->SendCommand(CmdClock, QByteArray()) == 1) ShowDeviceClockReply();
}

void TIdentityGroup::btnSetClockClick()
{
    TakePcClock();
    DeviceClock clock;
    clock.year = DateTimeScratch.year;
    clock.month = quint8(DateTimeScratch.month);
    clock.day = quint8(DateTimeScratch.day);
    clock.hour = quint8(DateTimeScratch.hour);
    clock.minute = quint8(DateTimeScratch.minute);
    clock.second = quint8(DateTimeScratch.second);
    if (w_->SendCommand(CmdClock, ClockRequest(clock)) == 1) ShowDeviceClockReply();
}
