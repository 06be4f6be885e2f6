#include "device.h"

#include "bytes.h"
#include "link/command_codes.h"
#include "registry.h"

#include <algorithm>

namespace emu {

using namespace delk;

namespace {

// The host's local time read as plain fields, so that daylight-saving steps of
// the host do not move the device's clock.
QDateTime Naive(const QDateTime& t) { return QDateTime(t.date(), t.time(), Qt::UTC); }

} // namespace

DeviceReply Device::Handle(quint16 command, const QByteArray& data)
{
    const CommandHandler* handler = Registry::Instance().FindCommand(command);
    return handler ? (*handler)(*this, data) : DeviceReply{QByteArray(), ErrNotSupported};
}

ClockFields Device::Clock() const
{
    const QDateTime t = Naive(now()).addMSecs(clockOffsetMs_);
    ClockFields c;
    c.year = t.date().year();
    c.month = t.date().month();
    c.day = t.date().day();
    c.hour = t.time().hour();
    c.minute = t.time().minute();
    c.second = t.time().second();
    c.weekday = (t.date().dayOfWeek() % 7 + weekdayShift_) % 7;
    return c;
}

bool Device::SetClock(const ClockFields& c, bool keepWeekday)
{
    const QDate d(c.year, c.month, c.day);
    const QTime t(c.hour, c.minute, c.second);
    if (!d.isValid() || !t.isValid() || c.weekday < 0 || c.weekday > 6) return false;
    clockOffsetMs_ = Naive(now()).msecsTo(QDateTime(d, t, Qt::UTC));
    weekdayShift_ = keepWeekday ? (c.weekday - d.dayOfWeek() % 7 + 7) % 7 : 0;
    return true;
}

// ---- the commands every device answers ----

namespace {

constexpr int NameSize = 12;

DeviceReply Identity(Device& d, const QByteArray& data)
{
    if (!data.isEmpty()) return DataError();
    QByteArray r(8, '\0');
    PutBe16(r, 0, d.model);
    PutBe32(r, 2, d.serial);
    PutBe16(r, 6, d.deviceId);
    return {r};
}

DeviceReply Version(Device& d, const QByteArray& data)
{
    if (!data.isEmpty()) return DataError();
    QByteArray r(16, '\0');
    r.replace(0, int(std::min<qsizetype>(d.name.size(), NameSize)), d.name.left(NameSize));
    PutBe16(r, 12, d.version);
    return {r};
}

DeviceReply Memory(Device& d, const QByteArray& data)
{
    if (!data.isEmpty()) return DataError();
    QByteArray r(8, '\0');
    PutBe32(r, 0, d.fram);
    PutBe32(r, 4, d.flash);
    return {r};
}

// Get ID (no data) or set ID (8 bytes: serial, new ID, 00 00). A set aimed at
// another serial number is refused with a data error.
DeviceReply IdCommand(Device& d, const QByteArray& data)
{
    if (data.size() == 8) {
        if (Be32(data, 0) != d.serial) return DataError();
        d.deviceId = Be16(data, 4);
    } else if (!data.isEmpty()) {
        return DataError();
    }
    QByteArray r(8, '\0');
    PutBe32(r, 0, d.serial);
    PutBe16(r, 4, d.deviceId);
    return {r};
}

// Actions 1-5 (warm start, initialise, network initialise / factory / save)
// are acknowledged with an empty reply; the emulator only remembers the last.
DeviceReply Action(Device& d, const QByteArray& data)
{
    if (data.size() != 8 || Be32(data, 0) != d.serial) return DataError();
    const quint8 sub = quint8(data[7]);
    if (sub < 1 || sub > 5) return DataError();
    d.lastAction = sub;
    return {};
}

QByteArray ClockBytes(const ClockFields& c)
{
    QByteArray r(8, '\0');
    PutBe16(r, 0, quint16(c.year));
    r[2] = char(c.month);
    r[3] = char(c.day);
    r[4] = char(c.hour);
    r[5] = char(c.minute);
    r[6] = char(c.second);
    r[7] = char(c.weekday);
    return r;
}

// Get (no data) or set (year u16, month, day, hour, minute, second, 0); both
// answer the clock as it now reads.
DeviceReply ClockCommand(Device& d, const QByteArray& data)
{
    if (data.size() == 8) {
        ClockFields c;
        c.year = Be16(data, 0);
        c.month = quint8(data[2]);
        c.day = quint8(data[3]);
        c.hour = quint8(data[4]);
        c.minute = quint8(data[5]);
        c.second = quint8(data[6]);
        if (!d.SetClock(c, false)) return DataError();
    } else if (!data.isEmpty()) {
        return DataError();
    }
    return {ClockBytes(d.Clock())};
}

const Feature common([](Registry& r) {
    r.Command(CmdIdentify, Identity);
    r.Command(CmdDeviceId, IdCommand);
    r.Command(CmdVersion, Version);
    r.Command(CmdDeviceAction, Action);
    r.Command(CmdMemory, Memory);
    r.Command(CmdClock, ClockCommand);
});

} // namespace

} // namespace emu
