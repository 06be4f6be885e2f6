#include "db/upgrade.h"
#include "app/module_texts.h"

#include "db/dataset.h"
#include "db/forward_rows.h"
#include "db/pg_statement.h"
#include "db/repo/cards.h"
#include "db/db_dates.h"
#include "db/schema.h"
#include "db/sql_exec.h"
#include "platform/errors.h"

#include <QSqlDatabase>

using namespace delk;

namespace {



// The target refused to create a table: reported, and the run goes on.
struct CreateRefused {
    QString text;
};

QString FindNoCase(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
    return QString();
}

// The target table that the program's statements reach under this name, or
// an empty text when the target has none. The server folds an unquoted name
// to lower case: a table created in quotes under another case ("CardData")
// is out of their reach, and the run stops with a clear reason rather than
// leave it without its columns.
QString ReachedTable(Engine engine, const QStringList& targetTables, const QString& table)
{
    if (engine != Engine::PostgreSQL) return FindNoCase(targetTables, table);
    const QString folded = table.toLower();
    if (targetTables.contains(folded)) return folded;
    const QString other = FindNoCase(targetTables, table);
    if (!other.isEmpty())
        throw DelkError(ModuleText(RowMixedCaseTable).arg(other, folded));
    return QString();
}

UpgradeReport::Table& TableEntry(UpgradeReport& report, const QString& table)
{
    for (UpgradeReport::Table& t : report.tables)
        if (t.name == table) return t;
    report.tables.append({table, 0, 0});
    return report.tables.last();
}

// On the server one program at a time changes the schema: two programs that
// make their first start on one server at the same moment would each create
// the same tables and indexes, and the second's statements would fail on
// what the first made meanwhile. The second waits here (handling the
// window's events, ServerWaitTicks) until the first has ended its upgrade,
// and then finds what it made. The lock is the session's: it goes with a
// connection that breaks.
class ServerSchemaLock {
public:
    explicit ServerSchemaLock(TConnection& target) : target_(target)
    {
        if (target.engine() != Engine::PostgreSQL) return;
        PgExecute(target.Database(), QStringLiteral("SELECT pg_advisory_lock(%1)").arg(ServerSchemaLockKey));
        locked_ = true;
    }
    ~ServerSchemaLock()
    {
        if (!locked_) return;
        try {
            PgExecute(target_.Database(), QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(ServerSchemaLockKey));
        } catch (const DelkError&) {
            // A connection that broke has given the lock up with its session.
        }
    }
    ServerSchemaLock(const ServerSchemaLock&) = delete;
    ServerSchemaLock& operator=(const ServerSchemaLock&) = delete;

private:
    TConnection& target_;
    bool locked_ = false;
};

// Whether the target has an index of that name now.
bool IndexExists(TConnection& target, const QString& name)
{
    if (target.engine() == Engine::PostgreSQL)
        return target.Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND "
                                            "indexname = ?"),
                             {name.toLower()})
                   .toInt()
               > 0;
    return target.Scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"),
                         {name})
               .toInt()
           > 0;
}

// Copies the rows of a table created in this run, inside the caller's
// transaction. Target columns take the source column of the same name; the
// target numbers its own autonumber columns. A row the target refuses is
// left out and counted, as is a date text that cannot be read (copied as
// "not set").
void CopyRows(TConnection& source, TConnection& target, const QString& sourceTable, const QString& targetTable,
              const QList<ColumnInfo>& sourceColumns, UpgradeReport::Table& counts, const UpgradeProgress& progress)
{
    QStringList names;
    std::vector<int> from;
    std::vector<FieldKind> kinds;
    for (const ColumnInfo& t : target.Columns(targetTable)) {
        if (t.kind == FieldKind::AutoNumber) continue;
        for (int i = 0; i < sourceColumns.size(); ++i) {
            if (sourceColumns[i].name.compare(t.name, Qt::CaseInsensitive) != 0) continue;
            names << t.name;
            from.push_back(i);
            kinds.push_back(t.kind);
            break;
        }
    }
    const QString sourceName = SqlName(source.engine(), sourceTable);
    const qint64 total = source.Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + sourceName).toLongLong();
    if (progress) progress(targetTable, 0, total);
    if (names.isEmpty() || total == 0) return;

    ForwardRows q(source.Database(), QStringLiteral("SELECT * FROM ") + sourceName);
    // On SQLite multi-row INSERTs of bound values, each statement prepared
    // once for the table; on the server COPY. A statement or copy the target
    // refuses is tried again row by row, so only the refused rows are left
    // out. On the server a batch is stored while the next one is read; it has
    // ended before progress is shown.
    RowInserter inserter(target, targetTable, names, true);
    std::vector<QVariantList> batch;
    batch.reserve(UpgradeBatchRows);
    qint64 done = 0;
    const auto flush = [&] {
        if (batch.empty()) return;
        inserter.Wait();
        done += qint64(batch.size());
        if (progress) progress(targetTable, done, total);
        inserter.Add(batch);
        batch.clear();
    };
    // A date that cannot be read is copied as "not set", and counted.
    const auto date = [&](size_t i) {
        DbDateStatus status = DbDateStatus::NotSet;
        const QDateTime dt = ReadDbDate(q.Value(from[i]), &status);
        if (status == DbDateStatus::Unreadable) ++counts.unreadableDates;
        return DbDateParam(dt);
    };
    const auto rowValues = [&] {
        QVariantList row;
        row.reserve(qsizetype(from.size()));
        for (size_t i = 0; i < from.size(); ++i) row << (kinds[i] == FieldKind::DateTime ? date(i) : q.Value(from[i]));
        return row;
    };
    if (q.Direct() && inserter.TakesCopyText()) {
        // From SQLite to the server: the COPY text is made from SQLite's own
        // bytes, with no QVariant or QString per value; only dates, numbers
        // with a fraction and bytes go the way of Add.
        QByteArray lines;
        int lineCount = 0;
        const auto send = [&] {
            if (lineCount == 0) return;
            inserter.Wait();
            done += lineCount;
            if (progress) progress(targetTable, done, total);
            inserter.AddCopyText(lines, lineCount);
            lines.resize(0);
            lineCount = 0;
        };
        while (q.Next()) {
            const qsizetype start = lines.size();
            bool bytes = false;
            for (size_t i = 0; i < from.size() && !bytes; ++i) {
                if (i) lines.append('\t');
                if (kinds[i] == FieldKind::DateTime) {
                    AppendCopyValue(lines, date(i));
                    continue;
                }
                switch (q.KindOf(from[i])) {
                case ForwardRows::Kind::Null: AppendCopyNull(lines); break;
                case ForwardRows::Kind::Integer:
                case ForwardRows::Kind::Text: AppendCopyText(lines, q.Text(from[i])); break;
                case ForwardRows::Kind::Float: AppendCopyValue(lines, q.Value(from[i])); break;
                case ForwardRows::Kind::Blob: bytes = true; break;
                }
            }
            if (bytes) {
                // Bytes are bound as they are, in a statement of their own.
                lines.resize(start);
                send();
                inserter.Wait();
                inserter.Add({rowValues()});
                ++done;
                continue;
            }
            lines.append('\n');
            if (++lineCount >= UpgradeBatchRows) send();
        }
        send();
        counts.refusedRows += int(done - inserter.Finish());
        return;
    }
    // A source that stops answering raises: it must not pass for the end of its rows.
    while (q.Next()) {
        batch.push_back(rowValues());
        if (int(batch.size()) >= UpgradeBatchRows) flush();
    }
    flush();
    counts.refusedRows += int(done - inserter.Finish());
}

// Drops the retired indexes and creates the working indexes the target
// lacks, on the tables it has. An index the target refuses (a table without
// the column) is reported, and the run goes on: the program works without
// it, only slower.
void CreateMissingIndexes(TConnection& target, UpgradeReport& report, const UpgradeProgress& progress)
{
    for (const QString& name : RetiredIndexNames()) {
        try {
            target.Execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(name));
        } catch (const DelkError& e) {
            report.notes << ModuleText(RowIndexNotDropped).arg(name, e.text());
        }
    }
    const QStringList tables = target.TableNames();
    const bool server = target.engine() == Engine::PostgreSQL;
    // A card an earlier version put into several slots stays there: those
    // slots are named before the one-slot rule is made, which leaves them out.
    if (server ? tables.contains(QStringLiteral("carddata")) : !FindNoCase(tables, QStringLiteral("CardData")).isEmpty()) {
        try {
            repo::MarkSharedCardSlots(target);
        } catch (const DelkError& e) {
            report.notes << ModuleText(RowIndexNotCreated).arg(QStringLiteral("CardData"), QLatin1String(OneSlotPerCardIndex), e.text());
        }
    }
    const qint64 count = WorkingIndexes().size();
    qint64 number = 0;
    for (const IndexDefinition& index : WorkingIndexes()) {
        ++number;
        // Only a table the program's statements reach (on the server: its
        // name folded to lower case).
        const bool present = server ? tables.contains(index.table.toLower()) : !FindNoCase(tables, index.table).isEmpty();
        if (!present) continue;
        // Each index is a step of its own; on the server its statement runs
        // while the window handles its events (ServerWaitTicks).
        if (progress) progress(QStringLiteral("%1 (%2)").arg(index.table, index.name), number, count);
        try {
            const QString statement = CreateIndexStatement(target.engine(), index);
            if (server) PgExecute(target.Database(), statement);
            else target.Execute(statement);
        } catch (const DelkError& e) {
            // Made meanwhile by another program: present. Otherwise the
            // engine's reason; the next start tries again.
            if (!IndexExists(target, index.name))
                report.notes << ModuleText(RowIndexNotCreated).arg(index.table, index.name, e.text());
        }
    }
}

} // namespace

QString UpgradeReport::Text() const
{
    if (IsEmpty()) return QString();
    return ModuleText(RowUpgradeLeftData) + QLatin1Char('\n') + Lines().join(QLatin1Char('\n'));
}

QStringList UpgradeReport::Lines() const
{
    QStringList lines;
    for (const Table& t : tables) {
        QStringList parts;
        if (t.refusedRows > 0) parts << ModuleText(RowRowsNotCopied).arg(t.refusedRows);
        if (t.unreadableDates > 0) parts << ModuleText(RowDatesCopiedNotSet).arg(t.unreadableDates);
        lines << QStringLiteral("%1: %2").arg(t.name, parts.join(ModuleText(RowListSeparator)));
    }
    lines += notes;
    return lines;
}

// Adds the source's columns beyond the target table's (matched by position).
// Columns another program added meanwhile count as present.
static void AddMissingColumns(TConnection& target, const QString& table, const QString& present,
                              const QList<ColumnInfo>& columns, UpgradeReport& out)
{
    const qsizetype have = target.Columns(present).size();
    if (columns.size() <= have) return;
    try {
        const QStringList statements = AddColumnStatements(target.engine(), present, columns.mid(have));
        InTransaction(target, [&] {
            for (const QString& s : statements) target.Execute(s);
        });
    } catch (const DelkError& e) {
        if (target.Columns(present).size() < columns.size()) out.notes << ModuleText(RowNoColumnAdded).arg(table, e.text());
    }
}

void CopyTableSchema(TConnection& source, TConnection& target, const QString& table, const QStringList& targetTables,
                     UpgradeReport* report, const UpgradeProgress& progress)
{
    UpgradeReport scratch;
    UpgradeReport& out = report ? *report : scratch;
    // Only plain names go into SQL text; a table with any other name is left alone.
    if (!IsPlainIdentifier(table)) {
        out.notes << ModuleText(RowTableNameNotPlain).arg(table);
        return;
    }
    const QList<ColumnInfo> columns = source.Columns(table);
    if (columns.isEmpty()) throw DelkError(ModuleText(RowTableUnreadable).arg(table));

    const QString present = ReachedTable(target.engine(), targetTables, table);
    if (present.isEmpty()) {
        QString statement;
        try {
            statement = CreateTableStatement(target.engine(), table, columns);
        } catch (const DelkError& e) {
            out.notes << ModuleText(RowTableNotCreated).arg(table, e.text());
            return;
        }
        UpgradeReport::Table counts{table, 0, 0};
        // Created and filled together: a failure or a killed run leaves no
        // half-made table for the next start to take as complete.
        try {
            InTransaction(target, [&] {
                try {
                    target.Execute(statement);
                } catch (const DelkError& e) {
                    throw CreateRefused{e.text()};
                }
                const QString created = target.engine() == Engine::PostgreSQL ? table.toLower() : table;
                for (const QString& rule : ColumnRuleStatements(target.engine(), created, target.Columns(created)))
                    target.Execute(rule);
                CopyRows(source, target, table, created, columns, counts, progress);
            });
        } catch (const CreateRefused& e) {
            // Another program made the table meanwhile (its rows with it):
            // present, and brought up to the source's columns below.
            const QString madeMeanwhile = ReachedTable(target.engine(), target.TableNames(), table);
            if (madeMeanwhile.isEmpty()) {
                out.notes << ModuleText(RowTableNotCreated).arg(table, e.text);
                return;
            }
            AddMissingColumns(target, table, madeMeanwhile, columns, out);
            return;
        }
        if (counts.refusedRows > 0 || counts.unreadableDates > 0) {
            UpgradeReport::Table& entry = TableEntry(out, table);
            entry.refusedRows += counts.refusedRows;
            entry.unreadableDates += counts.unreadableDates;
        }
        return;
    }
    AddMissingColumns(target, table, present, columns, out);
}

bool UpgradeDatabase(TConnection& source, TConnection& target, QString* why, UpgradeReport* report,
                     const UpgradeProgress& progress)
{
    try {
        const QStringList sourceTables = source.TableNames();
        const ServerSchemaLock schemaLock(target);
        const QStringList targetTables = target.TableNames();
        for (const QString& table : sourceTables)
            CopyTableSchema(source, target, table, targetTables, report, progress);
        UpgradeReport scratch;
        CreateMissingIndexes(target, report ? *report : scratch, progress);
        // The local file keeps the server's text lengths and non-empty keys.
        if (target.engine() == Engine::SQLite) {
            const QStringList tables = target.TableNames();
            InTransaction(target, [&] {
                for (const QString& table : tables) {
                    if (!IsPlainIdentifier(table)) continue;
                    for (const QString& s : ColumnRuleStatements(Engine::SQLite, table, target.Columns(table)))
                        target.Execute(s);
                }
            });
        }
        return true;
    } catch (const DelkError& e) {
        if (why) *why = e.text();
        return false;
    }
}
