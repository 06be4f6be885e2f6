#pragma once
// The rules of the card-holder area that need no database and no window:
// holder numbers, department entries and numbers, the grids' column sorting
// and the dates a validity picker can show.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace delk {

// ---- holder numbers ----

// A holder number holding a Latin letter (either case) is alphanumeric;
// anything else ("12", "12-3", "1.5", "  7") is numeric.
bool IsAlphanumericHolderNo(const QString& number);

// The number as it is stored: a numeric number as "%04d" of its whole value
// ("12" -> "0012"; five or more digits keep all of them), an alphanumeric one
// trimmed, as typed. Raises DelkError for a numeric number that is not a
// whole number ("12-3", "1.5").
QString StoredHolderNo(const QString& number);

// The whole value of a numeric holder number, or nothing (alphanumeric, not
// a whole number, or empty).
std::optional<qint64> HolderNoValue(const QString& number);

// The proposal for a new holder number: the greatest numeric number among
// existing plus one, compared as numbers, as "%04d"; nothing when no
// existing number is numeric, or the greatest is the largest whole number.
std::optional<QString> ProposedHolderNo(const QStringList& existing);

// "%04d" of a whole value.
QString FormatHolderNo(qint64 value);

// ---- departments ----

// "3 : Sales": the trimmed number and name joined by " : ".
QString DepartmentEntry(const QString& number, const QString& name);

// The key of a list entry: the trimmed text before its first ":", or the
// whole trimmed text when it has none ("12 : Sales" -> "12", " 5" -> "5").
QString EntryKey(const QString& entry);

// The number of a new department: one more than the largest whole number
// among existing (1 for none). Numbers that are not whole numbers take no
// part.
QString NextDepartmentNo(const QStringList& existing);

// ---- grids ----

// The sort text after a click on a column title: descending by the column
// unless the current sort text is descending, then ascending by it.
QString NextSortText(const QString& currentSort, const QString& field);

// ---- validity pickers ----

// A validity as the card-record builders read it: "yyyy/MM/dd hh:mm".
QString ValidityText(const QDateTime& value);

// The nearest date a picker with the given range can show.
QDate NearestShownDate(const QDate& date, const QDate& minimum, const QDate& maximum);

} // namespace delk
