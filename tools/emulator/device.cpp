#include "device.h"

#include "bytes.h"
#include "devices/controller/controller_protocol.h"
#include "link/command_codes.h"

#include <algorithm>

namespace emu {

using namespace delk;

namespace {


constexpr int NameSize = 12;
constexpr int AutoAddReplySize = 24;
// A log reply must fit a frame buffer, so one request returns at most this many records.
constexpr int MaxLogRecordsPerReply = 200;

DeviceReply DataError() { return {QByteArray(), ErrData}; }

// The host's local time read as plain fields, so that daylight-saving steps of
// the host do not move the device's clock.
QDateTime Naive(const QDateTime& t) { return QDateTime(t.date(), t.time(), Qt::UTC); }

} // namespace

Device::Device() : cards_(CardSlots + 1) {}

DeviceReply Device::Handle(quint16 command, const QByteArray& data)
{
    switch (command) {
    case CmdIdentify: return Identity(data);
    case CmdDeviceId: return IdCommand(data);
    case CmdVersion: return Version(data);
    case CmdDeviceAction: return Action(data);
    case CmdMemory: return Memory(data);
    case CmdClock: return ClockCommand(data);
    case CmdCardWrite: return CardWrite(data);
    case CmdCardRead: return CardRead(data);
    case CmdCardDelete: return CardDelete(data);
    case CmdCardAutoAdd: return CardAutoAdd(data);
    case CmdLogRead: return LogRead(data);
    case CmdSensorBlock: return SensorBlock(data);
    default: return {QByteArray(), ErrNotSupported};
    }
}

// ---- identity and common commands ----

DeviceReply Device::Identity(const QByteArray& data) const
{
    if (!data.isEmpty()) return DataError();
    QByteArray r(8, '\0');
    PutBe16(r, 0, model);
    PutBe32(r, 2, serial);
    PutBe16(r, 6, deviceId);
    return {r};
}

DeviceReply Device::Version(const QByteArray& data) const
{
    if (!data.isEmpty()) return DataError();
    QByteArray r(16, '\0');
    r.replace(0, int(std::min<qsizetype>(name.size(), NameSize)), name.left(NameSize));
    PutBe16(r, 12, version);
    return {r};
}

DeviceReply Device::Memory(const QByteArray& data) const
{
    if (!data.isEmpty()) return DataError();
    QByteArray r(8, '\0');
    PutBe32(r, 0, fram);
    PutBe32(r, 4, flash);
    return {r};
}

// Get ID (no data) or set ID (8 bytes: serial, new ID, 00 00). A set aimed at
// another serial number is refused with a data error.
DeviceReply Device::IdCommand(const QByteArray& data)
{
    if (data.size() == 8) {
        if (Be32(data, 0) != serial) return DataError();
        deviceId = Be16(data, 4);
    } else if (!data.isEmpty()) {
        return DataError();
    }
    QByteArray r(8, '\0');
    PutBe32(r, 0, serial);
    PutBe16(r, 4, deviceId);
    return {r};
}

// Actions 1-5 (warm start, initialise, network initialise / factory / save)
// are acknowledged with an empty reply; the emulator only remembers the last.
DeviceReply Device::Action(const QByteArray& data)
{
    if (data.size() != 8 || Be32(data, 0) != serial) return DataError();
    const quint8 sub = quint8(data[7]);
    if (sub < 1 || sub > 5) return DataError();
    lastAction = sub;
    return {};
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

QByteArray Device::ClockBytes() const
{
    const ClockFields c = Clock();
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
DeviceReply Device::ClockCommand(const QByteArray& data)
{
    if (data.size() == 8) {
        ClockFields c;
        c.year = Be16(data, 0);
        c.month = quint8(data[2]);
        c.day = quint8(data[3]);
        c.hour = quint8(data[4]);
        c.minute = quint8(data[5]);
        c.second = quint8(data[6]);
        if (!SetClock(c, false)) return DataError();
    } else if (!data.isEmpty()) {
        return DataError();
    }
    return {ClockBytes()};
}

// ---- cards ----

bool Device::PutCard(quint32 number, const QByteArray& record)
{
    const bool sizeOk = record.size() == CardRecordSize || record.size() == CardRecordFloorSize
                        || record.size() == CardRecordLongSize;
    if (number < 1 || number > quint32(CardSlots) || !sizeOk) return false;
    cards_[number] = record;
    return true;
}

QByteArray Device::Card(quint32 number) const
{
    return number >= 1 && number <= quint32(CardSlots) ? cards_[number] : QByteArray();
}

int Device::CardCount() const
{
    return int(std::count_if(cards_.begin(), cards_.end(), [](const QByteArray& r) { return !r.isEmpty(); }));
}

void Device::ClearCards()
{
    for (QByteArray& r : cards_) r.clear();
}

// Write and delete replies: byte 0 the verdict, bytes 1-4 the card number concerned.
QByteArray Device::Verdict(bool ok, quint32 number) const
{
    QByteArray r(8, '\0');
    r[0] = ok ? 1 : 0;
    PutBe32(r, 1, number);
    return r;
}

// Head 01 00 .. 00, then a record of 88 or 104 bytes. Card number 0 takes the
// first free slot; the stored record carries the slot's number.
DeviceReply Device::CardWrite(const QByteArray& data)
{
    const int recordSize = int(data.size()) - CardWriteHeadSize;
    if ((recordSize != CardRecordSize && recordSize != CardRecordFloorSize) || data[0] != 1) return DataError();
    QByteArray record = data.mid(CardWriteHeadSize);
    quint32 number = Be32(record, 0);
    if (number == 0) {
        for (quint32 n = 1; n <= quint32(CardSlots) && number == 0; ++n)
            if (cards_[n].isEmpty()) number = n;
        if (number == 0) return {Verdict(false)};
    }
    PutBe32(record, 0, number);
    return {Verdict(PutCard(number, record), number)};
}

DeviceReply Device::CardRead(const QByteArray& data) const
{
    if (data.size() != CardSelectorSize || data[0] != 1) return DataError();
    const QByteArray record = Card(Be32(data, 1));
    return {record.isEmpty() ? QByteArray(8, '\0') : record};
}

// 8 bytes 01 + number: delete that slot. 8 bytes 00 00 00 00 00 + guard + 00:
// clear all. 16 bytes 01 + 7 zeros + UID: delete every card with that UID.
DeviceReply Device::CardDelete(const QByteArray& data)
{
    if (data.size() == CardUidSelectorSize && data[0] == 1) {
        const QByteArray uid = data.mid(8, 8);
        bool deleted = false;
        for (QByteArray& r : cards_) {
            if (!r.isEmpty() && r.mid(4, 8) == uid) {
                r.clear();
                deleted = true;
            }
        }
        return {Verdict(deleted)};
    }
    if (data.size() != CardSelectorSize) return DataError();
    if (data[0] == 1) {
        const quint32 number = Be32(data, 1);
        const bool deleted = !Card(number).isEmpty();
        if (deleted) cards_[number].clear();
        return {Verdict(deleted, number)};
    }
    if (data[0] == 0 && quint8(data[5]) == ClearAllCardsGuard[0] && quint8(data[6]) == ClearAllCardsGuard[1]) {
        ClearCards();
        return {Verdict(true)};
    }
    return DataError();
}

// Auto-add mode: byte 0 = 1 (mode on), bytes 1-2 the number of stored cards.
DeviceReply Device::CardAutoAdd(const QByteArray& data)
{
    if (data.size() != 8 || data[0] != 2) return DataError();
    autoAddMode = true;
    QByteArray r(AutoAddReplySize, '\0');
    r[0] = 1;
    PutBe16(r, 1, quint16(CardCount()));
    return {r};
}

// ---- log ----

DeviceReply Device::LogRead(const QByteArray& data) const
{
    if (data.size() != 8 || quint8(data[0]) != LogSubGetByIndex) return DataError();
    const int wanted = std::min<int>(quint8(data[1]), MaxLogRecordsPerReply);
    const quint32 index = Be32(data, 2);
    QByteArray records;
    int returned = 0;
    for (qint64 i = index; returned < wanted && i >= 1 && i <= log.size(); ++i, ++returned)
        records.append(log[int(i - 1)]);
    QByteArray header(LogHeaderSize, '\0');
    header[0] = char(LogSubGetByIndex);
    header[1] = char(returned);
    PutBe32(header, 2, index);
    PutBe16(header, 6, quint16(std::min<qsizetype>(log.size(), 0xFFFF)));
    PutBe16(header, 16, doorState);
    PutBe16(header, 18, diState);
    PutBe16(header, 20, doState);
    return {header + records};
}

// ---- sensor block ----

DeviceReply Device::SensorBlock(const QByteArray& data)
{
    if (data.size() == int(sensor.size()))
        std::copy(data.begin(), data.end(), sensor.begin());
    else if (!data.isEmpty())
        return DataError();
    return {QByteArray(reinterpret_cast<const char*>(sensor.data()), int(sensor.size()))};
}

} // namespace emu
