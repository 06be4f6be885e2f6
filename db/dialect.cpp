/*
 * Builds the SQL text that differs between SQLite and PostgreSQL, and reads a database's tables
 * and columns back into engine-neutral ColumnInfo values. The two directions mirror each other:
 * the readers turn declared types into a FieldKind, and ColumnType turns a FieldKind into the
 * declaration that CREATE TABLE and ADD COLUMN use. The functions that return SQL only build text,
 * so running it, and in the order given, is up to the caller. Names that pass through SqlName or
 * RequirePlainName are checked before they enter a statement, while index expressions, index
 * conditions and the columns of the comparison helpers go in as given.
 */
#include "db/dialect.h"
#include "app/module_texts.h"

#include "db/sql_exec.h"
#include "platform/errors.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace delk {

namespace {

// A SQLite declared type such as "VARCHAR(16)" or "INT" as a column kind.
// isRowId: the column is the table's only primary key column, which SQLite
// numbers itself when its type is exactly INTEGER.
ColumnInfo SqliteColumn(const QString& name, const QString& declared, bool isRowId)
{
    // Splits a size off the type: "VARCHAR (16)" gives "VARCHAR" and 16, "DECIMAL(10,2)" gives
    // "DECIMAL" and 10, the scale being dropped. The first group is lazy so that blanks before the
    // parenthesis stay out of the name, which is compared exactly below. A type without a size
    // does not match and is compared whole.
    static const QRegularExpression sized(QStringLiteral(R"(^([A-Z ]+?)\s*\(\s*(\d+)\s*(?:,\s*\d+\s*)?\)$)"));
    ColumnInfo c{name, FieldKind::Other, 0};
    QString type = declared.trimmed().toUpper();
    int size = 0;
    if (const QRegularExpressionMatch m = sized.match(type); m.hasMatch()) {
        type = m.captured(1);
        size = m.captured(2).toInt();
    }
    // This test must come before the integer group below, which also holds INTEGER: an INTEGER
    // column that is not the row id falls through to it and becomes a plain Integer.
    if (type == QLatin1String("INTEGER") && isRowId) c.kind = FieldKind::AutoNumber;
    else if (type == QLatin1String("SMALLINT") || type == QLatin1String("TINYINT")) c.kind = FieldKind::SmallInt;
    else if (type == QLatin1String("INT") || type == QLatin1String("INTEGER") || type == QLatin1String("BIGINT") ||
             type == QLatin1String("LONG"))
        c.kind = FieldKind::Integer;
    else if (type == QLatin1String("FLOAT") || type == QLatin1String("REAL") || type == QLatin1String("DOUBLE") ||
             type == QLatin1String("DOUBLE PRECISION") || type == QLatin1String("NUMERIC") ||
             type == QLatin1String("DECIMAL"))
        c.kind = FieldKind::Float;
    else if (type == QLatin1String("DATETIME") || type == QLatin1String("TIMESTAMP") || type == QLatin1String("DATE"))
        c.kind = FieldKind::DateTime;
    else if (type == QLatin1String("TEXT") || type == QLatin1String("MEMO") || type == QLatin1String("CLOB"))
        c.kind = FieldKind::Memo;
    else if (type == QLatin1String("BLOB") || type == QLatin1String("IMAGE")) c.kind = FieldKind::Blob;
    else if (type == QLatin1String("BIT") || type == QLatin1String("BOOLEAN") || type == QLatin1String("BOOL"))
        c.kind = FieldKind::Boolean;
    else if (type == QLatin1String("VARCHAR") || type == QLatin1String("CHAR") || type == QLatin1String("NVARCHAR") ||
             type == QLatin1String("NCHAR") || type == QLatin1String("CHARACTER VARYING") ||
             type == QLatin1String("CHARACTER")) {
        c.kind = FieldKind::Text;
        // A bare VARCHAR has no size to read, so it gets 255, the same fallback ColumnType writes.
        c.size = size > 0 ? size : 255;
    }
    return c;
}

// Maps a type name from information_schema to a kind. A length of 0 stands for "no length given",
// since ReadColumns turns the NULL there into 0.
ColumnInfo PostgresColumn(const QString& name, const QString& dataType, int length, bool identity)
{
    ColumnInfo c{name, FieldKind::Other, 0};
    const QString t = dataType.toLower();
    // Tested first because a self-numbering column also reports an ordinary type such as
    // "integer", and would otherwise lose its numbering when the table is created elsewhere.
    if (identity) c.kind = FieldKind::AutoNumber;
    else if (t == QLatin1String("smallint")) c.kind = FieldKind::SmallInt;
    else if (t == QLatin1String("integer") || t == QLatin1String("bigint")) c.kind = FieldKind::Integer;
    else if (t == QLatin1String("double precision") || t == QLatin1String("real") || t == QLatin1String("numeric"))
        c.kind = FieldKind::Float;
    else if (t.startsWith(QLatin1String("timestamp")) || t == QLatin1String("date")) c.kind = FieldKind::DateTime;
    else if (t == QLatin1String("text")) c.kind = FieldKind::Memo;
    else if (t == QLatin1String("bytea")) c.kind = FieldKind::Blob;
    else if (t == QLatin1String("boolean")) c.kind = FieldKind::Boolean;
    else if (t == QLatin1String("character varying") || t == QLatin1String("character")) {
        // A varchar without a length holds any text: a long-text column.
        c.kind = length > 0 ? FieldKind::Text : FieldKind::Memo;
        c.size = length;
    }
    return c;
}

// The table a name reaches on the server: the table of exactly that name
// (as the table list gives it), else the lower-case name an unquoted name
// is folded to.
QString PostgresTableName(QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q,
            QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                           "AND table_name = ?"),
            {table});
    // The exact name wins, so a table created in quotes as "Cards" is found as such; only when
    // there is none does "Cards" become "cards". The result is not checked for existence: for an
    // unknown table the column query simply finds no rows.
    return q.next() && q.value(0).toInt() > 0 ? table : table.toLower();
}

void RequirePlainName(const QString& name)
{
    if (!IsPlainIdentifier(name)) throw DelkError(ModuleText(RowInvalidSqlName).arg(name));
}

// "name type" for a column, or raises when the column has no mapping.
QString MappedColumn(Engine engine, const ColumnInfo& c)
{
    // The name is checked before the type, so a column with both an odd name and no mapping is
    // reported for its name.
    RequirePlainName(c.name);
    const QString type = ColumnType(engine, c);
    if (type.isEmpty()) throw DelkError(ModuleText(RowColumnTypeUnmapped).arg(c.name));
    return SqlName(engine, c.name) + QLatin1Char(' ') + type;
}

} // namespace

bool IsPlainIdentifier(const QString& name)
{
    // The whole text: "$" alone would also match before a final line break.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    // An empty name fails too, as the pattern needs at least one character: "Group" and "_x1"
    // pass, "2nd" and "a-b" do not.
    return re.match(name).hasMatch();
}

QString SqlName(Engine engine, const QString& name)
{
    RequirePlainName(name);
    // No escaping is needed inside the quotes, because a plain name cannot hold a double quote.
    // "Order" becomes "order" in quotes on PostgreSQL and keeps its capital on SQLite.
    return QLatin1Char('"') + (engine == Engine::PostgreSQL ? name.toLower() : name) + QLatin1Char('"');
}

QStringList SqlNames(Engine engine, const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names) quoted << SqlName(engine, n);
    return quoted;
}

// Also serves as the test for whether a kind can be mapped: CreateTableStatement skips a column
// whose type comes back empty, while MappedColumn raises for it.
QString ColumnType(Engine engine, const ColumnInfo& c)
{
    const bool pg = engine == Engine::PostgreSQL;
    switch (c.kind) {
    case FieldKind::SmallInt: return QStringLiteral("SMALLINT DEFAULT 0");
    // SQLite gets INT, not INTEGER: as a lone primary key, INTEGER would make the column number
    // itself, and SqliteColumn would read it back as AutoNumber.
    case FieldKind::Integer: return pg ? QStringLiteral("INTEGER DEFAULT 0") : QStringLiteral("INT DEFAULT 0");
    // SQLite numbers a column itself only when it is declared exactly
    // INTEGER and is the primary key.
    case FieldKind::AutoNumber:
        // BY DEFAULT lets an insert give its own number, so rows copied with their existing keys
        // are accepted; GENERATED ALWAYS would refuse them.
        return pg ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY") : QStringLiteral("INTEGER");
    case FieldKind::Float: return pg ? QStringLiteral("DOUBLE PRECISION DEFAULT 0") : QStringLiteral("FLOAT DEFAULT 0");
    case FieldKind::DateTime: return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
    case FieldKind::Memo: return QStringLiteral("TEXT");
    case FieldKind::Blob: return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    case FieldKind::Boolean: return QStringLiteral("BOOLEAN");
    case FieldKind::Text: return QStringLiteral("VARCHAR(%1)").arg(c.size > 0 ? c.size : 255);
    case FieldKind::Other: break;
    }
    return QString();
}

QString CreateTableStatement(Engine engine, const QString& table, const QList<ColumnInfo>& columns)
{
    RequirePlainName(table);
    QStringList defs;
    for (const ColumnInfo& c : columns) {
        // Filtered here because MappedColumn would raise for such a column, and one odd column
        // would then stop the whole table.
        if (!IsPlainIdentifier(c.name) || ColumnType(engine, c).isEmpty()) continue;
        defs << MappedColumn(engine, c);
    }
    if (defs.isEmpty() || columns.isEmpty())
        throw DelkError(ModuleText(RowTableNoColumn).arg(table));
    // The first column is the primary key and cannot be dropped for an odd name like the others,
    // so such a name raises here.
    RequirePlainName(columns.first().name);
    // SQLite would take a NULL key that the server refuses.
    if (columns.first().kind != FieldKind::AutoNumber && !ColumnType(engine, columns.first()).isEmpty())
        defs.first() += QStringLiteral(" NOT NULL");
    // For a SQLite table T with K as Text of 8 and N as Memo, this gives: CREATE TABLE "T" ( "K"
    // VARCHAR(8) NOT NULL, "N" TEXT, PRIMARY KEY ("K") ).
    return QStringLiteral(" CREATE TABLE %1 ( %2, PRIMARY KEY (%3) )")
        .arg(SqlName(engine, table), defs.join(QStringLiteral(", ")), SqlName(engine, columns.first().name));
}

QStringList AddColumnStatements(Engine engine, const QString& table, const QList<ColumnInfo>& columns)
{
    RequirePlainName(table);
    QStringList adds;
    // All columns are mapped before a statement is built, so one bad column raises while there is
    // still nothing to run.
    for (const ColumnInfo& c : columns) adds << QStringLiteral("ADD COLUMN ") + MappedColumn(engine, c);
    // ALTER TABLE with no action is not valid SQL, so an empty list gives no statement.
    if (adds.isEmpty()) return {};
    const QString name = SqlName(engine, table);
    if (engine == Engine::PostgreSQL)
        return {QStringLiteral(" ALTER TABLE %1 %2 ").arg(name, adds.join(QStringLiteral(", ")))};
    QStringList statements;
    for (const QString& add : adds) statements << QStringLiteral(" ALTER TABLE %1 %2 ").arg(name, add);
    return statements;
}

QStringList ColumnRuleStatements(Engine engine, const QString& table, const QList<ColumnInfo>& columns)
{
    if (engine != Engine::SQLite || columns.isEmpty()) return {};
    RequirePlainName(table);
    // Each entry is a condition that breaks a rule. They are joined with OR, so one that holds is
    // enough to refuse the row.
    QStringList broken;
    // A key the database numbers may be left NULL on insert, which is how SQLite is asked to
    // assign it, so it gets no such rule.
    if (columns.first().kind != FieldKind::AutoNumber && IsPlainIdentifier(columns.first().name))
        broken << QStringLiteral("NEW.%1 IS NULL").arg(SqlName(engine, columns.first().name));
    // SQLite does not enforce the size in VARCHAR(n), hence the length check. A NULL text passes,
    // because length(NULL) > n is NULL and not true.
    for (const ColumnInfo& c : columns)
        if (c.kind == FieldKind::Text && c.size > 0 && IsPlainIdentifier(c.name))
            broken << QStringLiteral("length(NEW.%1) > %2").arg(SqlName(engine, c.name)).arg(c.size);
    QStringList statements;
    // A SQLite trigger fires for one kind of event, so each table needs two, for example
    // delk_rules_T_insert and delk_rules_T_update.
    for (const char* when : {"INSERT", "UPDATE"}) {
        const QString trigger =
            SqlName(engine, QStringLiteral("delk_rules_%1_%2").arg(table, QString::fromLatin1(when).toLower()));
        // Dropped even when no rule is left, so that a trigger from earlier columns does not go on
        // refusing rows.
        statements << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger);
        if (broken.isEmpty()) continue;
        // ABORT makes the offending INSERT or UPDATE fail with this message and undoes its
        // changes. The table name can stand inside the single-quoted text because a plain name
        // holds no quote.
        statements << QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN SELECT RAISE(ABORT, "
                                     "'A value does not fit its column of %5 (too long, or an empty key)'); END")
                          .arg(trigger, QString::fromLatin1(when), SqlName(engine, table),
                               broken.join(QStringLiteral(" OR ")), table);
    }
    return statements;
}

QStringList ReadTableNames(Engine engine, QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // In LIKE a bare underscore matches any character, so it is escaped with "!": sqlite_sequence
    // is left out, but a user table named sqliteX is listed. The PostgreSQL query keeps to base
    // tables, leaving views out.
    if (engine == Engine::PostgreSQL)
        ExecSql(q, QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                  "current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name"));
    else
        ExecSql(q, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                  "'sqlite!_%' ESCAPE '!' ORDER BY rowid"));
    QStringList names;
    while (q.next()) names << q.value(0).toString();
    return names;
}

QList<ColumnInfo> ReadColumns(Engine engine, QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QList<ColumnInfo> columns;
    if (engine == Engine::PostgreSQL) {
        // The table name is a bound value here, not part of the SQL text, so this branch needs no
        // plain name.
        ExecSql(q,
                QStringLiteral("SELECT column_name, data_type, character_maximum_length, is_identity, "
                               "column_default FROM information_schema.columns WHERE table_schema = "
                               "current_schema() AND table_name = ? ORDER BY ordinal_position"),
                {PostgresTableName(db, table)});
        while (q.next()) {
            // Covers both ways a column numbers itself: a declared identity, and a default that
            // draws from a sequence, as serial columns have.
            const bool identity = q.value(3).toString() == QLatin1String("YES") ||
                                  q.value(4).toString().startsWith(QLatin1String("nextval("));
            columns << PostgresColumn(q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), identity);
        }
        return columns;
    }
    RequirePlainName(table);
    ExecSql(q, QStringLiteral("PRAGMA table_info(%1)").arg(SqlName(engine, table)));
    struct Raw {
        QString name, type;
        bool pk;
    };
    // Rows are gathered first because whether a key column stands alone is known only after the
    // last one.
    QList<Raw> raw;
    int keyColumns = 0;
    while (q.next()) {
        // Field 5 is the column's position within the primary key, counted from 1, or 0 outside
        // it.
        raw.append({q.value(1).toString(), q.value(2).toString(), q.value(5).toInt() > 0});
        if (raw.last().pk) ++keyColumns;
    }
    // With a key of two INTEGER columns keyColumns is 2, so both are read as Integer; SQLite
    // numbers neither.
    for (const Raw& r : raw) columns << SqliteColumn(r.name, r.type, r.pk && keyColumns == 1);
    return columns;
}

QString NoCaseKey(Engine engine, const QString& expression)
{
    // The two engines may differ beyond ASCII: NOCASE folds only the letters A to Z, while LOWER
    // follows the database's locale.
    if (engine == Engine::PostgreSQL) return QStringLiteral("LOWER(%1)").arg(expression);
    return expression + QStringLiteral(" COLLATE NOCASE");
}

QString TextEqualsNoCase(Engine engine, const QString& column)
{
    return NoCaseKey(engine, column) + (engine == Engine::PostgreSQL ? QStringLiteral(" = LOWER(?)") : QStringLiteral(" = ?"));
}

QString CreateIndexStatement(Engine engine, const IndexDefinition& index)
{
    RequirePlainName(index.name);
    RequirePlainName(index.table);
    QStringList keys;
    for (const IndexKey& k : index.keys) {
        // A noCase key on column C becomes C COLLATE NOCASE on SQLite. On PostgreSQL it becomes
        // LOWER(C), which is no longer a plain identifier and so gets parentheses: (LOWER(C)).
        QString key = k.noCase ? NoCaseKey(engine, k.expression) : k.expression;
        // The server takes an expression other than a column only in parentheses.
        if (engine == Engine::PostgreSQL && !IsPlainIdentifier(key)) key = QLatin1Char('(') + key + QLatin1Char(')');
        keys << key;
    }
    if (keys.isEmpty()) throw DelkError(ModuleText(RowIndexNoKey).arg(index.name));
    // IF NOT EXISTS looks at the name alone: an index already there under this name stays as it
    // is, even if its keys or condition differ from this definition.
    return QStringLiteral(" CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)%5")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), index.name, index.table, keys.join(QStringLiteral(", ")),
             index.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.where);
}

QString TextInNoCase(Engine engine, const QString& column, int count)
{
    if (count == 1) return TextEqualsNoCase(engine, column);
    // A count of 3 gives three placeholders. A count of 0 still gives one, since an empty IN () is
    // not valid on PostgreSQL, and that placeholder needs a value bound too.
    if (engine == Engine::PostgreSQL)
        return QStringLiteral("LOWER(%1) IN (%2)").arg(column, QStringList(qMax(1, count), QStringLiteral("LOWER(?)")).join(QLatin1Char(',')));
    // The collation stands on the left operand because SQLite compares an IN list by the collation
    // of its left side.
    return QStringLiteral("%1 COLLATE NOCASE IN (%2)").arg(column, QStringList(qMax(1, count), QStringLiteral("?")).join(QLatin1Char(',')));
}

QString ColumnsEqualNoCase(Engine engine, const QString& left, const QString& right)
{
    if (engine == Engine::PostgreSQL) return QStringLiteral("LOWER(%1) = LOWER(%2)").arg(left, right);
    // One COLLATE is enough: an explicit collation on either operand governs the whole comparison.
    return QStringLiteral("%1 = %2 COLLATE NOCASE").arg(left, right);
}

QString MaintenanceDatabase(Engine engine)
{
    // CREATE DATABASE needs a connection to a database that already exists. Other engines get a
    // null string.
    return engine == Engine::PostgreSQL ? QStringLiteral("postgres") : QString();
}

QString CreateDatabaseStatement(Engine engine, const QString& name)
{
    if (engine != Engine::PostgreSQL) throw DelkError(ModuleText(RowOnlyServerCreated));
    if (!IsPlainIdentifier(name))
        throw DelkError(ModuleText(RowDatabaseNameNotPlain).arg(name));
    // Unlike SqlName, this keeps the capitals, and the quotes make them part of the name, so a
    // later connection must spell it the same way.
    return QStringLiteral(" CREATE DATABASE \"%1\"").arg(name);
}

} // namespace delk
