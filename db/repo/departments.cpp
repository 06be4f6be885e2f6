/*
 * Keeps the rows of DepartmentData, whose numbers are text. AddDepartment takes its next number
 * from what ListDepartments reads inside the same transaction. DeleteDepartment does not look at
 * HolderData, so a caller that must not leave holders without their department asks
 * DepartmentInUse first.
 */
#include "db/repo/departments.h"

#include "db/card_holder_rules.h"
#include "db/dataset.h"
#include "db/dialect.h"
#include "db/repo/repo_common.h"
#include "db/sql_exec.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace delk::repo {

QList<Department> ListDepartments(TConnection& conn)
{
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Text order puts "10" before "2", so the last row need not hold the greatest number.
    ExecSql(q, QStringLiteral("SELECT DepartmentNo, DepartmentName FROM DepartmentData ORDER BY DepartmentNo "));
    QList<Department> rows;
    while (q.next()) rows.append({TField(q.value(0)).AsString(), TField(q.value(1)).AsString()});
    return rows;
}

QString AddDepartment(TConnection& conn, const QString& name)
{
    QString no;
    InTransaction(conn, [&] {
        // The next number stays free until this one is in: another program
        // adding a department meanwhile waits (on the server; a local file's
        // transaction holds the file).
        LockForNewRows(conn, {QStringLiteral("DepartmentData")});
        // All the numbers are passed on, since their order says nothing about the greatest: with
        // "10" and "2" stored the new one is "11".
        QStringList numbers;
        for (const Department& d : ListDepartments(conn)) numbers << d.no;
        no = NextDepartmentNo(numbers);
        conn.Execute(QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES (?, ?)"), {no, name});
    });
    return no;
}

bool DepartmentInUse(TConnection& conn, const QString& no)
{
    return conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM HolderData WHERE ") +
                           TextEqualsNoCase(conn.engine(), QStringLiteral("DepartmentNo")),
                       {no})
               .toInt() > 0;
}

int DeleteDepartment(TConnection& conn, const QString& no)
{
    const QString where = QStringLiteral(" WHERE ") + TextEqualsNoCase(conn.engine(), QStringLiteral("DepartmentNo"));
    // Counted before the delete with the same condition, so the result is the number of rows that
    // matched; when it is 0 no delete is run.
    const int rows = conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM DepartmentData") + where, {no}).toInt();
    if (rows > 0) conn.Execute(QStringLiteral("DELETE FROM DepartmentData") + where, {no});
    return rows;
}

} // namespace delk::repo
