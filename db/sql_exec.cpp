#include "db/sql_exec.h"

#include "app/module_texts.h"
#include "db/db_dates.h"
#include "platform/errors.h"

#include <QSqlError>
#include <utility>

namespace delk {

namespace {
SqlObserver& Observer()
{
    static SqlObserver observer;
    return observer;
}

// SQLite's SQLITE_READONLY (8, its extended codes add high bits; SQLite's
// codes are short numbers) and PostgreSQL's read_only_sql_transaction (a
// SQLSTATE is always five characters).
bool IsReadOnlyError(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("25006")) return true;
    bool number = false;
    const int n = code.toInt(&number);
    return number && code.size() < 5 && (n & 0xFF) == 8;
}

} // namespace

bool IsSystemSqlError(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    bool number = false;
    const int n = code.toInt(&number);
    if (number && code.size() < 5) {
        // SQLite's primary codes (extended codes add high bits): NOMEM 7,
        // READONLY 8, IOERR 10, CORRUPT 11, FULL 13, CANTOPEN 14, NOTADB 26.
        switch (n & 0xFF) {
        case 7: case 8: case 10: case 11: case 13: case 14: case 26: return true;
        default: return false;
        }
    }
    // SQLSTATE classes: 08 connection, 53 insufficient resources (53100 disk
    // full), 57 operator intervention (the server shutting down), 58 system
    // error, XX internal error; 25006 a read-only transaction.
    if (code.size() != 5) return error.type() == QSqlError::ConnectionError;
    const QString cls = code.left(2);
    return cls == QLatin1String("08") || cls == QLatin1String("53") || cls == QLatin1String("57")
           || cls == QLatin1String("58") || cls == QLatin1String("XX") || code == QLatin1String("25006");
}

void RaiseSqlError(const QSqlError& error)
{
    if (IsSystemSqlError(error)) throw DatabaseSystemError(SqlErrorText(error));
    throw DelkError(SqlErrorText(error));
}

SqlObserver SetSqlObserver(SqlObserver observer) { return std::exchange(Observer(), std::move(observer)); }

QString SqlErrorText(const QSqlError& error)
{
    const QString db = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    QString text;
    if (db.isEmpty()) text = driver;
    else if (driver.isEmpty() || db.contains(driver)) text = db;
    else text = db + QLatin1Char(' ') + driver;
    // A database that cannot be written is said in the user's language
    // first; the driver's own words follow once, for whoever looks further.
    if (IsReadOnlyError(error)) return ModuleText(RowDatabaseReadOnly) + QLatin1Char('\n') + text;
    return text;
}

void ExecSql(QSqlQuery& query, const QString& sql, const QVariantList& params)
{
    // A statement without parameters runs as it is: the server cannot prepare
    // statements such as CREATE TABLE or CREATE DATABASE.
    if (params.isEmpty()) {
        if (Observer()) Observer()(sql, params);
        if (!query.exec(sql)) RaiseSqlError(query.lastError());
        return;
    }
    if (!query.prepare(sql)) RaiseSqlError(query.lastError());
    ExecPrepared(query, sql, params);
}

void ExecPrepared(QSqlQuery& query, const QString& sql, const QVariantList& params)
{
    // Dates go in as the database's one wall-clock text (db/db_dates.h).
    QVariantList bound;
    bound.reserve(params.size());
    for (const QVariant& p : params) bound << DbParam(p);
    if (Observer()) Observer()(sql, bound);
    for (int i = 0; i < bound.size(); ++i) query.bindValue(i, bound[i]);
    if (!query.exec()) RaiseSqlError(query.lastError());
}

} // namespace delk
