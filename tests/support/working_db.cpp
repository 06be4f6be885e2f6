#include "working_db.h"

#include "db/upgrade.h"
#include "platform/errors.h"

#include <QFile>
#include <QTest>

using namespace delk;

void AddEngineRows()
{
    QTest::addColumn<bool>("postgres");
    QTest::newRow("sqlite") << false;
    QTest::newRow("postgres") << true;
}

WorkingDatabase::WorkingDatabase(bool postgres, const QString& folder)
{
    if (postgres) {
        pg_ = std::make_unique<PgDatabase>();
        conn.SetTarget(pg_->Target());
        TConnection source("adcMain");
        source.SetTarget(LocalFileTarget(TemplatePath(), ConnectionTarget::FileAccess::ReadOnly));
        QString why;
        if (!UpgradeDatabase(source, conn, &why)) throw DelkError(why);
        return;
    }
    const QString path = folder.isEmpty() ? dir_.filePath(QStringLiteral("DELKDB.mdb"))
                                          : folder + QStringLiteral("/DELKDB.mdb");
    if (!QFile::copy(TemplatePath(), path)) throw DelkError(QStringLiteral("cannot copy the template to ") + path);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    conn.SetTarget(LocalFileTarget(path, ConnectionTarget::FileAccess::ReadWrite));
}

WorkingDatabase::~WorkingDatabase() { conn.Close(); }

void WorkingDatabase::Exec(const QStringList& statements)
{
    for (const QString& s : statements) conn.Execute(s);
}

QVariant WorkingDatabase::Value(const QString& sql, const QVariantList& params) { return conn.Scalar(sql, params); }
