#pragma once
// Database helpers for tests: the built template, SQLite files set up from
// SQL statements, and the test run's PostgreSQL server (.ci/postgres.sh),
// with a throw-away database per test.
#include "db/dataset.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// The template database the build generated.
QString TemplatePath();

// Runs statements on a SQLite file; with create a new file is made.
void ExecOnFile(const QString& path, const QStringList& statements, bool create = false);
// The first value of a query on a SQLite file.
QVariant ValueOnFile(const QString& path, const QString& sql);

// Runs statements on conn as a program of an earlier version would, which
// could put a card into several slots: without the one-slot rule, which is
// made again afterwards as the start-up upgrade makes it (the slots that
// share a card named first).
void ExecAsEarlierVersion(TConnection& conn, const QStringList& statements);

// True when the run has a PostgreSQL server (DELK_PG_HOST is set).
bool PgAvailable();
// Without a server the case is skipped on a developer's machine; under CI
// (CI set in the environment) it fails, so a server that did not start can
// never pass as green.
#define REQUIRE_PG()                                                                                              \
    do {                                                                                                          \
        if (!PgAvailable()) {                                                                                     \
            if (!qEnvironmentVariableIsEmpty("CI"))                                                               \
                QFAIL("DELK_PG_HOST is not set under CI: the PostgreSQL server did not start");                   \
            QSKIP("DELK_PG_HOST is not set: no PostgreSQL server in this run (source .ci/postgres.sh to start one)"); \
        }                                                                                                         \
    } while (false)

// "127.0.0.1:<port>", the server's address as the settings tab takes it.
QString PgAddress();
QString PgUser();
QString PgPassword();
// The server's Unix socket folder, for logins as the logged-in user.
QString PgSocket();

// A fresh, empty database on the test server, dropped again at the end. The
// destructor never throws: a database it cannot drop is reported (qWarning)
// and left behind with the throw-away server.
class PgDatabase {
public:
    PgDatabase();
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;
    const QString& Name() const { return name_; }
    // The test role's login (with its password, over TCP).
    delk::ConnectionTarget Target() const;

private:
    QString name_;
};

// True when a database of that name exists on the test server.
bool PgDatabaseExists(const QString& name);
// Drops a database on the test server when it exists. A test ends only its
// own sessions: the test role's client sessions of that database are ended,
// then the database is dropped without FORCE, which waits for a server worker
// (autovacuum) to leave; a refusal is retried after a short pause, up to
// attempts times, and the last refusal is raised (DelkError).
void PgDropDatabase(const QString& name, int attempts = 4);
// The same through conn (a session on another database of the server, as a
// role that may drop it).
void PgDropDatabase(TConnection& conn, const QString& name, int attempts = 4);

// Ends the client sessions of conn's database that conn's own role opened,
// except conn's own: a server worker or another role's session is never met.
// Returns how many were ended.
int PgEndOwnSessions(TConnection& conn);

// Makes the test server's database the default working database in the
// current settings (SQLDefault, logged in with the test role's password), as
// a user sets it on the SOFTDB page.
void SetServerAsDefault(const QString& database);
