#pragma once
// What the per-table data access files share: the next free key of a table
// and the first value of a one-row lookup. Every function takes the
// connection to work on and raises DelkError with the driver's text when a
// statement fails.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

class TConnection;

namespace delk::repo {

// Keeps other programs from writing the tables (the program's own names,
// never user text) until the open transaction ends, so that what it reads
// there before it writes (the largest key, whether a row exists) stays true
// until its own rows are in. On the server a table lock that lets others
// read; the local file's transactions hold its write lock from their start
// (TConnection::BeginTransaction), so there it does nothing. Name the tables
// in the same order everywhere. Only inside a transaction.
void LockForNewRows(TConnection& conn, const QStringList& tables);

// One more than the largest value of column in table; 1 for an empty table.
// table and column are the program's own names, never user text. Only inside
// a transaction: it locks the table (LockForNewRows), so the key stays free
// for this transaction's insert whatever another program adds meanwhile.
int NextKey(TConnection& conn, const QString& table, const QString& column);

// The first column of the first row of a query, or nothing when the query
// returns no row (a row holding NULL gives a null QVariant).
std::optional<QVariant> FirstValue(TConnection& conn, const QString& sql, const QVariantList& params = {});

// Runs a statement that changes rows and returns how many it changed: a
// statement that claims a row checks that it got it.
int ExecuteCounted(TConnection& conn, const QString& sql, const QVariantList& params = {});

// As FirstValue, read as an integer key.
std::optional<int> FirstKey(TConnection& conn, const QString& sql, const QVariantList& params = {});

// A condition that finds the card id cardId in column, whatever form a slot
// holds it in (CardIdForms: letter case and leading zeros; blanks around
// it), with its parameters. Every lookup of a card by its id goes through it. A card id
// that denotes zero (the free marker) matches no row.
struct Condition {
    QString sql;
    QVariantList params;
};
Condition CardIdIs(TConnection& conn, const QString& column, const QString& cardId);

} // namespace delk::repo
