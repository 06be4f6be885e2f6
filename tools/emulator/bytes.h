#pragma once
// Big-endian numbers in byte arrays and hexadecimal text, for the emulator.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace emu {

inline quint16 Be16(const QByteArray& a, int at)
{
    return quint16((quint8(a[at]) << 8) | quint8(a[at + 1]));
}
inline quint32 Be32(const QByteArray& a, int at)
{
    return (quint32(Be16(a, at)) << 16) | Be16(a, at + 2);
}
inline void PutBe16(QByteArray& a, int at, quint16 v)
{
    a[at] = char(v >> 8);
    a[at + 1] = char(v & 0xFF);
}
inline void PutBe32(QByteArray& a, int at, quint32 v)
{
    PutBe16(a, at, quint16(v >> 16));
    PutBe16(a, at + 2, quint16(v & 0xFFFF));
}

// Bytes from hexadecimal text; blanks between pairs are allowed. Empty when
// the text holds a non-hexadecimal character or an odd number of digits.
std::optional<QByteArray> ParseHexBytes(const QString& text);
// A number from hexadecimal text, with or without "0x", not above max.
std::optional<quint32> ParseHexNumber(const QString& text, quint32 max);
// Upper-case hexadecimal digits without separators.
inline QString HexText(const QByteArray& a) { return QString::fromLatin1(a.toHex().toUpper()); }

} // namespace emu
