#pragma once
// A forward-only query whose values are read as UTF-8 text: each value is
// the text QtSql's QSqlQuery::value(i).toString() gives for it (empty for
// NULL), without a QVariant or a QString per value. On a SQLite connection
// the rows are read through SQLite's own interface on the connection QtSql
// opened (QtSql's driver turns every text into UTF-16 and every value into a
// QVariant, which costs more than the reading); on the server they come
// through QSqlQuery and are converted per value.
#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace delk {

class TextRows {
public:
    // Runs sql with params bound in order to its "?" markers (date-time
    // values as DbParam). Raises DelkError with the database's message.
    TextRows(QSqlDatabase db, const QString& sql, const QVariantList& params = {});
    ~TextRows();
    TextRows(const TextRows&) = delete;
    TextRows& operator=(const TextRows&) = delete;

    // The next row; false after the last. Raises DelkError when the database
    // fails on the way (a failure never passes for the end of the rows).
    bool Next();
    // Value i of the current row as UTF-8 text; valid until Next is called
    // again. Each value is to be read once per row.
    QByteArrayView Text(int i);

private:
    sqlite3_stmt* stmt_ = nullptr;
    std::unique_ptr<QSqlQuery> query_;   // the server's rows
    std::vector<QByteArray> converted_;   // per column: text made here, its room kept from row to row
};

} // namespace delk
