#pragma once
// Template records for tests, laid out byte by byte (not with the program's
// own record builder, so that a fault in the builder or in the sizes it
// shares with the emulator cannot cancel out against itself):
//   0-3 finger number, high byte first | 4 zero | 5 duress flag (2 duress,
//   1 normal) | 6-7 zero | 8-15 card UID, least significant byte first
//   | 16.. template: 504 bytes in a 520-byte record, 384 in a 400-byte one.
// The template is made from the finger number and a seed, so records differ.
#include <QByteArray>
#include <QtGlobal>

// uid: up to 16 hexadecimal digits, most significant first; a shorter text
// is read with leading zeros. size: 520 or 400.
inline QByteArray FingerRecord(quint32 finger, const char* uid, bool duress, int size = 520, int seed = 0)
{
    Q_ASSERT(size == 520 || size == 400);
    QByteArray r(size, '\0');
    r[0] = char(finger >> 24);
    r[1] = char(finger >> 16);
    r[2] = char(finger >> 8);
    r[3] = char(finger);
    r[5] = char(duress ? 2 : 1);
    const QByteArray digits = QByteArray(uid).rightJustified(16, '0');
    for (int i = 0; i < 8; ++i) r[8 + i] = char(digits.mid(14 - 2 * i, 2).toUInt(nullptr, 16));
    for (int i = 16; i < size; ++i) r[i] = char(((i - 16) * 13 + int(finger) * 5 + seed) & 0xFF);
    return r;
}
