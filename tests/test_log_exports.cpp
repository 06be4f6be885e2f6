// The log exports: device log files read over the link from the emulator and
// database log files from IOData, compared line by line with the expected
// files in tests/data/logs; the refused ranges, the month buttons, and the
// storing and date selection of events on both engines.
#include "app/module.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "link/device_link.h"
#include "db/logs/log_handlers.h"
#include "db/logs/log_lines.h"
#include "db/logs/log_state.h"
#include "db/repo/cards.h"
#include "db/repo/io_log.h"
#include "db/sql_exec.h"
#include "platform/dialogs.h"
#include "app/module_texts.h"
#include "support/emulator.h"
#include "support/file_size_limit.h"
#include "support/log_records.h"
#include "support/panels.h"
#include "support/window_fixture.h"
#include "support/working_db.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <thread>

using namespace delk;

namespace {

QStringList Lines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<missing %1>").arg(path)};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    return lines;
}

QString Expected(const char* name) { return QStringLiteral(DELK_TEST_DATA_DIR "/logs/") + QString::fromLatin1(name); }

} // namespace

class TestLogExports : public QObject {
    Q_OBJECT

    WindowFixture* fx_ = nullptr;
    TfrmModule* w_ = nullptr;
    Emulator emu_;

    QString OutFile() const { return fx_->WorkDir() + QStringLiteral("/out.csv"); }
    void Click(const char* name) { w_->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
    void Range(const char* start, const char* end)
    {
        w_->findChild<QLineEdit*>(QStringLiteral("edLogGetIndexS"))->setText(QString::fromLatin1(start));
        w_->findChild<QLineEdit*>(QStringLiteral("edLogGetIndexE"))->setText(QString::fromLatin1(end));
    }
    // Runs an export into OutFile() and returns its lines.
    QStringList Export(const char* button)
    {
        fx_->dialogs.fileNames.enqueue(OutFile());
        Click(button);
        return Lines(OutFile());
    }

    // Five records (the third repeats the second) and their four stored events.
    void FiveRecords()
    {
        for (const QString& r : {LogRecordText(13, 45, 10, "01E407115B3AC1F2", 0x0011, 2), LogRecordText(13, 45, 11, "00000000ABCD0001", 0x0001, 2),
                                 LogRecordText(13, 45, 11, "00000000ABCD0001", 0x0001, 2), LogRecordText(13, 46, 0, "01E407115B3AC1F2", 0x0002, 2),
                                 LogRecordText(14, 0, 0, "0000000000000000", 0x0013, 2)})
            QCOMPARE(emu_.Control(QStringLiteral("log add ") + r).left(2), QStringLiteral("OK"));
    }

private slots:
    void initTestCase() { QVERIFY(emu_.Start()); }

    void init()
    {
        LogPositions().clear();
        emu_.Control(QStringLiteral("log clear"));
        fx_ = new WindowFixture;
        fx_->InstallLocalDatabase();
        w_ = fx_->Create();
        w_->show();
        QVERIFY(fx_->ConnectTcp(emu_.TcpPort()));
        fx_->dialogs.boxes.clear();
    }

    void cleanup()
    {
        delete fx_;
        fx_ = nullptr;
    }

    void deviceExports_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("records");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("expected");
        QTest::newRow("txt, beyond the last record") << "btnExportLog2" << true << "1" << "8" << "device_1_8.csv";
        QTest::newRow("csv, capped at the total") << "brnSaveLog1" << true << "1" << "100" << "device_1_8.csv";
        QTest::newRow("no records") << "btnExportLog2" << false << "1" << "3" << "device_empty_1_3.csv";
    }
    void deviceExports()
    {
        QFETCH(QString, button);
        QFETCH(bool, records);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, expected);
        if (records) FiveRecords();
        Range(qPrintable(start), qPrintable(end));
        QStringList want = Lines(Expected(qPrintable(expected)));
        // brnSaveLog1 reads no further than the device's total of 5.
        if (button == QLatin1String("brnSaveLog1")) want = want.mid(0, 6) << QString();
        QCOMPARE(Export(qPrintable(button)), want);
        QVERIFY(fx_->dialogs.boxes.isEmpty());
        // Only the chosen file is left: written under another name and renamed.
        QCOMPARE(QDir(fx_->WorkDir()).entryList({QStringLiteral("out*")}, QDir::Files), QStringList{"out.csv"});
    }

    // The same files from either engine: the window's working database is the
    // local file or a database on the server.
    void databaseExports_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<bool>("byDate");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("barMaximum");   // the progress bar at the end: its maximum and position
        QTest::addColumn<int>("barAt");
        for (const bool pg : {false, true}) {
            const char* engine = pg ? "postgres" : "sqlite";
            QTest::addRow("%s: 1 to 100 on 4 rows", engine) << pg << false << "1" << "100" << "database_all.csv" << 4 << 4;
            QTest::addRow("%s: rows 2 to 3 under their own numbers", engine)
                << pg << false << "2" << "3" << "database_2_3.csv" << 3 << 3;
            QTest::addRow("%s: start past the last row", engine)
                << pg << false << "50" << "100" << "database_header_only.csv" << 4 << 0;
            QTest::addRow("%s: June by the month button", engine) << pg << true << "" << "" << "database_all.csv" << 4 << 4;
        }
    }
    void databaseExports()
    {
        QFETCH(bool, postgres);
        QFETCH(bool, byDate);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, expected);
        QFETCH(int, barMaximum);
        QFETCH(int, barAt);
        std::unique_ptr<WorkingDatabase> server;
        if (postgres) {
            REQUIRE_PG();
            server = std::make_unique<WorkingDatabase>(true);
            repo::FillMissingCardSlots(server->conn);
            w_->dbModule->adoConn->SetTarget(server->conn.Target());
            QVERIFY(fx_->ConnectTcp(emu_.TcpPort()));   // the device registers in this database
        }
        // The window's session ends before its database is dropped.
        const auto closeFirst = qScopeGuard([&] {
            if (server) w_->dbModule->adoConn->Close();
        });
        w_->dbModule->adoConn->Execute(QStringLiteral("UPDATE CardData SET CardID = '01E407115B3AC1F2', HolderNo = '12,A' WHERE CardNo = 12"));
        FiveRecords();
        Click("btnDownloadLog");
        Range(qPrintable(start), qPrintable(end));
        if (byDate) Click("btn6");
        // A file already there is replaced whole.
        QFile old(OutFile());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
        old.close();
        auto* bar = w_->findChild<QProgressBar*>(QStringLiteral("prgLog"));
        for (const char* button : {"brnSaveLog", "btnExportLog"}) {
            QCOMPARE(Export(button), Lines(Expected(qPrintable(expected))));
            QCOMPARE(bar->maximum(), barMaximum);
            QCOMPARE(bar->value(), barAt);
        }
        QVERIFY(fx_->dialogs.boxes.isEmpty());
    }

    // Nothing stored, or nothing in the chosen month: no dialog, no file.
    void databaseExportWithoutRows()
    {
        Click("brnSaveLog");
        QVERIFY(fx_->dialogs.fileDialogTitles.isEmpty());
        FiveRecords();
        Click("btnDownloadLog");
        Click("btn5");
        Click("btnExportLog");
        QVERIFY(fx_->dialogs.fileDialogTitles.isEmpty());
        QVERIFY(!QFile::exists(OutFile()));
    }

    // A long export lets the window handle its events (repaint) while it
    // writes, under its guard, and writes every row of the range.
    void longDatabaseExportKeepsTheWindowAlive()
    {
        constexpr int rows = 100000;
        w_->dbModule->adoConn->Execute(QStringLiteral(
            "INSERT INTO IOData (DeviceNo, DoorNo, HolderNo, IODate, IOTime, IOStatus, Shown) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "SELECT 1, '1', printf('%016X', i), '2018/06/25 ', printf('%02d:%02d:%02d', i / 3600 % 24, i / 60 % 60, i % 60), "
            "'0001', 0 FROM n").arg(rows));
        Range("1", "99999999");
        int ticksWhileBusy = 0;
        QTimer probe;
        probe.setInterval(5);
        connect(&probe, &QTimer::timeout, [&] { ticksWhileBusy += w_->Link->Busy() ? 1 : 0; });
        probe.start();
        const QStringList lines = Export("brnSaveLog");
        probe.stop();
        QCOMPARE(lines.size(), rows + 2);   // the header, the rows and the empty text after the last line end
        QVERIFY(lines[rows].startsWith(QStringLiteral("100000,")));
        QVERIFY2(ticksWhileBusy > 0, "no event was handled during the export");
        QVERIFY(!w_->Link->Busy());
    }

    // A file that cannot be written is reported, never passed over in silence.
    void unwritableFolder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("device") << "brnSaveLog1";
        QTest::newRow("database") << "brnSaveLog";
    }
    void unwritableFolder()
    {
        QFETCH(QString, button);
        FiveRecords();
        Click("btnDownloadLog");
        fx_->dialogs.boxes.clear();
        Range("1", "5");
        fx_->dialogs.fileNames.enqueue(fx_->WorkDir() + QStringLiteral("/no such folder/out.csv"));
        Click(qPrintable(button));
        QCOMPARE(fx_->dialogs.boxes.size(), 1);
        QVERIFY(fx_->dialogs.Texts().constFirst().contains(QStringLiteral("could not be written")));
        QVERIFY(w_->isEnabled());
    }

    // A disk with 8 KB free: the export keeps no file and says why, with the
    // system's reason; an export from the device stops reading at the failure.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("device");
        QTest::newRow("database csv") << "brnSaveLog" << false;
        QTest::newRow("database txt") << "btnExportLog" << false;
        QTest::newRow("device csv") << "brnSaveLog1" << true;
        QTest::newRow("device txt") << "btnExportLog2" << true;
    }
    void fullDisk()
    {
        QFETCH(QString, button);
        QFETCH(bool, device);
        constexpr int Events = 1000;
        QCOMPARE(emu_.Control(QStringLiteral("log events %1").arg(Events)), QStringLiteral("OK %1").arg(Events));
        if (!device) Click("btnDownloadLog");
        fx_->dialogs.boxes.clear();
        Range("1", "1000");
        const int before = emu_.Control(QStringLiteral("requests")).mid(3).toInt();
        {
            const FileSizeLimit full(8192);
            QVERIFY(full.Ok());
            fx_->dialogs.fileNames.enqueue(OutFile());
            Click(qPrintable(button));
        }
        // From the device the reading ends at the line that did not fit.
        const int read = emu_.Control(QStringLiteral("requests")).mid(3).toInt() - before;
        if (device) QVERIFY2(read < Events / 2, qPrintable(QString::number(read)));
        const QString reason = ModuleText(RowFileTooLarge).arg(QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(fx_->dialogs.Texts(), QStringList{ModuleText(RowFileNotWritten).arg(OutFile(), reason)});
        QCOMPARE(QDir(fx_->WorkDir()).entryList({QStringLiteral("out*")}, QDir::Files | QDir::Hidden), QStringList{});
        QVERIFY(w_->isEnabled());
        QVERIFY(!w_->Link->Busy());
    }

    void refusedRanges_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        for (const char* button : {"brnSaveLog", "btnExportLog2"}) {
            const QByteArray b(button);
            QTest::newRow(b + " end before start") << button << "9" << "3";
            QTest::newRow(b + " negative") << button << "-5" << "3";
            QTest::newRow(b + " not a number") << button << "1" << "ten";
        }
    }
    void refusedRanges()
    {
        QFETCH(QString, button);
        QFETCH(QString, start);
        QFETCH(QString, end);
        FiveRecords();
        Click("btnDownloadLog");
        fx_->dialogs.boxes.clear();
        Range(qPrintable(start), qPrintable(end));
        Click(qPrintable(button));
        QCOMPARE(fx_->dialogs.Texts(), QStringList{IndexRangeRefusal()});
        QVERIFY(fx_->dialogs.fileDialogTitles.isEmpty());
    }

    void monthButtons()
    {
        auto* from = w_->findChild<QDateEdit*>(QStringLiteral("dtExportFrom"));
        auto* to = w_->findChild<QDateEdit*>(QStringLiteral("dtExportTo"));
        from->setDateTime(QDateTime(QDate(2020, 7, 9), QTime(8, 30)));
        Click("btn2");
        QVERIFY(w_->findChild<QRadioButton*>(QStringLiteral("rabByDate"))->isChecked());
        QCOMPARE(from->dateTime(), QDateTime(QDate(2020, 2, 1), QTime(8, 30)));
        QCOMPARE(to->date(), QDate(2020, 2, 29));
        QCOMPARE(to->time(), QTime(23, 59));
    }

    // On both engines: the duplicate rule of the store and the date range of the export.
    void storeAndDates_data() { AddEngineRows(); }
    void storeAndDates()
    {
        WORKING_DATABASE(db);
        db.Exec({"INSERT INTO CardData (CardNo, CardID, HolderNo) VALUES (1, '0000000000000000', NULL)",
                 "INSERT INTO CardData (CardNo, CardID, HolderNo) VALUES (7, 'aabbccdd00000001', 'H7')"});
        using repo::IoEventRow;
        auto ev = [](const char* date, const char* time, const char* uid, const char* status) {
            return IoEventRow{3, QStringLiteral("1"), QString::fromLatin1(uid), QString::fromLatin1(date),
                              QString::fromLatin1(time), QString::fromLatin1(status)};
        };
        // An unknown card, stored; the same event again once its slot is known: updated, not added.
        repo::StoreCounts c = repo::StoreIoEvents(db.conn, {ev("2018/05/31 ", "10:00:00", "00000000ABCD0001", "0001")});
        QCOMPARE(c.added, 1);
        db.Exec({"UPDATE CardData SET CardID = '00000000abcd0001', HolderNo = 'H1' WHERE CardNo = 1"});
        c = repo::StoreIoEvents(db.conn, {ev("2018/05/31 ", "10:00:00", "00000000ABCD0001", "0012"),
                                          ev("2018/06/01 ", "00:00:00", "AABBCCDD00000001", "0001"),
                                          ev("2018/06/30 ", "23:59:59", "AABBCCDD00000001", "0001"),
                                          ev("2018/06/30 ", "23:59:59", "AABBCCDD00000001", "0002"),
                                          ev("2018/07/01 ", "00:00:00", "AABBCCDD00000001", "0001")});
        QCOMPARE(c.updated, 1);
        QCOMPARE(c.added, 3);
        QCOMPARE(db.Value(QStringLiteral("SELECT CardNo || '/' || HolderNo || '/' || IOStatus FROM IOData WHERE IOTime = '10:00:00'"))
                     .toString(),
                 QStringLiteral("1/H1/0012"));
        QCOMPARE(db.Value(QStringLiteral("SELECT IOStatus FROM IOData WHERE IOTime = '23:59:59'")).toString(), QStringLiteral("0002"));
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM IOData WHERE CardNo IS NULL")).toInt(), 0);
        // A stored date without its trailing blank is the same date.
        db.Exec({"INSERT INTO IOData (DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, IOStatus, Shown) "
                 "VALUES (3, '1', 7, 'H7', '2018/08/01', '12:00:00', '0001', 0)"});
        c = repo::StoreIoEvents(db.conn, {ev("2018/08/01 ", "12:00:00", "AABBCCDD00000001", "0002")});
        QCOMPARE(c.updated, 1);
        QCOMPARE(c.added, 0);

        // June, both days included, newest first.
        QSqlQuery q(db.conn.Database());
        QVERIFY(q.prepare(repo::IoExportSql(db.conn.engine(), true)));
        const QVariantList params = repo::IoExportDateParams(QDate(2018, 6, 1), QDate(2018, 6, 30));
        for (const QVariant& p : params) q.addBindValue(p);
        QVERIFY(q.exec());
        QStringList dates;
        while (q.next()) dates << q.value(6).toString() + q.value(7).toString();
        QCOMPARE(dates, (QStringList{"2018/06/30 23:59:59", "2018/06/01 00:00:00"}));
    }

    // On both engines: a controller record read again after its card's slot
    // changed is the same event, stored once, with the card and holder it was
    // stored with; an event without a card (UID of sixteen "0" digits) has no
    // slot, and the views and the export show it without one. A row stored
    // by an earlier version (no CardID) is found by the slot and holder it
    // holds, also once its card has left that slot; a slot that still holds a
    // card of the row's holder keeps the row for that card. The export names
    // the card that made each event, whatever its slot holds now.
    void oneRowPerEventWhateverTheSlot_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("storedBefore");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("exportedUids");
        const QString returned = QStringLiteral(
            "UPDATE CardData SET CardID = '0000000000000000', HolderNo = '', CardFlag = '0' WHERE CardNo = 12");
        const QString oldRow = QStringLiteral("INSERT INTO IOData (DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, "
                                              "IOStatus, Shown) VALUES (3, '1', %1, '%2', '2018/06/25 ', '13:45:10', '0001', 0)");
        const QString card = QStringLiteral("01E407115B3AC1F2");
        const struct {
            const char* name;
            QString uid;
            QStringList meanwhile;
            QString stored;
            QString storedBefore;   // the row as stored before the UID was kept
            QStringList after;      // the rows after the record was read again; none: the stored row, status 0002
            QStringList exportedUids;   // the export's UID column; none: the record's UID
        } cases[] = {
            {"card returned", card, {returned}, "12|0012"},
            {"card moved to another slot", card,
             {"UPDATE CardData SET CardID = '0000000000000000', HolderNo = '' WHERE CardNo = 12",
              "UPDATE CardData SET CardID = '01E407115B3AC1F2', HolderNo = '0030' WHERE CardNo = 30"},
             "12|0012"},
            {"slot given to another card", card,
             {returned, "UPDATE CardData SET CardID = '00000000DEADBEEF', HolderNo = '0099' WHERE CardNo = 12"}, "12|0012"},
            {"no card, free slot taken", "0000000000000000",
             {"UPDATE CardData SET CardID = '00000000000000B1', HolderNo = 'H1' WHERE CardNo = 1"},
             "NULL|0000000000000000"},
            {"no card, stored under a free slot before", "0000000000000000",
             {"UPDATE CardData SET CardID = '00000000000000B1', HolderNo = 'H1' WHERE CardNo = 1"}, "1|",
             oldRow.arg(1).arg(QString())},
            {"earlier version, card returned", card, {returned}, "12|0012", oldRow.arg(12).arg("0012")},
            {"earlier version, slot given to another card", card,
             {returned, "UPDATE CardData SET CardID = '00000000DEADBEEF', HolderNo = '0099' WHERE CardNo = 12"}, "12|0012",
             oldRow.arg(12).arg("0012")},
            {"earlier version, card moved to another holder", card,
             {returned, "UPDATE CardData SET CardID = '01E407115B3AC1F2', HolderNo = '0030' WHERE CardNo = 30"}, "12|0012",
             oldRow.arg(12).arg("0012")},
            {"earlier version, card moved within its holder", card,
             {returned, "UPDATE CardData SET CardID = '01E407115B3AC1F2', HolderNo = '0012' WHERE CardNo = 30"}, "12|0012",
             oldRow.arg(12).arg("0012")},
            {"earlier version, another card still in its slot", card,
             {"UPDATE CardData SET CardID = 'AAAA000000000020', HolderNo = '0020' WHERE CardNo = 20"}, "20|0020",
             oldRow.arg(20).arg("0020"), {"20|0020|0001", "12|0012|0002"}, {card, "AAAA000000000020"}},
        };
        for (bool postgres : {false, true})
            for (const auto& c : cases)
                QTest::newRow(qPrintable(QString::fromLatin1(postgres ? "postgres: " : "sqlite: ") + QLatin1String(c.name)))
                    << postgres << c.uid << c.meanwhile << c.stored << c.storedBefore
                    << (c.after.isEmpty() ? QStringList{c.stored + QStringLiteral("|0002")} : c.after)
                    << (c.exportedUids.isEmpty() ? QStringList{c.uid} : c.exportedUids);
    }
    void oneRowPerEventWhateverTheSlot()
    {
        QFETCH(QString, uid);
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, stored);
        QFETCH(QString, storedBefore);
        QFETCH(QStringList, after);
        QFETCH(QStringList, exportedUids);
        WORKING_DATABASE(db);
        QStringList seed;
        for (int n = 1; n <= 40; ++n)
            seed << QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag) VALUES (%1, '0000000000000000', '', '0')").arg(n);
        seed << QStringLiteral("UPDATE CardData SET CardID = '01E407115B3AC1F2', HolderNo = '0012', CardFlag = '1' WHERE CardNo = 12");
        seed << QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (3, 'Gate')");
        db.Exec(seed);
        const repo::IoEventRow event{3, QStringLiteral("1"), uid, QStringLiteral("2018/06/25 "), QStringLiteral("13:45:10"),
                                     QStringLiteral("0001")};
        auto rows = [&db] {
            QSqlQuery q(db.conn.Database());
            q.exec(QStringLiteral("SELECT CardNo, HolderNo, IOStatus FROM IOData ORDER BY DataNo"));
            QStringList out;
            while (q.next())
                out << (q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString()) + QLatin1Char('|')
                           + q.value(1).toString() + QLatin1Char('|') + q.value(2).toString();
            return out;
        };
        if (storedBefore.isEmpty())
            QCOMPARE(repo::StoreIoEvents(db.conn, {event}).added, 1);
        else
            db.Exec({storedBefore});
        QCOMPARE(rows(), QStringList{stored + QStringLiteral("|0001")});
        db.Exec(meanwhile);
        repo::IoEventRow again = event;
        again.status = QStringLiteral("0002");
        const repo::StoreCounts c = repo::StoreIoEvents(db.conn, {again});
        QCOMPARE(c.added, int(after.size()) - 1);
        QCOMPARE(c.updated, after.size() == 1 ? 1 : 0);
        QCOMPARE(rows(), after);
        // Read once more, nothing is added.
        QCOMPARE(repo::StoreIoEvents(db.conn, {again}).added, 0);
        QCOMPARE(rows(), after);

        // The monitor lists it; the export gives its card number and UID as stored.
        QSqlQuery monitor(db.conn.Database());
        QVERIFY(monitor.prepare(repo::IoMonitorSql(db.conn.engine())));
        monitor.addBindValue(3);
        QVERIFY(monitor.exec() && monitor.next());
        QCOMPARE(monitor.value(3).isNull(), stored.startsWith(QLatin1String("NULL")));
        QSqlQuery exported(db.conn.Database());
        QVERIFY(exported.exec(repo::IoExportSql(db.conn.engine(), false)));
        QStringList uidsShown;
        while (exported.next()) {
            uidsShown << (exported.value(3).toString().isEmpty() ? exported.value(4).toString() : exported.value(3).toString());
            if (stored.startsWith(QLatin1String("NULL"))) QVERIFY(exported.value(2).isNull());
        }
        QCOMPARE(uidsShown, exportedUids);
    }

    // Two programs downloading the same controller at once (two connections to
    // one database, the second on a thread of its own): the second comes
    // while the first has looked for the stored events and not yet added its
    // own. It waits for the first's batch and then finds its events: nothing
    // is stored twice and neither fails, on the server and in a shared local
    // file.
    void twoProgramsStoreTheSameEvents_data() { AddEngineRows(); }
    void twoProgramsStoreTheSameEvents()
    {
        WORKING_DATABASE(db);
        db.Exec({"INSERT INTO CardData (CardNo, CardID, HolderNo) VALUES (5, '01E407115B3AC1F2', '0012')",
                 "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (3, 'Gate')"});
        QList<repo::IoEventRow> events;
        for (int i = 0; i < 40; ++i)
            events << repo::IoEventRow{3, QStringLiteral("1"), i % 2 ? QStringLiteral("01E407115B3AC1F2") : QStringLiteral("00000000ABCD0001"),
                                       QStringLiteral("2018/06/25 "), QStringLiteral("13:%1:00").arg(i, 2, 10, QLatin1Char('0')),
                                       QStringLiteral("0001")};
        // One event is stored already: the first program writes it over,
        // after its look for the stored events.
        QCOMPARE(repo::StoreIoEvents(db.conn, {events.first()}).added, 1);

        ConnectionTarget target = db.conn.Target();
        std::atomic<bool> secondWaits{false}, secondDone{false};
        QString secondError;
        repo::StoreCounts secondCounts;
        std::thread second;
        const auto runSecond = [&] {
            {
                TConnection conn("second");
                conn.SetTarget(target);
                try {
                    if (target.engine == Engine::SQLite) {
                        // The file's lock taken by the other connection: noted, and waited for.
                        sqlite3* handle = *static_cast<sqlite3* const*>(conn.Database().driver()->handle().constData());
                        sqlite3_busy_handler(
                            handle,
                            [](void* waits, int count) {
                                static_cast<std::atomic<bool>*>(waits)->store(true);
                                sqlite3_sleep(1);
                                return count < 60000 ? 1 : 0;
                            },
                            &secondWaits);
                    }
                    secondCounts = repo::StoreIoEvents(conn, events);
                } catch (const DelkError& e) {
                    secondError = e.text();
                }
                conn.Close();
            }
            secondDone = true;
        };
        TConnection watch("watch");
        watch.SetTarget(target);
        const auto waitsOnTheServer = [&] {
            return watch.Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                               "AND wait_event_type = 'Lock'"))
                       .toInt()
                   > 0;
        };
        const SqlObserver before = SetSqlObserver([&](const QString& sql, const QVariantList&) {
            if (second.joinable() || !sql.startsWith(QLatin1String("UPDATE IOData SET DeviceNo = ?"))) return;
            second = std::thread(runSecond);
            QVERIFY(QTest::qWaitFor(
                [&] { return secondDone || secondWaits || (target.engine == Engine::PostgreSQL && waitsOnTheServer()); },
                60000));
        });
        repo::StoreCounts firstCounts;
        QString firstError;
        try {
            firstCounts = repo::StoreIoEvents(db.conn, events);
        } catch (const DelkError& e) {
            firstError = e.text();
        }
        SetSqlObserver(before);
        if (second.joinable()) second.join();
        watch.Close();
        QVERIFY2(firstError.isEmpty(), qPrintable(firstError));
        QVERIFY2(secondError.isEmpty(), qPrintable(secondError));
        QCOMPARE(firstCounts.added, 39);
        QCOMPARE(secondCounts.added, 0);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM IOData")).toInt(), 40);
    }

    // On both engines: an event of a known card stored again is the same event
    // (matched by its card slot, as its HolderNo is the holder's, not the UID),
    // and marking events as shown touches only the one device's.
    void knownCardOnceAndShownPerDevice_data() { AddEngineRows(); }
    void knownCardOnceAndShownPerDevice()
    {
        WORKING_DATABASE(db);
        db.Exec({"INSERT INTO CardData (CardNo, CardID, HolderNo) VALUES (5, '01E407115B3AC1F2', '0012')"});
        auto ev = [](int device, const char* status) {
            return repo::IoEventRow{device, QStringLiteral("1"), QStringLiteral("01E407115B3AC1F2"),
                                    QStringLiteral("2018/06/25 "), QStringLiteral("13:45:10"), QString::fromLatin1(status)};
        };
        repo::StoreCounts c = repo::StoreIoEvents(db.conn, {ev(3, "0001"), ev(4, "0001")});
        QCOMPARE(c.added, 2);
        c = repo::StoreIoEvents(db.conn, {ev(3, "0011")});
        QCOMPARE(c.added, 0);
        QCOMPARE(c.updated, 1);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM IOData WHERE DeviceNo = 3")).toInt(), 1);
        QCOMPARE(db.Value(QStringLiteral("SELECT CardNo || '/' || HolderNo || '/' || IOStatus FROM IOData WHERE DeviceNo = 3"))
                     .toString(),
                 QStringLiteral("5/0012/0011"));

        db.Exec({"INSERT INTO IOData (DeviceNo, DoorNo, IODate, IOTime, IOStatus, Shown) "
                 "VALUES (3, '1', '2018/06/25 ', '13:45:11', '0001', NULL)"});
        repo::MarkIoEventsShown(db.conn, 3);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM IOData WHERE DeviceNo = 3 AND Shown = 1")).toInt(), 2);
        QCOMPARE(db.Value(QStringLiteral("SELECT Shown FROM IOData WHERE DeviceNo = 4")).toInt(), 0);
    }
};

QTEST_MAIN(TestLogExports)
#include "test_log_exports.moc"
