// The log download into the working database against the emulator over TCP,
// on a real SQLite file: which indexes each download reads, the stored rows,
// the duplicate rule, silent indexes, the ends before the record loop, the
// realtime countdown, the I/O monitor and the registration of devices.
#include "app/module.h"
#include "app/module_texts.h"
#include "db/dataset.h"
#include "db/logs/log_handlers.h"
#include "db/logs/log_state.h"
#include "platform/dialogs.h"
#include "support/emulator.h"
#include "support/log_records.h"
#include "support/panels.h"
#include "support/window_fixture.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace delk;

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

    void Control(const QStringList& commands)
    {
        for (const QString& c : commands) QCOMPARE(emu_.Control(c).left(2), QStringLiteral("OK"));
    }

private slots:
    void initTestCase() { QVERIFY(emu_.Start()); }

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
        delete fx_;
        fx_ = nullptr;
        w_ = nullptr;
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
        LogPositions().clear();
        Download();
        QCOMPARE(Rows().size(), rows2);
    }

    // The rows as written: door of the device, known, unknown and zero UIDs, the date's trailing blank.
    void rowContents()
    {
        Exec("UPDATE CardData SET CardID = '01E407115B3AC1F2', HolderNo = '0012' WHERE CardNo = 12");
        Exec("UPDATE CardData SET CardID = '01e407115b3ac1f2' WHERE CardNo = 40");
        Exec("UPDATE CardData SET CardID = 'FFFF000000000001' WHERE CardNo < 3");
        Control({"log add " + LogRecordText(13, 45, 10, "01E407115B3AC1F2", 0x0011),
                 "log add " + LogRecordText(13, 45, 11, "00000000ABCD0001", 0x0012),
                 "log add " + LogRecordText(13, 45, 12, "0000000000000000", 0x0001)});
        Download();
        QCOMPARE(Rows(), (QStringList{"1|1|12|0012|2018/06/25 |13:45:10|0011",
                                      "1|1|NULL|00000000ABCD0001|2018/06/25 |13:45:11|0012",
                                      "1|1|3||2018/06/25 |13:45:12|0001"}));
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

    // An event stored while its card was unknown is the same event once the card is known.
    void cardBecomesKnown()
    {
        Control({"log add " + LogRecordText(9, 0, 0, "00000000ABCD0001", 0x0001), "log add " + LogRecordText(9, 0, 1, "00000000ABCD0002", 0x0001)});
        Download();
        Exec("UPDATE CardData SET CardID = '00000000ABCD0001', HolderNo = 'H1' WHERE CardNo = 7");
        LogPositions().clear();
        Download();
        QCOMPARE(Rows(), (QStringList{"1|1|7|H1|2018/06/25 |09:00:00|0001",
                                      "1|1|NULL|00000000ABCD0002|2018/06/25 |09:00:01|0001"}));
    }

    // Two events of one card in one second are one row: the later one's status.
    void sameCardSameSecond()
    {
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

    // Three silent indexes in a row end the loop with a message; polling stays
    // off; the next download reads what was left.
    void silentController()
    {
        Control({"log events 10", "log silent after 4"});
        QCOMPARE(Download(), 1 + 7);
        QCOMPARE(Rows().size(), 4);
        QCOMPARE(fx_->dialogs.boxes.size(), 1);
        QVERIFY2(fx_->dialogs.boxes[0].text.contains(QStringLiteral("records 5 to 7")), qPrintable(fx_->dialogs.boxes[0].text));
        QVERIFY(!w_->gbLog->tmChkLogC->isActive());
        Control({"log answer all"});
        // The untried and silent indexes 5 to 10; index 10 was never stored, so no check.
        QCOMPARE(Download(), 1 + 6);
        QCOMPARE(Rows().size(), 10);
        QVERIFY(w_->gbLog->tmChkLogC->isActive());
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

    void noLinkedEndpoint()
    {
        Control({"log events 3"});
        w_->cmbTcpServerIP->setEditText(QStringLiteral("  "));
        Download();
        QCOMPARE(fx_->dialogs.Texts(), QStringList{ModuleText(393)});
        QCOMPARE(fx_->dialogs.boxes[0].caption, QStringLiteral("System Error"));
        QVERIFY(!w_->gbLog->tmChkLogC->isActive());
        QVERIFY(Rows().isEmpty());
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
        QElapsedTimer clock;
        clock.start();
        w_->gbLog->tmChkLogCTimer();
        w_->gbLog->tmChkLogCTimer();
        QVERIFY2(clock.elapsed() < 80, "a tick must not sleep");
        QCOMPARE(label->text(), QStringLiteral("0"));
        QCOMPARE(w_->gbLog->RealtimeCountdown, 10);
        QCOMPARE(Requests(), before);

        // Hide stops polling at once; the label keeps its number.
        w_->gbLog->btnHideIOClick();
        QVERIFY(!w_->gbLog->tmChkLogC->isActive());
        QCOMPARE(label->text(), QStringLiteral("0"));
        // btnHide hides the panel only; the next download that reads shows it again.
        w_->gbLog->logHandlers->btnShowIOClick();
        w_->findChild<QPushButton*>(QStringLiteral("btnHide"))->click();
        QVERIFY(!w_->findChild<QFrame*>(QStringLiteral("pnlIOMonitor"))->isVisible());
        QVERIFY(w_->gbLog->tmChkLogC->isActive());
        Control({"log events 1"});
        Download();
        QVERIFY(w_->findChild<QFrame*>(QStringLiteral("pnlIOMonitor"))->isVisible());
        QVERIFY(w_->gbLog->btnShowIO->isHidden());
    }

    // Registration: devices identified before any download get their own numbers,
    // a serial link is keyed by its port, and downloads go to the linked device.
    void registrationByEndpoint()
    {
        auto identify = [this](const char* host, const char* port) {
            w_->cmbTcpServerIP->setEditText(QString::fromLatin1(host));
            w_->edTcpServerPort->setText(QString::fromLatin1(port));
            w_->gbLog->btnUpdateDoorNameClick();
            return w_->gbLog->CurrentDeviceNo;
        };
        // The linked endpoint is 127.0.0.1; the TCP page shows other texts while connected.
        QCOMPARE(identify("10.0.0.2", "5001"), 2);
        QCOMPARE(identify("10.0.0.3", "5001"), 3);
        QCOMPARE(identify(" 10.0.0.2 ", "5001 "), 2);
        QCOMPARE(w_->dbModule->adoConn->Scalar(QStringLiteral("SELECT COUNT(*) FROM DeviceUnit")).toInt(), 3);
        QCOMPARE(w_->dbModule->adoConn->Scalar(QStringLiteral("SELECT COUNT(DISTINCT DoorNo) FROM DoorUnit")).toInt(), 3);

        // Over the pseudo-terminal the device is keyed by the port, whatever the TCP page shows.
        w_->btnClose->click();
        QVERIFY(fx_->OpenSerial(emu_.PtyPath()));
        QCOMPARE(w_->gbLog->CurrentDeviceNo, 4);
        QCOMPARE(w_->dbModule->adoConn->Scalar(QStringLiteral("SELECT DevicePortValue || '/' || DevicePortTypeNo FROM DevicePort "
                                                    "WHERE DevicePortNo = (SELECT DevicePortNo FROM DeviceUnit WHERE DeviceNo = 4)"))
                     .toString(),
                 emu_.PtyPath() + QStringLiteral("/1"));
        Control({"log events 2"});
        Download();
        QCOMPARE(Rows().first().section(QLatin1Char('|'), 0, 0), QStringLiteral("4"));
    }

    // Identification shows the stored name of the linked device; a database that
    // fails the lookup is reported, and the identification goes on to register.
    void deviceNameLookup()
    {
        Exec(QStringLiteral("UPDATE DeviceUnit SET DeviceName = 'Gate 7' WHERE DeviceNo = 1"));
        w_->btnGetSN->click();
        QCOMPARE(w_->edtDeviceName->text(), QStringLiteral("Gate 7"));
        QVERIFY(fx_->dialogs.boxes.isEmpty());

        Exec(QStringLiteral("ALTER TABLE DevicePort RENAME TO DevicePortGone"));
        w_->btnGetSN->click();
        QCOMPARE(w_->edtDeviceName->text(), QString());
        QCOMPARE(w_->pnDeviceID->text().isEmpty(), false);
        // The lookup's error, then the registration's.
        QCOMPARE(fx_->dialogs.boxes.size(), 2);
        QVERIFY(fx_->dialogs.boxes[0].text.contains(QStringLiteral("DevicePort")));
    }
};

QTEST_MAIN(TestLogDownload)
#include "test_log_download.moc"
