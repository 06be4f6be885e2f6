#pragma once
// A statement that changes rows, prepared once and run again for each row of
// a long loop with its values bound in the order of its "?" markers. On a
// SQLite connection it runs through SQLite's own interface on the connection
// QtSql opened (QtSql's driver copies every value into a QVariant list and
// binds text as UTF-16, which costs as much as an insert into a table with a
// few indexes); on the server through a QSqlQuery, prepared when it takes
// values. A failure raises DelkError with the database's message as
// SqlErrorText words it (db/sql_exec.h; on SQLite without the driver's own
// "Unable to fetch row" after it).
#include <QString>
#include <QVariantList>
#include <memory>

class QSqlQuery;
class TConnection;
struct sqlite3_stmt;

namespace delk {

class WriteStatement {
public:
    // Prepares sql on conn's open connection.
    WriteStatement(TConnection& conn, const QString& sql);
    ~WriteStatement();
    WriteStatement(const WriteStatement&) = delete;
    WriteStatement& operator=(const WriteStatement&) = delete;

    // Runs it with values bound in order (date-time values as DbParam);
    // returns the number of rows it changed.
    int Run(const QVariantList& values = {});

private:
    sqlite3_stmt* stmt_ = nullptr;
    std::unique_ptr<QSqlQuery> query_;   // the server's
    QString sql_;                        // the server's statement that is not prepared
};

// Whether a transaction is open on conn: on SQLite it asks SQLite, which ends
// the transaction itself on some failures (a full disk); on the server libpq.
bool TransactionOpen(TConnection& conn);

} // namespace delk
