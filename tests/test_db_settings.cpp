// The database settings and the server connection: reading the SOFTDB tab's
// values, saving them with the password protected, the server as the default
// database on a real PostgreSQL server (login with a password, login as the
// logged-in user, creating a missing database) and the fall-back to the local
// file when the server cannot be used.
#include "app/module.h"
#include "app/module_texts.h"
#include "db/db_module.h"
#include "db/dataset.h"
#include "db/schema.h"
#include "db/logs/io_monitor_panel.h"
#include "db/logs/log_group.h"
#include "devices/identify/identity_group.h"
#include "link/device_link.h"
#include "link/port_pages.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/secret.h"
#include "support/db_fixture.h"
#include "support/panels.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTcpServer>
#include <QTimer>
#include <QUuid>
#include <QWindow>
#include <QtTest>

using namespace delk;

namespace {

const QString kKey = QStringLiteral("\\Software\\NARVO\\DELKTools");

void Store(const QVariantMap& values)
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(kKey, true));
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.value().userType() == QMetaType::Int) reg.WriteInteger(it.key(), it.value().toInt());
        else reg.WriteString(it.key(), it.value().toString());
    }
}

QString Stored(const QString& name)
{
    TRegistry reg;
    return reg.OpenKeyReadOnly(kKey) && reg.ValueExists(name) ? reg.ReadString(name) : QString();
}

QByteArray SettingsFileBytes()
{
    QFile f(TRegistry::KeyFile(kKey));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A TCP port on which nothing listens.
int ClosedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

// The test server's database as the default database, with an SQL login.
void StoreServerDefault(const PgDatabase& db)
{
    Store({{"SQLDefault", 1},
           {"WinSec", 0},
           {"SQLIP", PgAddress()},
           {"SQLID", PgUser()},
           {"SQLPassword", PgPassword()},
           {"SQLDatabase", db.Name()}});
}

// Local files in the fixture's folder: the template, and DELKDB.mdb with one department.
void InstallFilesWithDepartment(WindowFixture& fx)
{
    fx.InstallLocalDatabase();
    const QString local = fx.WorkDir() + QStringLiteral("/DELKDB.mdb");
    QFile::setPermissions(local, QFile::permissions(local) | QFileDevice::WriteOwner);
    ExecOnFile(local, {QStringLiteral("INSERT INTO DepartmentData VALUES ('3', 'Sales')")});
}

// A window made over the local files with the test server's database as
// the default database (not shown yet).
TfrmModule* ServerDefaultWindow(WindowFixture& fx, const PgDatabase& db)
{
    InstallFilesWithDepartment(fx);
    StoreServerDefault(db);
    return fx.Create();
}

// Readable and writable by its owner, by nobody else.
bool OwnerOnly(const QString& path)
{
    const QFileDevice::Permissions p = QFile::permissions(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (p & QFileDevice::ReadOwner) && (p & QFileDevice::WriteOwner) && !(p & others);
}

QString NewDatabaseName() { return QStringLiteral("delk_n_") + QUuid::createUuid().toString(QUuid::Id128).left(12); }

} // namespace

class TestDbSettings : public QObject {
    Q_OBJECT
private slots:
    void init() { LanguageIndex = 0; }

    void readSettings_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QStringList>("edits");   // IP, ID, password, database
        QTest::addColumn<bool>("serverDefault");
        QTest::addColumn<bool>("integrated");
        const QStringList defaults{"127.0.0.1", "sa", "", "NVSOFT"};
        QTest::newRow("empty key") << QVariantMap() << defaults << false << true;
        QTest::newRow("WinSec 0") << QVariantMap{{"WinSec", 0}} << defaults << false << false;
        QTest::newRow("WinSec 2") << QVariantMap{{"WinSec", 2}} << defaults << false << false;
        QTest::newRow("WinSec 1, SQLDefault 1") << QVariantMap{{"WinSec", 1}, {"SQLDefault", 1}} << defaults << true << true;
        QTest::newRow("SQLDefault 2") << QVariantMap{{"SQLDefault", 2}} << defaults << false << true;
        QTest::newRow("values and a plain password of an earlier installation")
            << QVariantMap{{"SQLIP", "10.1.1.1"}, {"SQLID", "u1"}, {"SQLPassword", "old pw"}, {"SQLDatabase", "DB1"}}
            << QStringList{"10.1.1.1", "u1", "old pw", "DB1"} << false << true;
        QTest::newRow("protected under a key this user does not have")
            << QVariantMap{{"SQLPassword", "enc1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}} << defaults << false << true;
    }
    void readSettings()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QStringList, edits);
        QFETCH(bool, serverDefault);
        QFETCH(bool, integrated);
        WindowFixture fx;
        Store(stored);
        TfrmModule* w = fx.Create();
        w->dbModule->ReadDatabaseSettings();
        QCOMPARE((QStringList{w->dbModule->edSQLIP->text(), w->dbModule->edSQLID->text(), w->dbModule->edSQLPassword->text(), w->dbModule->edSQLDatabase->text()}),
                 edits);
        QCOMPARE(w->dbModule->chkDefaultDB->isChecked(), serverDefault);
        QCOMPARE(w->dbModule->chkWinSec->isChecked(), integrated);
        QCOMPARE(w->dbModule->edSQLID->isEnabled(), !integrated);
        QCOMPARE(w->dbModule->edSQLPassword->isEnabled(), !integrated);
        QCOMPARE(w->dbModule->SQLLoginMode, integrated ? 0 : 1);
        QCOMPARE(w->dbModule->edSQLPassword->echoMode(), QLineEdit::Password);
    }

    void secretStore()
    {
        QTemporaryDir root;
        ScopedRegistryRoot settings(root.path());
        const QString stored = Secret::Protect(QStringLiteral("pässword 1"));
        QVERIFY(Secret::IsProtected(stored));
        QVERIFY(!stored.contains(QStringLiteral("password")));
        QVERIFY(stored != Secret::Protect(QStringLiteral("pässword 1")));   // a fresh nonce each time
        QCOMPARE(Secret::Unprotect(stored), QStringLiteral("pässword 1"));
        QCOMPARE(Secret::Unprotect(QStringLiteral("plain")), QStringLiteral("plain"));
        QCOMPARE(Secret::Protect(QString()), QString());
        QVERIFY(OwnerOnly(Secret::KeyFile()));
        // A changed value does not open.
        QString changed = stored;
        changed[changed.size() - 3] = changed[changed.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QVERIFY_THROWS_EXCEPTION(DelkError, Secret::Unprotect(changed));
        // A key others may read is made private again.
        QFile::setPermissions(Secret::KeyFile(), QFile::permissions(Secret::KeyFile()) | QFileDevice::ReadOther);
        QCOMPARE(Secret::Unprotect(stored), QStringLiteral("pässword 1"));
        QVERIFY(OwnerOnly(Secret::KeyFile()));
        // Another user's key (another key file) does not open it.
        QTemporaryDir other;
        TRegistry::SetRoot(other.path());
        Secret::Protect(QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(DelkError, Secret::Unprotect(stored));
    }

    void saveProtectsThePassword()
    {
        WindowFixture fx;
        Store({{"SQLPassword", "legacy-plain"}});
        TfrmModule* w = fx.Create();
        w->show();
        QCOMPARE(w->dbModule->edSQLPassword->text(), QStringLiteral("legacy-plain"));
        // Typed with blanks around: saved as typed.
        w->dbModule->edSQLIP->setText(QStringLiteral(" 10.0.0.5 "));
        w->dbModule->edSQLID->setText(QStringLiteral(" user "));
        w->dbModule->edSQLPassword->setText(QStringLiteral(" s3cret! "));
        w->dbModule->edSQLDatabase->setText(QStringLiteral(" DB1 "));
        w->dbModule->chkWinSec->setChecked(false);
        w->dbModule->chkDefaultDB->setChecked(true);
        fx.dialogs.boxes.clear();
        w->dbModule->btnSaveDBSetting->click();
        QCOMPARE(fx.dialogs.Texts(), QStringList{QStringLiteral("Reopen program is Required.")});
        QCOMPARE(fx.dialogs.boxes[0].flags, Dialogs::MbOk | Dialogs::MbIconInformation);
        QVERIFY(!w->isVisible());

        QCOMPARE(Stored(QStringLiteral("SQLIP")), QStringLiteral(" 10.0.0.5 "));
        QCOMPARE(Stored(QStringLiteral("SQLDatabase")), QStringLiteral(" DB1 "));
        QVERIFY(Secret::IsProtected(Stored(QStringLiteral("SQLPassword"))));
        const QByteArray file = SettingsFileBytes();
        QVERIFY(!file.contains("s3cret"));
        QVERIFY(!file.contains("legacy-plain"));
        QVERIFY(OwnerOnly(Secret::KeyFile()));

        // The next start reads it all back.
        TfrmModule* again = fx.Create();
        again->dbModule->ReadDatabaseSettings();
        QCOMPARE(again->dbModule->edSQLPassword->text(), QStringLiteral(" s3cret! "));
        QVERIFY(!again->dbModule->chkWinSec->isChecked());
        QVERIFY(again->dbModule->chkDefaultDB->isChecked());
    }

    void serverDownFallsBackToTheLocalFile_data()
    {
        QTest::addColumn<bool>("integrated");
        QTest::newRow("login with password") << false;
        QTest::newRow("logged-in user, create declined") << true;
    }
    void serverDownFallsBackToTheLocalFile()
    {
        QFETCH(bool, integrated);
        WindowFixture fx;
        InstallFilesWithDepartment(fx);
        Store({{"SQLDefault", 1},
               {"WinSec", integrated ? 1 : 0},
               {"SQLIP", QStringLiteral("127.0.0.1:%1").arg(ClosedPort())},
               {"SQLID", "someone"},
               {"SQLPassword", "topsecret"}});
        fx.dialogs.answers.enqueue(Dialogs::IdNo);   // "Create DB?" when asked
        TfrmModule* w = fx.Create();
        w->show();
        QStringList texts = fx.dialogs.Texts();
        if (integrated) QCOMPARE(texts.takeFirst(), QStringLiteral("Create DB?"));
        QCOMPARE(texts.size(), 1);
        // Honest: the test failed, and the local file is in use.
        QVERIFY2(texts[0].startsWith(QStringLiteral("Failure to Test DB Connection.")), qPrintable(texts[0]));
        QVERIFY(texts[0].contains(QStringLiteral("Local DB Ready")));
        QVERIFY(!fx.dialogs.Texts().join(QLatin1Char('|')).contains(QStringLiteral("DB Connection Test is OK.")));
        QVERIFY(!fx.dialogs.Texts().join(QLatin1Char('|')).contains(QStringLiteral("topsecret")));
        QVERIFY(!w->dbModule->DBConnectionString.contains(QStringLiteral("topsecret")));
        QCOMPARE(w->dbModule->labDB->text(), QStringLiteral("Local DB Ready"));
        // The existing local file kept its data, and the start went on.
        QCOMPARE(w->pnlAdd->cmbDept->itemText(0), QStringLiteral("3 : Sales"));
        QCOMPARE(w->windowTitle(), QStringLiteral("DELK Management System V0109 [20180810 AM]"));
    }

    void serverAndLocalFileMissing()
    {
        WindowFixture fx;
        Store({{"SQLDefault", 1}, {"WinSec", 0}, {"SQLIP", QStringLiteral("127.0.0.1:%1").arg(ClosedPort())}});
        TfrmModule* w = fx.Create();
        w->show();
        const QStringList texts = fx.dialogs.Texts();
        QVERIFY2(texts.size() == 2, qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts[0].startsWith(QStringLiteral("Failure to Test DB Connection.")));
        QCOMPARE(fx.dialogs.boxes[0].flags, Dialogs::MbOk | Dialogs::MbIconStop);
        QCOMPARE(texts[1], QStringLiteral("Open Source Database error!"));
        QVERIFY(!QFile::exists(fx.WorkDir() + QStringLiteral("/DELKDB.mdb")));
    }

    void serverAsDefaultDatabase()
    {
        REQUIRE_PG();
        PgDatabase db;
        WindowFixture fx;
        InstallFilesWithDepartment(fx);
        // Blanks around the values are ignored by the test.
        Store({{"SQLDefault", 1},
               {"WinSec", 0},
               {"SQLIP", QLatin1Char(' ') + PgAddress() + QLatin1Char(' ')},
               {"SQLID", PgUser() + QLatin1Char(' ')},
               {"SQLPassword", PgPassword()},
               {"SQLDatabase", QLatin1Char(' ') + db.Name()}});
        TfrmModule* w = fx.Create();
        w->show();
        QCOMPARE(fx.dialogs.Texts(), QStringList{QStringLiteral("DB Connection Test is OK.")});
        QCOMPARE(w->dbModule->labDB->text(), QStringLiteral("SQL DB Ready"));
        QCOMPARE(w->dbModule->adoConn->engine(), Engine::PostgreSQL);
        QVERIFY(!w->dbModule->DBConnectionString.contains(PgPassword()));
        // The server database was brought up from the local file, with its rows.
        TConnection check("check");
        check.SetTarget(db.Target());
        QCOMPARE(check.TableNames().size(), WorkingSchema().size());
        QCOMPARE(check.Scalar(QStringLiteral("SELECT COUNT(*) FROM CardData")).toInt(), CardSlotCount);
        QCOMPARE(w->pnlAdd->cmbDept->itemText(0), QStringLiteral("3 : Sales"));
        QCOMPARE(w->pnlAutoAddCard->dbgAutoAddCard->model()->rowCount(), CardSlotCount);
        check.Close();
        // Device registration and lookup on the server compare endpoints without case.
        w->pcPort->cmbTcpServerIP->setEditText(QStringLiteral("Gate.Local"));
        w->pcPort->edTcpServerPort->setText(QStringLiteral("5001"));
        w->gbCommon->pnDeviceID->setText(QStringLiteral("4"));
        w->gbCommon->edtDeviceName->setText(QStringLiteral("Door"));
        w->gbLog->btnUpdateDoorNameClick();
        QCOMPARE(w->gbLog->CurrentDeviceNo, 1);
        // The same endpoint written in another case is the same device, not a second one.
        w->pcPort->cmbTcpServerIP->setEditText(QStringLiteral("gate.LOCAL"));
        w->gbLog->CurrentDeviceNo = 0;
        w->gbLog->btnUpdateDoorNameClick();
        QCOMPARE(w->gbLog->CurrentDeviceNo, 1);
        w->dbModule->CloseWorkingDatabase();
    }

    // The server as the default database with a local file of an earlier
    // version (no DeviceUnit, IOData without Shown and CardID): the local file
    // is brought up to date from the template before it seeds the server, so
    // the server gets every table and column, and no box but the connection
    // test's; registration and the monitor work on it. Without the template
    // the box says that the local file could not be brought up to date.
    void serverFromLocalFileOfEarlierVersion_data()
    {
        QTest::addColumn<bool>("withTemplate");
        QTest::newRow("template") << true;
        QTest::newRow("no template") << false;
    }
    void serverFromLocalFileOfEarlierVersion()
    {
        QFETCH(bool, withTemplate);
        REQUIRE_PG();
        PgDatabase db;
        WindowFixture fx;
        InstallFilesWithDepartment(fx);
        const QString local = fx.WorkDir() + QStringLiteral("/DELKDB.mdb");
        QList<ColumnInfo> ioColumns;
        for (const TableDefinition& t : WorkingSchema())
            if (t.name == QLatin1String("IOData")) ioColumns = t.columns.mid(0, 8);
        ExecOnFile(local, {QStringLiteral("DROP TABLE DeviceUnit"), QStringLiteral("DROP TABLE IOData"),
                           CreateTableStatement(Engine::SQLite, QStringLiteral("IOData"), ioColumns),
                           QStringLiteral("INSERT INTO IOData (DeviceNo, DoorNo, HolderNo, IODate, IOTime, IOStatus) "
                                          "VALUES (1, '1', '00000000ABCD0001', '2018/06/25 ', '13:45:10', '0001')")});
        if (!withTemplate) QVERIFY(QFile::remove(fx.WorkDir() + QStringLiteral("/NVSource.mdb")));
        StoreServerDefault(db);
        TfrmModule* w = fx.Create();
        w->show();
        const QStringList texts = fx.dialogs.Texts();
        QCOMPARE(w->dbModule->labDB->text(), QStringLiteral("SQL DB Ready"));
        TConnection check("check");
        check.SetTarget(db.Target());
        const auto ioColumnNames = [](TConnection& c) {
            QStringList names;
            for (const ColumnInfo& col : c.Columns(c.engine() == Engine::PostgreSQL ? QStringLiteral("iodata") : QStringLiteral("IOData")))
                names << col.name.toLower();
            return names;
        };
        if (!withTemplate) {
            QCOMPARE(texts.size(), 2);
            QVERIFY2(texts[1].startsWith(QStringLiteral("The local file DELKDB.mdb could not be brought up to date from "
                                                        "NVSource.mdb (")),
                     qPrintable(texts[1]));
            QVERIFY(!check.TableNames().contains(QStringLiteral("deviceunit")));
            check.Close();
            w->dbModule->CloseWorkingDatabase();
            return;
        }
        QCOMPARE(texts, QStringList{QStringLiteral("DB Connection Test is OK.")});
        QCOMPARE(check.TableNames().size(), WorkingSchema().size());
        QVERIFY(ioColumnNames(check).contains(QStringLiteral("shown")));
        QVERIFY(ioColumnNames(check).contains(QStringLiteral("cardid")));
        QCOMPARE(check.Scalar(QStringLiteral("SELECT COUNT(*) FROM iodata WHERE shown = 0")).toInt(), 1);
        check.Close();
        // The local file is up to date too.
        TConnection file("file");
        file.SetTarget(LocalFileTarget(local, ConnectionTarget::FileAccess::ReadOnly));
        QVERIFY(file.TableNames().contains(QStringLiteral("DeviceUnit")));
        QVERIFY(ioColumnNames(file).contains(QStringLiteral("shown")));
        file.Close();
        // Registration and the monitor work on the server.
        w->gbCommon->pnDeviceID->setText(QStringLiteral("4"));
        w->gbLog->btnUpdateDoorNameClick();
        QCOMPARE(w->gbLog->CurrentDeviceNo, 1);
        w->gbLog->btnShowIO->click();
        QCOMPARE(fx.dialogs.Texts().size(), 1);
        QCOMPARE(w->pnlIOMonitor->findChild<QTableView*>(QStringLiteral("dbgIOMonitor"))->model()->rowCount(), 1);
        w->dbModule->CloseWorkingDatabase();
    }

    // The show steps on the server wait on it (the connection test, the
    // statements, the index builds): they run with the window on the screen,
    // which handles its events once the server connection stands, before the
    // test's box, and between the steps after the upgrade, and counts as
    // busy (a close or a port open is carried out once the steps end) while
    // it does.
    void serverStartHandlesEventsBetweenSteps()
    {
        REQUIRE_PG();
        PgDatabase db;
        WindowFixture fx;
        TfrmModule* w = ServerDefaultWindow(fx, db);
        // Boxes shown so far, whether the window was busy and on the screen,
        // and the database label, each time the window handled its events in
        // the show steps once the label was set.
        QStringList seen;
        bool showing = true;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const QString label = w->dbModule->labDB->text();
            if (!showing || (label.isEmpty() && !w->Link->Busy())) return;   // not yet in the steps
            const bool onScreen = w->windowHandle() && w->windowHandle()->isVisible();
            seen << QStringLiteral("%1|%2|%3|%4")
                        .arg(fx.dialogs.boxes.size())
                        .arg(w->Link->Busy() ? "busy" : "idle", onScreen ? "shown" : "hidden", label);
        });
        timer.start();
        w->show();
        showing = false;
        const QString all = seen.join(QLatin1Char(','));
        // No verdict before there is one: the label stays empty while the
        // connection is tested (its box still to come), never "DB Not Ready".
        QVERIFY2(seen.contains(QStringLiteral("0|busy|shown|")), qPrintable(all));
        QVERIFY2(seen.filter(ModuleText(373)).isEmpty(), qPrintable(all));
        QCOMPARE(seen.last(), QStringLiteral("1|busy|shown|SQL DB Ready"));
        QVERIFY2(seen.filter(QStringLiteral("|idle|")).isEmpty() && seen.filter(QStringLiteral("|hidden|")).isEmpty(),
                 qPrintable(all));
        QVERIFY(!w->Link->Busy());
        QCOMPARE(fx.dialogs.Texts(), QStringList{QStringLiteral("DB Connection Test is OK.")});
        w->dbModule->CloseWorkingDatabase();
    }

    // With the server as default a language switch tests the connection
    // again (its box in the new language) and brings the server database up
    // to date again: a table lost meanwhile is made anew from the local file.
    void languageSwitchReopensTheServer()
    {
        REQUIRE_PG();
        PgDatabase db;
        WindowFixture fx;
        TfrmModule* w = ServerDefaultWindow(fx, db);
        w->show();
        QCOMPARE(fx.dialogs.Texts(), QStringList{QStringLiteral("DB Connection Test is OK.")});
        {
            TConnection setup("setup");
            setup.SetTarget(db.Target());
            setup.Execute(QStringLiteral("DROP TABLE departmentdata"));
        }
        w->mnuTraditional->trigger();
        QCOMPARE(fx.dialogs.Texts(),
                 (QStringList{QStringLiteral("DB Connection Test is OK."), QStringLiteral("DB連線測試成功。")}));
        QCOMPARE(w->dbModule->labDB->text(), ModuleTextIn(372, 2));
        QCOMPARE(w->dbModule->adoConn->engine(), Engine::PostgreSQL);
        QCOMPARE(w->pnlAdd->cmbDept->itemText(0), QStringLiteral("3 : Sales"));
        w->dbModule->CloseWorkingDatabase();
    }

    // The label names a database only once it has been brought up to date:
    // a start whose upgrade fails leaves "DB Not Ready", never "SQL DB Ready".
    void failedUpgradeLeavesTheLabelNotReady()
    {
        REQUIRE_PG();
        PgDatabase db;
        {
            TConnection setup("setup");
            setup.SetTarget(db.Target());
            setup.Execute(QStringLiteral("CREATE TABLE \"CardData\" (CardNo INT)"));
        }
        WindowFixture fx;
        TfrmModule* w = ServerDefaultWindow(fx, db);
        w->show();
        const QStringList texts = fx.dialogs.Texts();
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0], QStringLiteral("DB Connection Test is OK."));
        QVERIFY2(texts[1].startsWith(QStringLiteral("Converter Database error!")) && texts[1].contains(QStringLiteral("\"CardData\"")),
                 qPrintable(texts[1]));
        QCOMPARE(w->dbModule->labDB->text(), QStringLiteral("DB Not Ready"));
        w->dbModule->CloseWorkingDatabase();
    }

    // TLS is required for a server on another computer, not for the local
    // socket or a loopback address; the setting may relax it.
    void tlsForServersElsewhere_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("integrated");
        QTest::addColumn<bool>("allowPlainText");
        QTest::addColumn<bool>("required");
        QTest::newRow("loopback") << "127.0.0.1:5432" << false << false << false;
        QTest::newRow("other loopback address") << "127.0.0.2" << false << false << false;
        QTest::newRow("IPv6 loopback") << "[::1]:5432" << false << false << false;
        QTest::newRow("localhost") << "localhost" << false << false << false;
        QTest::newRow("local socket") << "" << true << false << false;
        QTest::newRow("address elsewhere") << "192.168.1.20,5432" << false << false << true;
        QTest::newRow("name elsewhere, logged-in user") << "db.example.com" << true << false << true;
        QTest::newRow("relaxed by the setting") << "192.168.1.20" << false << true << false;
    }
    void tlsForServersElsewhere()
    {
        QFETCH(QString, address);
        QFETCH(bool, integrated);
        QFETCH(bool, allowPlainText);
        QFETCH(bool, required);
        const ConnectionTarget t = ServerTarget(address, QStringLiteral("sa"), QStringLiteral("pw"),
                                                QStringLiteral("NVSOFT"), integrated, allowPlainText);
        QCOMPARE(t.requireTls, required);
        QCOMPARE(t.ConnectOptions().split(QLatin1Char(';')).contains(QStringLiteral("sslmode=require")), required);
    }

    // The requirement reaches the driver: the test server speaks no TLS, so
    // a login that requires it is refused before any password is sent.
    void tlsRequirementReachesTheDriver()
    {
        REQUIRE_PG();
        PgDatabase db;
        ConnectionTarget target = db.Target();
        target.requireTls = true;
        TConnection conn("adoConn");
        conn.SetTarget(target);
        try {
            conn.Open();
            QFAIL("a server without TLS was accepted");
        } catch (const DelkError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("SSL"), Qt::CaseInsensitive), qPrintable(e.text()));
        }
        target.requireTls = false;
        conn.SetTarget(target);
        conn.Open();
    }

    void missingServerDatabase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("created");
        QTest::newRow("plain name") << NewDatabaseName() << true;
        QTest::newRow("name with a blank") << QStringLiteral("delk bad") << false;
        QTest::newRow("name with a quote") << QStringLiteral("delk\"x") << false;
        QTest::newRow("name starting with a digit") << QStringLiteral("1delk") << false;
    }
    void missingServerDatabase()
    {
        QFETCH(QString, name);
        QFETCH(bool, created);
        REQUIRE_PG();
        WindowFixture fx;
        fx.InstallLocalDatabase();
        TfrmModule* w = fx.Create();
        w->dbModule->edSQLIP->setText(PgAddress());
        w->dbModule->chkWinSec->setChecked(false);
        w->dbModule->edSQLID->setText(PgUser());
        w->dbModule->edSQLPassword->setText(PgPassword());
        w->dbModule->edSQLDatabase->setText(name);
        w->dbModule->btnTestMSSQL->click();
        // A login with a password creates without asking.
        QCOMPARE(PgDatabaseExists(name), created);
        QCOMPARE(fx.dialogs.boxes.size(), 1);
        QCOMPARE(fx.dialogs.boxes[0].text.startsWith(QStringLiteral("DB Connection Test is OK.")), created);
        QCOMPARE(w->dbModule->labDB->text(), created ? QStringLiteral("SQL DB Ready") : QStringLiteral("Local DB Ready"));
        w->dbModule->CloseWorkingDatabase();
        if (created) PgDropDatabase(name);
    }

    void loggedInUserThroughTheSocket_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("create") << int(Dialogs::IdYes);
        QTest::newRow("do not create") << int(Dialogs::IdNo);
    }
    void loggedInUserThroughTheSocket()
    {
        QFETCH(int, answer);
        REQUIRE_PG();
        // The logged-in user's login goes through the server's socket folder.
        qputenv("PGHOST", PgSocket().toLocal8Bit());
        const QString name = NewDatabaseName();
        WindowFixture fx;
        fx.InstallLocalDatabase();
        TfrmModule* w = fx.Create();
        w->dbModule->edSQLIP->setText(PgAddress());
        w->dbModule->edSQLDatabase->setText(name);
        fx.dialogs.answers.enqueue(answer);
        w->dbModule->btnTestMSSQL->click();
        const QStringList texts = fx.dialogs.Texts();
        QCOMPARE(texts.value(0), QStringLiteral("Create DB?"));
        QCOMPARE(fx.dialogs.boxes[0].flags, Dialogs::MbYesNo | Dialogs::MbIconQuestion);
        const bool created = answer == Dialogs::IdYes;
        QCOMPARE(texts.value(1).startsWith(QStringLiteral("DB Connection Test is OK.")), created);
        QCOMPARE(w->dbModule->adoConn->engine(), created ? Engine::PostgreSQL : Engine::SQLite);
        if (created) {
            QVERIFY(w->dbModule->adoConn->Target().user.isEmpty() && w->dbModule->adoConn->Target().host.isEmpty());
            // Dropped by its owner, the logged-in user.
            w->dbModule->adoConn->SetTarget(ServerTarget(PgAddress(), QString(), QString(), QStringLiteral("postgres"), true));
            PgDropDatabase(*w->dbModule->adoConn, name);
        }
        w->dbModule->CloseWorkingDatabase();
        qunsetenv("PGHOST");
    }
};

QTEST_MAIN(TestDbSettings)
#include "test_db_settings.moc"
