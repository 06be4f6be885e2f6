#include "db/upgrade.h"

#include "db/dataset.h"
#include "db/sql_exec.h"
#include "platform/errors.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace delk;

namespace {

QString FindNoCase(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
    return QString();
}

QVariant ValueFor(FieldKind kind, const QVariant& v)
{
    if (v.isNull()) return v;
    if (kind == FieldKind::DateTime) {
        const QDateTime dt = TField(v).AsDateTime();
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    return v;
}

// Copies the rows of a table created in this run. Target columns take the
// source column of the same name; the target numbers its own autonumber
// columns. A row the target refuses is left out.
void CopyRows(TConnection& source, TConnection& target, const QString& table, const QList<ColumnInfo>& sourceColumns)
{
    QStringList names;
    std::vector<int> from;
    std::vector<FieldKind> kinds;
    for (const ColumnInfo& t : target.Columns(table)) {
        if (t.kind == FieldKind::AutoNumber) continue;
        for (int i = 0; i < sourceColumns.size(); ++i) {
            if (sourceColumns[i].name.compare(t.name, Qt::CaseInsensitive) != 0) continue;
            names << t.name;
            from.push_back(i);
            kinds.push_back(t.kind);
            break;
        }
    }
    if (names.isEmpty()) return;

    QSqlDatabase db = source.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q, QStringLiteral("Select * From ") + table);
    std::vector<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (size_t i = 0; i < from.size(); ++i) row << ValueFor(kinds[i], q.value(from[i]));
        rows.push_back(row);
    }
    if (rows.empty()) return;
    InTransaction(target, [&] { InsertRows(target, table, names, rows, true); });
}

} // namespace

void CopyTableSchema(TConnection& source, TConnection& target, const QString& table, const QStringList& targetTables)
{
    // Only plain names go into SQL text; a table with any other name is left alone.
    if (!IsPlainIdentifier(table)) return;
    const QList<ColumnInfo> columns = source.Columns(table);
    if (columns.isEmpty()) throw DelkError(QStringLiteral("Table %1 cannot be read").arg(table));

    const QString present = FindNoCase(targetTables, table);
    if (present.isEmpty()) {
        try {
            target.Execute(CreateTableStatement(target.engine(), table, columns));
        } catch (const DelkError&) {
            return;   // refused: the table stays absent and gets no rows
        }
        try {
            CopyRows(source, target, table, columns);
        } catch (const DelkError&) {
        }
        return;
    }

    try {
        const qsizetype have = target.Columns(present).size();
        if (columns.size() <= have) return;
        const QStringList statements = AddColumnStatements(target.engine(), present, columns.mid(have));
        InTransaction(target, [&] {
            for (const QString& s : statements) target.Execute(s);
        });
    } catch (const DelkError&) {
        // No column of this table is added in this run.
    }
}

bool UpgradeDatabase(TConnection& source, TConnection& target, QString* why)
{
    try {
        const QStringList sourceTables = source.TableNames();
        const QStringList targetTables = target.TableNames();
        for (const QString& table : sourceTables) CopyTableSchema(source, target, table, targetTables);
        return true;
    } catch (const DelkError& e) {
        if (why) *why = e.text();
        return false;
    }
}
