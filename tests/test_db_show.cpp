// The database part of the window's show steps, with the current directory
// set to a temporary folder: the three database states, the card slots and
// their flags, the department lists, the card editors, the grids' wheel, the
// realtime polling switch and the registration of a linked device.
#include "app/form_helpers.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "app/shape.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/panels/dept_panel.h"
#include "db/panels/holder_panel.h"
#include "db/repo/devices.h"
#include "db/schema.h"
#include "devices/identify/identity.h"
#include "devices/identify/identity_group.h"
#include "link/port_pages.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "support/db_fixture.h"
#include "support/panels.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

using namespace delk;

namespace {

// The caption the window carries before the show steps have run to their end. A full start
// replaces it with the V0109 caption, so a test that still finds this one knows that the steps
// stopped early.
const QString kDesignedCaption = QStringLiteral("DELK Management System V0106 [20180612]");

QString LocalDb(const WindowFixture& fx) { return fx.WorkDir() + QStringLiteral("/DELKDB.mdb"); }

// The template as DELKDB.mdb, with the statements run on it (and no NVSource.mdb).
void LocalDbWith(WindowFixture& fx, const QStringList& statements)
{
    // QFile::copy refuses to overwrite, so this helper works once per fixture and only while no
    // DELKDB.mdb is there. A failed QVERIFY leaves just this helper: the failure is recorded, but
    // the calling test carries on.
    QVERIFY(QFile::copy(TemplatePath(), LocalDb(fx)));
    // The copy can inherit a read-only mode from the template. Owner write is added to the bits it
    // already has, because the statements below and later the window must write to the file.
    QFile::setPermissions(LocalDb(fx), QFile::permissions(LocalDb(fx)) | QFileDevice::WriteOwner);
    ExecOnFile(LocalDb(fx), statements);
}

// Puts the template in place under the name of the source database. Tests call it before the
// window is shown, since without that file the steps end with "Open Source Database error!", as
// templateMissing shows.
void InstallTemplate(WindowFixture& fx)
{
    QVERIFY(QFile::copy(TemplatePath(), fx.WorkDir() + QStringLiteral("/NVSource.mdb")));
}

// The text is pasted straight after FROM, so it is a table name with an optional WHERE clause,
// such as "CardData WHERE CardNo = 2". The count comes from the file itself and not from what the
// window displays.
int CountOn(const WindowFixture& fx, const QString& where)
{
    return ValueOnFile(LocalDb(fx), QStringLiteral("SELECT COUNT(*) FROM ") + where).toInt();
}

// Keeps the display order, so comparing the result with a list checks the order and the number of
// items as well as their texts.
QStringList Items(const QComboBox* c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    return items;
}

// Sends a wheel event to the viewport, where a scroll area receives its wheel input. The distance
// is the vertical angle delta: 120 is one notch, and a negative value turns towards the user, down
// the rows. sendEvent delivers at once, so the effect can be checked on the next line.
void Wheel(QTableView* grid, int distance)
{
    QWheelEvent e(QPointF(10, 10), grid->viewport()->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, distance),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid->viewport(), &e);
}

// Fingerprint used to show that a start left a file byte for byte as it was. A file that cannot be
// opened gives an empty array, which differs from the 32-byte hash of an empty file.
QByteArray Hash(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Fills CardData with free slots. The recursion counts from 1 up to %1, and the outer condition %2
// picks which numbers are inserted: 10000 with "x <> 5000" gives 9999 rows, all but slot 5000.
// Both markers must be filled before the statement can run.
const char* kSlots = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                     "INSERT INTO CardData (CardNo, CardID, CardFlag) SELECT x, '0000000000000000', '0' FROM n WHERE %2";

} // namespace

// Each test builds its own WindowFixture, so files and recorded message boxes do not pass from one
// to the next. Database files have to be in place before the window is shown, because show() runs
// the steps that open them. The results are then read from three sides: the widgets, the boxes
// collected in fx.dialogs, and the database file through CountOn or ValueOnFile. Only
// realtimeSwitch works on a window that is never shown.
class TestDbShow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row. LanguageIndex is global and
    // some tests change it; without the reset, a later test could meet its expected English texts
    // in another language.
    void init() { LanguageIndex = 0; }

    void startWithBothFiles()
    {
        WindowFixture fx;
        fx.InstallLocalDatabase();
        TfrmModule* w = fx.Create();
        w->show();
        // The box texts are joined into the failure message, so an unexpected error at the start
        // can be read in the test log.
        QVERIFY2(fx.dialogs.boxes.isEmpty(), qPrintable(fx.dialogs.Texts().join(QLatin1Char('|'))));
        QCOMPARE(w->dbModule->labDB->text(), QStringLiteral("Local DB Ready"));
        QVERIFY(w->dbModule->labDB->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("DELK Management System V0109 [20180810 AM]"));
        // The settings tab with no stored settings.
        QCOMPARE(w->dbModule->edSQLIP->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(w->dbModule->edSQLID->text(), QStringLiteral("sa"));
        QCOMPARE(w->dbModule->edSQLPassword->text(), QString());
        QCOMPARE(w->dbModule->edSQLDatabase->text(), QStringLiteral("NVSOFT"));
        QVERIFY(w->dbModule->chkWinSec->isChecked());
        // With the Windows login ticked, the SQL user and password fields are disabled, although
        // the user field still shows "sa".
        QVERIFY(!w->dbModule->edSQLID->isEnabled() && !w->dbModule->edSQLPassword->isEnabled());
        QVERIFY(!w->dbModule->chkDefaultDB->isChecked());
        // Every slot exists, free, with no dates.
        QCOMPARE(CountOn(fx, QStringLiteral("CardData")), CardSlotCount);
        // The same total as the unfiltered count, so not one slot has another ID, another flag or
        // a date.
        QCOMPARE(CountOn(fx, QStringLiteral("CardData WHERE CardID = '0000000000000000' AND CardFlag = '0' AND "
                                            "EffectiveDate IS NULL AND CardStopUse IS NULL")),
                 CardSlotCount);
        // Checked straight after show and without scrolling, so the model has to report every slot
        // at once and not just a first batch.
        QCOMPARE(w->pnlAutoAddCard->dbgAutoAddCard->model()->rowCount(), CardSlotCount);
        QCOMPARE(w->pnlAutoAddCard->dbgAutoAddCard->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("HolderName"));
        // Only the "Auto Add Card" panel shows, and the polling is off.
        QCOMPARE(w->grbCardHolder->title(), QStringLiteral("Auto Add Card"));
        QCOMPARE(w->grbCardHolder->width(), 945);
        QVERIFY(w->pnlAutoAddCard->isVisible());
        QCOMPARE(w->pnlAutoAddCard->geometry(), QRect(5, 21, 933, 220));
        // The panels are of different classes, and a braced list in a range-for needs one element
        // type, hence the casts to QWidget*.
        for (QWidget* p : {static_cast<QWidget*>(w->pnlCardView), static_cast<QWidget*>(w->pnlAdd),
                           static_cast<QWidget*>(w->pnlFingerData), static_cast<QWidget*>(w->pnlIR)})
            QVERIFY2(!p->isVisible(), qPrintable(p->objectName()));
        // The timer is running when the window is made, as realtimeSwitch checks, so finding it
        // stopped here means that the show steps stopped it. The brush colour below is the one
        // that goes with polling off.
        QVERIFY(!w->gbLog->tmChkLogC->isActive());
        QCOMPARE(w->gbLog->shpGreen->BrushColor(), BgrColor(0x0000FF));
        QVERIFY(w->pcPort->btnComOpen->isEnabled() && w->pcPort->btnTcpServerConnect->isEnabled());
        // The first slot is shown in the card editors.
        QCOMPARE(w->gbFingerprint->edFingerUID->text(), QString::fromLatin1(EmptyCardID));
        // The first slot has no dates, so this is the default end. Its text ends at 23:59, while
        // the end time field shows 00:00 in that case, as the "no dates" row of cardEditors has
        // it.
        QCOMPARE(w->gbCard->edCardAddEnd->text(), QStringLiteral("2047/01/01 23:59"));

        // A language switch runs the steps again: nothing more is added.
        w->mnuSimplified->trigger();
        // The label is compared with the same text row in language 1, which shows that the second
        // pass rewrote it in the new language.
        QCOMPARE(w->dbModule->labDB->text(), ModuleTextIn(371, 1));
        QCOMPARE(CountOn(fx, QStringLiteral("CardData")), CardSlotCount);
        QVERIFY(fx.dialogs.boxes.isEmpty());
    }

    // The local file exists but there is no NVSource.mdb. The empty statement list leaves
    // DELKDB.mdb as a plain copy of the template, whose CardData holds no rows.
    void templateMissing()
    {
        WindowFixture fx;
        LocalDbWith(fx, {});
        TfrmModule* w = fx.Create();
        w->show();
        QCOMPARE(fx.dialogs.Texts(), QStringList{QStringLiteral("Open Source Database error!")});
        QCOMPARE(fx.dialogs.boxes[0].caption, Dialogs::MessageCaption());
        QCOMPARE(fx.dialogs.boxes[0].flags, Dialogs::MbOk | Dialogs::MbIconStop);
        // The remaining steps did not run.
        QCOMPARE(w->windowTitle(), kDesignedCaption);
        // Polling is still on because the step that switches it off was not reached. In noDatabase
        // the steps get one stage further and the timer is stopped.
        QVERIFY(w->gbLog->tmChkLogC->isActive());
        QCOMPARE(CountOn(fx, QStringLiteral("CardData")), 0);
        // SQLite normally creates a missing file when it opens one, so this makes sure that the
        // failed open did not leave an empty source database behind.
        QVERIFY(!QFile::exists(fx.WorkDir() + QStringLiteral("/NVSource.mdb")));
    }

    // Neither file and the server not the default: the card-slot step finds
    // no database, its error says why and ends the steps (at the start and
    // again after a language switch); the window keeps its designed caption.
    void noDatabase()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->show();
        QCOMPARE(w->dbModule->labDB->text(), QStringLiteral("DB Not Ready"));
        QVERIFY(w->pcPort->btnComOpen->isEnabled() && w->pcPort->btnTcpServerConnect->isEnabled());
        // The message names the folder with the platform's own separators. It is read after the
        // fixture has been built, because the current directory is then the temporary folder.
        const QString folder = QDir::toNativeSeparators(QDir::currentPath());
        QCOMPARE(fx.dialogs.Texts(), QStringList{QStringLiteral("There is no working database: \"DELKDB.mdb\" was not "
                                                                "found in the folder %1.").arg(folder)});
        QCOMPARE(fx.dialogs.boxes[0].caption, Dialogs::ApplicationTitle());
        QCOMPARE(fx.dialogs.boxes[0].flags, Dialogs::MbOk | Dialogs::MbIconStop);
        QCOMPARE(w->windowTitle(), kDesignedCaption);
        QVERIFY(!w->gbLog->tmChkLogC->isActive());   // the card-slot step switched polling off
        // The department step comes after the one that failed, so its list was never filled, not
        // even with the "All" entry.
        QCOMPARE(w->findChild<QComboBox*>(QStringLiteral("cmbCardDept"))->count(), 0);
        QVERIFY(!QFile::exists(LocalDb(fx)));
        // Registering a linked device does nothing without a database.
        w->gbCommon->pnDeviceID->setText(QStringLiteral("1"));
        w->gbLog->btnUpdateDoorNameClick();
        QVERIFY(!QFile::exists(LocalDb(fx)));
        // Still the one box from the start: the registration gives up silently, without an error
        // of its own.
        QCOMPARE(fx.dialogs.boxes.size(), 1);

        w->mnuSimplified->trigger();
        QCOMPARE(fx.dialogs.boxes.size(), 2);
        QCOMPARE(fx.dialogs.boxes[1].text, QStringLiteral("没有可用的数据库：在文件夹%1中找不到“DELKDB.mdb”。").arg(folder));
        QCOMPARE(w->windowTitle(), kDesignedCaption);
        // The language did change, even though the steps that followed ended with an error.
        QCOMPARE(LanguageFlag, QStringLiteral("ChineseGB"));
    }

    // A second instance on the same folder, while the first holds the local
    // file (its lock file beside it, and a read under way inside SQLite):
    // this one does not wait on the locks; it says once which process holds
    // the database, works without one and leaves the file untouched.
    void secondInstanceOnTheSameFolder()
    {
        WindowFixture fx;
        fx.InstallLocalDatabase();
        // The test process plays the first instance by taking the lock itself, which is why the
        // expected message below carries this process's own ID. The name must be the database path
        // plus ".lock", the lock the window looks for.
        QLockFile first(LocalDb(fx) + QStringLiteral(".lock"));
        QVERIFY(first.tryLock(0));
        const QByteArray before = Hash(LocalDb(fx));
        {
            // The inner block lets the connection and its query go out of scope before
            // removeDatabase is called. Qt complains about a connection still in use if a copy of
            // it is alive at that point.
            QSqlDatabase reading = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("first"));
            reading.setDatabaseName(LocalDb(fx));
            QVERIFY(reading.open());
            QSqlQuery q(reading);
            QVERIFY(q.exec(QStringLiteral("BEGIN")));
            // A plain BEGIN takes no lock in SQLite; the shared lock comes with the first read.
            // Fetching a row without finishing the query keeps the read under way while the window
            // starts.
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM CardData")) && q.next());
            TfrmModule* w = fx.Create();
            w->show();
            // The file was never opened, so nothing waited on its locks.
            QVERIFY(!w->dbModule->adoConn->Connected());
            QCOMPARE(w->dbModule->adoConn->engine(), Engine::None);
            QCOMPARE(fx.dialogs.Texts(),
                     QStringList{ModuleText(RowDatabaseHeldElsewhere).arg(QCoreApplication::applicationPid()).arg(
                         QStringLiteral("DELKDB.mdb"))});
            QCOMPARE(w->dbModule->labDB->text(), QStringLiteral("DB Not Ready"));
            QCOMPARE(w->windowTitle(), kDesignedCaption);
            QVERIFY(w->pcPort->btnComOpen->isEnabled() && w->pcPort->btnTcpServerConnect->isEnabled());
            // The unfinished query is ended first, so that the rollback and the close do not meet
            // a statement still active.
            q.finish();
            reading.rollback();
            reading.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("first"));
        QCOMPARE(Hash(LocalDb(fx)), before);
    }

    // A database that cannot be written: the program's own sentence first, in
    // the user's language, then the driver's words once.
    void readOnlyDatabaseIsSaidOnce_data() { AddLanguageRows(); }
    void readOnlyDatabaseIsSaidOnce()
    {
        QFETCH(int, language);
        WindowFixture fx;
        fx.InstallLocalDatabase();
        TfrmModule* w = fx.Create();
        w->show();
        // Set only after the start, so the steps themselves run in the default language and just
        // the error under test is looked up in the row's language.
        LanguageIndex = quint32(language);
        // Makes SQLite refuse writes on this connection while reads go on working. The setting
        // belongs to the connection and not to the file, so it has to be sent through the window's
        // own adoConn.
        w->dbModule->adoConn->Execute(QStringLiteral("PRAGMA query_only = 1"));
        fx.dialogs.boxes.clear();
        w->pnlAdd->pnlDeptAdd->edtDeptName->setText(QStringLiteral("Dept"));
        w->findChild<QPushButton*>(QStringLiteral("btnDeptAdd"))->click();
        // Only the first sentence depends on the language. The second line is SQLite's message
        // followed by that of the Qt driver, so it is the same in each row.
        QCOMPARE(fx.dialogs.Texts(), QStringList{ModuleText(RowDatabaseReadOnly)
                                                 + QStringLiteral("\nattempt to write a readonly database Unable "
                                                                  "to fetch row.")});
        QCOMPARE(CountOn(fx, QStringLiteral("DepartmentData")), 0);
    }

    void localFileThatIsNotSqliteIsRefused()
    {
        WindowFixture fx;
        // The source database is valid, so the local file is the only reason for the start to
        // fail.
        InstallTemplate(fx);
        QByteArray access(8192, '\0');
        // The name is 15 characters long and replaces 15 bytes, so the file stays at 8192 bytes.
        // With "Standard Jet DB" at offset 4 it starts like an Access file and lacks the header
        // that SQLite expects.
        access.replace(4, 15, "Standard Jet DB");
        QFile f(LocalDb(fx));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(access);
        // Closing writes out the buffered bytes; a hash taken earlier could miss them and the
        // comparison after the start would fail.
        f.close();
        const QByteArray before = Hash(LocalDb(fx));
        TfrmModule* w = fx.Create();
        w->show();
        QCOMPARE(fx.dialogs.boxes.size(), 1);
        const QString text = fx.dialogs.boxes[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("Converter Database error!")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("is not a SQLite database")), qPrintable(text));
        QCOMPARE(Hash(LocalDb(fx)), before);
        QCOMPARE(w->windowTitle(), kDesignedCaption);
    }

    void cardSlots_data()
    {
        QTest::addColumn<QString>("existing");   // statement filling CardData before the start
        QTest::addColumn<int>("slotsAfter");
        QTest::addColumn<int>("probe");            // a slot number ...
        QTest::addColumn<bool>("probeExists");     // ... and whether it exists after the start
        QTest::newRow("empty table filled") << QString() << 10000 << 10000 << true;
        // Here 9999 rows exist before the start. The total is short of 10000, so the gap at slot
        // 5000 is found and filled.
        QTest::newRow("only slot 5000 missing") << QString::fromLatin1(kSlots).arg(10000).arg(QStringLiteral("x <> 5000"))
                                                 << 10000 << 5000 << true;
        // Slots 2 to 10001 make exactly 10000 rows. The count alone decides that the table is
        // complete, so the missing slot 1 is not noticed and stays missing.
        QTest::newRow("10000 rows are not checked") << QString::fromLatin1(kSlots).arg(10001).arg(QStringLiteral("x > 1"))
                                                     << 10000 << 1 << false;
    }
    void cardSlots()
    {
        QFETCH(QString, existing);
        QFETCH(int, slotsAfter);
        QFETCH(int, probe);
        QFETCH(bool, probeExists);
        WindowFixture fx;
        InstallTemplate(fx);
        // An empty text becomes an empty list and not a list holding one empty statement, which
        // would be run as SQL.
        LocalDbWith(fx, existing.isEmpty() ? QStringList() : QStringList{existing});
        fx.Create()->show();
        QVERIFY(fx.dialogs.boxes.isEmpty());
        QCOMPARE(CountOn(fx, QStringLiteral("CardData")), slotsAfter);
        QCOMPARE(CountOn(fx, QStringLiteral("CardData WHERE CardNo = %1").arg(probe)), probeExists ? 1 : 0);
    }

    // Slot 1 has an empty CardStopUse and loses its flag '1', slot 2 has '0' there and keeps it,
    // and slot 3 has no flag at all and gets '0'. The rows are checked by number because the start
    // also adds the remaining slots.
    void flagRepair()
    {
        WindowFixture fx;
        InstallTemplate(fx);
        LocalDbWith(fx, {QStringLiteral("INSERT INTO CardData (CardNo, CardID, CardFlag, CardStopUse) VALUES "
                                        "(1, 'A1', '1', ''), (2, 'A2', '1', '0'), (3, 'A3', NULL, '0')")});
        fx.Create()->show();
        QCOMPARE(CountOn(fx, QStringLiteral("CardData WHERE CardNo = 1 AND CardFlag = '0'")), 1);
        QCOMPARE(CountOn(fx, QStringLiteral("CardData WHERE CardNo = 2 AND CardFlag = '1'")), 1);
        QCOMPARE(CountOn(fx, QStringLiteral("CardData WHERE CardNo = 3 AND CardFlag = '0'")), 1);
    }

    void departmentLists()
    {
        WindowFixture fx;
        InstallTemplate(fx);
        // The numbers are stored as text and so sort as text: '10' comes before '2', although '2'
        // is inserted first. The blanks around "Two" must be gone in the lists.
        LocalDbWith(fx, {QStringLiteral("INSERT INTO DepartmentData VALUES ('2', ' Two '), ('10', 'Ten')")});
        TfrmModule* w = fx.Create();
        w->show();
        const QStringList depts{QStringLiteral("10 : Ten"), QStringLiteral("2 : Two")};
        const QStringList withAll = QStringList{QStringLiteral("All : All Users")} + depts;
        // The second round looks at the lists after the steps have run again. Lists that were
        // appended to instead of rebuilt would then hold each department twice.
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(Items(w->pnlAdd->cmbDept), depts);
            QCOMPARE(Items(w->pnlAdd->pnlDeptAdd->cmbDeptDel), depts);
            QCOMPARE(Items(w->pnlCardView->cmbCardDept), withAll);
            QCOMPARE(Items(w->pnlFingerData->cmbFingerDept), withAll);
            // The numbers stand in the same order as the combo items, so the entry at an index
            // belongs to the department shown at that index.
            QCOMPARE(*w->dbModule->DeptNoList, (QStringList{QStringLiteral("10"), QStringLiteral("2")}));
            QCOMPARE(w->pnlAdd->cmbDept->currentIndex(), 0);
            w->mnuEnglish->trigger();   // the steps again
        }
    }

    void cardEditors_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QDate>("startDate");
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<QDate>("endDate");
        QTest::addColumn<QString>("endTime");
        QTest::addColumn<QString>("endText");
        QTest::addColumn<bool>("defaults");   // lime grounds
        QTest::newRow("dates set") << 1 << QDate(2020, 2, 3) << "08:30" << QDate(2030, 6, 30) << "17:45"
                                   << "2030/06/30 17:45" << false;
        // Without stored dates the pickers show 2017/01/01 and 2047/01/01, both at 00:00, while
        // the end text reads 23:59. The lime ground tells such defaults from dates that were
        // really stored.
        QTest::newRow("no dates") << 2 << QDate(2017, 1, 1) << "00:00" << QDate(2047, 1, 1) << "00:00"
                                  << "2047/01/01 23:59" << true;
    }
    void cardEditors()
    {
        QFETCH(int, slot);
        QFETCH(QDate, startDate);
        QFETCH(QString, startTime);
        QFETCH(QDate, endDate);
        QFETCH(QString, endTime);
        QFETCH(QString, endText);
        QFETCH(bool, defaults);
        WindowFixture fx;
        InstallTemplate(fx);
        // The card of slot 1 refers to holder '0001', which is how "Ann" reaches the label. Slot 2
        // has no holder and must leave the label empty, not show the name from the slot before.
        LocalDbWith(fx, {QStringLiteral("INSERT INTO HolderData VALUES ('0001', 'Ann', '1', 1)"),
                         QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag, CardStopUse, EffectiveDate, ExpireDate) VALUES (1, '00000000000000A1', '0001', '1', '0', "
                                        "'2020-02-03 08:30:00', '2030-06-30 17:45:00')"),
                         QStringLiteral("INSERT INTO CardData (CardNo, CardID, CardFlag) VALUES (2, '00000000000000A2', '0')")});
        TfrmModule* w = fx.Create();
        w->show();
        // Grid rows count from 0 in slot order, so slot 2 is row 1. The click handler is then
        // called directly, in place of a mouse click on the cell.
        w->pnlAutoAddCard->dbgAutoAddCard->setCurrentIndex(w->pnlAutoAddCard->dbgAutoAddCard->model()->index(slot - 1, 0));
        w->pnlAutoAddCard->dbgAutoAddCardCellClick();
        QCOMPARE(w->gbFingerprint->edFingerUID->text(), QStringLiteral("00000000000000A%1").arg(slot));
        QCOMPARE(w->gbFingerprint->labHolderName->text(), slot == 1 ? QStringLiteral("Ann") : QString());
        QCOMPARE(w->gbCard->dtpCardAddStart->date(), startDate);
        QCOMPARE(w->gbCard->mdCardAddStartTime->text(), startTime);
        QCOMPARE(w->gbCard->dtpCardAddStart->time(), QTime::fromString(startTime, QStringLiteral("hh:mm")));
        QCOMPARE(w->gbCard->dtpCardAddEnd->date(), endDate);
        QCOMPARE(w->gbCard->mdCardAddEndTime->text(), endTime);
        QCOMPARE(w->gbCard->edCardAddEnd->text(), endText);
        const QColor lime = BgrColor(0x00FF00);
        // Comparing the match with the flag covers both rows in one line: the ground must be lime
        // for defaults and must not be lime for stored dates.
        QCOMPARE(GroundColor(w->gbCard->dtpCardAddStart) == lime, defaults);
        QCOMPARE(GroundColor(w->gbCard->mdCardAddEndTime) == lime, defaults);
        QCOMPARE(GroundColor(w->gbCard->edCardAddEnd) == lime, defaults);
    }

    // The stored end, 2049/05/05 12:00, lies past the picker's last date, 2048/01/01. The date is
    // cut back to that limit and the time is kept, which gives 2048/01/01 12:00. The box already
    // comes up during show, because the first slot is loaded into the editors then.
    void endDateBeyondThePicker()
    {
        WindowFixture fx;
        InstallTemplate(fx);
        LocalDbWith(fx, {QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag, CardStopUse, EffectiveDate, ExpireDate) VALUES (1, '00000000000000B1', '', '0', '0', "
                                        "'2021-01-01 10:00:00', '2049-05-05 12:00:00')")});
        TfrmModule* w = fx.Create();
        w->show();
        // The end picker shows its last date, the end text follows it, and the user is told once.
        QCOMPARE(fx.dialogs.boxes.size(), 1);
        QVERIFY2(fx.dialogs.boxes[0].text.contains(QStringLiteral("2049/05/05")), qPrintable(fx.dialogs.boxes[0].text));
        QCOMPARE(w->gbFingerprint->edFingerUID->text(), QStringLiteral("00000000000000B1"));
        QCOMPARE(w->gbCard->dtpCardAddStart->date(), QDate(2021, 1, 1));
        QCOMPARE(w->gbCard->dtpCardAddEnd->date(), QDate(2048, 1, 1));
        QCOMPARE(w->gbCard->edCardAddEnd->text(), QStringLiteral("2048/01/01 12:00"));
    }

    void wheelMovesOneRow()
    {
        WindowFixture fx;
        fx.InstallLocalDatabase();
        TfrmModule* w = fx.Create();
        w->show();
        // Slot 2 gets an ID of its own, so the editor can prove that it followed the grid. The
        // file is changed behind the open window, so the query has to run again through the button
        // handler before the grid knows the new value.
        ExecOnFile(LocalDb(fx), {QStringLiteral("UPDATE CardData SET CardID = '00000000000000C2' WHERE CardNo = 2")});
        w->pnlAutoAddCard->btnAutoAddClick();
        QTableView* grid = w->pnlAutoAddCard->dbgAutoAddCard;
        const int scroll = grid->verticalScrollBar()->value();
        Wheel(grid, -360);   // three notches in one event: one row
        // RecNo counts from 0, so 1 is the second row. The dataset, the grid's current row and the
        // card editor must all have moved together.
        QCOMPARE(w->dbModule->adoAutoAdd->RecNo(), 1);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(w->gbFingerprint->edFingerUID->text(), QStringLiteral("00000000000000C2"));
        // The view has not scrolled: the wheel moves the current record in place of the grid's
        // usual scrolling.
        QCOMPARE(grid->verticalScrollBar()->value(), scroll);
        Wheel(grid, 120);
        Wheel(grid, 120);   // at the first row: stays
        QCOMPARE(w->dbModule->adoAutoAdd->RecNo(), 0);
        QCOMPARE(w->gbFingerprint->edFingerUID->text(), QString::fromLatin1(EmptyCardID));
        // A distance of zero has no direction and must move neither up nor down.
        Wheel(grid, 0);
        QCOMPARE(w->dbModule->adoAutoAdd->RecNo(), 0);
        QVERIFY(fx.dialogs.boxes.isEmpty());
        // Over a grid whose query is not open: the error is shown, nothing moves.
        Wheel(w->pnlAdd->dbgHolder, -120);
        QCOMPARE(fx.dialogs.boxes.size(), 1);
        QVERIFY(fx.dialogs.boxes[0].text.contains(QStringLiteral("closed dataset")));
    }

    void realtimeSwitch()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // As made: polling on, both I/O buttons there with Show on top.
        QCOMPARE(w->gbLog->tmChkLogC->interval(), 1000);
        QVERIFY(w->gbLog->tmChkLogC->isActive());
        // The window is not shown in this test, so isVisible would be false for every child.
        // isHidden tells whether a widget itself has been hidden, and that works here too.
        QVERIFY(!w->gbLog->btnShowIO->isHidden() && !w->gbLog->btnHideIO->isHidden());
        QCOMPARE(w->gbLog->btnShowIO->geometry(), w->gbLog->btnHideIO->geometry());
        QWidget* parent = w->gbLog->btnShowIO->parentWidget();
        // Qt paints later children over earlier ones. As both buttons cover the same rectangle,
        // the later one in the list is the one the user sees and clicks.
        QVERIFY(parent->children().indexOf(w->gbLog->btnShowIO) > parent->children().indexOf(w->gbLog->btnHideIO));
        QVERIFY(w->gbLog->btnRealTimeOn->isHidden() && w->gbLog->btnRealTimeOff->isHidden() && w->pnlIOMonitor->isHidden());

        w->gbLog->btnRealTimeOffClick();
        QVERIFY(!w->gbLog->tmChkLogC->isActive());
        // A value other than 10, so the check below shows that switching on restarts the
        // countdown.
        w->gbLog->RealtimeCountdown = 3;
        w->gbLog->btnRealTimeOnClick();
        QCOMPARE(w->gbLog->shpGreen->BrushColor(), BgrColor(0x00FF00));
        QCOMPARE(w->gbLog->RealtimeCountdown, 10);
        QVERIFY(w->gbLog->tmChkLogC->isActive());
        w->pnlIOMonitor->show();
        // Hiding the I/O panel also ends the polling, so the timer, the colour and PollReady must
        // all return to the off state, with the Show button left in place of the Hide button.
        w->gbLog->btnHideIOClick();
        QVERIFY(w->pnlIOMonitor->isHidden());
        QVERIFY(!w->gbLog->tmChkLogC->isActive());
        QCOMPARE(w->gbLog->shpGreen->BrushColor(), BgrColor(0x0000FF));
        QVERIFY(!w->gbLog->btnShowIO->isHidden() && w->gbLog->btnHideIO->isHidden());
        QCOMPARE(w->gbLog->PollReady, quint8(0));
    }

    void registration()
    {
        WindowFixture fx;
        fx.InstallLocalDatabase();
        TfrmModule* w = fx.Create();
        w->show();
        // Fills the port and device fields the way a linked device would leave them, then runs the
        // registration, which reads its input from those widgets.
        auto identify = [w](const char* host, const char* port, const char* id, const char* serial, const char* name) {
            w->pcPort->cmbTcpServerIP->setEditText(QString::fromLatin1(host));
            w->pcPort->edTcpServerPort->setText(QString::fromLatin1(port));
            w->gbCommon->pnDeviceID->setText(QString::fromLatin1(id));
            w->gbCommon->pnDeviceSN->setText(QString::fromLatin1(serial));
            w->gbCommon->edtDeviceName->setText(QString::fromLatin1(name));
            w->gbLog->btnUpdateDoorNameClick();
        };
        // The blanks around host and port are dropped and the letters stay as typed, so "
        // Gate.Local " and "5001 " are stored as "Gate.Local:5001". That text serves as both the
        // value and the name of the port.
        identify(" Gate.Local ", "5001 ", "7", "0000ABCD", "Door A");
        QCOMPARE(w->gbLog->CurrentDeviceNo, 1);
        QCOMPARE(ValueOnFile(LocalDb(fx), QStringLiteral("SELECT DevicePortValue || '/' || DevicePortName || '/' || "
                                                         "DevicePortTypeNo FROM DevicePort WHERE DevicePortNo = 1"))
                     .toString(),
                 QStringLiteral("Gate.Local:5001/Gate.Local:5001/3"));
        QCOMPARE(CountOn(fx, QStringLiteral("DeviceUnit WHERE DeviceNo = 1 AND DeviceName = 'Door A' AND DeviceID = 7 AND "
                                            "DeviceSERIAL = '0000ABCD' AND DevicePortNo = 1 AND DeviceEnabled = 1")),
                 1);
        QCOMPARE(CountOn(fx, QStringLiteral("DoorUnit WHERE DoorNo = 1 AND DeviceNo = 1 AND DoorName = 'Door A'")), 1);
        // The lookup ignores case: the lower-case endpoint finds the device stored with capitals.
        QCOMPARE(repo::FindDeviceNameByEndpoint(*w->dbModule->adoConn, QStringLiteral("gate.local:5001")),
                 std::optional<QString>(QStringLiteral("Door A")));

        // The same endpoint in other letters, renamed: updated, nothing added.
        identify("GATE.LOCAL", "5001", "8", "FFFF0000", "Door B");
        QCOMPARE(w->gbLog->CurrentDeviceNo, 1);
        QCOMPARE(CountOn(fx, QStringLiteral("DeviceUnit")), 1);
        QCOMPARE(CountOn(fx, QStringLiteral("DevicePort")), 1);
        // The name and the ID follow the second call, but the serial stays '0000ABCD' although
        // FFFF0000 was shown. An update does not overwrite the serial of a known endpoint.
        QCOMPARE(CountOn(fx, QStringLiteral("DeviceUnit WHERE DeviceName = 'Door B' AND DeviceID = 8 AND "
                                            "DeviceSERIAL = '0000ABCD'")),
                 1);
        QCOMPARE(CountOn(fx, QStringLiteral("DoorUnit WHERE Description = 'Door B' AND DoorName = 'Door B'")), 1);

        // Another endpoint: the next numbers.
        identify("10.0.0.2", "5001", "1", "00000001", "Hall");
        QCOMPARE(w->gbLog->CurrentDeviceNo, 2);
        QCOMPARE(CountOn(fx, QStringLiteral("DoorUnit WHERE DoorNo = 2 AND DeviceNo = 2")), 1);
        // An endpoint that was never registered gives no value, which differs from a device with
        // an empty name.
        QCOMPARE(repo::FindDeviceNameByEndpoint(*w->dbModule->adoConn, QStringLiteral("10.0.0.9:5001")), std::nullopt);

        // No ID shown: nothing written; an ID that is not a number fails before writing.
        identify("10.0.0.3", "5001", " ", "", "X");
        QVERIFY_THROWS_EXCEPTION(DelkError, identify("10.0.0.3", "5001", "7a", "", "X"));
        // Still the two devices from before: neither the blank ID nor "7a" left a row, and the
        // current device number did not move.
        QCOMPARE(CountOn(fx, QStringLiteral("DeviceUnit")), 2);
        QCOMPARE(w->gbLog->CurrentDeviceNo, 2);
    }
};

// Creates the QApplication that the widgets need and runs the private slots as tests. The moc
// output has to be included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestDbShow)
#include "test_db_show.moc"
