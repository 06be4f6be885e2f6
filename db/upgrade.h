#pragma once
// The start-up schema upgrade: brings the working database up to the schema
// of a source database (the template in local mode, the local file in server
// mode). It creates every source table the target lacks, with the source's
// rows, and adds to an existing table the columns the source has beyond it.
// It never drops, renames or changes a column. It also creates the
// program's indexes (WorkingIndexes, db/schema.h) that the target's tables
// lack. On the server it holds an advisory lock meanwhile, so that programs
// starting at once take turns; a table, column or index that another
// program made meanwhile counts as present.
//
// A table is created and filled in one transaction: a run that fails or is
// killed half-way leaves no table behind, and the next start tries again.
// Rows are streamed in batches, never held whole. Rows the target refuses and
// date texts that cannot be read are counted per table; those rows and
// values stay in the source.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TConnection;

namespace delk {

// What a run left in the source, per table, and tables it could not change.
struct UpgradeReport {
    struct Table {
        QString name;
        int refusedRows = 0;       // rows the target refused (left out)
        int unreadableDates = 0;   // date texts copied as "not set"
    };
    QList<Table> tables;   // only tables with something to report
    QStringList notes;     // a table or columns the target refused to create

    bool IsEmpty() const { return tables.isEmpty() && notes.isEmpty(); }
    // One text for the user naming each table and its counts; empty when
    // there is nothing to report.
    QString Text() const;
    // The same without its heading: a line per table, then the notes.
    QStringList Lines() const;
};

// The server's advisory lock under which an upgrade changes the schema
// (pg_advisory_lock): programs starting at the same moment take turns.
inline constexpr qint64 ServerSchemaLockKey = 0x44454C4B5343;   // "DELKSC"

// Rows read from the source and inserted per step: bounds the memory a table
// of any size takes, and sets how often progress is shown. A step is one
// piece of a server's COPY (RowInserter::RowsPerCopy).
constexpr int UpgradeBatchRows = 5000;

// Called once a table is created (rowsDone 0) and after every batch of rows
// it is given. An exception it raises ends the run like any other failure.
using UpgradeProgress = std::function<void(const QString& table, qint64 rowsDone, qint64 rowsTotal)>;

} // namespace delk

// True when every source table was handled; false when an error stopped the
// run (a connection that cannot be opened or listed, a source table that
// cannot be read, a copy that broke off, a server table the program's
// statements cannot reach), with the reason in *why; the table being copied
// is then rolled back. A table the target refuses to create, a column it
// refuses to add and a row it refuses to take are left out, reported in
// *report, and the run goes on.
bool UpgradeDatabase(TConnection& source, TConnection& target, QString* why = nullptr,
                     delk::UpgradeReport* report = nullptr, const delk::UpgradeProgress& progress = {});

// Brings one target table up to the source table of the same name.
// targetTables is the target's table list as read at the start of the run;
// columns are matched by position.
void CopyTableSchema(TConnection& source, TConnection& target, const QString& table, const QStringList& targetTables,
                     delk::UpgradeReport* report = nullptr, const delk::UpgradeProgress& progress = {});
