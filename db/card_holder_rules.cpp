/*
 * Conversions of card-holder numbers, department entries, sort text and validity dates that keep
 * no state between calls. A holder number is first tested for letters, then parsed as a whole
 * number, then zero-padded; the proposal for a new number uses the same parse, so alphanumeric
 * numbers drop out of it.
 */
#include "db/card_holder_rules.h"
#include "app/module_texts.h"

#include "db/query_support.h"
#include "platform/errors.h"

#include <algorithm>
#include <limits>

namespace delk {

bool IsAlphanumericHolderNo(const QString& number)
{
    const QString upper = number.toUpper();
    // Only A to Z count: "12é" stays numeric here, and StoredHolderNo then raises because it does
    // not parse.
    return std::any_of(upper.cbegin(), upper.cend(), [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); });
}

std::optional<qint64> HolderNoValue(const QString& number)
{
    if (IsAlphanumericHolderNo(number)) return std::nullopt;
    bool ok = false;
    const qint64 value = TrimBlanks(number).toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

// The width of four includes a minus sign, so -5 becomes "-005".
QString FormatHolderNo(qint64 value) { return QString::asprintf("%04lld", static_cast<long long>(value)); }

QString StoredHolderNo(const QString& number)
{
    const QString taken = TrimBlanks(number);
    if (IsAlphanumericHolderNo(taken)) return taken;
    const std::optional<qint64> value = HolderNoValue(taken);
    // Empty or blank text also ends here, since it holds no letter and does not parse.
    if (!value) throw DelkError(ModuleText(RowNotAnInteger).arg(taken));
    return FormatHolderNo(*value);
}

std::optional<QString> ProposedHolderNo(const QStringList& existing)
{
    // Unset rather than 0, so a list without numeric numbers yields no proposal; "0009", "A7",
    // "12" yield "0013".
    std::optional<qint64> greatest;
    for (const QString& number : existing) {
        const std::optional<qint64> value = HolderNoValue(number);
        if (value && (!greatest || *value > *greatest)) greatest = value;
    }
    // The greatest number there is has no number after it.
    if (!greatest || *greatest == std::numeric_limits<qint64>::max()) return std::nullopt;
    return FormatHolderNo(*greatest + 1);
}

QString DepartmentEntry(const QString& number, const QString& name)
{
    return TrimBlanks(number) + QStringLiteral(" : ") + TrimBlanks(name);
}

QString EntryKey(const QString& entry) { return TrimBlanks(TextBeforeSeparator(entry, QStringLiteral(":"))); }

QString NextDepartmentNo(const QStringList& existing)
{
    // Starting at 0 makes the first number 1, even when "-4" is the only entry.
    qint64 greatest = 0;
    for (const QString& number : existing) {
        bool ok = false;
        const qint64 value = TrimBlanks(number).toLongLong(&ok, 10);
        if (ok) greatest = std::max(greatest, value);
    }
    return QString::number(greatest + 1);
}

QString NextSortText(const QString& currentSort, const QString& field)
{
    // The sorted column is not compared, so clicking another column after a descending sort starts
    // ascending.
    if (currentSort.contains(QStringLiteral("DESC"))) return field;
    return field + QStringLiteral(" DESC");
}

QString ValidityText(const QDateTime& value)
{
    return QString::asprintf("%04d/%02d/%02d %02d:%02d", value.date().year(), value.date().month(), value.date().day(),
                             value.time().hour(), value.time().minute());
}

QDate NearestShownDate(const QDate& date, const QDate& minimum, const QDate& maximum)
{
    if (!date.isValid()) return minimum;
    // The minimum must not be later than the maximum, as std::clamp requires.
    return std::clamp(date, minimum, maximum);
}

} // namespace delk
