// The log download into the working database against the emulator over TCP,
// on a real SQLite file: which indexes each download reads, the stored rows,
// the duplicate rule, silent indexes, the ends before the record loop, the
// realtime countdown, the I/O monitor and the registration of devices.
#include "app/module.h"
#include "app/form_helpers.h"
#include "app/long_task.h"
#include "app/module_texts.h"
#include "app/shape.h"
#include "db/dataset.h"
#include "db/logs/log_handlers.h"
#include "db/logs/log_state.h"
#include "db/logs/registration.h"
#include "db/repo/cards.h"
#include "db/repo/io_log.h"
#include "devices/identify/identity_group.h"
#include "link/port_pages.h"
#include "platform/registry.h"
#include "link/device_link.h"
#include "platform/dialogs.h"
#include "support/db_fixture.h"
#include "support/emulator.h"
#include "support/log_records.h"
#include "support/panels.h"
#include "support/sync_watch.h"
#include "support/window_fixture.h"
#include "support/working_db.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace delk;

namespace {

// Passes every dialog on to the fixture's scripted provider and notes, for
// each message box, whether a guard still held the wait cursor or the
// disabled window when it came. Installed for its lifetime.
class CursorAtBox : public Dialogs::Provider {
public:
    CursorAtBox(ScriptedDialogs* next, QWidget* window) : next_(next), window_(window) { Dialogs::SetProvider(this); }
    ~CursorAtBox() override { Dialogs::SetProvider(next_); }
    QList<bool> guarded;
    QStringList Texts() const { return next_->Texts(); }
    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        guarded << (QApplication::overrideCursor() != nullptr || !window_->isEnabled());
        return next_->MessageBox(text, caption, flags);
    }
    QString SaveFileName(const QString& t, const QString& p, const QString& f) override { return next_->SaveFileName(t, p, f); }
    QString OpenFileName(const QString& t, const QString& d, const QString& f) override { return next_->OpenFileName(t, d, f); }
    bool OpenUrl(const QUrl& url) override { return next_->OpenUrl(url); }

private:
    ScriptedDialogs* next_;
    QWidget* window_;
};

} // namespace

class TestLogDownload : public QObject {
    Q_OBJECT

    WindowFixture* fx_ = nullptr;
    TfrmModule* w_ = nullptr;
    Emulator emu_;

    int Requests() { return emu_.Control(QStringLiteral("requests")).mid(3).toInt(); }

    // Runs the download as the button does; returns the round trips it made.
    int Download()
    {
        const int before = Requests();
        w_->findChild<QPushButton*>(QStringLiteral("btnDownloadLog"))->click();
        return Requests() - before;
    }

    // The stored events, in insertion order, as "DeviceNo|DoorNo|CardNo|HolderNo|IODate|IOTime|IOStatus".
    QStringList Rows()
    {
        QSqlQuery q(w_->dbModule->adoConn->Database());
        q.exec(QStringLiteral("SELECT DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, IOStatus FROM IOData ORDER BY DataNo"));
        QStringList rows;
        while (q.next()) {
            QStringList f;
            for (int i = 0; i < 7; ++i) f << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            rows << f.join(QLatin1Char('|'));
        }
        return rows;
    }

    void Exec(const QString& sql) { w_->dbModule->adoConn->Execute(sql); }

    // The window's working database for a row of AddEngineRows: the local
    // file, or a fresh database on the server with every card slot, where the
    // device registers as it connects.
    std::unique_ptr<WorkingDatabase> server_;
    bool UseEngine(bool postgres)
    {
        if (!postgres) return true;
        server_ = std::make_unique<WorkingDatabase>(true);
        repo::FillMissingCardSlots(server_->conn);
        w_->dbModule->adoConn->SetTarget(server_->conn.Target());
        return fx_->ConnectTcp(emu_.TcpPort());
    }

    // Forgets where the downloads stand, in memory and in the settings, so the
    // next download reads the whole log.
    void ForgetPositions()
    {
        LogPositions().clear();
        QFile::remove(TRegistry::KeyFile(LogPositionPlaceOf(LinkedEndpoint(w_).key, false).key));
    }

    void Control(const QStringList& commands)
    {
        for (const QString& c : commands) QCOMPARE(emu_.Control(c).left(2), QStringLiteral("OK"));
    }

private slots:
    void initTestCase()
    {
        SyncWatch::Install();   // before any database opens
        QVERIFY(emu_.Start());
    }

    void init()
    {
        LogPositions().clear();
        LastLogTotal = 0;
        LastDownloadEnd = 0;
        Control({"log clear", "log answer all", "fault clear", "set doorstate 0000 0000 0000"});
        fx_ = new WindowFixture;
        fx_->InstallLocalDatabase();
        w_ = fx_->Create();
        w_->show();
        QVERIFY(fx_->ConnectTcp(emu_.TcpPort()));
        QCOMPARE(w_->gbLog->CurrentDeviceNo, 1);
        fx_->dialogs.boxes.clear();
    }

    void cleanup()
    {
        if (server_) w_->dbModule->adoConn->Close();   // the window's session ends before its database is dropped
        delete fx_;
        fx_ = nullptr;
        w_ = nullptr;
        server_.reset();
    }

    // Two downloads: the emulator's log before each, then the rows stored and
    // the round trips made (the total, a check of the last stored index, records).
    void downloads_data()
    {
        QTest::addColumn<QStringList>("before1");
        QTest::addColumn<int>("rows1");
        QTest::addColumn<int>("trips1");
        QTest::addColumn<QStringList>("before2");
        QTest::addColumn<int>("rows2");
        QTest::addColumn<int>("trips2");
        QTest::newRow("same total reads only the total") << QStringList{"log events 5"} << 5 << 6 << QStringList{} << 5 << 1;
        QTest::newRow("growth reads the new indexes") << QStringList{"log events 5"} << 5 << 6
                                                      << QStringList{"log events 2"} << 7 << 4;
        QTest::newRow("shrink reads from 1 again") << QStringList{"log events 7"} << 7 << 8
                                                   << QStringList{"log clear", "log events 3 AABBCCDDEEFF0011"} << 10 << 4;
        QTest::newRow("log cleared to nothing") << QStringList{"log events 4"} << 4 << 5 << QStringList{"log clear"} << 4 << 1;
        QTest::newRow("silent index read again") << QStringList{"log events 5", "log silent 3"} << 4 << 6
                                                 << QStringList{"log answer all"} << 5 << 3;
        QTest::newRow("replaced by a longer log") << QStringList{"log events 5"} << 5 << 6
                                                  << QStringList{"log clear", "log events 7 AABBCCDDEEFF0011"} << 12 << 9;
        QTest::newRow("empty log") << QStringList{} << 0 << 1 << QStringList{"log events 1"} << 1 << 2;
    }
    void downloads()
    {
        QFETCH(QStringList, before1);
        QFETCH(int, rows1);
        QFETCH(int, trips1);
        QFETCH(QStringList, before2);
        QFETCH(int, rows2);
        QFETCH(int, trips2);
        Control(before1);
        QCOMPARE(Download(), trips1);
        QCOMPARE(Rows().size(), rows1);
        Control(before2);
        QCOMPARE(Download(), trips2);
        QCOMPARE(Rows().size(), rows2);
        QVERIFY(fx_->dialogs.boxes.isEmpty());
        // Whatever was read, a fresh whole re-read adds nothing.
        ForgetPositions();
        Download();
        QCOMPARE(Rows().size(), rows2);
    }

    // The rows as written: door of the device, known, unknown and zero UIDs, the date's trailing blank.
    void rowContents()
    {
        // Cards in several slots, as earlier versions could store them.
        ExecAsEarlierVersion(*w_->dbModule->adoConn,
                             {QStringLiteral("UPDATE CardData SET CardID = '01E407115B3AC1F2', HolderNo = '0012' WHERE CardNo = 12"),
                              QStringLiteral("UPDATE CardData SET CardID = '01e407115b3ac1f2' WHERE CardNo = 40"),
                              QStringLiteral("UPDATE CardData SET CardID = 'FFFF000000000001' WHERE CardNo < 3")});
        Control({"log add " + LogRecordText(13, 45, 10, "01E407115B3AC1F2", 0x0011),
                 "log add " + LogRecordText(13, 45, 11, "00000000ABCD0001", 0x0012),
                 "log add " + LogRecordText(13, 45, 12, "0000000000000000", 0x0001)});
        Download();
        QCOMPARE(Rows(), (QStringList{"1|1|12|0012|2018/06/25 |13:45:10|0011",
                                      "1|1|NULL|00000000ABCD0001|2018/06/25 |13:45:11|0012",
                                      "1|1|NULL|0000000000000000|2018/06/25 |13:45:12|0001"}));
        // The monitor lists them newest first, the status column as words.
        QTableView* grid = w_->findChild<QTableView*>(QStringLiteral("dbgIOMonitor"));
        QVERIFY(w_->findChild<QFrame*>(QStringLiteral("pnlIOMonitor"))->isVisible());
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->model()->index(0, 7).data().toString(), QStringLiteral("13:45:12"));
        auto shown = [grid](int row) {
            auto* d = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForColumn(8));
            return d ? d->displayText(grid->model()->index(row, 8).data(), QLocale()) : QString();
        };
        QCOMPARE(shown(0), QStringLiteral("Entry"));
        QCOMPARE(shown(1), QStringLiteral("Invalid Card"));
        QCOMPARE(shown(2), QStringLiteral("Disable Card"));

        // A double click on the unknown card's event shows its UID; Exit hides the panel.
        w_->dbModule->adoIOShow->MoveTo(1);
        w_->gbLog->logHandlers->dbgIOMonitorDblClick();
        QFrame* cardPanel = w_->findChild<QFrame*>(QStringLiteral("pnlInvalidCardID"));
        QVERIFY(cardPanel->isVisible());
        QCOMPARE(w_->findChild<QLineEdit*>(QStringLiteral("edtInvalidCardID"))->text(), QStringLiteral("00000000ABCD0001"));
        w_->findChild<QPushButton*>(QStringLiteral("SpeedButton13"))->click();
        QVERIFY(!cardPanel->isVisible());

        // Marked as shown, the monitor empties; later events show again.
        w_->findChild<QPushButton*>(QStringLiteral("btnFlashIOData"))->click();
        QCOMPARE(grid->model()->rowCount(), 0);
        Control({"log events 2"});
        Download();
        QCOMPARE(grid->model()->rowCount(), 2);
    }

    // The monitor reads the page it shows, not every event not yet shown:
    // more pages come as the grid scrolls or the row moves past the last
    // one held, newest first, without a gap or a repeat where events of one
    // second straddle two pages.
    void monitorReadsWhatItShows()
    {
        const int events = 2 * repo::IoMonitorPageRows + 50;
        Exec(QStringLiteral("INSERT INTO IOData (DeviceNo, DoorNo, HolderNo, IODate, IOTime, IOStatus, Shown) "
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "SELECT 1, '1', printf('H%04d', i), '2018/06/25 ', printf('10:%02d:00', i / 7 % 60), "
                            "'0001', 0 FROM n").arg(events));
        w_->findChild<QPushButton*>(QStringLiteral("btnShowIO"))->click();
        TDataSet* rows = w_->dbModule->adoIOShow;
        QTableView* grid = w_->findChild<QTableView*>(QStringLiteral("dbgIOMonitor"));
        QCOMPARE(rows->HeldRows(), repo::IoMonitorPageRows);
        QCOMPARE(grid->model()->rowCount(), repo::IoMonitorPageRows);
        // The row moving past the last one held reads the next page.
        rows->MoveTo(repo::IoMonitorPageRows - 1);
        rows->Next();
        QCOMPARE(rows->RecNo(), repo::IoMonitorPageRows);
        QCOMPARE(grid->model()->rowCount(), 2 * repo::IoMonitorPageRows);
        // The grid scrolled to its end reads the rest.
        for (int i = 0; i < 5 && grid->model()->canFetchMore({}); ++i) {
            grid->scrollToBottom();
            QApplication::processEvents();
            if (grid->model()->canFetchMore({})) grid->model()->fetchMore({});
        }
        QCOMPARE(grid->model()->rowCount(), events);
        QSet<QString> holders;
        QString previous = QStringLiteral("99");
        for (int r = 0; r < events; ++r) {
            holders << rows->Value(r, rows->FieldIndex(QStringLiteral("HolderNo"))).toString();
            const QString time = rows->Value(r, rows->FieldIndex(QStringLiteral("IOTime"))).toString();
            QVERIFY2(time <= previous, qPrintable(time + QStringLiteral(" after ") + previous));
            previous = time;
        }
        QCOMPARE(holders.size(), events);
    }

    // An event stored while its card was unknown is the same event once the
    // card is known, stored with its id in lower case, on both engines.
    void cardBecomesKnown_data() { AddEngineRows(); }
    void cardBecomesKnown()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QVERIFY(UseEngine(postgres));
        Control({"log add " + LogRecordText(9, 0, 0, "00000000ABCD0001", 0x0001), "log add " + LogRecordText(9, 0, 1, "00000000ABCD0002", 0x0001)});
        Download();
        Exec("UPDATE CardData SET CardID = '00000000abcd0001', HolderNo = 'H1' WHERE CardNo = 7");
        ForgetPositions();
        Download();
        QCOMPARE(Rows(), (QStringList{"1|1|7|H1|2018/06/25 |09:00:00|0001",
                                      "1|1|NULL|00000000ABCD0002|2018/06/25 |09:00:01|0001"}));
    }

    // The whole log read again after the slots changed (the card returned, the
    // free slot a card-less event would have taken now holds a card) stores
    // nothing again and leaves the rows as they were, on both engines.
    void slotsChangedReadAgain_data() { AddEngineRows(); }
    void slotsChangedReadAgain()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QVERIFY(UseEngine(postgres));
        Exec("UPDATE CardData SET CardID = '01E407115B3AC1F2', HolderNo = '0012' WHERE CardNo = 12");
        Control({"log add " + LogRecordText(13, 45, 10, "01E407115B3AC1F2", 0x0011),
                 "log add " + LogRecordText(13, 45, 12, "0000000000000000", 0x0001)});
        Download();
        const QStringList before{"1|1|12|0012|2018/06/25 |13:45:10|0011",
                                 "1|1|NULL|0000000000000000|2018/06/25 |13:45:12|0001"};
        QCOMPARE(Rows(), before);
        Exec("UPDATE CardData SET CardID = '0000000000000000', HolderNo = '', CardFlag = '0' WHERE CardNo = 12");
        Exec("UPDATE CardData SET CardID = '00000000000000B1', HolderNo = 'H1' WHERE CardNo = 1");
        ForgetPositions();
        Download();
        QCOMPARE(Rows(), before);
    }

    // A row stored by an earlier version (no CardID) whose card was returned
    // since is found by the slot and holder it holds: the first download after
    // the upgrade reads the whole log and stores nothing again, on both engines.
    void earlierVersionRowReadAgain_data() { AddEngineRows(); }
    void earlierVersionRowReadAgain()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QVERIFY(UseEngine(postgres));
        Exec("INSERT INTO IOData (DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, IOStatus, Shown) "
             "VALUES (1, '1', 12, '0012', '2018/06/25 ', '13:45:10', '0011', 0)");
        Exec("UPDATE CardData SET CardID = '0000000000000000', HolderNo = '', CardFlag = '0' WHERE CardNo = 12");
        Control({"log add " + LogRecordText(13, 45, 10, "01E407115B3AC1F2", 0x0011),
                 "log add " + LogRecordText(13, 45, 11, "00000000ABCD0001", 0x0012)});
        Download();
        QCOMPARE(Rows(), (QStringList{"1|1|12|0012|2018/06/25 |13:45:10|0011",
                                      "1|1|NULL|00000000ABCD0001|2018/06/25 |13:45:11|0012"}));
    }

    // Two events of one card in one second are one row: the later one's
    // status, on both engines.
    void sameCardSameSecond_data() { AddEngineRows(); }
    void sameCardSameSecond()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QVERIFY(UseEngine(postgres));
        Control({"log add " + LogRecordText(9, 0, 0, "00000000ABCD0001", 0x0001),
                 "log add " + LogRecordText(9, 0, 0, "00000000ABCD0001", 0x0015),
                 "log add " + LogRecordText(9, 0, 0, "00000000ABCD0002", 0x0001)});
        Download();
        QCOMPARE(Rows(), (QStringList{"1|1|NULL|00000000ABCD0001|2018/06/25 |09:00:00|0015",
                                      "1|1|NULL|00000000ABCD0002|2018/06/25 |09:00:00|0001"}));
    }

    // A device without a door row: its events take the door state of the log header.
    void missingDoorRow()
    {
        Exec("DELETE FROM DoorUnit");
        Control({"set doorstate 0001 0000 0000", "log events 2"});
        Download();
        QCOMPARE(Rows().first().section(QLatin1Char('|'), 1, 1), QStringLiteral("0001"));
        QCOMPARE(Rows().last().section(QLatin1Char('|'), 1, 1), QStringLiteral("0001"));
    }

    // Three silent indexes in a row end the loop with a message naming them,
    // shown after the download's guards ended; polling goes on and the next
    // download reads what was left.
    void silentController()
    {
        Control({"log events 10", "log silent after 4"});
        CursorAtBox boxes(&fx_->dialogs, w_);
        QCOMPARE(Download(), 1 + 7);
        QCOMPARE(Rows().size(), 4);
        QCOMPARE(boxes.Texts(),
                 QStringList{"The log download stopped: three log records tried in a row could not be read (record 5 "
                             "did not answer, record 6 did not answer, record 7 did not answer). The records read are "
                             "stored; the others are read by the next download."});
        QCOMPARE(boxes.guarded, QList<bool>{false});
        QVERIFY(w_->gbLog->tmChkLogC->isActive());
        Control({"log answer all"});
        // The untried and silent indexes 5 to 10; index 10 was never stored, so no check.
        QCOMPARE(Download(), 1 + 6);
        QCOMPARE(Rows().size(), 10);
        QVERIFY(w_->gbLog->tmChkLogC->isActive());
    }

    // The controller dropping the connection half way: the events read
    // before are stored, and the box says the link was lost.
    void linkLostHalfWay()
    {
        Control({"log events 2000"});
        bool dropped = false;
        QObject::connect(w_->gbLog->prgLog, &QProgressBar::valueChanged, [&](int n) {
            if (dropped || n < 20) return;
            dropped = true;
            emu_.Control(QStringLiteral("drop tcp"));
        });
        w_->findChild<QPushButton*>(QStringLiteral("btnDownloadLog"))->click();
        QVERIFY(dropped);
        QCOMPARE(w_->Link->PortOpen, quint8(0));
        const QStringList boxes = fx_->dialogs.Texts();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].endsWith(QLatin1Char('\n') + ModuleText(RowRunLinkLost)), qPrintable(boxes[0]));
        const int stored = int(Rows().size());
        QVERIFY2(stored >= 19 && stored < 2000, qPrintable(QString::number(stored)));
    }

    // The indexes named are those tried, in order, each with what it gave:
    // no answer, or an answer that is no log reply.
    void silentStopNamesTheTriedIndexes()
    {
        Control({"log events 20", "log silent 5", "log silent 12", "log silent 19"});
        QCOMPARE(Download(), 1 + 20);
        QCOMPARE(Rows().size(), 17);
        QVERIFY(fx_->dialogs.boxes.isEmpty());
        Control({"log answer all", "log unreadable 5", "log silent 12", "log unreadable 19"});
        // The total, the check of index 20, then 5, 12 and 19.
        QCOMPARE(Download(), 1 + 1 + 3);
        QCOMPARE(fx_->dialogs.Texts(),
                 QStringList{"The log download stopped: three log records tried in a row could not be read (record 5 "
                             "answered with an unreadable record, record 12 did not answer, record 19 answered with an "
                             "unreadable record). The records read are stored; the others are read by the next "
                             "download."});
        Control({"log answer all"});
        Download();
        QCOMPARE(Rows().size(), 20);
    }
    // The database failing half way (the second batch refused): the loop
    // ends at once, the box says where the download stopped, what was kept
    // and the engine's text; the position stays, so the next download reads
    // the rest.
    void databaseFailsHalfWay()
    {
        Control({"log events 450"});
        Exec(QStringLiteral("CREATE TRIGGER full_disk BEFORE INSERT ON IOData WHEN (SELECT COUNT(*) FROM IOData) >= 200 "
                            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        CursorAtBox boxes(&fx_->dialogs, w_);
        QCOMPARE(Download(), 1 + 400);
        QCOMPARE(Rows().size(), 200);
        QCOMPARE(boxes.Texts().size(), 1);
        const QString text = boxes.Texts().constFirst();
        const QString own = QStringLiteral("The database failed while storing the log records from 201 on, so the download "
                                           "stopped there; the 200 new events stored before are kept, and the next download "
                                           "reads the rest again.\n");
        QVERIFY2(text.startsWith(own) && text.contains(QStringLiteral("database or disk is full")), qPrintable(text));
        QCOMPARE(fx_->dialogs.boxes[0].caption, Dialogs::MessageCaption());
        QCOMPARE(boxes.guarded, QList<bool>{false});
        QVERIFY(w_->dbModule->adoIOShow->HeldRows() > 0);   // the monitor shows what was stored
        Exec(QStringLiteral("DROP TRIGGER full_disk"));
        fx_->dialogs.boxes.clear();
        Download();
        QCOMPARE(Rows().size(), 450);
        QVERIFY(fx_->dialogs.boxes.isEmpty());
    }

    // The download's batches are committed into the local file's
    // write-ahead log: no commit waits for the disk on the window's thread
    // (a disk slow to sync froze the window for each batch), and what the
    // download stored is in the file when another connection reads it.
    void commitsWaitForNoDisk()
    {
        Control({"log events 450"});
        SyncWatch::Reset();
        QCOMPARE(Download(), 1 + 450);
        QCOMPARE(SyncWatch::WindowSyncs(), 0);
        QCOMPARE(ValueOnFile(w_->dbModule->adoConn->Target().path, QStringLiteral("SELECT COUNT(*) FROM IOData")).toInt(),
                 450);
    }

    void noTotal()
    {
        w_->gbLog->logHandlers->btnShowIOClick();
        Control({"log events 3", "log silent 1"});
        Download();
        QCOMPARE(fx_->dialogs.Texts(), QStringList{ModuleText(383)});
        QCOMPARE(fx_->dialogs.boxes[0].caption, Dialogs::MessageCaption());
        QVERIFY(!w_->findChild<QFrame*>(QStringLiteral("pnlIOMonitor"))->isVisible());
        QVERIFY(!w_->gbLog->tmChkLogC->isActive());
        QVERIFY(Rows().isEmpty());
    }

    // The device is the one on the open link, whatever the TCP page's fields
    // show since (the user typed another device's address and port, to
    // connect to it next): a download started by the button or by the
    // realtime tick stores its events under the linked device and keeps its
    // position under the link's endpoint, Save renames the linked device,
    // and closing the link keeps LastRecord under its address; on both engines.
    void eventsBelongToTheLinkedDevice_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<bool>("byTick");
        for (const bool pg : {false, true})
            for (const bool tick : {false, true})
                QTest::addRow("%s, %s", pg ? "postgres" : "sqlite", tick ? "realtime tick" : "button") << pg << tick;
    }
    void eventsBelongToTheLinkedDevice()
    {
        QFETCH(bool, postgres);
        QFETCH(bool, byTick);
        if (postgres) REQUIRE_PG();
        QVERIFY(UseEngine(postgres));
        TConnection& db = *w_->dbModule->adoConn;
        const int linked = w_->gbLog->CurrentDeviceNo;
        const QString linkedKey = QStringLiteral("127.0.0.1:%1").arg(emu_.TcpPort());
        const QString typedKey = QStringLiteral("127.0.0.2:5002");
        const int other = repo::RegisterDevice(db, {typedKey, QStringLiteral("Other"), 9, QStringLiteral("00000009")});
        QVERIFY(other != linked);
        w_->pcPort->cmbTcpServerIP->setEditText(QStringLiteral(" 127.0.0.2 "));
        w_->pcPort->edTcpServerPort->setText(QStringLiteral("5002"));
        Control({"log events 3"});
        if (byTick) {
            w_->gbLog->logHandlers->btnShowIOClick();
            w_->gbLog->tmChkLogC->stop();
            w_->gbLog->RealtimeCountdown = 1;
            w_->gbLog->tmChkLogCTimer();
        } else {
            Download();
        }
        const QStringList rows = Rows();
        QCOMPARE(rows.size(), 3);
        for (const QString& row : rows) QCOMPARE(row.section(QLatin1Char('|'), 0, 0), QString::number(linked));
        QCOMPARE(w_->gbLog->CurrentDeviceNo, linked);
        QVERIFY(LoadLogPosition(LogPositionPlaceOf(linkedKey, false)).has_value());
        QVERIFY(!LoadLogPosition(LogPositionPlaceOf(typedKey, false)).has_value());
        QVERIFY(fx_->dialogs.boxes.isEmpty());

        w_->gbCommon->edtDeviceName->setText(QStringLiteral("Renamed"));
        w_->gbCommon->btnUpdateDoorName->click();
        QCOMPARE(w_->gbLog->CurrentDeviceNo, linked);
        QCOMPARE(repo::FindDeviceNameByEndpoint(db, linkedKey), std::optional<QString>(QStringLiteral("Renamed")));
        QCOMPARE(repo::FindDeviceNameByEndpoint(db, typedKey), std::optional<QString>(QStringLiteral("Other")));

        w_->pcPort->btnClose->click();
        QVERIFY(!QFile::exists(TRegistry::KeyFile(QStringLiteral("\\Software\\NARVO\\127.0.0.2"))));
        TRegistry reg;
        QVERIFY(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\NARVO\\127.0.0.1")));
        QCOMPARE(reg.ReadString(QStringLiteral("LastRecord")), QStringLiteral("3"));
    }

    // The tick: the label counts 10 down to 1 and the tenth tick downloads;
    // not armed, the label shows 0 once and the count starts again.
    void realtimeCountdown()
    {
        Control({"log events 2"});
        w_->gbLog->logHandlers->btnShowIOClick();
        // The ticks are given by hand here.
        w_->gbLog->tmChkLogC->stop();
        QLabel* label = w_->findChild<QLabel*>(QStringLiteral("labDO"));
        QStringList seen;
        for (int tick = 1; tick <= 9; ++tick) {
            w_->gbLog->tmChkLogCTimer();
            seen << label->text();
        }
        QCOMPARE(seen, (QStringList{"10", "9", "8", "7", "6", "5", "4", "3", "2"}));
        QVERIFY(Rows().isEmpty());
        w_->gbLog->tmChkLogCTimer();
        QCOMPARE(label->text(), QStringLiteral("1"));
        QCOMPARE(Rows().size(), 2);
        QCOMPARE(w_->gbLog->RealtimeCountdown, 10);
        QCOMPARE(w_->gbLog->PollReady, quint8(1));

        w_->gbLog->PollReady = 0;
        w_->gbLog->RealtimeCountdown = 1;
        const int before = Requests();
        // A tick handles no events of its own (it does not sleep in a local
        // event loop): a call queued before the two ticks still waits after them.
        bool queuedRan = false;
        QMetaObject::invokeMethod(w_, [&queuedRan] { queuedRan = true; }, Qt::QueuedConnection);
        w_->gbLog->tmChkLogCTimer();
        w_->gbLog->tmChkLogCTimer();
        QVERIFY2(!queuedRan, "a tick must not sleep");
        QCOMPARE(label->text(), QStringLiteral("0"));
        QCOMPARE(w_->gbLog->RealtimeCountdown, 10);
        QCOMPARE(Requests(), before);
        QCoreApplication::processEvents();
        QVERIFY(queuedRan);

        // Hide stops polling at once; the label keeps its number.
        w_->gbLog->btnHideIOClick();
        QVERIFY(!w_->gbLog->tmChkLogC->isActive());
        QCOMPARE(label->text(), QStringLiteral("0"));
        // btnHide hides the panel only; the next download that reads shows it again.
        w_->gbLog->logHandlers->btnShowIOClick();
        w_->findChild<QPushButton*>(QStringLiteral("btnHide"))->click();
        QVERIFY(!w_->findChild<QFrame*>(QStringLiteral("pnlIOMonitor"))->isVisible());
        QVERIFY(!w_->gbLog->btnShowIO->isHidden() && w_->gbLog->btnHideIO->isHidden());
        QVERIFY(w_->gbLog->tmChkLogC->isActive());
        Control({"log events 1"});
        Download();
        QVERIFY(w_->findChild<QFrame*>(QStringLiteral("pnlIOMonitor"))->isVisible());
        QVERIFY(w_->gbLog->btnShowIO->isHidden() && !w_->gbLog->btnHideIO->isHidden());
    }

    // The tick that reaches 0 while the link is busy (a command waiting for
    // its reply, or a long task) starts nothing and stays armed; a later tick
    // downloads.
    void busyTickTriesAgain_data()
    {
        QTest::addColumn<bool>("commandWaiting");
        QTest::newRow("command waiting") << true;
        QTest::newRow("long task") << false;
    }
    void busyTickTriesAgain()
    {
        QFETCH(bool, commandWaiting);
        Control({"log events 3"});
        w_->gbLog->logHandlers->btnShowIOClick();
        w_->gbLog->tmChkLogC->stop();   // the ticks are given by hand
        w_->gbLog->RealtimeCountdown = 1;
        const int before = Requests();
        if (commandWaiting) {
            // The tick comes while the clock read waits for its slow reply.
            Control({"fault delay 400"});
            QTimer::singleShot(100, w_, [this] { w_->gbLog->tmChkLogCTimer(); });
            w_->gbCommon->btnGetClockClick();
            Control({"fault clear"});
            QCOMPARE(Requests(), before + 1);
        } else {
            LongTask task(*w_->Link);
            w_->gbLog->tmChkLogCTimer();
            QCOMPARE(Requests(), before);
        }
        QVERIFY(Rows().isEmpty());
        QCOMPARE(w_->gbLog->PollReady, quint8(1));
        w_->gbLog->tmChkLogCTimer();
        QCOMPARE(Rows().size(), 3);
        QCOMPARE(w_->gbLog->PollReady, quint8(1));
        QCOMPARE(w_->gbLog->RealtimeCountdown, 10);
        QVERIFY(w_->gbLog->tmChkLogC->isActive());
    }

    // A download the tick started opens no box: its outcome goes to the status
    // field. After a silent stop polling goes on, and the next tick reads the rest.
    void tickDownloadTellsInTheStatusField()
    {
        Control({"log events 10", "log silent after 4"});
        w_->gbLog->logHandlers->btnShowIOClick();
        auto tickToDownload = [this] {
            w_->gbLog->tmChkLogC->stop();
            w_->gbLog->RealtimeCountdown = 1;
            w_->gbLog->tmChkLogCTimer();
        };
        tickToDownload();
        QCOMPARE(Rows().size(), 4);
        QVERIFY(fx_->dialogs.boxes.isEmpty());
        QVERIFY2(w_->edStatus->text().contains(QStringLiteral("record 7 did not answer")), qPrintable(w_->edStatus->text()));
        QVERIFY(w_->gbLog->tmChkLogC->isActive());
        QCOMPARE(w_->gbLog->shpGreen->BrushColor(), BgrColor(0x00FF00));
        Control({"log answer all"});
        tickToDownload();
        QCOMPARE(Rows().size(), 10);
        // Everything read: the warning is gone from the status field.
        QCOMPARE(w_->edStatus->text(), QString());

        // No answer to the total: the status field says so, the monitor closes and the lamp turns red.
        Control({"log silent 1"});
        tickToDownload();
        QCOMPARE(w_->edStatus->text(), ModuleText(383));
        QVERIFY(fx_->dialogs.boxes.isEmpty());
        QVERIFY(!w_->gbLog->tmChkLogC->isActive());
        QVERIFY(!w_->findChild<QFrame*>(QStringLiteral("pnlIOMonitor"))->isVisible());
        QCOMPARE(w_->gbLog->shpGreen->BrushColor(), BgrColor(0x0000FF));
    }

    // Without the monitor open, the download from the button is followed by
    // one check; that check stops the timer, also when an index never answers.
    // The download shows the monitor, and the buttons say so ("Hide I/O
    // View" in place of "Show I/O View").
    void oneCheckWithoutTheMonitor()
    {
        Control({"log events 5", "log silent 3"});
        QVERIFY(!w_->gbLog->btnShowIO->isHidden());
        Download();
        QVERIFY(w_->findChild<QFrame*>(QStringLiteral("pnlIOMonitor"))->isVisible());
        QVERIFY(w_->gbLog->btnShowIO->isHidden() && !w_->gbLog->btnHideIO->isHidden());
        QVERIFY(w_->gbLog->tmChkLogC->isActive());
        w_->gbLog->tmChkLogC->stop();   // the ticks are given by hand
        w_->gbLog->RealtimeCountdown = 1;
        const int before = Requests();
        w_->gbLog->tmChkLogCTimer();
        QCOMPARE(Requests(), before + 1 + 1 + 1);   // the total, the check of index 5, the silent index 3
        QVERIFY(!w_->gbLog->tmChkLogC->isActive());
        QCOMPARE(w_->gbLog->shpGreen->BrushColor(), BgrColor(0x0000FF));
        QVERIFY(fx_->dialogs.boxes.isEmpty());
    }

    // A database opened again while the program runs (a language switch
    // reopens it), here another one: the position held in memory is checked
    // against it, and the log is read whole into it.
    void databaseOpenedAgain()
    {
        Control({"log events 5"});
        Download();
        QCOMPARE(Rows().size(), 5);
        const QString file = QDir::current().filePath(QStringLiteral("DELKDB.mdb"));
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::copy(QDir::current().filePath(QStringLiteral("NVSource.mdb")), file));
        QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        w_->mnuEnglish->trigger();
        QVERIFY(Rows().isEmpty());
        QVERIFY(fx_->ConnectTcp(emu_.TcpPort()));
        QCOMPARE(Download(), 1 + 5);
        QCOMPARE(Rows().size(), 5);
        // Read into this database, the position holds again: nothing new.
        QCOMPARE(Download(), 1);
    }

    // A download that leaves polling off says so: the lamp turns red.
    void pollingStopsVisibly()
    {
        Control({"log events 3"});
        w_->gbLog->logHandlers->btnShowIOClick();
        Control({"log silent 1"});
        Download();
        QCOMPARE(fx_->dialogs.Texts(), QStringList{ModuleText(383)});
        QVERIFY(!w_->gbLog->tmChkLogC->isActive());
        QCOMPARE(w_->gbLog->shpGreen->BrushColor(), BgrColor(0x0000FF));
    }

    // The download runs under the wait cursor from its first request (the
    // total read) on, and no box is shown under it.
    void waitCursorFromTheFirstRequest()
    {
        QList<bool> waitCursorAtRequest;
        auto started = w_->Link->view.waitStarted;
        w_->Link->view.waitStarted = [&waitCursorAtRequest, started](int ms) {
            waitCursorAtRequest << (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
            if (started) started(ms);
        };
        Control({"log events 2"});
        CursorAtBox boxes(&fx_->dialogs, w_);
        Download();
        w_->Link->view.waitStarted = started;
        QCOMPARE(waitCursorAtRequest, (QList<bool>{true, true, true}));
        QVERIFY(!QApplication::overrideCursor());
        // The no-answer box comes after the guard.
        Control({"log silent 1"});
        Download();
        QCOMPARE(boxes.Texts(), QStringList{ModuleText(383)});
        QCOMPARE(boxes.guarded, QList<bool>{false});
    }

    // After a restart (positions in memory gone, a new link) the first download
    // takes the device's position from the settings and reads only what is new,
    // after checking the last stored index; a log replaced meanwhile, or a
    // database that does not hold the stored events, is read whole.
    void positionSurvivesRestart_data()
    {
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("trips");
        QTest::addColumn<int>("rows");
        QTest::newRow("two new events") << QStringList{"log events 2"} << QString() << 1 + 1 + 2 << 7;
        QTest::newRow("nothing new") << QStringList{} << QString() << 1 + 1 << 5;
        QTest::newRow("log replaced") << QStringList{"log clear", "log events 6 AABBCCDDEEFF0011"} << QString() << 1 + 1 + 6 << 11;
        QTest::newRow("events not in the database") << QStringList{"log events 1"} << "DELETE FROM IOData" << 1 + 6 << 6;
    }
    void positionSurvivesRestart()
    {
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, sql);
        QFETCH(int, trips);
        QFETCH(int, rows);
        Control({"log events 5", "log silent 3"});
        QCOMPARE(Download(), 1 + 5);
        Control({"log answer all"});
        QCOMPARE(Download(), 1 + 1 + 1);   // the total, the check, the silent index 3
        QCOMPARE(Rows().size(), 5);
        // The restart: nothing of the downloads is left in memory.
        w_->pcPort->btnClose->click();
        LogPositions().clear();
        LastDownloadEnd = 0;
        Control(meanwhile);
        if (!sql.isEmpty()) Exec(sql);
        QVERIFY(fx_->ConnectTcp(emu_.TcpPort()));
        QCOMPARE(Download(), trips);
        QCOMPARE(Rows().size(), rows);
        QVERIFY(fx_->dialogs.boxes.isEmpty());
    }

    // Registration: a serial link is keyed by its port, whatever the TCP page
    // shows, gets a number of its own, and its downloads go to it.
    void registrationByEndpoint()
    {
        w_->pcPort->btnClose->click();
        QVERIFY(fx_->OpenSerial(emu_.PtyPath()));
        QCOMPARE(w_->gbLog->CurrentDeviceNo, 2);
        QCOMPARE(w_->dbModule->adoConn->Scalar(QStringLiteral("SELECT DevicePortValue || '/' || DevicePortTypeNo FROM DevicePort "
                                                    "WHERE DevicePortNo = (SELECT DevicePortNo FROM DeviceUnit WHERE DeviceNo = 2)"))
                     .toString(),
                 emu_.PtyPath() + QStringLiteral("/1"));
        Control({"log events 2"});
        Download();
        QCOMPARE(Rows().first().section(QLatin1Char('|'), 0, 0), QStringLiteral("2"));
    }

    // Identification shows the stored name of the linked device; a database that
    // fails the lookup is reported, and the identification goes on to register.
    void deviceNameLookup()
    {
        Exec(QStringLiteral("UPDATE DeviceUnit SET DeviceName = 'Gate 7' WHERE DeviceNo = 1"));
        w_->gbCommon->btnGetSN->click();
        QCOMPARE(w_->gbCommon->edtDeviceName->text(), QStringLiteral("Gate 7"));
        QVERIFY(fx_->dialogs.boxes.isEmpty());

        Exec(QStringLiteral("ALTER TABLE DevicePort RENAME TO DevicePortGone"));
        w_->gbCommon->btnGetSN->click();
        QCOMPARE(w_->gbCommon->edtDeviceName->text(), QString());
        QCOMPARE(w_->gbCommon->pnDeviceID->text().isEmpty(), false);
        // The lookup's error, then the registration's.
        QCOMPARE(fx_->dialogs.boxes.size(), 2);
        QVERIFY(fx_->dialogs.boxes[0].text.contains(QStringLiteral("DevicePort")));
    }

    // The I/O monitor's DeviceName, CardNo, HolderName and IOTime columns
    // stand on money green, the others on the grid's ground; the status
    // words are centred.
    void monitorColours()
    {
        Control({"log events 1"});
        Download();
        QTableView* grid = w_->findChild<QTableView*>(QStringLiteral("dbgIOMonitor"));
        QCOMPARE(grid->model()->rowCount(), 1);
        for (int column = 0; column < 9; ++column) {
            const QVariant ground = grid->model()->index(0, column).data(Qt::BackgroundRole);
            if (column == 1 || column == 3 || column == 5 || column == 7)
                QCOMPARE(ground.value<QColor>(), QColor(QStringLiteral("#C0DCC0")));
            else
                QVERIFY2(!ground.isValid(), qPrintable(QString::number(column)));
        }
        QCOMPARE(grid->model()->index(0, 8).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::Alignment(Qt::AlignCenter));
    }
};

QTEST_MAIN(TestLogDownload)
#include "test_log_download.moc"
