/*
 * Turns access log records and stored rows into text, and user input into ranges for the exports.
 * A controller record passes through EventOf, which yields the strings an event is stored with.
 * Export lines take two paths: DeviceLogLines remembers the previous body between calls, while the
 * database line is built from UTF-8 bytes, with a QString version wrapping the byte version.
 */
#include "db/logs/log_lines.h"
#include "app/module_texts.h"

#include "db/query_support.h"

#include <charconv>

namespace delk {

namespace {

// The width is a minimum: 7 at width 2 gives "07", but a longer number is not cut.
QString Pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

} // namespace

QString IoDateText(int year, int month, int day)
{
    return Pad(year, 4) + QLatin1Char('/') + Pad(month, 2) + QLatin1Char('/') + Pad(day, 2) + QLatin1Char(' ');
}

QString IoTimeText(int hour, int minute, int second)
{
    return Pad(hour, 2) + QLatin1Char(':') + Pad(minute, 2) + QLatin1Char(':') + Pad(second, 2);
}

QString LogEvent::Key() const
{
    // Two records match only when all six texts agree; another order or separator would stop keys
    // built earlier from matching.
    return QStringList{date, time, uid, status, id, channel}.join(QLatin1Char('|'));
}

LogEvent EventOf(const ControllerLogRecord& record)
{
    const ControllerLogEntry& e = record.entry;
    const ControllerLogTexts t = LogTexts(record);
    LogEvent ev;
    ev.date = IoDateText(e.year, e.month, e.day);
    ev.time = IoTimeText(e.hour, e.minute, e.second);
    ev.uid = t.uid;
    ev.status = t.status;
    ev.id = t.id;
    ev.channel = t.channel;
    return ev;
}

QString StatusWord(const QString& statusText)
{
    bool ok = false;
    // Base 10 is fixed, so "0012" is 12, and a text with a hexadecimal letter such as "000C" fails
    // to parse and gets no word.
    const int n = TrimBlanks(statusText).toInt(&ok, 10);
    if (!ok) return QString();
    switch (n) {
    case 1: return QStringLiteral("Entry");
    case 2: return QStringLiteral("Exit");
    case 11: return QStringLiteral("Disable Card");
    case 12: return QStringLiteral("Invalid Card");
    case 13: return QStringLiteral("Invalid Door");
    case 14: return QStringLiteral("Invalid TimeZone");
    case 15: return QStringLiteral("ReEntry");
    case 19: return QStringLiteral("Invalid Date Range");
    default: return QString();
    }
}

QString DeviceLogLines::Line(quint32 index, const QStringList& body)
{
    QStringList fields = body;
    while (fields.size() < 5) fields << QString();
    const QString text = CsvLine(fields.mid(0, 5));
    const QString head = QString::number(index) + QLatin1Char(',');
    // lastBody_ starts unset rather than empty, so the first body is written even when all its
    // fields are empty.
    if (lastBody_ && *lastBody_ == text) return head;
    lastBody_ = text;
    return head + text;
}

QString DatabaseLogLine(quint32 index, const DatabaseLogRow& row)
{
    // DatabaseLogBytes holds only views, so these arrays must stay alive as named locals until the
    // line has been appended.
    const QByteArray date = row.date.toUtf8(), time = row.time.toUtf8(), cardNo = row.cardNo.toUtf8(),
                     cardId = row.cardId.toUtf8(), holderNo = row.holderNo.toUtf8(), doorNo = row.doorNo.toUtf8(),
                     status = row.status.toUtf8();
    QByteArray line;
    AppendDatabaseLogLine(line, index, {date, time, cardNo, cardId, holderNo, doorNo, status});
    return QString::fromUtf8(line);
}

void AppendDatabaseLogLine(QByteArray& out, quint32 index, const DatabaseLogBytes& row)
{
    // The largest quint32, 4294967295, has ten digits, so the buffer suffices and the error result
    // needs no check.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    out.append(digits, end - digits);
    out.append(',');
    // DATE/TIME is one field: quoted as a whole where it must be.
    const QByteArrayView date = TrimBlankBytes(row.date), time = TrimBlankBytes(row.time);
    if (!CsvNeedsQuotes(date) && !CsvNeedsQuotes(time)) {
        out.append(date);
        out.append('_');
        out.append(time);
    } else {
        QByteArray joined = date.toByteArray();
        joined.append('_');
        joined.append(time);
        AppendCsvField(out, joined);
    }
    // An empty cardId puts holderNo in both the UID and the HolderNo columns, keeping the column
    // count unchanged.
    for (QByteArrayView field : {row.cardNo, row.cardId.isEmpty() ? row.holderNo : row.cardId, row.holderNo, row.doorNo,
                                 row.status}) {
        out.append(',');
        AppendCsvField(out, field);
    }
}

std::optional<IndexRange> ParseIndexRange(const QString& start, const QString& end)
{
    bool okStart = false, okEnd = false;
    const qlonglong s = TrimBlanks(start).toLongLong(&okStart, 10);
    const qlonglong e = TrimBlanks(end).toLongLong(&okEnd, 10);
    // Parsing in 64 bits lets 4294967296 be refused here instead of wrapping to 0 in the casts
    // below.
    if (!okStart || !okEnd || s < 1 || e < s || e > 0xFFFFFFFFLL) return std::nullopt;
    return IndexRange{quint32(s), quint32(e)};
}

QString IndexRangeRefusal()
{
    return ModuleText(RowIndexRangeRefusal);
}

std::pair<QDate, QDate> MonthRange(int year, int month)
{
    const QDate first(year, month, 1);
    // Stepping back from the next month's first day handles every month length: February 2024 goes
    // to 1 March, then 29 February.
    return {first, first.addMonths(1).addDays(-1)};
}

} // namespace delk
