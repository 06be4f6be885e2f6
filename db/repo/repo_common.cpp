#include "db/repo/repo_common.h"

#include "db/cards/card_rules.h"
#include "db/dataset.h"
#include "db/sql_exec.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace delk::repo {

void LockForNewRows(TConnection& conn, const QStringList& tables)
{
    // SHARE ROW EXCLUSIVE: one holder at a time, writers wait, readers do not.
    if (conn.engine() == Engine::PostgreSQL && !tables.isEmpty())
        conn.Execute(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", "))));
}

int NextKey(TConnection& conn, const QString& table, const QString& column)
{
    LockForNewRows(conn, {table});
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
    // Blanks around a stored id are no part of it: earlier versions stored
    // ids as typed ("00000000000AA ", " bb"). The column is compared trimmed
    // and in upper case, the form its index keeps (UPPER(TRIM(CardID))).
    c.sql = QStringLiteral("UPPER(TRIM(%1)) IN (%2)")
                .arg(column, QStringList(forms.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    for (const QString& f : forms) c.params << f.toUpper();
    return c;
}

} // namespace delk::repo
