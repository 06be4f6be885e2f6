#pragma once
// The start-up schema upgrade: brings the working database up to the schema
// of a source database (the template in local mode, the local file in server
// mode). It creates every source table the target lacks, with the source's
// rows, and adds to an existing table the columns the source has beyond it.
// It never drops, renames or changes a column.
#include <QString>
#include <QStringList>

class TConnection;

// True when every source table was handled; false when an error stopped the
// run (a connection that cannot be opened or listed, a source table that
// cannot be read), with the reason in *why. A table the target refuses to
// create, a column it refuses to add and a row it refuses to take are left
// out and the run goes on.
bool UpgradeDatabase(TConnection& source, TConnection& target, QString* why = nullptr);

// Brings one target table up to the source table of the same name.
// targetTables is the target's table list as read at the start of the run;
// names are matched without regard to letter case, columns by position.
void CopyTableSchema(TConnection& source, TConnection& target, const QString& table, const QStringList& targetTables);
