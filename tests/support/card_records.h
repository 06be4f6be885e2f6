#pragma once
// Card records for tests, laid out byte by byte at the offsets the controller
// uses, independent of the program's own record builder.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <algorithm>

struct TestCard {
    quint32 number = 1;
    QByteArray uid = QByteArray(8, '\0');          // least significant byte first
    QByteArray pin = QByteArray(8, char(0xFF));
    int start[5] = {2017, 1, 1, 0, 0};
    int end[5] = {2047, 1, 1, 23, 59};
    quint16 access = 0;
    quint8 status = 0x11;
    quint8 week = 0;
    quint8 times[12] = {};
    QString name;
    QByteArray floor;                              // 16 bytes: the 104-byte form

    QByteArray Bytes() const
    {
        QByteArray r(floor.isEmpty() ? 88 : 104, '\0');
        auto put16 = [&](int at, int v) {
            r[at] = char(v >> 8);
            r[at + 1] = char(v);
        };
        put16(0, int(number >> 16));
        put16(2, int(number & 0xFFFF));
        r.replace(4, 8, uid);
        r.replace(12, 8, pin);
        for (int k = 0; k < 2; ++k) {
            const int* dt = k ? end : start;
            const int at = k ? 26 : 20;
            put16(at, dt[0]);
            for (int i = 1; i < 5; ++i) r[at + 1 + i] = char(dt[i]);
        }
        put16(33, access);
        r[40] = char(status);
        r[41] = char(week);
        for (int i = 0; i < 12; ++i) r[42 + i] = char(times[i]);
        for (int i = 0; i < name.size() && i < 16; ++i) put16(56 + 2 * i, name[i].unicode());
        if (!floor.isEmpty()) r.replace(88, 16, floor);
        return r;
    }
    QString Hex() const { return QString::fromLatin1(Bytes().toHex()); }
};

// The three records of the export files in tests/data/cards.
inline TestCard GuestCard()
{
    TestCard c;
    c.number = 1;
    c.uid = QByteArray::fromHex("F2C13A5B1107E401");
    c.name = QStringLiteral("Guest");
    return c;
}

inline TestCard FloorCard()
{
    TestCard c;
    c.number = 2;
    c.uid = QByteArray::fromHex("EFCDAB0000000000");
    c.pin = QByteArray::fromHex("12345FFFFFFFFFFF");
    c.start[0] = 2020, c.start[1] = 2, c.start[2] = 29, c.start[3] = 8, c.start[4] = 0;
    c.end[0] = 2030, c.end[1] = 12, c.end[2] = 31, c.end[3] = 18, c.end[4] = 30;
    c.access = 0x0ABC;
    c.week = 0x7F;
    const quint8 t[12] = {8, 30, 17, 45};
    std::copy(t, t + 12, c.times);
    c.name = QStringLiteral("Smith, \"Jo\" Anne");   // all 16 characters of the field
    c.floor = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10");
    return c;
}

inline TestCard PlainCard(quint32 number)
{
    TestCard c;
    c.number = number;
    c.uid = QByteArray::fromHex("8877665544332211");
    c.start[0] = 2024, c.start[1] = 5, c.start[2] = 6, c.start[3] = 7, c.start[4] = 8;
    c.end[0] = 2025, c.end[1] = 6, c.end[2] = 7, c.end[3] = 9, c.end[4] = 10;
    c.status = 0x91;
    c.week = 0xFF;
    const quint8 t[12] = {0, 0, 0, 0, 12, 0, 13, 0};
    std::copy(t, t + 12, c.times);
    c.name = QStringLiteral("Plain");
    return c;
}
