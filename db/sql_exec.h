#pragma once
// Running one SQL text with positional parameters on a Qt database
// connection, turning every failure into a DelkError with the driver's text.
#include "platform/errors.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>

class QSqlError;

namespace delk {

// The driver's text for an error: the database's message, then the driver's
// when it adds anything; a database that cannot be written is said first in
// the user's language.
QString SqlErrorText(const QSqlError& error);

// A database error that comes from the system rather than from the values of
// one statement: a full disk, an input/output error, no memory, a database
// that cannot be opened or written, a server gone or out of resources. Every
// later write would fail the same way, so a run ends at it instead of
// counting it as one row the database refused (the template download does).
// Raised by RaiseSqlError.
class DatabaseSystemError : public DelkError {
public:
    using DelkError::DelkError;
};
// Whether an error is such (SQLite's result code, the server's SQLSTATE).
bool IsSystemSqlError(const QSqlError& error);
// The DelkError (a DatabaseSystemError when it is one) of an error, with
// SqlErrorText's text.
[[noreturn]] void RaiseSqlError(const QSqlError& error);

// Runs sql on the query's connection; with params it is prepared and params
// are bound in order to its "?" markers (date-time values as DbDateParam).
// Raises DelkError when any step fails.
void ExecSql(QSqlQuery& query, const QString& sql, const QVariantList& params = {});
// Runs a query already prepared from sql with params bound in order to its
// "?" markers, as ExecSql does: a loop prepares its statement once.
void ExecPrepared(QSqlQuery& query, const QString& sql, const QVariantList& params = {});

// Sees every statement ExecSql runs, with the values bound to it, before it
// runs: the tests read the plans of the statements a function runs. Returns
// the observer it replaces; an empty one sees nothing.
using SqlObserver = std::function<void(const QString& sql, const QVariantList& params)>;
SqlObserver SetSqlObserver(SqlObserver observer);

} // namespace delk
