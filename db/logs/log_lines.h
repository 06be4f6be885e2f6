#pragma once
// Plain text work of the access log: the texts an event is stored with, the
// monitor's status words, the lines of the log export files, and the index
// and month ranges the exports take. No widgets, no database.
#include "db/export/csv.h"   // CsvField, CsvLine
#include "devices/controller/log_record.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace delk {

// An access event as IOData stores it: date "yyyy/MM/dd " (ten characters and
// a trailing blank), time "hh:mm:ss", the card UID as sixteen upper-case
// digits (most significant first) and the status as four hexadecimal digits.
struct LogEvent {
    QString date, time, uid, status;
    // The rest of the record, for recognising the same record again.
    QString id, channel;
    QString Key() const;
};
LogEvent EventOf(const ControllerLogRecord& record);
QString IoDateText(int year, int month, int day);
QString IoTimeText(int hour, int minute, int second);

// The word the I/O monitor shows for a stored status text, read as a decimal
// number ("0011" is 11, "Disable Card"); empty when the status has no word.
QString StatusWord(const QString& statusText);


inline const char* const DeviceLogHeader = "INDEX,DATE/TIME,UID,ID,CH,STATUS";
inline const char* const DatabaseLogHeader = "INDEX,DATE/TIME,CardNo,UID,HolderNo,DoorNo,STATUS";

// The lines of a device log export. Each index that answered gives a line: the
// index, a comma and the body (DATE/TIME, UID, ID, CH, STATUS of the last
// record read in this export, empty before the first); a body equal to the
// last one written is left out, so the line is the index and the comma.
class DeviceLogLines {
public:
    // body: the five texts, or none while no record has been read.
    QString Line(quint32 index, const QStringList& body);

private:
    std::optional<QString> lastBody_;
};

// A stored event as the database log export reads it.
struct DatabaseLogRow {
    QString date, time, cardNo, cardId, holderNo, doorNo, status;
};
// INDEX, DATE/TIME (date and time trimmed, joined by "_"), CardNo, UID (the
// card's CardID, or the HolderNo that holds an unknown card's UID), HolderNo,
// DoorNo, STATUS.
QString DatabaseLogLine(quint32 index, const DatabaseLogRow& row);
// The same line from the row's values as UTF-8 text, appended to out.
struct DatabaseLogBytes {
    QByteArrayView date, time, cardNo, cardId, holderNo, doorNo, status;
};
void AppendDatabaseLogLine(QByteArray& out, quint32 index, const DatabaseLogBytes& row);

// The index range of an export from the two range texts: whole numbers from 1
// up with the first not above the second; nothing for any other input.
struct IndexRange {
    quint32 start = 1;
    quint32 end = 1;
};
std::optional<IndexRange> ParseIndexRange(const QString& start, const QString& end);
// The message that refuses a range ParseIndexRange does not take.
QString IndexRangeRefusal();

// The first and last day of a month.
std::pair<QDate, QDate> MonthRange(int year, int month);

} // namespace delk
