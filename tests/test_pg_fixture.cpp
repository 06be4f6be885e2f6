// The server fixture ends only the test's own sessions: a session of another
// role (or a server worker, which the server shows without a user) in the
// test database is neither ended nor met by an error, and dropping the
// database waits for it to leave. A fixture that ended every session of its
// database met the server's refusal and aborted the test program at random.
#include "db/dataset.h"
#include "support/db_fixture.h"

#include <QProcess>
#include <QThread>
#include <QtTest>

using namespace delk;

namespace {

// A psql session in the database as the logged-in user (another role than the
// test role), over the server's socket. It stays until its input is closed.
class ForeignSession {
public:
    explicit ForeignSession(const QString& database)
    {
        psql_.setProgram(QStringLiteral("psql"));
        psql_.setArguments({QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), PgSocket(), QStringLiteral("-p"),
                            qEnvironmentVariable("DELK_PG_PORT"), QStringLiteral("-d"), database});
        psql_.start();
    }
    ~ForeignSession()
    {
        psql_.closeWriteChannel();
        if (!psql_.waitForFinished(30000)) psql_.kill();
        psql_.waitForFinished();
    }
    bool Started() { return psql_.waitForStarted(); }
    // Runs a statement and ends the session when it is done.
    void RunThenLeave(const QByteArray& sql)
    {
        psql_.write(sql + ";\n");
        psql_.waitForBytesWritten();
        psql_.closeWriteChannel();
    }
    QProcess psql_;
};

// Sessions of the database that another role opened, seen from conn.
int ForeignSessions(TConnection& conn)
{
    return conn
        .Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND usename <> current_user"))
        .toInt();
}

// Waits until the foreign session has logged in (it is a separate process).
bool SeeForeignSession(TConnection& conn)
{
    for (int i = 0; i < 600; ++i) {
        if (ForeignSessions(conn) > 0) return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

class TestPgFixture : public QObject {
    Q_OBJECT
private slots:
    void endsOnlyTheTestRolesOwnSessions()
    {
        REQUIRE_PG();
        PgDatabase pg;
        TConnection mine("mine");
        mine.SetTarget(pg.Target());
        TConnection other("other");
        other.SetTarget(pg.Target());
        QCOMPARE(other.Scalar(QStringLiteral("SELECT 1")).toInt(), 1);
        ForeignSession foreign(pg.Name());
        QVERIFY(foreign.Started());
        QVERIFY(SeeForeignSession(mine));

        QCOMPARE(PgEndOwnSessions(mine), 1);   // the other session of the test role only
        QCOMPARE(ForeignSessions(mine), 1);    // the other role's session stays
        QCOMPARE(mine.Scalar(QStringLiteral("SELECT 1")).toInt(), 1);
        QVERIFY_THROWS_EXCEPTION(std::exception, other.Scalar(QStringLiteral("SELECT 1")));
        other.Close();
        mine.Close();
    }

    // A session the test role cannot end is in the database when it is
    // dropped: the drop waits for it to leave instead of failing.
    void dropWaitsForASessionOfAnotherRole()
    {
        REQUIRE_PG();
        PgDatabase pg;
        TConnection mine("mine");
        mine.SetTarget(pg.Target());
        QCOMPARE(mine.Scalar(QStringLiteral("SELECT 1")).toInt(), 1);   // left open: the drop ends it
        ForeignSession foreign(pg.Name());
        QVERIFY(foreign.Started());
        QVERIFY(SeeForeignSession(mine));
        foreign.RunThenLeave("SELECT pg_sleep(1)");
        PgDropDatabase(pg.Name());
        QVERIFY(!PgDatabaseExists(pg.Name()));
    }
};

QTEST_MAIN(TestPgFixture)
#include "test_pg_fixture.moc"
