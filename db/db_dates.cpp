#include "db/db_dates.h"

#include <QRegularExpression>

namespace delk {

namespace {

// The zero date of the system's date values means "not set".
bool IsZeroDate(const QDate& d) { return d == QDate(1899, 12, 30); }

QDateTime ParseText(const QString& text)
{
    // The program's own form, and the forms earlier versions and other tools
    // wrote: "T" between date and time, seconds or milliseconds left out or
    // added, "/" in the date, a date alone. The fields are read one by one,
    // never through the computer's zone. A zone suffix ("Z", "+08:00") is
    // passed over: the program's dates are wall clocks, and earlier versions
    // marked wall clocks as UTC when they wrote them.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        R"((\d{4})([-/])(\d{1,2})\2(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?(?:\s*(?:Z|[+-]\d{2}(?::?\d{2})?))?)")));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return {};
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    QTime time(0, 0);
    if (m.hasCaptured(5)) {
        const int ms = m.hasCaptured(8) ? m.captured(8).left(3).leftJustified(3, QLatin1Char('0')).toInt() : 0;
        time = QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.hasCaptured(7) ? m.captured(7).toInt() : 0, ms);
    }
    return WallClock(date, time);
}

} // namespace

QDateTime WallClock(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}

QDateTime WallClock(const QDateTime& dt)
{
    if (!dt.isValid()) return {};
    return WallClock(dt.date(), dt.time());
}

QString DbDateText(const QDateTime& dt)
{
    if (!dt.isValid()) return QString();
    // Formatted from the fields, never through a zone; a year outside
    // 0..9999 cannot be written in the fixed form.
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (d.year() < 0 || d.year() > 9999) return QString();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

QVariant DbDateParam(const QDateTime& dt)
{
    const QString text = DbDateText(dt);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant DbDateParam(const QDate& date) { return DbDateParam(WallClock(date)); }

QDateTime ReadDbDate(const QVariant& value, DbDateStatus* status)
{
    DbDateStatus s = DbDateStatus::NotSet;
    QDateTime result;
    if (!value.isNull()) {
        switch (value.typeId()) {
        case QMetaType::QDateTime:
            // The drivers hand a zone-less column back with some zone
            // attached; its fields are the stored wall clock.
            result = WallClock(value.toDateTime());
            break;
        case QMetaType::QDate: result = WallClock(value.toDate()); break;
        default: {
            const QString text = value.toString().trimmed();
            if (text.isEmpty()) break;
            result = ParseText(text);
            if (!result.isValid()) s = DbDateStatus::Unreadable;
            break;
        }
        }
    }
    if (result.isValid() && IsZeroDate(result.date())) result = {};
    if (result.isValid()) s = DbDateStatus::Valid;
    if (status) *status = s;
    return result;
}

QVariant DbParam(const QVariant& value)
{
    if (value.isNull()) return value;
    if (value.typeId() == QMetaType::QDateTime) return DbDateParam(value.toDateTime());
    if (value.typeId() == QMetaType::QDate) return DbDateParam(value.toDate());
    return value;
}

} // namespace delk
