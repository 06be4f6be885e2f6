// The working database in the show steps: opening it and bringing it up to
// date.
#include "app/long_task.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "db/dataset.h"
#include "db/pg_statement.h"
#include "db/db_module.h"
#include "db/panels/card_view_panel.h"
#include "db/query_support.h"
#include "db/upgrade.h"
#include "db/working_db.h"
#include "platform/dialogs.h"
#include "platform/errors.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QDir>
#include <QLockFile>
#include <QFileInfo>
#include <QLabel>

using namespace delk;

namespace {

const QString kLocalDatabase = QStringLiteral("DELKDB.mdb");
const QString kTemplateDatabase = QStringLiteral("NVSource.mdb");

// Texts of the database start that are English in every language.
void StopMessage(const QString& text)
{
    Dialogs::MessageBox(text, Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconStop);
}

} // namespace

void TDbModule::CloseWorkingDatabase()
{
    adoConn->Close();
    adcMain->Close();
}

bool TDbModule::OpenWorkingDatabase()
{
    const QString local = QDir::current().filePath(kLocalDatabase);
    const bool serverDefault = chkDefaultDB->isChecked();
    if (!serverDefault && !QFileInfo::exists(local)) {
        labDB->setText(ModuleText(373));
        adoConn->Clear(ModuleText(RowNoLocalDatabase).arg(kLocalDatabase, QDir::toNativeSeparators(QDir::currentPath())));
        return true;
    }
    // A second instance on the same folder works without a database and says
    // why, instead of waiting on the other one's locks and failing the upgrade.
    qint64 holder = 0;
    if (!serverDefault && !HoldLocalDatabase(local, &holder)) {
        labDB->setText(ModuleText(373));
        adoConn->Clear(ModuleText(RowDatabaseHeldElsewhere).arg(holder).arg(kLocalDatabase));
        return true;
    }
    if (serverDefault) btnTestMSSQLClick();
    else adoConn->SetTarget(LocalFileTarget(local, ConnectionTarget::FileAccess::ReadWrite));
    if (!BringWorkingDatabaseUpToDate(*w_)) return false;
    w_->pnlCardView->btnHolderCardClick();
    return true;
}

bool TDbModule::HoldLocalDatabase(const QString& path, qint64* holder)
{
    const QString lockPath = path + QStringLiteral(".lock");
    if (localLock_ && localLock_->isLocked() && localLock_->fileName() == lockPath) return true;
    auto lock = std::make_unique<QLockFile>(lockPath);
    // Stale only when its process has gone (after a crash), never by age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        localLock_ = std::move(lock);
        return true;
    }
    if (lock->error() != QLockFile::LockFailedError) return true;   // no lock file can be made here
    QString host, application;
    if (!lock->getLockInfo(holder, &host, &application)) *holder = 0;
    return false;
}

// In server mode the local file is the server's source: before it seeds the
// server it is brought up to date from the template, as the local mode does at
// every start, so that every table and column a newer version adds reaches
// the server (a file of an earlier version lacks DeviceUnit, IOData.Shown, ...).
// A program working on that file in local mode holds it (and brought it up to
// date at its own start); it is then left alone. What the run left undone, or
// why it could not run, goes into notes for the start's box.
static void BringLocalSourceUpToDate(const QString& local, const UpgradeProgress& progress, QStringList* notes)
{
    const QString templ = QDir::current().filePath(kTemplateDatabase);
    QLockFile lock(local + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) return;
    TConnection source("adcTemplate");
    TConnection file("adcLocalFile");
    QString why;
    UpgradeReport report;
    bool upgraded = false;
    try {
        source.SetTarget(LocalFileTarget(templ, ConnectionTarget::FileAccess::ReadOnly));
        file.SetTarget(LocalFileTarget(local, ConnectionTarget::FileAccess::ReadWrite));
        upgraded = UpgradeDatabase(source, file, &why, &report, progress);
    } catch (const DelkError& e) {
        why = e.text();
    }
    file.Close();
    source.Close();
    if (!upgraded)
        *notes << ModuleText(RowLocalSourceNotUpgraded).arg(kLocalDatabase, kTemplateDatabase, why);
    else if (!report.IsEmpty())
        *notes << ModuleText(RowLocalSourceUpgradeLeft).arg(kLocalDatabase, kTemplateDatabase) + QLatin1Char('\n')
                      + report.Lines().join(QLatin1Char('\n'));
}

bool BringWorkingDatabaseUpToDate(TfrmModule& window)
{
    TDbModule& w = *window.dbModule;
    // No verdict until there is one: readiness once the upgrade has
    // succeeded, "not ready" when it failed.
    w.labDB->clear();
    // The upgrade's source: the local file for the server, the template for
    // the local file. A connection that could not be set up has the local
    // file as its source, whose absence the start reports.
    w.adoSource->Close();
    const bool local = w.adoConn->engine() == Engine::SQLite;
    const QString source = QDir::current().filePath(local ? kTemplateDatabase : kLocalDatabase);

    // A long copy shows where it is and lets the window repaint, also while
    // the server stores a piece or builds an index; the user's input waits
    // until the database is ready. A new step (a table, an index) is always
    // shown, the rows of one at most every 100 ms.
    QElapsedTimer shown;
    shown.start();
    QString step;
    const UpgradeProgress progress = [&](const QString& table, qint64 done, qint64 total) {
        if (table != step || shown.elapsed() >= 100) {
            step = table;
            shown.restart();
            w.labDB->setText(ModuleText(RowUpgrading).arg(table, QString::number(done), QString::number(total)));
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    QString why;
    UpgradeReport report;
    QStringList localNotes;
    bool upgraded = false;
    if (!local && QFileInfo::exists(source)) {
        const LongTask busy(*window.Link);
        BringLocalSourceUpToDate(source, progress, &localNotes);
    }
    try {
        w.adcMain->SetTarget(LocalFileTarget(source, ConnectionTarget::FileAccess::ReadOnly));
        w.adcMain->Open();
    } catch (const DelkError&) {
        StopMessage(QStringLiteral("Open Source Database error!"));
        return false;
    }
    {
        const LongTask busy(*window.Link);
        const ServerWaitTicks ticks([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        upgraded = UpgradeDatabase(*w.adcMain, *w.adoConn, &why, &report, progress);
    }
    w.adcMain->Close();
    if (!upgraded) {
        w.labDB->setText(ModuleText(373));
        StopMessage(QStringLiteral("Converter Database error!") + (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why));
        return false;
    }
    w.labDB->setText(ModuleText(w.adoConn->engine() == Engine::PostgreSQL ? 372 : 371));
    QStringList said = localNotes;
    if (!report.IsEmpty()) said << report.Text();
    if (!said.isEmpty())
        Dialogs::MessageBox(said.join(QStringLiteral("\n\n")), Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconWarning);
    return true;
}

