#include "db/repo/repo_common.h"

#include "db/dataset.h"
#include "db/sql_exec.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace delk::repo {

int NextKey(TConnection& conn, const QString& table, const QString& column)
{
    return conn.Scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(column, table)).toInt() + 1;
}

std::optional<QVariant> FirstValue(TConnection& conn, const QString& sql, const QVariantList& params)
{
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q, sql, params);
    if (!q.next()) return std::nullopt;
    return q.value(0);
}

std::optional<int> FirstKey(TConnection& conn, const QString& sql, const QVariantList& params)
{
    const std::optional<QVariant> v = FirstValue(conn, sql, params);
    if (!v) return std::nullopt;
    return v->toInt();
}

} // namespace delk::repo
