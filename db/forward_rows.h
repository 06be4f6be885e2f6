#pragma once
// A forward-only query, read either as the QVariant values QSqlQuery gives or
// as UTF-8 text: the text QSqlQuery::value(i).toString() gives (empty for
// NULL), without a QVariant or a QString per value. On a SQLite connection
// the rows are read through SQLite's own interface on the connection QtSql
// opened, by the rules of QtSql's driver (QtSql's driver keeps a copy of
// every row as QVariants, which costs more than the reading); on the server
// they come through QSqlQuery.
#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace delk {

// The SQLite connection under db, or null when db is not QtSql's SQLite
// driver on the SQLite library this program is linked with (QtSql's driver
// links the same shared library).
sqlite3* SqliteHandle(QSqlDatabase& db);
// Binds a value to marker at (from 1) as QtSql's SQLite driver binds it;
// SQLite's result code.
int BindSqliteValue(sqlite3_stmt* stmt, int at, const QVariant& v);

class ForwardRows {
public:
    // Runs sql with params bound in order to its "?" markers (date-time
    // values as DbParam). Raises DelkError with the database's message.
    ForwardRows(QSqlDatabase db, const QString& sql, const QVariantList& params = {});
    ~ForwardRows();
    ForwardRows(const ForwardRows&) = delete;
    ForwardRows& operator=(const ForwardRows&) = delete;

    // The next row; false after the last. Raises DelkError when the database
    // fails on the way (a failure never passes for the end of the rows).
    bool Next();
    // Value i of the current row as UTF-8 text; valid until Next is called
    // again.
    QByteArrayView Text(int i);
    // Value i of the current row as QSqlQuery::value(i) gives it.
    QVariant Value(int i);
    // What value i of the current row holds; Text gives the bytes of a
    // text or an integer as they are. Only on SQLite (Direct).
    enum class Kind { Null, Integer, Float, Text, Blob };
    bool Direct() const { return stmt_ != nullptr; }
    Kind KindOf(int i) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    std::unique_ptr<QSqlQuery> query_;   // the server's rows
    std::vector<QByteArray> converted_;   // per column: text made here, its room kept from row to row
};

} // namespace delk
