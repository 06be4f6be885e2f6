/*
 * Builds a working database for tests and runs a rival connection against it. A local file is
 * copied from the template, while a PostgreSQL database is filled by the upgrade with the template
 * as its read-only source. SecondProgram then works on the same target from its own thread, so a
 * test can hold a transaction on conn, see the rival under way, end the transaction and call
 * Finish() before reading error.
 */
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
    // QFile::copy carries the template's permissions over, so a read-only template would otherwise
    // give a copy that cannot be written.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    conn.SetTarget(LocalFileTarget(path, ConnectionTarget::FileAccess::ReadWrite));
}

// conn is declared before dir_ and pg_ and so destroyed after them; closing it here ends its use
// of the database first.
WorkingDatabase::~WorkingDatabase() { conn.Close(); }

void WorkingDatabase::Exec(const QStringList& statements)
{
    for (const QString& s : statements) conn.Execute(s);
}

QVariant WorkingDatabase::Value(const QString& sql, const QVariantList& params) { return conn.Scalar(sql, params); }

SecondProgram::SecondProgram(WorkingDatabase& db, std::function<void(TConnection&)> work) : db_(db)
{
    thread_.reset(QThread::create([this, work = std::move(work)] {
        TConnection conn("secondProgram");
        conn.SetTarget(db_.conn.Target());
        try {
            if (conn.engine() == Engine::PostgreSQL) pid_ = conn.Scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
            started_ = true;
            work(conn);
        } catch (const DelkError& e) {
            error = e.text();
        }
        started_ = true;
        conn.Close();
    }));
    thread_->start();
}

// Waits without limit, so a lock the work needs must be released before this runs.
SecondProgram::~SecondProgram() { thread_->wait(); }

bool SecondProgram::WaitsForTheFirst()
{
    const bool server = db_.conn.engine() == Engine::PostgreSQL;
    // 3000 rounds of 10 ms give up after 30 seconds at the least.
    for (int i = 0; i < 3000 && !thread_->isFinished(); ++i) {
        QThread::msleep(10);
        // pid_ stays 0 until the second session has reported its backend.
        if (server && pid_
            && db_.Value(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ? AND wait_event_type = 'Lock'"),
                         {int(pid_)})
                       .toInt()
                   == 1)
            return true;
        if (!server && started_) {
            QThread::msleep(200);
            return true;
        }
    }
    return false;
}

bool SecondProgram::Finish() { return thread_->wait(60000); }
