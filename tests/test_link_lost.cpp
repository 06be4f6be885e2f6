// A link the device ends: the TCP peer closing the connection, the
// pseudo-terminal's other side hanging up or the emulator killed. The port
// closes as Close Port closes it, the status field says so, a command waiting
// at that moment ends at once, and an Exit pressed during a wait is kept.
// Also a serial port that does not open says so.
#include "app/module.h"
#include "app/module_texts.h"
#include "db/cards/card_transfer.h"
#include "db/logs/log_group.h"
#include "devices/identify/identity_group.h"
#include "link/device_link.h"
#include "link/port_pages.h"
#include "app/form_helpers.h"
#include "app/shape.h"
#include "platform/colors.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// How the device goes away.
enum class Loss { DropTcp, KillTcp, HangUpPty, KillPty };

bool OverTcp(Loss l) { return l == Loss::DropTcp || l == Loss::KillTcp; }

void AddLossRows()
{
    QTest::addColumn<int>("loss");
    QTest::newRow("tcp closed by the device") << int(Loss::DropTcp);
    QTest::newRow("tcp, emulator killed") << int(Loss::KillTcp);
    QTest::newRow("pty hung up") << int(Loss::HangUpPty);
    QTest::newRow("pty, emulator killed") << int(Loss::KillPty);
}

bool Open(WindowFixture& fx, Emulator& emu, Loss l)
{
    return OverTcp(l) ? fx.ConnectTcp(emu.TcpPort()) : fx.OpenSerial(emu.PtyPath());
}

void LoseLink(Emulator& emu, Loss l)
{
    switch (l) {
    case Loss::DropTcp: QCOMPARE(emu.Control(QStringLiteral("drop tcp")), QStringLiteral("OK 1")); break;
    case Loss::HangUpPty: QCOMPARE(emu.Control(QStringLiteral("drop pty")), QStringLiteral("OK")); break;
    case Loss::KillTcp:
    case Loss::KillPty: emu.Stop(); break;
    }
}

} // namespace

class TestLinkLost : public QObject {
    Q_OBJECT

private slots:
    void init() { LanguageIndex = 0; }

    // The port closes as Close Port closes it: the open button is back, the
    // port pages take input, the device buttons are off, polling stops with
    // the lamp red; the status field names the link and the reason; work that
    // needs a device refuses with "Please Link Device First."; the identity
    // fields no longer show the lost device.
    void closedLinkClosesThePort_data() { AddLossRows(); }
    void closedLinkClosesThePort()
    {
        QFETCH(int, loss);
        const Loss l = Loss(loss);
        Emulator emu;
        QVERIFY(emu.Start());
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(Open(fx, emu, l));
        QVERIFY(w->gbCommon->btnGetSN->isEnabled());
        QVERIFY(!w->gbCommon->pnDeviceSN->text().isEmpty());
        w->gbCommon->btnGetClock->click();
        QVERIFY(!w->gbCommon->edGetClock->text().isEmpty());
        w->gbLog->btnRealTimeOn->click();
        QVERIFY(w->gbLog->tmChkLogC->isActive());
        const QString where = OverTcp(l) ? QStringLiteral("127.0.0.1:%1").arg(emu.TcpPort()) : emu.PtyPath();

        LoseLink(emu, l);
        QTRY_COMPARE(w->Link->PortOpen, quint8(0));
        QTRY_VERIFY2(w->edStatus->text().startsWith(ModuleText(RowLinkLost) + QLatin1Char(' ') + where + QStringLiteral(" (")),
                     qPrintable(w->edStatus->text()));
        QVERIFY(!(OverTcp(l) ? w->pcPort->btnTcpServerConnect : w->pcPort->btnComOpen)->isHidden());
        QVERIFY(w->pcPort->isEnabled());
        QVERIFY(w->pcPort->btnComOpen->isEnabled() && w->pcPort->btnTcpServerConnect->isEnabled());
        QVERIFY(!w->gbCommon->btnGetSN->isEnabled());
        QVERIFY(!w->gbLog->tmChkLogC->isActive());
        QCOMPARE(w->gbLog->shpGreen->BrushColor(), BgrColor(ClRed));
        const auto* id = w->gbCommon;
        for (const QLabel* panel : {id->pnDeviceModel, id->pnModelName, id->pnDeviceSN, id->pnDeviceID, id->pnDeviceVER,
                                    id->pnFRAM, id->pnFLASH})
            QVERIFY2(panel->text().isEmpty(), qPrintable(panel->objectName() + QLatin1Char(' ') + panel->text()));
        QCOMPARE(id->edtDeviceName->text(), QString());
        QCOMPARE(id->edGetClock->text(), QString());

        w->cardTransfer->btnSendCardDataClick();
        QCOMPARE(fx.dialogs.Texts(), QStringList{ModuleText(393)});
    }

    // A command waiting when the device goes away ends at once (its time-out
    // is far longer than the test), and says the link was lost.
    void waitingCommandEndsAtOnce_data() { AddLossRows(); }
    void waitingCommandEndsAtOnce()
    {
        QFETCH(int, loss);
        const Loss l = Loss(loss);
        Emulator emu;
        QVERIFY(emu.Start());
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(Open(fx, emu, l));
        QCOMPARE(emu.Control(QStringLiteral("fault noreply on")), QStringLiteral("OK"));
        const int before = emu.Control(QStringLiteral("requests")).section(' ', 1).toInt();
        // The device goes away once it holds the request.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (emu.Control(QStringLiteral("requests")).section(' ', 1).toInt() == before) return;
            poll.stop();
            LoseLink(emu, l);
        });
        poll.start(20);
        constexpr int TimeoutMs = 20000;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, TimeoutMs), quint8(0));
        QVERIFY2(clock.elapsed() < TimeoutMs, "the command waited its whole time-out");
        QVERIFY(!w->Link->ReplyArrived);
        QVERIFY2(w->edResponse->text().startsWith(ModuleText(RowLinkLost)), qPrintable(w->edResponse->text()));
        QTRY_VERIFY(w->edStatus->text().startsWith(ModuleText(RowLinkLost)));
    }

    // Exit pressed while a command waits is carried out when the command has
    // ended, not dropped.
    void exitDuringAWaitIsKept()
    {
        Emulator emu;
        QVERIFY(emu.Start());
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(fx.ConnectTcp(emu.TcpPort()));
        QVERIFY(emu.Control(QStringLiteral("fault delay 300")).startsWith(QStringLiteral("OK")));
        bool visibleAfterClick = false;
        QTimer::singleShot(50, w, [&] {
            w->btnExit->click();
            visibleAfterClick = w->isVisible();
        });
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        QVERIFY(visibleAfterClick);   // not while the command waits
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(w->Link->PortOpen, quint8(0));
    }

    // A serial port that does not open says so in the status field, with the
    // port, its mode and the system's reason, as a failed connect does.
    void failedSerialOpenSaysSo_data() { AddLanguageRows(); }
    void failedSerialOpenSaysSo()
    {
        QFETCH(int, language);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        LanguageIndex = quint32(language);
        const QString name = fx.WorkDir() + QStringLiteral("/no-such-port");
        QVERIFY(!fx.OpenSerial(name));
        const QString status = w->edStatus->text();
        QVERIFY2(status.startsWith(ModuleText(RowPortOpenFailed) + QLatin1Char(' ') + name + QLatin1Char(' ')),
                 qPrintable(status));
        QVERIFY2(status.endsWith(QLatin1Char(')')) && !status.contains(QStringLiteral("Unknown error")), qPrintable(status));
    }
};

QTEST_MAIN(TestLinkLost)
#include "test_link_lost.moc"
