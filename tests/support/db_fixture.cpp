#include "db_fixture.h"

#include "db/repo/cards.h"
#include "db/schema.h"
#include "platform/registry.h"

#include "platform/errors.h"

#include <QThread>
#include <QUuid>

using namespace delk;

namespace {

ConnectionTarget AdminTarget(const QString& database)
{
    return ServerTarget(PgAddress(), PgUser(), PgPassword(), database, false);
}

template <class Fn>
auto OnAdmin(Fn&& fn)
{
    TConnection admin("testAdmin");
    admin.SetTarget(AdminTarget(qEnvironmentVariable("DELK_PG_DATABASE", QStringLiteral("postgres"))));
    return fn(admin);
}

} // namespace

QString TemplatePath() { return QStringLiteral(DELK_BUILD_DIR "/NVSource.mdb"); }

void ExecOnFile(const QString& path, const QStringList& statements, bool create)
{
    TConnection conn("testFile");
    conn.SetTarget(LocalFileTarget(path, create ? ConnectionTarget::FileAccess::Create : ConnectionTarget::FileAccess::ReadWrite));
    for (const QString& s : statements) conn.Execute(s);
}

void ExecAsEarlierVersion(TConnection& conn, const QStringList& statements)
{
    conn.Execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(delk::OneSlotPerCardIndex)));
    for (const QString& s : statements) conn.Execute(s);
    delk::repo::MarkSharedCardSlots(conn);
    for (const delk::IndexDefinition& index : delk::WorkingIndexes())
        if (index.name == QLatin1String(delk::OneSlotPerCardIndex)) conn.Execute(delk::CreateIndexStatement(conn.engine(), index));
}

QVariant ValueOnFile(const QString& path, const QString& sql)
{
    TConnection conn("testFile");
    conn.SetTarget(LocalFileTarget(path, ConnectionTarget::FileAccess::ReadOnly));
    return conn.Scalar(sql);
}

bool PgAvailable() { return !qEnvironmentVariableIsEmpty("DELK_PG_HOST"); }

QString PgAddress()
{
    return qEnvironmentVariable("DELK_PG_HOST") + QLatin1Char(':') + qEnvironmentVariable("DELK_PG_PORT");
}
QString PgUser() { return qEnvironmentVariable("DELK_PG_USER"); }
QString PgPassword() { return qEnvironmentVariable("DELK_PG_PASSWORD"); }
QString PgSocket() { return qEnvironmentVariable("DELK_PG_SOCKET"); }

PgDatabase::PgDatabase()
    : name_(QStringLiteral("delk_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16))
{
    OnAdmin([this](TConnection& admin) { admin.Execute(QStringLiteral("CREATE DATABASE %1").arg(name_)); });
}

PgDatabase::~PgDatabase()
{
    try {
        PgDropDatabase(name_);
    } catch (const std::exception& e) {
        qWarning("test database %s was not dropped: %s", qPrintable(name_), e.what());
    }
}

ConnectionTarget PgDatabase::Target() const { return AdminTarget(name_); }

bool PgDatabaseExists(const QString& name)
{
    return OnAdmin([&](TConnection& admin) {
        return admin.Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {name}).toInt() > 0;
    });
}

namespace {

// The test role's client sessions of a database, but the asking one. A server
// worker (autovacuum) has backend_type 'autovacuum worker' and no user; the
// server refuses to end it, or another role's session, for the test role.
const char* OwnSessionsWhere = "backend_type = 'client backend' AND usename = current_user AND pid <> pg_backend_pid()";

} // namespace

int PgEndOwnSessions(TConnection& conn)
{
    return conn
        .Scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                               "WHERE datname = current_database() AND %1) AS ended")
                    .arg(QLatin1String(OwnSessionsWhere)))
        .toInt();
}

void PgDropDatabase(TConnection& conn, const QString& name, int attempts)
{
    const QString drop =
        QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
    const QString endOwn = QStringLiteral("SELECT COUNT(*) FROM (SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                          "WHERE datname = ? AND %1) AS ended")
                               .arg(QLatin1String(OwnSessionsWhere));
    for (int attempt = 1;; ++attempt) {
        try {
            // A terminated session ends a moment later: the DROP waits for
            // it (up to five seconds), as it does for a worker.
            conn.Scalar(endOwn, {name});
            conn.Execute(drop);
            return;
        } catch (const DelkError&) {
            if (attempt >= attempts) throw;
        }
        QThread::msleep(200);
    }
}

void PgDropDatabase(const QString& name, int attempts)
{
    OnAdmin([&](TConnection& admin) {
        if (admin.Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {name}).toInt() > 0)
            PgDropDatabase(admin, name, attempts);
    });
}

void SetServerAsDefault(const QString& database)
{
    TRegistry reg;
    reg.OpenKey(QStringLiteral("\\Software\\NARVO\\DELKTools"), true);
    reg.WriteInteger(QStringLiteral("SQLDefault"), 1);
    reg.WriteInteger(QStringLiteral("WinSec"), 0);
    reg.WriteString(QStringLiteral("SQLIP"), PgAddress());
    reg.WriteString(QStringLiteral("SQLID"), PgUser());
    reg.WriteString(QStringLiteral("SQLPassword"), PgPassword());
    reg.WriteString(QStringLiteral("SQLDatabase"), database);
}
