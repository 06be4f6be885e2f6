#pragma once
// Pure conversions of the DISPLAY and master pages: display texts in fixed
// UTF-16 big-endian fields, the UID pairs of an access event, and the master
// PIN and master card values. No widgets here.
#include <QByteArray>
#include <QString>
#include <optional>

namespace reader {

// The first `units` UTF-16 code units of text, each high byte first, zero-filled
// to 2 * units bytes. A surrogate pair that would be cut by the field's end is
// left out whole, so the device never gets half a character.
QByteArray Utf16Field(const QString& text, int units);

// The text of a UTF-16 big-endian field from byte `from` of bytes: it ends at
// the first zero unit, at the end of the bytes (an odd last byte is no unit),
// or after maxUnits units; a high surrogate left without its partner there is
// dropped.
QString Utf16FieldText(const QByteArray& bytes, int from, int maxUnits);

// The card UID of an access event: text followed by sixteen "0" digits, its
// first 16 digits as 8 pairs in the order typed. A pair that is not
// hexadecimal ends the conversion; it and the pairs after it are zero.
QByteArray EventUidPairs(const QString& text);

// The master PIN's 8 value bytes: its hexadecimal digits in the order typed,
// padded with F to sixteen digits, two per byte; an empty PIN is all padding.
// Up to sixteen of the digits 0-9 and A-E (either case); nothing for any other
// text (F is the padding, so it cannot be part of a PIN).
std::optional<QByteArray> MasterPinValue(const QString& pin);
// The PIN text of 8 value bytes: a byte FF adds nothing; any other byte adds
// its two hexadecimal digits, the second left out when it is F.
QString MasterPinText(const QByteArray& value);

// The master card's 8 value bytes: up to sixteen hexadecimal digits,
// right-aligned (zeros in front), least significant byte first; nothing for
// any other text.
std::optional<QByteArray> MasterCardValue(const QString& uid);

} // namespace reader
