#pragma once
// Card holders (HolderData): a number (text), a name, a department number and
// the punch-card flag. One function per statement, each taking the connection
// (or the query that shows the rows in a grid) and its values, always bound
// as parameters; no function knows a widget. Errors raise DelkError.
//
// Holder numbers are compared without regard to letter case.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TConnection;
class TDataSet;

namespace delk::repo {

struct Holder {
    QString no;
    QString name;
    QString departmentNo;
};

// True when a holder has this number.
bool HolderExists(TConnection& conn, const QString& holderNo);
// The number of the holder that has this number, as HolderData stores it
// (its letter case may differ from the text asked for); nothing when none.
// When several numbers differ only in letter case (files of earlier
// versions), the one written exactly so, else the lowest.
std::optional<QString> StoredHolderNo(TConnection& conn, const QString& holderNo);

// Opens query on the listed holders (PunchCard 1), by number: HolderNo,
// HolderName, PunchCard, DepartmentNo.
void OpenListedHolders(TDataSet& query);
// Every holder, whatever its PunchCard, by number (values as stored; no
// department).
QList<Holder> ListHolders(TConnection& conn);
// The numbers of every holder.
QStringList HolderNumbers(TConnection& conn);

// Adds a listed holder (PunchCard 1), in a transaction of its own; false,
// and nothing written, when a holder has that number already (letter case
// ignored), also one another program added a moment before.
bool InsertHolder(TConnection& conn, const Holder& holder);
// Writes name, department and PunchCard 1 to the holder of that number (the
// one StoredHolderNo names); returns the number of rows written (0 when there
// is no such holder).
int UpdateHolder(TConnection& conn, const Holder& holder);
// True when a card slot belongs to the holder of that number (the one
// StoredHolderNo names, as the card views join them), whatever its flag;
// with no such holder, when any slot names the number.
bool HolderHasCards(TConnection& conn, const QString& no);
// Deletes the holder of that number (the one StoredHolderNo names) when it
// is listed (PunchCard 1); returns the number of rows deleted.
int DeleteListedHolder(TConnection& conn, const QString& no);
// The number of the first holder (by number) whose name contains key,
// letter case ignored; "%" and "_" in key match as in LIKE, every other
// character (a quote, a backslash) is itself. Empty when none does.
QString FindHolderByName(TConnection& conn, const QString& key);

} // namespace delk::repo
