#pragma once
// A controller log record as the emulator's "log add" takes it: 2018/06/25 at
// hh:mm:ss, the UID (written most significant first, sent least significant
// first), ID, channel and status.
#include <QByteArray>
#include <QString>
#include <algorithm>

inline QString LogRecordText(int h, int m, int s, const char* uidMsbFirst, quint16 status, int channel = 1)
{
    QByteArray uid = QByteArray::fromHex(uidMsbFirst);
    std::reverse(uid.begin(), uid.end());
    return QStringLiteral("01 07E2 06 19 %1 %2 %3 %4 01 %5 %6 00000000")
        .arg(h, 2, 16, QLatin1Char('0'))
        .arg(m, 2, 16, QLatin1Char('0'))
        .arg(s, 2, 16, QLatin1Char('0'))
        .arg(QString::fromLatin1(uid.toHex()))
        .arg(channel, 2, 16, QLatin1Char('0'))
        .arg(status, 4, 16, QLatin1Char('0'));
}
