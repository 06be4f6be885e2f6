#include "db/repo/holders.h"

#include "db/dataset.h"
#include "db/dialect.h"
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
    const std::optional<QVariant> v =
        FirstValue(conn, QStringLiteral("SELECT HolderNo FROM HolderData WHERE ") + NumberIs(conn) + QStringLiteral(" ORDER BY HolderNo"),
                   {holderNo});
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

void InsertHolder(TConnection& conn, const Holder& holder)
{
    conn.Execute(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, ?, 1)"),
                 {holder.no, holder.name, holder.departmentNo});
}

int UpdateHolder(TConnection& conn, const Holder& holder)
{
    const int rows = conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM HolderData WHERE ") + NumberIs(conn), {holder.no}).toInt();
    if (rows == 0) return 0;
    conn.Execute(QStringLiteral("UPDATE HolderData SET HolderName = ?, DepartmentNo = ?, PunchCard = 1 WHERE ") + NumberIs(conn),
                 {holder.name, holder.departmentNo, holder.no});
    return rows;
}

bool HolderHasCards(TConnection& conn, const QString& no)
{
    return conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE ") + NumberIs(conn), {no}).toInt() > 0;
}

int DeleteListedHolder(TConnection& conn, const QString& no)
{
    const QString where = QStringLiteral(" WHERE PunchCard = 1 AND ") + NumberIs(conn);
    const int rows = conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM HolderData") + where, {no}).toInt();
    if (rows > 0) conn.Execute(QStringLiteral("DELETE FROM HolderData") + where, {no});
    return rows;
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
