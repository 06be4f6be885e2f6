#pragma once
// The emulated device: its state and its answers to the protocol's commands.
// Pure logic: no sockets, no timers; the clock reads the time through a
// replaceable function.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <array>
#include <functional>
#include <vector>

namespace emu {

// Error codes a reply can carry in its flags (the code times 0x1000).
enum ErrorCode : quint16 {
    ErrNone = 0, ErrCrc = 1, ErrNotSupported = 2, ErrCommand = 3, ErrData = 4, ErrPin = 5, ErrEncrypt = 6,
};

struct DeviceReply {
    QByteArray data;
    quint16 error = ErrNone;
};

struct ClockFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, weekday = 0;
};

class Device {
public:
    static constexpr int CardSlots = 10000;   // card numbers 1..10000

    Device();

    // Answers one request; changes the state as the command asks.
    DeviceReply Handle(quint16 command, const QByteArray& data);

    // Identity.
    quint16 model = 0x0101;
    quint32 serial = 0x0012ABCD;
    quint16 deviceId = 1;
    quint16 version = 0x0109;
    quint32 fram = 0x00024000;
    quint32 flash = 0x00102000;
    QByteArray name = "DELK-EMU";   // sent as 12 bytes, zero-padded
    quint8 lastAction = 0;          // sub-code of the last 0x000F action, 0 for none
    bool autoAddMode = false;

    // Clock: the device's time runs with the host's from the moment it is set.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    ClockFields Clock() const;
    // Weekday: 0 Sunday .. 6 Saturday unless the caller gives another count.
    bool SetClock(const ClockFields& c, bool keepWeekday);

    // Cards: a slot holds the record as written (88, 104 or 136 bytes) or nothing.
    bool PutCard(quint32 number, const QByteArray& record);
    QByteArray Card(quint32 number) const;
    int CardCount() const;
    void ClearCards();

    // Log: 24-byte records numbered from 1, plus the state words the log reply carries.
    QVector<QByteArray> log;
    quint16 doorState = 0, diState = 0, doState = 0;

    std::array<quint8, 16> sensor{};

private:
    DeviceReply Identity(const QByteArray& data) const;
    DeviceReply Version(const QByteArray& data) const;
    DeviceReply Memory(const QByteArray& data) const;
    DeviceReply IdCommand(const QByteArray& data);
    DeviceReply Action(const QByteArray& data);
    DeviceReply ClockCommand(const QByteArray& data);
    DeviceReply CardWrite(const QByteArray& data);
    DeviceReply CardRead(const QByteArray& data) const;
    DeviceReply CardDelete(const QByteArray& data);
    DeviceReply CardAutoAdd(const QByteArray& data);
    DeviceReply LogRead(const QByteArray& data) const;
    DeviceReply SensorBlock(const QByteArray& data);
    QByteArray ClockBytes() const;
    QByteArray Verdict(bool ok, quint32 number = 0) const;

    qint64 clockOffsetMs_ = 0;     // device time minus host time
    int weekdayShift_ = 0;         // added to the computed weekday, modulo 7
    std::vector<QByteArray> cards_;
};

} // namespace emu
