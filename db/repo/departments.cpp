#include "db/repo/departments.h"

#include "db/dataset.h"
#include "db/sql_exec.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace delk::repo {

QList<Department> ListDepartments(TConnection& conn)
{
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q, QStringLiteral("SELECT DepartmentNo, DepartmentName FROM DepartmentData ORDER BY DepartmentNo "));
    QList<Department> rows;
    while (q.next()) rows.append({TField(q.value(0)).AsString(), TField(q.value(1)).AsString()});
    return rows;
}

} // namespace delk::repo
