/*
 * Covers one log read from request to display. LogGetByIndexRequest makes the bytes to send,
 * DecodeControllerLog turns the reply into a ControllerLogRecord, and LogTexts turns that record
 * into strings. The reply's length alone decides whether an entry is present, and hasEntry carries
 * that decision from the decoder to the texts. The functions keep no state between calls.
 */
#include "devices/controller/log_record.h"

namespace delk {

namespace {

quint16 U16(const quint8* p) { return quint16(p[0] << 8 | p[1]); }
// Each high byte is widened before its shift: left as an int, a first byte of 0x80 or more would
// be shifted into the sign bit.
quint32 U32(const quint8* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

QString Hex4(quint16 v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); }
QString Pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

} // namespace

QByteArray LogGetByIndexRequest(quint32 index)
{
    QByteArray req(LogRequestSize, '\0');
    req[0] = char(LogSubGetByIndex);
    req[1] = 1;
    req[2] = char(index >> 24);
    req[3] = char(index >> 16);
    req[4] = char(index >> 8);
    req[5] = char(index);
    return req;
}

// Lengths 25 to 47 are refused because they would cut the first record short, so the decoder can
// read all its fixed offsets.
bool IsLogReply(int length) { return length == LogHeaderSize || length >= LogHeaderSize + LogRecordSize; }

bool DecodeControllerLog(const quint8* reply, int length, ControllerLogRecord* out)
{
    if (!reply || !IsLogReply(length)) return false;
    // Filled locally and copied at the end, so a refused reply leaves *out untouched.
    ControllerLogRecord rec;
    rec.header.type = reply[0];
    rec.header.returnCount = reply[1];
    rec.header.index = U32(reply + 2);
    rec.header.total = U16(reply + 6);
    rec.header.door = U16(reply + 16);
    rec.header.di = U16(reply + 18);
    rec.header.dout = U16(reply + 20);
    rec.hasEntry = length >= LogHeaderSize + LogRecordSize;
    if (rec.hasEntry) {
        const quint8* e = reply + LogHeaderSize;
        ControllerLogEntry& en = rec.entry;
        en.format = e[0];
        en.year = U16(e + 1);
        en.month = e[3];
        en.day = e[4];
        en.hour = e[5];
        en.minute = e[6];
        en.second = e[7];
        for (int i = 0; i < 8; ++i) en.uid[i] = e[8 + i];
        en.id = e[16];
        en.channel = e[17];
        en.status = U16(e + 18);
    }
    *out = rec;
    return true;
}

ControllerLogTexts LogTexts(const ControllerLogRecord& rec)
{
    ControllerLogTexts t;
    const ControllerLogHeader& h = rec.header;
    t.type = QString::number(h.type);
    t.returnCount = QString::number(h.returnCount);
    t.index = QString::number(h.index);
    t.total = QString::number(h.total);
    t.door = Hex4(h.door);
    t.di = Hex4(h.di);
    t.dout = Hex4(h.dout);
    // Without an entry the remaining texts stay empty rather than showing zeros.
    if (!rec.hasEntry) return t;
    const ControllerLogEntry& e = rec.entry;
    t.format = QString::number(e.format);
    t.dateTime = QStringLiteral("%1/%2/%3 %4:%5:%6")
                     .arg(Pad(e.year, 4), Pad(e.month, 2), Pad(e.day, 2), Pad(e.hour, 2), Pad(e.minute, 2),
                          Pad(e.second, 2));
    // Runs from the last byte down: wire bytes 01 02 03 04 05 06 07 08 become 0807060504030201.
    for (int i = 7; i >= 0; --i) t.uid += QStringLiteral("%1").arg(e.uid[i], 2, 16, QLatin1Char('0')).toUpper();
    t.id = QString::number(e.id);
    t.channel = QString::number(e.channel);
    t.status = Hex4(e.status);
    return t;
}

} // namespace delk
