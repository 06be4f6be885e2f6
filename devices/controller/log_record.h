#pragma once
// The door controller's log, read one record at a time by index with command
// 0x8061: the request and the decoding of its reply, as plain functions.
//
// Reply: a 24-byte header, then 24-byte records (numbers high byte first)
//   header:  0 type | 1 return count | 2 index (4) | 6 total (2) | 8 reserved (8)
//            16 door state (2) | 18 DI state (2) | 20 DO state (2) | 22 reserved (2)
//   record:  0 format | 1 year (2) | 3 month | 4 day | 5 hour | 6 minute
//            7 second | 8 UID (8, least significant byte first) | 16 ID
//            17 channel | 18 status (2) | 20 reserved (4)
#include "devices/controller/controller_protocol.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace delk {

// Command code and sizes: devices/controller/controller_protocol.h.
constexpr int LogRequestSize = 8;

// Get one record by index: 03 01 index(4) 00 00.
QByteArray LogGetByIndexRequest(quint32 index);

// A log reply is the header alone (no record at that index: exactly 24 bytes)
// or the header and at least one record (48 bytes or more).
bool IsLogReply(int length);

struct ControllerLogHeader {
    quint8 type = 0;
    quint8 returnCount = 0;
    quint32 index = 0;
    quint16 total = 0;
    quint16 door = 0, di = 0, dout = 0;
};

struct ControllerLogEntry {
    quint8 format = 0;
    quint16 year = 0;
    quint8 month = 0, day = 0, hour = 0, minute = 0, second = 0;
    quint8 uid[8] = {};   // least significant byte first, as on the wire
    quint8 id = 0;
    quint8 channel = 0;
    quint16 status = 0;
};

struct ControllerLogRecord {
    ControllerLogHeader header;
    bool hasEntry = false;        // false for a header-only reply
    ControllerLogEntry entry;     // the first record; later ones are not read
};

// Decodes a log reply; false when the length is not that of a log reply.
bool DecodeControllerLog(const quint8* reply, int length, ControllerLogRecord* out);

// The text forms the log's fields are shown and stored in.
struct ControllerLogTexts {
    QString type, returnCount, index, total;   // decimal
    QString door, di, dout;                    // "%04X"
    QString format, dateTime, uid, id, channel, status;   // dateTime "%04d/%02d/%02d %02d:%02d:%02d",
                                               // uid 16 digits MSB first, status "%04X"
};
ControllerLogTexts LogTexts(const ControllerLogRecord& rec);

} // namespace delk
