#pragma once
// The request blocks and replies of the commands every device answers
// (identity, version, memory, device ID, actions, clock), as plain functions.
// All numbers on the wire are most significant byte first.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "link/command_codes.h"

namespace delk {


// Sub-codes of the device action command.
enum class DeviceAction : quint8 {
    WarmStart = 1,
    Initialise = 2,
    NetInitialise = 3,
    NetFactory = 4,
    NetSave = 5,
};

// Reply of 0x0001: exactly 8 bytes.
struct IdentityReply {
    quint16 model = 0;
    quint32 serial = 0;
    quint16 deviceId = 0;
};
std::optional<IdentityReply> DecodeIdentityReply(const quint8* data, int length);

// Reply of 0x0003: exactly 16 bytes; bytes 0-11 are the device's own name
// text, which is not shown.
struct VersionReply {
    quint16 firmware = 0;
};
std::optional<VersionReply> DecodeVersionReply(const quint8* data, int length);

// Reply of 0x001F: exactly 8 bytes.
struct MemoryReply {
    quint32 fram = 0;
    quint32 flash = 0;
};
std::optional<MemoryReply> DecodeMemoryReply(const quint8* data, int length);

// Reply of 0x0002: exactly 8 bytes; the last word is not shown.
struct DeviceIdReply {
    quint32 serial = 0;
    quint16 deviceId = 0;
};
std::optional<DeviceIdReply> DecodeDeviceIdReply(const quint8* data, int length);

// A device clock: the request of the set command and the reply of both.
struct DeviceClock {
    quint16 year = 0;
    quint8 month = 0, day = 0, hour = 0, minute = 0, second = 0;
    quint8 weekday = 0;   // as the device counts it; 0 in a request
};
std::optional<DeviceClock> DecodeClockReply(const quint8* data, int length);
// "2018/08/10 14:05:09 (5)".
QString ClockText(const DeviceClock& c);
// Year (two bytes), month, day, hour, minute, second, 0.
QByteArray ClockRequest(const DeviceClock& c);

// The serial number a hexadecimal text field stands for: its text is read as
// "0x" + text, so 1 to 8 hexadecimal digits of either case and nothing else.
// nullopt for an empty text, a wrong character or more than 8 digits.
std::optional<quint32> SerialFromHexText(const QString& text);
// The ID a decimal text field stands for: 1 to 5 decimal digits, at most 65535.
std::optional<quint16> DeviceIdFromText(const QString& text);

// Serial (4), three zero bytes, sub-code.
QByteArray DeviceActionRequest(quint32 serial, DeviceAction action);
// The action request for the serial number text of the frame options; a text
// that does not convert addresses serial number 0.
QByteArray DeviceActionRequest(const QString& serialText, DeviceAction action);

// Serial (4), new ID (2), two zero bytes.
QByteArray SetIdRequest(quint32 serial, quint16 deviceId);
// The Set ID request for the two texts, converted as one step: when either
// does not convert, serial number 0 and ID 1 are sent.
QByteArray SetIdRequest(const QString& serialText, const QString& idText);

// Text with the characters of code 32 or less removed at both ends.
QString TrimControls(const QString& text);

} // namespace delk
