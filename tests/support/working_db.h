#pragma once
// The working schema on a fresh database of either engine, for tests of the
// data access functions: a copy of the built template (SQLite), or a
// throw-away database on the test server brought up to the template by the
// start-up upgrade (PostgreSQL).
#include "db/dataset.h"
#include "support/db_fixture.h"

#include <QTemporaryDir>
#include <memory>

// Rows of a Qt Test data table, one per engine: column "postgres".
void AddEngineRows();

class WorkingDatabase {
public:
    // A local file goes into folder when one is given (a small disk, say).
    explicit WorkingDatabase(bool postgres, const QString& folder = QString());
    ~WorkingDatabase();
    WorkingDatabase(const WorkingDatabase&) = delete;
    WorkingDatabase& operator=(const WorkingDatabase&) = delete;
    // Runs statements on the database.
    void Exec(const QStringList& statements);
    // The first value of a query.
    QVariant Value(const QString& sql, const QVariantList& params = {});

    TConnection conn{"adoConn"};

private:
    QTemporaryDir dir_;
    std::unique_ptr<PgDatabase> pg_;
};

// In a test whose data rows come from AddEngineRows: a working database of
// the row's engine named var (the row is skipped without a server).
#define WORKING_DATABASE(var)                                                                                     \
    QFETCH(bool, postgres);                                                                                       \
    if (postgres) REQUIRE_PG();                                                                                   \
    WorkingDatabase var(postgres)
