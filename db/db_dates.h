#pragma once
// Date-times in the working database: wall-clock values, the same on the
// local file and on the server whatever the computer's time zone.
//
// - Write: bind DbDateParam(dt) (ExecSql also turns any QDateTime or QDate
//   parameter into it). The value is the text "yyyy-MM-dd HH:mm:ss" of dt's
//   own date and time fields; no zone conversion takes place. SQLite stores
//   that text, so text order is time order; the server's TIMESTAMP (without
//   time zone) column takes it as it is.
// - Read: ReadDbDate(value) accepts what either engine gives back (a
//   QDateTime, a QDate, or text in DbDateFormat or another readable format)
//   and returns the wall clock as a "naive" QDateTime.
// - Naive date-times carry Qt::UTC as "no zone": no daylight-saving rule can
//   move or drop them. Build them with WallClock().
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

namespace delk {

// The one text form of a date-time in the database.
inline constexpr const char* DbDateFormat = "yyyy-MM-dd HH:mm:ss";

// The naive date-time with these wall-clock fields.
QDateTime WallClock(const QDate& date, const QTime& time = QTime(0, 0));
// dt's own date and time fields as a naive date-time, whatever dt's zone.
QDateTime WallClock(const QDateTime& dt);

// dt's wall clock in DbDateFormat; empty for an invalid dt.
QString DbDateText(const QDateTime& dt);
// The parameter for a date-time column: DbDateText, or NULL (an invalid
// QVariant) for an invalid dt.
QVariant DbDateParam(const QDateTime& dt);
// A QDate parameter stands for the start of that day.
QVariant DbDateParam(const QDate& date);

// How a stored value read as a date-time.
enum class DbDateStatus {
    NotSet,       // NULL, empty text or the zero date 1899-12-30
    Valid,
    Unreadable,   // text in no format the program knows
};

// The wall clock of a stored date-time value; invalid unless the status is
// Valid.
QDateTime ReadDbDate(const QVariant& value, DbDateStatus* status = nullptr);

// Bound parameters: QDateTime and QDate become DbDateParam, anything else is
// returned unchanged.
QVariant DbParam(const QVariant& value);

} // namespace delk
