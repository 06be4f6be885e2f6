#pragma once
// The differences between the two database engines the program works with,
// kept in one place: the local file (SQLite) and the server (PostgreSQL).
// Column types, identity columns, adding columns, listing tables and columns,
// and text comparison without regard to letter case live here; the handlers
// write their SQL once and ask this layer where the engines differ.
#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace delk {

enum class Engine { None, SQLite, PostgreSQL };

// The kinds of column the working database uses, as the schema upgrade maps
// them from one database to the other.
enum class FieldKind {
    SmallInt,
    Integer,
    AutoNumber,   // an integer the database assigns on insert
    Float,
    DateTime,
    Memo,         // long text
    Blob,
    Boolean,
    Text,         // text of a given size
    Other,        // anything else: the upgrade cannot map it
};

struct ColumnInfo {
    QString name;
    FieldKind kind = FieldKind::Other;
    int size = 0;   // characters, for Text
};

// True for a plain identifier: letters, digits and underscores, not starting
// with a digit. Only such names are ever put into SQL text as names.
bool IsPlainIdentifier(const QString& name);

// A plain name as the statements the program builds write it: in double
// quotes, so that a name that is a reserved word ("Order", "Group") stays a
// name. On the server in lower case, the form an unquoted name folds to, so
// that it reaches the same table or column as the program's own statements.
// Raises DelkError for a name that is not plain.
QString SqlName(Engine engine, const QString& name);
QStringList SqlNames(Engine engine, const QStringList& names);

// The column's type as the engine declares it in CREATE TABLE, or an empty
// text when the kind has no mapping (Other). An AutoNumber column must be the
// table's primary key for SQLite to number it.
QString ColumnType(Engine engine, const ColumnInfo& column);

// " CREATE TABLE name ( col type, ..., PRIMARY KEY (first) )" for the mapped
// columns, the key NOT NULL on both engines; columns without a mapping are left out. Raises DelkError when no
// column can be mapped or a name is not a plain identifier.
QString CreateTableStatement(Engine engine, const QString& table, const QList<ColumnInfo>& columns);

// The statements that add columns to an existing table: PostgreSQL takes one
// ALTER TABLE with one ADD per column, SQLite one ALTER TABLE per column (run
// them in one transaction). Raises DelkError when a column has no mapping or
// an odd name: then no column of that table is added.
QStringList AddColumnStatements(Engine engine, const QString& table, const QList<ColumnInfo>& columns);

// The statements that make a SQLite table keep the rules the server keeps
// for it: no text longer than its column's size and no empty (NULL) key in
// the first column (unless it is numbered by the database). They replace
// the rules of an earlier run, so they follow added columns. Other engines
// keep these rules themselves: no statement.
QStringList ColumnRuleStatements(Engine engine, const QString& table, const QList<ColumnInfo>& columns);

// The user tables of a database, system tables left out.
QStringList ReadTableNames(Engine engine, QSqlDatabase& db);
// The columns of a table, in their order, with their kinds.
QList<ColumnInfo> ReadColumns(Engine engine, QSqlDatabase& db, const QString& table);

// A text compared without regard to letter case, in the form an index of
// the engine can serve: SQLite "expr COLLATE NOCASE" (an index with
// COLLATE NOCASE), PostgreSQL "LOWER(expr)" (an index on that expression).
QString NoCaseKey(Engine engine, const QString& expression);

// A condition "column equals the next parameter" that ignores letter case,
// as the system's text keys are compared: NoCaseKey of the column, so an
// index made with the same key serves it.
QString TextEqualsNoCase(Engine engine, const QString& column);
// The same for "column equals one of the next count parameters".
QString TextInNoCase(Engine engine, const QString& column, int count);
// The same rule between two columns, for joins.
QString ColumnsEqualNoCase(Engine engine, const QString& left, const QString& right);

// One key of an index: a column or an expression over columns, as a
// lookup compares it; noCase for a lookup through TextEqualsNoCase (or
// NoCaseKey).
struct IndexKey {
    QString expression;
    bool noCase = false;
};

struct IndexDefinition {
    QString name;
    QString table;
    QList<IndexKey> keys;
    // A rule rather than a lookup: no two rows the index covers have the
    // same keys.
    bool unique = false;
    // The rows the index covers (empty: every row), a condition the same on
    // both engines.
    QString where;
};

// " CREATE [UNIQUE] INDEX IF NOT EXISTS name ON table (keys) [WHERE ...]" on
// both engines. Raises DelkError for a name that is not a plain identifier.
QString CreateIndexStatement(Engine engine, const IndexDefinition& index);

// The maintenance database of a server, where a missing database is created.
QString MaintenanceDatabase(Engine engine);
// " CREATE DATABASE "name"" for a plain identifier; raises DelkError for any
// other name, which is never created.
QString CreateDatabaseStatement(Engine engine, const QString& name);

} // namespace delk
