#include "db_fixture.h"

#include "platform/registry.h"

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

PgDatabase::~PgDatabase() { PgDropDatabase(name_); }

ConnectionTarget PgDatabase::Target() const { return AdminTarget(name_); }

bool PgDatabaseExists(const QString& name)
{
    return OnAdmin([&](TConnection& admin) {
        return admin.Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {name}).toInt() > 0;
    });
}

void PgDropDatabase(const QString& name)
{
    OnAdmin([&](TConnection& admin) {
        if (admin.Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {name}).toInt() > 0)
            admin.Execute(QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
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
