#include "db/write_statement.h"

#include "db/dataset.h"
#include "db/db_dates.h"
#include "db/forward_rows.h"
#include "db/pg_statement.h"
#include "db/sql_exec.h"
#include "platform/errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace delk {

namespace {

// SQLite counts every allocation it makes under a global mutex, for memory
// statistics this program never reads; a template filed makes a few dozen
// allocations. Set before SQLite starts (the first connection starts it).
const int memoryStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

// The error of a result code as SqlErrorText words it: the database's
// message (a file that cannot be written said first in the user's language).
[[noreturn]] void Raise(const QString& message, QSqlError::ErrorType type, int code)
{
    RaiseSqlError(QSqlError(QString(), message, type, QString::number(code)));
}

QString Message(sqlite3* db) { return QString(reinterpret_cast<const QChar*>(sqlite3_errmsg16(db))); }

} // namespace

WriteStatement::WriteStatement(TConnection& conn, const QString& sql)
{
    QSqlDatabase db = conn.Database();
    if (sqlite3* handle = SqliteHandle(db)) {
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt_, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            Raise(Message(handle), QSqlError::StatementError, rc);
        }
        return;
    }
    query_ = std::make_unique<QSqlQuery>(db);
    query_->setForwardOnly(true);
    // The server prepares only statements that take values (not SAVEPOINT,
    // say); one without goes to it as text each time.
    if (!sql.contains(QLatin1Char('?'))) {
        sql_ = sql;
        return;
    }
    if (!query_->prepare(sql)) RaiseSqlError(query_->lastError());
}

WriteStatement::~WriteStatement()
{
    if (stmt_) sqlite3_finalize(stmt_);
}

int WriteStatement::Run(const QVariantList& values)
{
    if (!stmt_) {
        for (int i = 0; i < values.size(); ++i) query_->bindValue(i, DbParam(values[i]));
        if (!(sql_.isEmpty() ? query_->exec() : query_->exec(sql_))) RaiseSqlError(query_->lastError());
        const int changed = query_->numRowsAffected();
        query_->finish();
        return changed;
    }
    sqlite3* db = sqlite3_db_handle(stmt_);
    for (int i = 0; i < values.size(); ++i) {
        const int rc = BindSqliteValue(stmt_, i + 1, DbParam(values[i]));
        if (rc != SQLITE_OK) {
            const QString message = Message(db);
            sqlite3_reset(stmt_);
            Raise(message, QSqlError::StatementError, rc);
        }
    }
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        sqlite3_reset(stmt_);
        return sqlite3_changes(db);
    }
    // A generic error is asked again through the reset, which gives the
    // specific one (as QtSql's driver does).
    const bool generic = rc == SQLITE_ERROR;
    if (generic) rc = sqlite3_reset(stmt_);
    const QString message = Message(db);
    if (!generic) sqlite3_reset(stmt_);
    Raise(message, QSqlError::ConnectionError, rc);
}

bool TransactionOpen(TConnection& conn)
{
    QSqlDatabase db = conn.Database();
    if (conn.engine() == Engine::PostgreSQL) return PgTransactionOpen(db);
    sqlite3* handle = SqliteHandle(db);
    return !handle || sqlite3_get_autocommit(handle) == 0;
}

} // namespace delk
