#include "db/sql_exec.h"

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
} // namespace

SqlObserver SetSqlObserver(SqlObserver observer) { return std::exchange(Observer(), std::move(observer)); }

QString SqlErrorText(const QSqlError& error)
{
    const QString db = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (db.isEmpty()) return driver;
    if (driver.isEmpty() || db.contains(driver)) return db;
    return db + QLatin1Char(' ') + driver;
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
    // Dates go in as the database's one wall-clock text (db/db_dates.h).
    QVariantList bound;
    bound.reserve(params.size());
    for (const QVariant& p : params) bound << DbParam(p);
    if (Observer()) Observer()(sql, bound);
    for (const QVariant& v : bound) query.addBindValue(v);
    if (!query.exec()) throw DelkError(SqlErrorText(query.lastError()));
}

} // namespace delk
