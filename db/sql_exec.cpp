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
        if (!query.exec(sql)) throw DelkError(SqlErrorText(query.lastError()));
        return;
    }
    if (!query.prepare(sql)) throw DelkError(SqlErrorText(query.lastError()));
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
    if (!query.exec()) throw DelkError(SqlErrorText(query.lastError()));
}

} // namespace delk
