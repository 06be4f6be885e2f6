// One device command over the real links: request and reply against the
// device emulator on loopback TCP and on a pseudo-terminal, time-outs, faulty
// replies, the outcome report, the port page and the one-command-at-a-time rule.
#include "app/form_helpers.h"
#include "app/globals.h"
#include "app/long_task.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "db/logs/log_state.h"
#include "devices/identify/identity_group.h"
#include "link/device_link.h"
#include "link/link_state.h"
#include "link/port_pages.h"
#include "platform/registry.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace delk;

class TestTransact : public QObject {
    Q_OBJECT

    Emulator emu_;

    // A window connected to the emulator over TCP or over its pseudo-terminal.
    std::unique_ptr<WindowFixture> Connected(bool tcp)
    {
        auto fx = std::make_unique<WindowFixture>();
        fx->Create()->show();
        const bool open = tcp ? fx->ConnectTcp(emu_.TcpPort()) : fx->OpenSerial(emu_.PtyPath());
        if (!open) return nullptr;
        return fx;
    }

private slots:
    void initTestCase() { QVERIFY(emu_.Start()); }
    void init() { QCOMPARE(emu_.Control(QStringLiteral("fault clear")).left(2), QStringLiteral("OK")); }
    void cleanupTestCase() { emu_.Stop(); }

    void links_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("TCP") << true;
        QTest::newRow("serial") << false;
    }

    void identifyOverLink_data() { links_data(); }
    void identifyOverLink()
    {
        QFETCH(bool, tcp);
        auto fx = Connected(tcp);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        QCOMPARE(int(w->Link->ReplyDataLength), 8);
        QCOMPARE(w->edRequest->text(), QStringLiteral("05 00 04 80 00 00 01 "));
        QVERIFY(w->edResponse->text().startsWith(QStringLiteral("06 00 0E ")));
        QCOMPARE(emu_.LastRequest(), QByteArray::fromHex("05000480000001"));
    }

    void faultyReplies_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("responseEnd");
        for (bool tcp : {true, false}) {
            const char* link = tcp ? "TCP " : "serial ";
            QTest::addRow("%snoise before the reply", link) << tcp << "fault noise FF0013" << 1 << "";
            QTest::addRow("%sreply in pieces", link) << tcp << "fault split 3" << 1 << "";
            QTest::addRow("%swrong echo", link) << tcp << "fault echo 0002" << 0 << "<empty>";
            QTest::addRow("%sCRC error", link) << tcp << "fault badcrc on" << 0 << " CRC error!";
            QTest::addRow("%sno reply", link) << tcp << "fault noreply on" << 0 << "Communication timeout!";
            QTest::addRow("%sPIN error", link) << tcp << "fault error 5" << 0 << " PIN Error!";
            QTest::addRow("%snot supported", link) << tcp << "fault error 2" << 0 << " Not Support Error!";
        }
        QTest::addRow("TCP CRC code") << true << "fault error 1" << 0 << " CRC/BCC Error!";
        QTest::addRow("serial CRC code") << false << "fault error 1" << 0 << " CRC Error!";
    }
    void faultyReplies()
    {
        QFETCH(bool, tcp);
        QFETCH(QString, fault);
        QFETCH(int, result);
        QFETCH(QString, responseEnd);
        auto fx = Connected(tcp);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        QVERIFY(emu_.Control(fault).startsWith(QStringLiteral("OK")));
        QCOMPARE(int(w->SendCommand(0x0001, nullptr, 0, 0)), result);
        if (responseEnd == QLatin1String("<empty>")) QCOMPARE(w->edResponse->text(), QString());
        else QVERIFY2(w->edResponse->text().endsWith(responseEnd), qPrintable(w->edResponse->text()));
        if (result == 1) QCOMPARE(int(w->Link->ReplyDataLength), 8);
    }

    void fieldsThatDoNotAddUp()
    {
        // A length field too small for the fields the flags announce fails
        // without reading or reporting more data than arrived.
        auto fx = Connected(true);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        QVERIFY(emu_.Control(QStringLiteral("reply raw 0600070E000001112233")).startsWith(QStringLiteral("OK")));
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(0));
        QCOMPARE(int(w->Link->ReplyDataLength), 0);
    }

    void timeoutAndProgressBar()
    {
        auto fx = Connected(true);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        // The flags of the last reply that arrived survive a time-out.
        QVERIFY(emu_.Control(QStringLiteral("fault error 5")).startsWith(QStringLiteral("OK")));
        QVERIFY(emu_.Control(QStringLiteral("fault crc off")).startsWith(QStringLiteral("OK")));
        // The default wait leaves the bar alone; the port page is unlocked
        // afterwards even when it was locked before.
        w->pcPort->setEnabled(false);
        w->SendCommand(0x0001, nullptr, 0, 0);
        QCOMPARE(int(w->Link->ReplyFlags), 0x5000);
        QVERIFY(w->pbMain->isHidden());
        QVERIFY(w->pcPort->isEnabled());
        QVERIFY(emu_.Control(QStringLiteral("fault noreply on")).startsWith(QStringLiteral("OK")));
        QElapsedTimer t;
        t.start();
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 1000), quint8(0));
        QVERIFY(t.elapsed() >= 1000);
        QCOMPARE(w->edResponse->text(), QStringLiteral("Communication timeout!"));
        QCOMPARE(int(w->Link->ReplyDataLength), 0);
        QCOMPARE(int(w->Link->ReplyFlags), 0x5000);
        QCOMPARE(w->pbMain->maximum(), 10);
        QVERIFY(w->pbMain->isHidden());
        w->ShowResult(0);
        QCOMPARE(w->edMessage->text(), QStringLiteral("Command error!(Error PIN)"));
        // A wait of 100 ms leaves the bar showing.
        w->SendCommand(0x0001, nullptr, 0, 100);
        QCOMPARE(w->pbMain->maximum(), 1);
        QVERIFY(!w->pbMain->isHidden());
    }

    // Under a long task the pages are not enabled and disabled around every
    // exchange (the task's guard holds what it must), and the hidden request and response fields get their text
    // once, when the task ends: the same text the last exchange would have
    // left in them.
    void longTaskLaysOutNothingPerExchange()
    {
        auto fx = Connected(false);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        const QString request = w->edRequest->text();
        QVERIFY(!request.isEmpty());
        struct Counter : QObject {
            int changes = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::EnabledChange) ++changes;
                return false;
            }
        } port, command;
        w->pcPort->installEventFilter(&port);
        w->pcCommand->installEventFilter(&command);
        int texts = 0;
        QObject::connect(w->edRequest, &QLineEdit::textChanged, w, [&] { ++texts; });
        QObject::connect(w->edResponse, &QLineEdit::textChanged, w, [&] { ++texts; });
        {
            LongTask task(*w->Link);
            for (int i = 0; i < 4; ++i) QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
            QVERIFY(emu_.Control(QStringLiteral("fault noreply on")).startsWith(QStringLiteral("OK")));
            QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 200), quint8(0));
            QVERIFY(!w->pbMain->isHidden());
            QCOMPARE(texts, 0);
        }
        QCOMPARE(port.changes, 0);
        QCOMPARE(command.changes, 0);
        QVERIFY(w->pcPort->isEnabled() && w->pcCommand->isEnabled());
        QVERIFY(w->pbMain->isHidden());
        QCOMPARE(w->edRequest->text(), request);
        QCOMPARE(w->edResponse->text(), QStringLiteral("Communication timeout!"));
        w->pcPort->removeEventFilter(&port);
        w->pcCommand->removeEventFilter(&command);
    }

    // The window's events are handled during a wait when they are due, at
    // most once every EventSliceMs, not at each exchange: a timer of no
    // interval fires at each handling. Outside a long task a quick exchange
    // neither disables nor enables the pages (each toggle lays out and
    // repaints both), and they stay usable; a slow one locks them
    // (oneCommandAtATime).
    void eventsHandledWhenDue_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("TCP") << true;
        QTest::newRow("serial") << false;
    }
    void eventsHandledWhenDue()
    {
        QFETCH(bool, tcp);
        auto fx = Connected(tcp);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        int handled = 0;
        QTimer each;
        each.setInterval(0);
        QObject::connect(&each, &QTimer::timeout, w, [&] { ++handled; });
        const int exchanges = tcp ? 40 : 400;
        QElapsedTimer clock;
        {
            LongTask task(*w->Link);
            each.start();
            clock.start();
            for (int i = 0; i < exchanges; ++i) QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
            each.stop();
        }
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(handled <= elapsed / DeviceLink::EventSliceMs + 1,
                 qPrintable(QStringLiteral("%1 handlings in %2 ms").arg(handled).arg(elapsed)));

        struct Counter : QObject {
            int changes = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::EnabledChange) ++changes;
                return false;
            }
        } port, command;
        w->pcPort->installEventFilter(&port);
        w->pcCommand->installEventFilter(&command);
        // An exchange that took HoldInputMs (a machine too busy to run the
        // emulator) locks the pages as it should.
        bool slow = false;
        for (int i = 0; i < 5; ++i) {
            clock.start();
            QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
            slow = slow || clock.elapsed() >= DeviceLink::HoldInputMs;
        }
        w->pcPort->removeEventFilter(&port);
        w->pcCommand->removeEventFilter(&command);
        if (!slow) {
            QCOMPARE(port.changes, 0);
            QCOMPARE(command.changes, 0);
        }
        QVERIFY(w->pcPort->isEnabled() && w->pcCommand->isEnabled());
    }

    void oneCommandAtATime()
    {
        auto fx = Connected(true);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        QVERIFY(emu_.Control(QStringLiteral("fault delay 600")).startsWith(QStringLiteral("OK")));
        const QString before = emu_.Control(QStringLiteral("requests"));
        quint8 second = 9;
        bool pageEnabledDuringWait = true;
        const quint32 language = LanguageIndex;
        QTimer::singleShot(150, w, [&] {
            pageEnabledDuringWait = w->pcPort->isEnabled();
            second = w->SendCommand(0x0003, nullptr, 0, 0);
            w->mnuSimplified->trigger();
            w->pcPort->btnClose->click();
            w->close();
            w->mnuExit->trigger();
        });
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        QCOMPARE(second, quint8(0));
        QVERIFY(!pageEnabledDuringWait);
        QVERIFY(w->pcPort->isEnabled());
        QCOMPARE(LanguageIndex, language);
        QCOMPARE(w->Link->PortOpen, quint8(1));
        QVERIFY(w->isVisible());
        const int sent = emu_.Control(QStringLiteral("requests")).section(' ', 1).toInt() -
                         before.section(' ', 1).toInt();
        QCOMPARE(sent, 1);
        // Once the command has ended the window may be closed.
        w->mnuExit->trigger();
        QVERIFY(!w->isVisible());
    }

    // Every way of closing the window closes the open link; only the exit
    // button first stores the device's log position under its address.
    void closingTheWindowClosesThePort_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<bool>("storesLogPosition");
        QTest::newRow("menu exit, TCP") << "menu" << true << false;
        QTest::newRow("menu exit, serial") << "menu" << false << false;
        QTest::newRow("exit button") << "button" << true << true;
        QTest::newRow("close box") << "box" << true << false;
    }
    void closingTheWindowClosesThePort()
    {
        QFETCH(QString, way);
        QFETCH(bool, tcp);
        QFETCH(bool, storesLogPosition);
        auto fx = Connected(tcp);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        LastLogTotal = 4321;
        if (way == QLatin1String("menu")) w->mnuExit->trigger();
        else if (way == QLatin1String("button")) w->btnExit->click();
        else w->close();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->Link->PortOpen, quint8(0));
        QVERIFY(!w->Link->TcpConnected());
        QVERIFY(!w->Link->ComOpen());
        QCOMPARE(w->edStatus->text(), QStringLiteral("Port close"));
        TRegistry reg;
        const bool stored = reg.OpenKeyReadOnly(QStringLiteral("\\Software\\NARVO\\127.0.0.1")) &&
                            reg.ValueExists(QStringLiteral("LastRecord"));
        QCOMPARE(stored, storesLogPosition);
        if (stored) QCOMPARE(reg.ReadString(QStringLiteral("LastRecord")), QStringLiteral("4321"));
        // The device sees the link go: a new connection is served at once.
        auto again = Connected(tcp);
        QVERIFY(again);
    }

    // The log position goes under a key named after a valid address only: an
    // address text naming another key writes nothing there.
    void logPositionKeyOnlyFromAnAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("IPv4") << " 10.0.0.7 " << "10.0.0.7";
        // A device reached by host name has no log position stored: a name could be one of the program's own keys.
        QTest::newRow("host name") << "gate-7" << "gate-7";
        QTest::newRow("program's own key") << "DELKTools" << "DELKTools";
        QTest::newRow("path into another key") << "10.0.0.7\\..\\DELKCommandTools" << "DELKCommandTools";
    }
    void logPositionKeyOnlyFromAnAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, key);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        LastLogTotal = 77;
        w->pcPort->cmbTcpServerIP->setEditText(address);
        w->pcPort->btnCloseClick();
        TRegistry reg;
        const bool stored = reg.OpenKeyReadOnly(QStringLiteral("\\Software\\NARVO\\") + key) &&
                            reg.ValueExists(QStringLiteral("LastRecord"));
        QCOMPARE(stored, key == QLatin1String("10.0.0.7"));
    }

    void outcomeReport_data()
    {
        QTest::addColumn<int>("ok");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("ok whatever the flags") << 1 << 0x5000 << "Command ok." << 0x008000u;
        QTest::newRow("command error") << 0 << 0x3000 << "Command error!(Error Command)" << 0x00FFFFu;
        QTest::newRow("other bits") << 0 << 0xB000 << "Command error!" << 0x00FFFFu;
        QTest::newRow("crc flag too") << 0 << 0x3001 << "Command error!" << 0x00FFFFu;
        QTest::newRow("ok is exactly 1") << 2 << 0 << "Command error!" << 0x00FFFFu;
    }
    void outcomeReport()
    {
        QFETCH(int, ok);
        QFETCH(int, flags);
        QFETCH(QString, text);
        QFETCH(quint32, colour);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->Link->ReplyFlags = quint16(flags);
        w->ShowResult(ok);
        QCOMPARE(w->edMessage->text(), text);
        QCOMPARE(w->edCardMsg->text(), text);
        QCOMPARE(GroundColor(w->edMessage), BgrColor(colour));
        QVERIFY(w->tmrMsgClear->isActive());
        QCOMPARE(w->tmrMsgClear->interval(), 3000);
        w->tmrMsgClearTimer();
        QCOMPARE(w->edMessage->text(), QString());
        QCOMPARE(w->edCardMsg->text(), text);
    }

    void portPageTexts()
    {
        auto fx = Connected(true);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        QCOMPARE(w->edStatus->text(), QStringLiteral("Connect IP: 127.0.0.1:%1").arg(emu_.TcpPort()));
        w->pcPort->btnClose->click();
        QCOMPARE(w->edStatus->text(), QStringLiteral("Port close"));
        QCOMPARE(w->Link->PortOpen, quint8(0));

        // The port's leading digits count: "5001x" is port 5001.
        w->pcPort->edTcpServerPort->setText(QString::number(emu_.TcpPort()) + QStringLiteral("x"));
        w->pcPort->btnTcpServerConnect->click();
        QCOMPARE(w->Link->PortOpen, quint8(1));
        w->pcPort->btnClose->click();
        w->pcPort->edTcpServerPort->setText(QStringLiteral("abc"));
        w->pcPort->btnTcpServerConnect->click();
        QCOMPARE(w->Link->PortOpen, quint8(0));
        QCOMPARE(w->edStatus->text(), QStringLiteral("Connect failed: 127.0.0.1:abc"));

        // Serial: the lists make the mode text; the status names port and mode.
        w->pcPort->setCurrentWidget(w->pcPort->tsCom);
        w->pcPort->cmbComPort->setEditText(emu_.PtyPath());
        w->pcPort->cmbComBaud->setCurrentText(QStringLiteral("9600"));
        w->pcPort->cmbComParity->setCurrentIndex(1);
        w->pcPort->cmbComData->setCurrentIndex(0);
        w->pcPort->cmbComStop->setCurrentIndex(1);
        w->pcPort->btnComOpen->click();
        QCOMPARE(w->edStatus->text(), QStringLiteral("Port open %1 9600,O,7,2").arg(emu_.PtyPath()));
        QVERIFY(w->pcPort->btnComOpen->isHidden());
        w->pcPort->btnCloseCOM->click();
        QVERIFY(!w->pcPort->btnComOpen->isHidden());
        ComPortName = QStringLiteral("/dev/no-such-port");
        QCOMPARE(w->pcPort->OpenPort(), quint8(0));
        // A port that does not open says so, with the port, its mode and the system's reason.
        QVERIFY2(w->edStatus->text().startsWith(QStringLiteral("Port open failed: /dev/no-such-port 9600,O,7,2 (")),
                 qPrintable(w->edStatus->text()));
        QCOMPARE(w->edMessage->text(), QStringLiteral("Open communication port error!"));
    }

    void zeroPaddedAddressIsDecimal()
    {
        // "127.000.000.010" means 127.0.0.10, not the octal 127.0.0.8.
        Emulator device;
        QVERIFY(device.Start({QStringLiteral("--bind"), QStringLiteral("127.0.0.10")}));
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->pcPort->setCurrentWidget(w->pcPort->tsTcpServer);
        w->pcPort->cmbTcpServerIP->setEditText(QStringLiteral("127.000.000.010"));
        w->pcPort->edTcpServerPort->setText(QString::number(device.TcpPort()));
        w->pcPort->btnTcpServerConnect->click();
        QCOMPARE(w->Link->PortOpen, quint8(1));
        QCOMPARE(w->gbCommon->pnDeviceModel->text(), QStringLiteral("0101"));
    }

    void presets()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->pcPort->btn115200->click();
        QCOMPARE(w->pcPort->cmbComBaud->currentText(), QStringLiteral("115200"));
        QCOMPARE(w->pcPort->cmbComParity->currentIndex(), 0);
        w->pcPort->btn19200->click();
        QCOMPARE(w->pcPort->cmbComBaud->currentText(), QStringLiteral("19200"));
        QCOMPARE(w->pcPort->cmbComParity->currentIndex(), 2);
        QCOMPARE(w->pcPort->cmbComData->currentIndex(), 1);
        QCOMPARE(w->pcPort->cmbComStop->currentIndex(), 0);
    }
};

QTEST_MAIN(TestTransact)
#include "test_transact.moc"
