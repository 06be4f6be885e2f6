#include "db/repo/holders.h"

#include "db/dataset.h"
#include "db/dialect.h"
#include "db/repo/cards.h"
#include "db/query_support.h"
#include "db/repo/repo_common.h"
#include "db/sql_exec.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace delk::repo {

namespace {

QString NumberIs(TConnection& conn) { return TextEqualsNoCase(conn.engine(), QStringLiteral("HolderNo")); }

} // namespace

bool HolderExists(TConnection& conn, const QString& holderNo)
{
    return conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM HolderData WHERE ") + NumberIs(conn), {holderNo}).toInt() > 0;
}

std::optional<QString> StoredHolderNo(TConnection& conn, const QString& holderNo)
{
    // The holder of exactly this number first: a file of an earlier version
    // may hold numbers that differ only in letter case.
    const std::optional<QVariant> v = FirstValue(
        conn,
        QStringLiteral("SELECT HolderNo FROM HolderData WHERE ") + NumberIs(conn)
            + QStringLiteral(" ORDER BY CASE WHEN HolderNo = ? THEN 0 ELSE 1 END, HolderNo"),
        {holderNo, holderNo});
    if (!v) return std::nullopt;
    return v->toString();
}

void OpenListedHolders(TDataSet& query)
{
    RunQuery(&query, QStringLiteral(" SELECT HolderNo,HolderName,PunchCard,DepartmentNo FROM HolderData WHERE PunchCard = 1 "
                                    "ORDER BY HolderNo"));
}

QList<Holder> ListHolders(TConnection& conn)
{
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q, QStringLiteral("SELECT HolderNo, HolderName FROM HolderData ORDER BY HolderNo "));
    QList<Holder> rows;
    while (q.next()) rows.append({TField(q.value(0)).AsString(), TField(q.value(1)).AsString(), QString()});
    return rows;
}

QStringList HolderNumbers(TConnection& conn)
{
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q, QStringLiteral("SELECT HolderNo FROM HolderData"));
    QStringList numbers;
    while (q.next()) numbers << q.value(0).toString();
    return numbers;
}

bool InsertHolder(TConnection& conn, const Holder& holder)
{
    bool added = false;
    InTransaction(conn, [&] {
        // Another program adding the same number meanwhile waits until this
        // one is in, and then finds it (on the server; a local file's
        // transaction holds the file).
        LockForNewRows(conn, {QStringLiteral("HolderData")});
        if (HolderExists(conn, holder.no)) return;
        conn.Execute(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, ?, 1)"),
                     {holder.no, holder.name, holder.departmentNo});
        added = true;
    });
    return added;
}

int UpdateHolder(TConnection& conn, const Holder& holder)
{
    // One holder: numbers that differ only in letter case are two holders.
    const std::optional<QString> stored = StoredHolderNo(conn, holder.no);
    if (!stored) return 0;
    return ExecuteCounted(conn,
                          QStringLiteral("UPDATE HolderData SET HolderName = ?, DepartmentNo = ?, PunchCard = 1 WHERE ")
                              + NumberIs(conn) + QStringLiteral(" AND HolderNo = ?"),
                          {holder.name, holder.departmentNo, *stored, *stored});
}

bool HolderHasCards(TConnection& conn, const QString& no)
{
    // The holder row of that number (numbers that differ only in letter case
    // are two holders): the slots the views list under it.
    if (const std::optional<QString> stored = StoredHolderNo(conn, no))
        return CountCardsOfHolder(conn, stored->trimmed()) > 0;
    return conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE ") + NumberIs(conn), {no}).toInt() > 0;
}

int DeleteListedHolder(TConnection& conn, const QString& no)
{
    // One holder: numbers that differ only in letter case are two holders.
    const std::optional<QString> stored = StoredHolderNo(conn, no);
    if (!stored) return 0;
    return ExecuteCounted(conn,
                          QStringLiteral("DELETE FROM HolderData WHERE PunchCard = 1 AND ") + NumberIs(conn)
                              + QStringLiteral(" AND HolderNo = ?"),
                          {*stored, *stored});
}

QString FindHolderByName(TConnection& conn, const QString& key)
{
    // No escape character on either engine: a backslash is an ordinary character.
    const QString like = conn.engine() == Engine::PostgreSQL ? QStringLiteral("HolderName ILIKE ? ESCAPE ''")
                                                             : QStringLiteral("HolderName LIKE ?");
    return conn.Scalar(QStringLiteral("SELECT HolderNo FROM HolderData WHERE ") + like + QStringLiteral(" ORDER BY HolderNo"),
                       {QLatin1Char('%') + key + QLatin1Char('%')})
        .toString();
}

} // namespace delk::repo
