#pragma once
// The working schema on a fresh database of either engine, for tests of the
// data access functions: a copy of the built template (SQLite), or a
// throw-away database on the test server brought up to the template by the
// start-up upgrade (PostgreSQL).
#include "db/dataset.h"
#include "support/db_fixture.h"

#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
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

// A second program on the same database: work runs on a connection of its
// own, on a thread of its own, while the test (the first program) holds its
// transaction open on db.conn. An error the work raises is kept in error.
class SecondProgram {
public:
    SecondProgram(WorkingDatabase& db, std::function<void(TConnection&)> work);
    ~SecondProgram();
    SecondProgram(const SecondProgram&) = delete;
    SecondProgram& operator=(const SecondProgram&) = delete;
    // Returns once the second program is under way: on the server when its
    // session waits for a lock (true), or it ended first (false); a local
    // file shows no such sign, and the second program is given a moment
    // once it has started (true).
    bool WaitsForTheFirst();
    // Waits for the work to end; false when it did not within a minute.
    bool Finish();
    QString error;

private:
    WorkingDatabase& db_;
    std::atomic<int> pid_{0};
    std::atomic<bool> started_{false};
    std::unique_ptr<QThread> thread_;
};

// In a test whose data rows come from AddEngineRows: a working database of
// the row's engine named var (the row is skipped without a server).
#define WORKING_DATABASE(var)                                                                                     \
    QFETCH(bool, postgres);                                                                                       \
    if (postgres) REQUIRE_PG();                                                                                   \
    WorkingDatabase var(postgres)
