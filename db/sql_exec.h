#pragma once
// Running one SQL text with positional parameters on a Qt database
// connection, turning every failure into a DelkError with the driver's text.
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
