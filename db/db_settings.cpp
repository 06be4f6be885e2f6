// The database settings of the SOFTDB tab: reading and saving them, the
// server connection test with its offer to create a missing database, and
// the reconnection that falls back to the local file.
#include "app/module.h"
#include "db/db_module.h"
#include "app/module_texts.h"
#include "db/dataset.h"
#include "db/pg_statement.h"
#include "db/query_support.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/secret.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

using namespace delk;

namespace {

const QString kDatabaseKey = QStringLiteral("\\Software\\NARVO\\DELKTools");

QString StringOr(const TRegistry& reg, const QString& name, const QString& fallback)
{
    return reg.ValueExists(name) ? reg.ReadString(name) : fallback;
}

bool IntegerIs(const TRegistry& reg, const QString& name, int wanted)
{
    try {
        return reg.ReadInteger(name) == wanted;
    } catch (const DelkError&) {
        return false;   // missing or not a number
    }
}

// The SQLAllowPlainText setting: 1 lets a server on another computer be
// reached without TLS, which sends the password in clear (see README).
bool PlainTextAllowed()
{
    try {
        TRegistry reg;
        return reg.OpenKeyReadOnly(kDatabaseKey) && IntegerIs(reg, QStringLiteral("SQLAllowPlainText"), 1);
    } catch (const DelkError&) {
        return false;
    }
}

} // namespace

void TDbModule::ReadDatabaseSettings()
{
    TRegistry reg;
    try {
        if (!reg.OpenKey(kDatabaseKey, true)) return;
        edSQLIP->setText(StringOr(reg, QStringLiteral("SQLIP"), QStringLiteral("127.0.0.1")));
        edSQLID->setText(StringOr(reg, QStringLiteral("SQLID"), QStringLiteral("sa")));
        QString password;
        try {
            // A plain value left by an earlier installation reads as it is.
            password = Secret::Unprotect(StringOr(reg, QStringLiteral("SQLPassword"), QString()));
        } catch (const DelkError&) {
            // Protected under a key this user does not have: start empty.
        }
        edSQLPassword->setText(password);
        edSQLDatabase->setText(StringOr(reg, QStringLiteral("SQLDatabase"), QStringLiteral("NVSOFT")));
        chkDefaultDB->setChecked(IntegerIs(reg, QStringLiteral("SQLDefault"), 1));
        chkWinSec->setChecked(!reg.ValueExists(QStringLiteral("WinSec")) || IntegerIs(reg, QStringLiteral("WinSec"), 1));
    } catch (const DelkError&) {
        // An unreadable settings file leaves the tab as it is.
    }
}

void TDbModule::chkWinSecClick()
{
    const bool integrated = chkWinSec->isChecked();
    SQLLoginMode = integrated ? 0 : 1;
    edSQLPassword->setEnabled(!integrated);
    edSQLID->setEnabled(!integrated);
}

void TDbModule::btnTestMSSQLClick()
{
    SQLServerAddress = TrimBlanks(edSQLIP->text());
    SQLLoginPassword = TrimBlanks(edSQLPassword->text());
    SQLLoginID = TrimBlanks(edSQLID->text());
    SQLDatabaseName = TrimBlanks(edSQLDatabase->text());
    const bool integrated = SQLLoginMode == 0;
    const ConnectionTarget server =
        ServerTarget(SQLServerAddress, SQLLoginID, SQLLoginPassword, SQLDatabaseName, integrated, PlainTextAllowed());

    adoConn->SetTarget(server);
    DBConnectionString = server.Describe();
    try {
        adoConn->Open();
        ServerWaitTicks::Tick();
        adoConn->Close();
    } catch (const DelkError&) {
        // The integrated login asks first; the other creates without asking.
        const bool create = !integrated || Dialogs::MessageBox(QStringLiteral("Create DB?"), Dialogs::MessageCaption(),
                                                               Dialogs::MbYesNo | Dialogs::MbIconQuestion) == Dialogs::IdYes;
        if (create) CreateServerDatabase();
    }
    adoConn->SetTarget(server);
    DBConnectionString = server.Describe();
    ReopenDatabase();
}

void TDbModule::CreateServerDatabase()
{
    // Only a plain name is ever put into the statement.
    if (!IsPlainIdentifier(SQLDatabaseName)) return;
    ConnectionTarget maintenance = adoConn->Target();
    maintenance.database = MaintenanceDatabase(Engine::PostgreSQL);
    try {
        adoConn->SetTarget(maintenance);
        adoDB->Close();
        adoDB->ClearSQL();
        adoDB->AddSQL(CreateDatabaseStatement(Engine::PostgreSQL, SQLDatabaseName));
        adoDB->SetParams({});
        adoDB->ExecSQL();
    } catch (const DelkError&) {
        // The reconnection that follows reports what state the server is in.
    }
    adoConn->Close();
}

void TDbModule::ReopenDatabase()
{
    const QString caption = Dialogs::MessageCaption();
    // A new connection: no verdict while it is tested (a "not ready" behind
    // the test's own box would be one); labDB names the database once it has
    // been brought up to date, or says that it is not ready.
    labDB->clear();
    QString serverError;
    try {
        adoConn->Close();
        adoConn->Open();
        ServerWaitTicks::Tick();
        // labDB names the database once it has been brought up to date.
        Dialogs::MessageBox(ModuleText(390), caption, Dialogs::MbOk | Dialogs::MbIconInformation);
        return;
    } catch (const DelkError& e) {
        serverError = e.text();
    }

    // The server cannot be used: the local file instead, made from the
    // template when it does not exist (an existing file is never replaced).
    const QString local = QDir::current().filePath(QStringLiteral("DELKDB.mdb"));
    try {
        if (!QFile::exists(local) && QFile::copy(QDir::current().filePath(QStringLiteral("NVSource.mdb")), local))
            QFile::setPermissions(local, QFile::permissions(local) | QFileDevice::WriteOwner);
        DBFolder = QDir::currentPath();
        adoConn->SetTarget(LocalFileTarget(local, ConnectionTarget::FileAccess::ReadWrite));
        DBConnectionString = adoConn->Target().Describe();
        adoConn->Open();
    } catch (const DelkError& e) {
        adoConn->Clear(e.text());
        labDB->setText(ModuleText(373));
        Dialogs::MessageBox(ModuleText(391) + QStringLiteral("\n\n") + serverError + QLatin1Char('\n') + e.text(), caption,
                            Dialogs::MbOk | Dialogs::MbIconStop);
        return;
    }
    // Say that the server test failed and which database is in use instead.
    Dialogs::MessageBox(ModuleText(391) + QStringLiteral("\n\n") + serverError + QStringLiteral("\n\n") + ModuleText(371),
                        caption, Dialogs::MbOk | Dialogs::MbIconWarning);
}

void TDbModule::btnSaveDBSettingClick()
{
    try {
        TRegistry reg;
        if (reg.OpenKey(kDatabaseKey, true)) {
            reg.WriteInteger(QStringLiteral("WinSec"), chkWinSec->isChecked() ? 1 : 0);
            reg.WriteInteger(QStringLiteral("SQLDefault"), chkDefaultDB->isChecked() ? 1 : 0);
            reg.WriteString(QStringLiteral("SQLIP"), edSQLIP->text());
            reg.WriteString(QStringLiteral("SQLID"), edSQLID->text());
            reg.WriteString(QStringLiteral("SQLPassword"), Secret::Protect(edSQLPassword->text()));
            reg.WriteString(QStringLiteral("SQLDatabase"), edSQLDatabase->text());
        }
    } catch (const DelkError&) {
        // A failed write ends the writing; the notice and the close still follow.
    }
    Dialogs::MessageBox(ModuleText(392), Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconInformation);
    w_->close();
}
