/*
 * Converts between the eight-byte or sixteen-byte blocks of the device commands and plain values,
 * without keeping any state. The decoders check the pointer and the exact length before reading a
 * byte and return nullopt otherwise. The request builders start from eight zero bytes and fill in
 * only the fields they carry. Their text overloads go through one strict digit parser and then
 * call the numeric overloads, so a full block comes back even for text that does not convert.
 */
#include "devices/identify/device_blocks.h"

namespace delk {

namespace {

quint16 U16(const quint8* p) { return quint16((p[0] << 8) | p[1]); }
// Each byte is widened before its shift, because a byte of 0x80 or more moved up by 24 would not
// fit a signed int.
quint32 U32(const quint8* p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }

// Overwrites two bytes in place; the array must already reach at + 1.
void PutU16(QByteArray& a, int at, quint16 v)
{
    a[at] = char(v >> 8);
    a[at + 1] = char(v);
}

void PutU32(QByteArray& a, int at, quint32 v)
{
    PutU16(a, at, quint16(v >> 16));
    PutU16(a, at + 2, quint16(v));
}

bool HasLength(const quint8* data, int length, int expected) { return data && length == expected; }

// The value of a text of 1 to maxDigits digits of the base (10 or 16, either
// case) and nothing else: no sign, no blanks, no prefix.
std::optional<quint32> DigitsValue(const QString& text, int base, int maxDigits)
{
    // The digit limit also rules out overflow: eight hexadecimal digits end at 0xFFFFFFFF, five
    // decimal ones at 99999.
    if (text.isEmpty() || text.size() > maxDigits) return std::nullopt;
    quint32 v = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Any other character gets the value of the base itself, so the one test below refuses it,
        // just as it refuses "a" (10) in base 10.
        const int digit = c >= '0' && c <= '9' ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10 : base;
        if (digit >= base) return std::nullopt;
        v = v * quint32(base) + quint32(digit);
    }
    return v;
}

} // namespace

std::optional<IdentityReply> DecodeIdentityReply(const quint8* data, int length)
{
    if (!HasLength(data, length, 8)) return std::nullopt;
    return IdentityReply{U16(data), U32(data + 2), U16(data + 6)};
}

std::optional<VersionReply> DecodeVersionReply(const quint8* data, int length)
{
    if (!HasLength(data, length, 16)) return std::nullopt;
    return VersionReply{U16(data + 12)};
}

std::optional<MemoryReply> DecodeMemoryReply(const quint8* data, int length)
{
    if (!HasLength(data, length, 8)) return std::nullopt;
    return MemoryReply{U32(data), U32(data + 4)};
}

std::optional<DeviceIdReply> DecodeDeviceIdReply(const quint8* data, int length)
{
    if (!HasLength(data, length, 8)) return std::nullopt;
    return DeviceIdReply{U32(data), U16(data + 4)};
}

std::optional<DeviceClock> DecodeClockReply(const quint8* data, int length)
{
    if (!HasLength(data, length, 8)) return std::nullopt;
    DeviceClock c;
    c.year = U16(data);
    c.month = data[2];
    c.day = data[3];
    c.hour = data[4];
    c.minute = data[5];
    c.second = data[6];
    c.weekday = data[7];
    return c;
}

QString ClockText(const DeviceClock& c)
{
    return QString::asprintf("%04d/%02d/%02d %02d:%02d:%02d (%d)", c.year, c.month, c.day, c.hour, c.minute, c.second,
                             c.weekday);
}

QByteArray ClockRequest(const DeviceClock& c)
{
    // Byte 7 keeps this zero, so a weekday held in c is not sent.
    QByteArray a(8, '\0');
    PutU16(a, 0, c.year);
    a[2] = char(c.month);
    a[3] = char(c.day);
    a[4] = char(c.hour);
    a[5] = char(c.minute);
    a[6] = char(c.second);
    return a;
}

std::optional<quint32> SerialFromHexText(const QString& text) { return DigitsValue(text, 16, 8); }

std::optional<quint16> DeviceIdFromText(const QString& text)
{
    const std::optional<quint32> v = DigitsValue(text, 10, 5);
    // Five digits reach 99999; without this test 65536 would be narrowed to ID 0.
    if (!v || *v > 0xFFFF) return std::nullopt;
    return quint16(*v);
}

QByteArray DeviceActionRequest(quint32 serial, DeviceAction action)
{
    // Serial 0x0012ABCD with WarmStart gives 00 12 AB CD 00 00 00 01.
    QByteArray a(8, '\0');
    PutU32(a, 0, serial);
    a[7] = char(action);
    return a;
}

QByteArray DeviceActionRequest(const QString& serialText, DeviceAction action)
{
    return DeviceActionRequest(SerialFromHexText(serialText).value_or(0), action);
}

QByteArray SetIdRequest(quint32 serial, quint16 deviceId)
{
    QByteArray a(8, '\0');
    PutU32(a, 0, serial);
    PutU16(a, 4, deviceId);
    return a;
}

QByteArray SetIdRequest(const QString& serialText, const QString& idText)
{
    const std::optional<quint32> serial = SerialFromHexText(serialText);
    const std::optional<quint16> id = DeviceIdFromText(idText);
    // One bad text discards the good one too: a valid serial with ID "70000" is not sent with a
    // substitute ID.
    if (!serial || !id) return SetIdRequest(0, 1);
    return SetIdRequest(*serial, *id);
}

QString TrimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32) ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32) --end;
    // For a text of blanks only, begin has met end and the result is empty; blanks between other
    // characters stay.
    return text.mid(begin, end - begin);
}

} // namespace delk
