// The link's busy state and the long-task guard: what is refused while a
// command waits or a long task runs, what the guard restores on every way
// out, and a peer that streams data nobody asked for.
#include "app/application.h"
#include "app/long_task.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "devices/identify/identity_group.h"
#include "link/device_link.h"
#include "link/port_pages.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Under AddressSanitizer freed blocks stay resident in its quarantine (256 MB
// by default), so the growth allowed there is that much larger; unbounded
// input still shows as gigabytes.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kGrowthLimitKb = 320 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kGrowthLimitKb = 320 * 1024;
#else
constexpr long kGrowthLimitKb = 16 * 1024;
#endif
#else
constexpr long kGrowthLimitKb = 16 * 1024;
#endif

// Resident memory of this process in kilobytes.
long ResidentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

QList<bool> Ticks(const TfrmModule* w)
{
    return {w->mnuEnglish->isChecked(), w->mnuSimplified->isChecked(), w->mnuTraditional->isChecked()};
}

} // namespace

class TestBusy : public QObject {
    Q_OBJECT

    Emulator emu_;

private slots:
    void initTestCase() { QVERIFY(emu_.Start()); }
    void init()
    {
        LanguageIndex = 0;
        QCOMPARE(emu_.Control(QStringLiteral("fault clear")).left(2), QStringLiteral("OK"));
    }
    void cleanupTestCase() { emu_.Stop(); }

    void titlesCarryNoApplicationName()
    {
        // A desktop appends the application's display name to every title
        // once it is set; it must stay unset.
        InitApplication();
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->show();
        QVERIFY2(w->windowTitle().startsWith(QStringLiteral("DELK Management System V")), qPrintable(w->windowTitle()));
        QVERIFY(!w->windowTitle().contains(QStringLiteral("Software")));
    }

    // Device command buttons pressed while a command waits are carried out
    // once it has ended: not during the wait (no second request then, the
    // outcome field untouched), and not dropped.
    void deviceButtonsWhileWaiting_data()
    {
        QTest::addColumn<QString>("button");
        for (const char* b : {"btnGetID", "btnGetVersion", "btnGetClock", "btnMemory", "btnSet86TouchSensor",
                              "btnGet86TouchSensor"})
            QTest::newRow(b) << QString::fromLatin1(b);
    }
    void deviceButtonsWhileWaiting()
    {
        QFETCH(QString, button);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(fx.ConnectTcp(emu_.TcpPort()));
        auto* b = w->findChild<QPushButton*>(button);
        QVERIFY(b);
        QVERIFY(emu_.Control(QStringLiteral("fault delay 400")).startsWith(QStringLiteral("OK")));
        const int before = emu_.Control(QStringLiteral("requests")).section(' ', 1).toInt();
        QString messageDuringWait = QStringLiteral("unset");
        QTimer::singleShot(100, w, [&] {
            w->edMessage->clear();
            b->setEnabled(true);   // the guard, not a disabled button, must hold it back
            b->click();
            b->click();            // pressed twice while it waits: one press
            messageDuringWait = w->edMessage->text();
        });
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        QCOMPARE(messageDuringWait, QString());
        QCOMPARE(emu_.Control(QStringLiteral("requests")).section(' ', 1).toInt() - before, 1);
        // Once the wait has ended the press is carried out: its request goes out.
        QTRY_VERIFY(emu_.Control(QStringLiteral("requests")).section(' ', 1).toInt() - before >= 2);
        QTRY_VERIFY(!w->Link->Busy());
    }

    // A language chosen while a command waits is switched to once it has
    // ended; meanwhile the menu ticks the language chosen.
    void languageSwitchWhileWaiting()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->show();
        QVERIFY(fx.ConnectTcp(emu_.TcpPort()));
        QCOMPARE(Ticks(w), (QList<bool>{true, false, false}));
        QVERIFY(emu_.Control(QStringLiteral("fault delay 400")).startsWith(QStringLiteral("OK")));
        QList<bool> ticksDuringWait;
        quint32 languageDuringWait = 9;
        QTimer::singleShot(100, w, [&] {
            w->mnuSimplified->trigger();
            w->mnuTraditional->trigger();   // the last choice counts
            ticksDuringWait = Ticks(w);
            languageDuringWait = LanguageIndex;
        });
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        QCOMPARE(languageDuringWait, 0u);
        QCOMPARE(ticksDuringWait, (QList<bool>{false, false, true}));
        QTRY_COMPARE(LanguageIndex, 2u);
        QCOMPARE(Ticks(w), (QList<bool>{false, false, true}));
        QCOMPARE(w->mnuExit->text(), ModuleTextIn(9, 2));
    }

    // While one command waits for its reply, neither way out nor a port
    // close goes through; once it has ended they are carried out.
    void teardownPutOffWhileACommandWaits_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("btnExit") << 0;
        QTest::newRow("mnuExit") << 1;
        QTest::newRow("window close") << 2;
        QTest::newRow("btnClose") << 3;
        QTest::newRow("btnCloseCOM") << 4;
    }
    void teardownPutOffWhileACommandWaits()
    {
        QFETCH(int, action);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->show();
        QVERIFY(fx.ConnectTcp(emu_.TcpPort()));
        const auto act = [&] {
            switch (action) {
            case 0: w->btnExitClick(); break;
            case 1: w->mnuExitClick(); break;
            case 2: w->close(); break;
            case 3: w->pcPort->btnCloseClick(); break;
            default: w->pcPort->btnCloseCOMClick(); break;
            }
        };
        QVERIFY(emu_.Control(QStringLiteral("fault delay 400")).startsWith(QStringLiteral("OK")));
        bool openDuringWait = false;
        QTimer::singleShot(100, w, [&] {
            act();
            openDuringWait = w->isVisible() && w->Link->PortOpen == 1 && w->Link->TcpConnected();
        });
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        QVERIFY(openDuringWait);
        QVERIFY(w->isVisible());
        QCOMPARE(w->Link->PortOpen, quint8(1));
        QTRY_COMPARE(w->Link->PortOpen, quint8(0));
        QTRY_COMPARE(w->isVisible(), action > 2);
    }

    // The start-up steps count as busy (the server's copy can take minutes):
    // Connect, a language and Exit pressed while they run are carried out
    // once they have ended, not during them and not dropped.
    void pressesDuringTheStartUpSteps_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("Connect") << 0;
        QTest::newRow("language") << 1;
        QTest::newRow("mnuExit") << 2;
        QTest::newRow("btnExit") << 3;
        QTest::newRow("window close") << 4;
    }
    void pressesDuringTheStartUpSteps()
    {
        QFETCH(int, action);
        WindowFixture fx;
        fx.InstallLocalDatabase();
        TfrmModule* w = fx.Create();
        bool pressed = false;
        QTimer during;
        during.setInterval(0);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (pressed || !w->Link->LongTaskRunning()) return;
            pressed = true;
            switch (action) {
            case 0:
                w->pcPort->setCurrentWidget(w->pcPort->tsTcpServer);
                w->pcPort->cmbTcpServerIP->setEditText(QStringLiteral("127.0.0.1"));
                w->pcPort->edTcpServerPort->setText(QString::number(emu_.TcpPort()));
                w->pcPort->btnTcpServerConnect->click();
                break;
            case 1: w->mnuTraditional->trigger(); break;
            case 2: w->mnuExit->trigger(); break;
            case 3: w->btnExit->click(); break;
            default: w->close(); break;
            }
        });
        during.start();
        w->show();   // the show steps run in here
        during.stop();
        QVERIFY(pressed);
        QCOMPARE(w->Link->PortOpen, quint8(0));
        QCOMPARE(LanguageIndex, 0u);
        QVERIFY(w->isVisible());
        switch (action) {
        case 0:
            QTRY_COMPARE(w->Link->PortOpen, quint8(1));
            QVERIFY(w->Link->TcpConnected());
            break;
        case 1:
            QTRY_COMPARE(LanguageIndex, 2u);
            QCOMPARE(Ticks(w), (QList<bool>{false, false, true}));
            break;
        default: QTRY_VERIFY(!w->isVisible()); break;
        }
    }

    // A reply the user waits for shows the wait cursor until the exchange
    // ends, a time-out included; a polling loop's wait does not (its Stop
    // button is what the user is meant to use).
    void slowReplyShowsTheWaitCursor_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::newRow("a command") << false;
        QTest::newRow("a polling loop's command") << true;
    }
    void slowReplyShowsTheWaitCursor()
    {
        QFETCH(bool, loop);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->show();
        QVERIFY(fx.ConnectTcp(emu_.TcpPort()));
        QVERIFY(emu_.Control(QStringLiteral("fault noreply on")).startsWith(QStringLiteral("OK")));
        // The hook holds what it uses by value: the window outlives this
        // scope's later variables and may still report when it closes.
        const auto atTimeOut = std::make_shared<QList<Qt::CursorShape>>();
        w->Link->view.showResponse = [shown = w->Link->view.showResponse, atTimeOut](const QByteArray& frame,
                                                                                   const QString& note) {
            shown(frame, note);
            if (note == ModuleText(61))
                *atTimeOut << (QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor);
        };
        w->Link->LoopRunning = loop ? 1 : 0;
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(0));
        w->Link->LoopRunning = 0;
        emu_.Control(QStringLiteral("fault clear"));
        QCOMPARE(*atTimeOut, QList<Qt::CursorShape>{loop ? Qt::ArrowCursor : Qt::WaitCursor});
        QVERIFY(!QApplication::overrideCursor());
    }

    // A connect to an address that does not answer shows the wait cursor
    // while it waits and says in the status field that it failed.
    void connectThatGetsNoAnswer()
    {
        // A listening port whose queue is full: a further connect's SYN goes
        // unanswered until the connect gives up.
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(listen(listener, 0) == 0);
        QVERIFY(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        QList<int> fillers;
        for (int i = 0; i < 2; ++i) {
            const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers << c;
        }
        QTest::qWait(100);
        const QString port = QString::number(ntohs(address.sin_port));

        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->pcPort->setCurrentWidget(w->pcPort->tsTcpServer);
        w->pcPort->cmbTcpServerIP->setEditText(QStringLiteral("127.0.0.1"));
        w->pcPort->edTcpServerPort->setText(port);
        Qt::CursorShape during = Qt::ArrowCursor;
        QTimer::singleShot(500, w, [&] {
            if (QApplication::overrideCursor()) during = QApplication::overrideCursor()->shape();
        });
        w->pcPort->btnTcpServerConnect->click();
        for (int c : fillers) ::close(c);
        ::close(listener);
        QCOMPARE(during, Qt::WaitCursor);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w->Link->PortOpen, quint8(0));
        QCOMPARE(w->edStatus->text(), ModuleText(RowConnectFailed) + QStringLiteral(" 127.0.0.1:") + port);
    }

    // While a long task runs, between two of its exchanges, nothing may tear
    // down what it holds; its own commands still go through. A language, a
    // port close and a window close asked for meanwhile are carried out once
    // it has ended.
    void longTaskPutsOffTeardown()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->show();
        QVERIFY(fx.ConnectTcp(emu_.TcpPort()));
        {
            LongTask task(*w->Link, {w->gbCommon});
            QVERIFY(w->RefuseWhileBusy());
            QVERIFY(!w->gbCommon->isEnabled());
            QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                     Qt::WaitCursor);
            w->mnuSimplified->trigger();
            w->pcPort->btnClose->click();
            QCoreApplication::processEvents();
            QCOMPARE(LanguageIndex, 0u);
            QCOMPARE(w->Link->PortOpen, quint8(1));
            QVERIFY(w->isVisible());
            QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        }
        QVERIFY(!QApplication::overrideCursor());
        QTRY_COMPARE(LanguageIndex, 1u);
        QCOMPARE(w->Link->PortOpen, quint8(0));
        QVERIFY(w->gbCommon->isEnabled());
        {
            LongTask task(*w->Link);
            w->close();
            QCoreApplication::processEvents();
            QVERIFY(w->isVisible());
        }
        QTRY_VERIFY(!w->isVisible());
    }

    void longTaskRestoresOnError()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QWidget* alreadyOff = w->btnStop;
        alreadyOff->setEnabled(false);
        try {
            LongTask task(*w->Link, {w->gbCommon, alreadyOff});
            throw std::runtime_error("fails half way");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(!w->RefuseWhileBusy());
        QVERIFY(w->gbCommon->isEnabled());
        QVERIFY(!alreadyOff->isEnabled());   // it was off before the task: it stays off
        QVERIFY(!QApplication::overrideCursor());
    }

    // A host at the device's address that streams bytes nobody asked for:
    // they are dropped as they arrive, memory stays bounded, and a command
    // that gets no reply ends at its time-out.
    void streamingPeerOverTcp()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket* peer = nullptr;
        QObject::connect(&server, &QTcpServer::newConnection, [&] { peer = server.nextPendingConnection(); });
        QTimer flood;
        const QByteArray junk(64 * 1024, '\x55');
        QObject::connect(&flood, &QTimer::timeout, [&] {
            if (peer && peer->bytesToWrite() < 4 * junk.size()) peer->write(junk);
        });
        flood.start(0);

        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(fx.ConnectTcp(server.serverPort()));
        QTRY_VERIFY(peer);
        const long before = ResidentKb();
        QTest::qWait(1500);
        QVERIFY(w->Link->DiscardedBytes() > quint64(junk.size()));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(0));
        const qint64 took = clock.elapsed();
        flood.stop();
        // It ended, at its own deadline and not before, though bytes kept coming.
        QVERIFY2(took >= 1200, qPrintable(QString::number(took)));
        QCOMPARE(w->Link->ReplyLimitMs, 1200);
        QCOMPARE(w->edResponse->text(), QStringLiteral("Communication timeout!"));
        const long grown = ResidentKb() - before;
        QVERIFY2(grown < kGrowthLimitKb, qPrintable(QStringLiteral("grew by %1 kB").arg(grown)));
    }

    // The same on a serial line: a pseudo-terminal whose other side streams.
    void streamingPeerOverSerial()
    {
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(master >= 0);
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        const QString slave = QString::fromLocal8Bit(ptsname(master));
        QTimer flood;
        const QByteArray junk(4096, '\x55');
        QObject::connect(&flood, &QTimer::timeout, [&] {
            for (int i = 0; i < 16; ++i)
                if (::write(master, junk.constData(), size_t(junk.size())) <= 0) break;
            char sink[4096];
            while (::read(master, sink, sizeof sink) > 0) {
            }
        });
        flood.start(0);

        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(fx.OpenSerial(slave));
        QTest::qWait(1000);
        QVERIFY(w->Link->DiscardedBytes() > 0);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 1000), quint8(0));
        const qint64 took = clock.elapsed();
        flood.stop();
        ::close(master);
        QVERIFY2(took >= 1000, qPrintable(QString::number(took)));
        QCOMPARE(w->Link->ReplyLimitMs, 1000);
        QCOMPARE(w->edResponse->text(), QStringLiteral("Communication timeout!"));
    }
};

QTEST_MAIN(TestBusy)
#include "test_busy.moc"
