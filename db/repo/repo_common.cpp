#include "db/repo/repo_common.h"

#include "db/cards/card_rules.h"
#include "db/dataset.h"
#include "db/dialect.h"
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

int ExecuteCounted(TConnection& conn, const QString& sql, const QVariantList& params)
{
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    ExecSql(q, sql, params);
    return q.numRowsAffected();
}

std::optional<int> FirstKey(TConnection& conn, const QString& sql, const QVariantList& params)
{
    const std::optional<QVariant> v = FirstValue(conn, sql, params);
    if (!v) return std::nullopt;
    return v->toInt();
}

Condition CardIdIs(TConnection& conn, const QString& column, const QString& cardId)
{
    const QStringList forms = CardIdForms(cardId);
    Condition c;
    // A card id that denotes zero is the free marker: it finds nothing.
    if (forms.isEmpty()) {
        c.sql = QStringLiteral("1 = 0");
        return c;
    }
    c.sql = TextInNoCase(conn.engine(), column, int(forms.size()));
    for (const QString& f : forms) c.params << f;
    return c;
}

} // namespace delk::repo
