// The polling loops of the reader pages against the emulator: each loop's
// passes with Stop pressed during a pass, the frame restored on every way out,
// and the loops' mends (DO masks resent until the device received them, the
// outcome of a run without a good poll, bounded poll replies).
#include "app/module.h"
#include "app/module_texts.h"
#include "devices/identify/identity.h"
#include "devices/identify/identity_group.h"
#include "link/device_link.h"
#include "link/port_pages.h"
#include "support/reader_fixture.h"

#include <QAction>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

QString Ok() { return ModuleText(17); }
QString Failed() { return ModuleText(16); }

// Presses Stop after ms, while the loop runs.
void StopAfter(TfrmModule* w, int ms)
{
    QTimer::singleShot(ms, w, [w] { w->btnStop->click(); });
}

// The frame's state once a loop has ended.
QString FrameRestored(ReaderWindow& r, const QStringList& controls)
{
    if (r.w->Link->LoopRunning) return QStringLiteral("LoopRunning still set");
    if (!r.w->pnStop->isHidden()) return QStringLiteral("pnStop still shown");
    for (QWidget* c : {static_cast<QWidget*>(r.w->pcPort), static_cast<QWidget*>(r.w->pnFlags)})
        if (!c->isEnabled()) return c->objectName() + QStringLiteral(" still disabled");
    for (const QString& n : controls)
        if (!r.Find(n)->isEnabled()) return n + QStringLiteral(" still disabled");
    return QString();
}

const QStringList kReaderLoopControls{"pnReaderCard", "btnSetInterface", "btnGetInterface", "btnSetMessageMode",
                                      "btnGetMessageMode", "btnSetCardMode", "btnGetCardMode", "btnAutoRead",
                                      "btnTestMessage"};

} // namespace

class TestReaderLoops : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        LanguageIndex = 0;
        ModelCode = 0;
    }

    // Stop pressed right after the first poll: that pass still acknowledges
    // the card (after its pause) and sleeps, and no second poll goes out.
    void cardReadStopsAfterThePass()
    {
        ReaderWindow r;
        QVERIFY(r.Start({"reader poll 0001000000050000 0102030405060708"}));
        r.Set("cmbMessage", "0");
        r.Set("edReadDelay", "x");   // 100 ms
        bool runningDuringLoop = false;
        QTimer::singleShot(50, r.w, [&] {
            runningDuringLoop = r.w->Link->LoopRunning && !r.w->pnStop->isHidden() && !r.Find("btnAutoRead")->isEnabled()
                                && r.w->btnStop->isEnabled();
            r.w->btnStop->click();
        });
        r.Click("btnAutoRead");
        QVERIFY(runningDuringLoop);
        QCOMPARE(r.Ask("reader count 0101"), QStringLiteral("1"));
        QCOMPARE(r.Ask("reader count 0201"), QStringLiteral("1"));
        QCOMPARE(r.Ask("reader last 0201"), QStringLiteral("0001000000000000"));
        QCOMPARE(r.Value("pnReadID"), QStringLiteral("0807060504030201"));
        QCOMPARE(r.Value("pnReadType"), QStringLiteral("0001"));
        QCOMPARE(r.Value("pnReadDI"), QStringLiteral("1010"));
        QCOMPARE(r.Value("btnAutoRead"), QStringLiteral("0"));   // a button reads as unchecked
        QCOMPARE(r.Result(), Ok());
        const QString frame = FrameRestored(r, kReaderLoopControls);
        QVERIFY2(frame.isEmpty(), qPrintable(frame));
    }

    // Events: no acknowledge; the card number from the event record; the
    // button gets its caption back at the end. A later, shorter entry shows
    // only its own bytes.
    void cardReadEventsAndEntries()
    {
        QByteArray event(56, '\0');
        event.replace(0, 2, QByteArray::fromHex("7001"));
        event.replace(16, 7, QByteArray::fromHex("07E208100D0509"));
        event.replace(50, 4, QByteArray::fromHex("00010000"));
        event[55] = 8;
        ReaderWindow r;
        QVERIFY(r.Start({"reader poll " + QString::fromLatin1(event.toHex()),
                         "reader poll 0001000000000000 0102030405060708 AAAAAAAAAAAAAAAA",
                         "reader poll 1002000000000000 3132333435363738"}));
        // What the user sees in each of the loop's pauses; Stop once the PIN
        // entry is shown (or after far more pauses than three polls need).
        QStringList seen;
        RecordedPauses pauses;
        pauses.then = [&] {
            const QString id = r.Value("pnReadID");
            seen << id + QLatin1Char('|') + qobject_cast<QPushButton*>(r.Find("btnAutoRead"))->text();
            if (id.startsWith(QStringLiteral("PIN")) || pauses.ms.size() > 50) r.w->btnStop->click();
        };
        r.Click("btnAutoRead");
        QVERIFY2(seen.contains(QStringLiteral("65536|2018/08/16 13:05:09")), qPrintable(seen.join(u',')));
        QCOMPARE(r.Ask("reader count 0201"), QStringLiteral("2"));   // the card and the PIN entry
        QCOMPARE(r.Value("pnReadID"), QStringLiteral("PIN : 12345678"));
        QCOMPARE(qobject_cast<QPushButton*>(r.Find("btnAutoRead"))->text(), QStringLiteral("Auto Read"));
    }

    // With no port every poll fails: the loop runs until Stop, reports the
    // error and restores its frame.
    void loopWithoutPortFailsAndRestores_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("card read") << "btnAutoRead" << kReaderLoopControls;
        QTest::newRow("DI/DO") << "btnAutoDIDO" << QStringList{"btnSetDO", "btnAutoDIDO", "edAutoDelay"};
        QTest::newRow("Wiegand") << "btnWieCard" << QStringList{"pnReaderCard", "btnWieCard"};
    }
    void loopWithoutPortFailsAndRestores()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, controls);
        ReaderWindow r;
        QVERIFY(r.emu.Start());
        r.w = r.fx.Create();
        StopAfter(r.w, 150);
        r.Click(start);
        QVERIFY(r.Result().startsWith(Failed()));
        const QString frame = FrameRestored(r, controls);
        QVERIFY2(frame.isEmpty(), qPrintable(frame));
    }

    // Every loop on the link the device drops while the loop runs: the loop
    // ends by itself, restores its frame, and the status field says the link
    // was lost.
    void loopEndsWhenTheLinkIsLost_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("card read") << "btnAutoRead" << kReaderLoopControls;
        QTest::newRow("DI/DO") << "btnAutoDIDO" << QStringList{"btnSetDO", "btnAutoDIDO", "edAutoDelay"};
        QTest::newRow("Wiegand") << "btnWieCard" << QStringList{"pnReaderCard", "btnWieCard"};
        QTest::newRow("MIFARE block") << "btnRunReadBlock" << QStringList{"pnReaderCard", "btnRunReadBlock"};
    }
    void loopEndsWhenTheLinkIsLost()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, controls);
        ReaderWindow r;
        QVERIFY(r.Start());
        bool stopPressed = false;
        RecordedPauses pauses;
        pauses.then = [&] {
            if (pauses.ms.size() == 2) QVERIFY(r.Control("drop tcp"));
            if (pauses.ms.size() > 20 && !stopPressed) {   // far more than the loop needs to see the loss
                stopPressed = true;
                r.w->btnStop->click();
            }
        };
        r.Click(start);
        QVERIFY2(!stopPressed, "the loop ran on after the link was lost");
        QCOMPARE(r.w->Link->PortOpen, quint8(0));
        const QString frame = FrameRestored(r, controls);
        QVERIFY2(frame.isEmpty(), qPrintable(frame));
        QTRY_VERIFY2(r.w->edStatus->text().startsWith(ModuleText(RowLinkLost)), qPrintable(r.w->edStatus->text()));
        QVERIFY(!r.w->pcPort->btnTcpServerConnect->isHidden());
    }

    // A language switch during a loop (it closes the port and shows the
    // window again in the new language) and Close Port pressed during a loop
    // (the port page takes input again once the loop's first command has
    // ended): the loop goes on without a port, its polls failing unsent, and
    // its Stop button stays in sight; Stop ends it, its frame comes back, and
    // the port stays closed.
    void languageSwitchOrClosePortDuringALoop_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("language switch") << "language";
        QTest::newRow("Close Port") << "close";
    }
    void languageSwitchOrClosePortDuringALoop()
    {
        QFETCH(QString, action);
        ReaderWindow r;
        QVERIFY(r.Start());
        bool stopShown = false;
        quint64 requestsAfterClose = 0, requestsAtStop = 0;
        RecordedPauses pauses;
        pauses.then = [&] {
            if (pauses.ms.size() == 2) {
                if (action == QLatin1String("language")) r.w->mnuSimplified->trigger();
                else r.fx.ClosePort();
            } else if (pauses.ms.size() == 3) {
                stopShown = !r.w->pnStop->isHidden() && r.w->btnStop->isEnabled() && r.w->Link->LoopRunning;
                requestsAfterClose = r.Requests();
            } else if (pauses.ms.size() == 5) {
                requestsAtStop = r.Requests();
                r.w->btnStop->click();
            }
        };
        r.Click("btnAutoRead");
        QCOMPARE(pauses.ms.size(), 5);
        QVERIFY(stopShown);
        QCOMPARE(requestsAtStop, requestsAfterClose);
        QCOMPARE(r.w->Link->PortOpen, quint8(0));
        QVERIFY(!r.w->pcPort->btnTcpServerConnect->isHidden());
        QCOMPARE(LanguageIndex, quint32(action == QLatin1String("language") ? 1 : 0));
        QCOMPARE(r.Result(), Ok());   // a poll went through before the port closed
        const QString frame = FrameRestored(r, kReaderLoopControls);
        QVERIFY2(frame.isEmpty(), qPrintable(frame));
    }

    // While one loop runs, the start buttons of all four loops are shown
    // disabled: a second loop cannot start, and a press of one is not taken
    // in silence. Each comes back as it was when the loop ends.
    void secondLoopCannotBeStarted()
    {
        ReaderWindow r;
        QVERIFY(r.Start());
        QStringList before;
        for (const char* b : {"btnAutoRead", "btnAutoDIDO", "btnWieCard", "btnRunReadBlock"})
            if (r.Find(QLatin1String(b))->isEnabled()) before << QLatin1String(b);
        QCOMPARE(before.size(), 4);
        QStringList enabledDuring{QStringLiteral("unset")};
        QTimer::singleShot(50, r.w, [&] {
            enabledDuring.clear();
            for (const QString& b : before)
                if (r.Find(b)->isEnabled()) enabledDuring << b;
            r.w->btnStop->click();
        });
        r.Click("btnAutoRead");
        QCOMPARE(enabledDuring, QStringList());
        for (const QString& b : before) QVERIFY2(r.Find(b)->isEnabled(), qPrintable(b));
        QVERIFY(!r.w->Link->LoopRunning);
    }

    // The first pass sends the mask, later passes only read until a box
    // changes; a mask whose send failed goes out again on the next pass. The
    // test acts in the loop's own pauses: after pass 2 (a read) it makes the
    // device silent and ticks a box, after pass 3 (the new mask, timed out)
    // it lets the device answer again, after pass 5 (a read after the
    // resend) it looks and stops.
    void didoLoopSendsMasksUntilAccepted()
    {
        ReaderWindow r;
        QVERIFY(r.Start({"reader di 8001"}));
        r.Set("edAutoDelay", "30");
        QStringList seen;
        bool hiddenDuringLoop = false;
        RecordedPauses pauses;
        pauses.then = [&] {
            switch (pauses.ms.size()) {
            case 1: hiddenDuringLoop = r.Find("gbDIDONoNc")->isHidden(); break;
            case 2:
                seen << r.Ask("reader last 1001") << r.Value("shDI1") << r.Value("shDI2") << r.Value("shDI16");
                r.Control("fault noreply on");
                r.Set("chkDO3", "1");
                break;
            case 3: r.Control("fault noreply off"); break;
            case 5:
                seen << r.Ask("reader do") << r.Ask("reader last 1001") << r.Ask("reader writes 1001");
                r.w->btnStop->click();
                break;
            default: break;
            }
        };
        r.Click("btnAutoDIDO");
        QCOMPARE(pauses.ms, (QList<int>{30, 30, 30, 30, 30}));
        QVERIFY(hiddenDuringLoop);
        QCOMPARE(seen.value(0), QString());           // pass 2 only read
        QCOMPARE(seen.value(1), QStringLiteral("FFFFFF"));
        QCOMPARE(seen.value(2), QStringLiteral("0000FF"));
        QCOMPARE(seen.value(3), QStringLiteral("FFFFFF"));
        QCOMPARE(seen.value(4), QStringLiteral("0004"));
        QCOMPARE(seen.value(5), QString());
        // The first mask, the one whose reply never came, and its resend.
        QCOMPARE(seen.value(6), QStringLiteral("3"));
        QCOMPARE(r.Ask("reader count 1001"), QStringLiteral("5"));
        QCOMPARE(r.Result(), Ok());
        QVERIFY(!r.Find("gbDIDONoNc")->isHidden());
        const QString frame = FrameRestored(r, {"btnSetDO", "btnAutoDIDO", "edAutoDelay"});
        QVERIFY2(frame.isEmpty(), qPrintable(frame));
    }

    // A device that refuses the output write with an error reply has received
    // the mask: it is not sent again, the later passes read the inputs, and a
    // changed box goes out once.
    void didoLoopReadsAfterARefusedWrite()
    {
        ReaderWindow r;
        QVERIFY(r.Start({"reader di 0001", "reader do refuse on"}));
        r.Set("edAutoDelay", "30");
        QStringList seen;
        RecordedPauses pauses;
        pauses.then = [&] {
            if (pauses.ms.size() == 2) {
                seen << r.Ask("reader writes 1001") << r.Value("shDI1") << r.Value("shDI2");
                r.Set("chkDO3", "1");
            } else if (pauses.ms.size() == 4) {
                r.w->btnStop->click();
            }
        };
        r.Click("btnAutoDIDO");
        QCOMPARE(seen.value(0), QStringLiteral("1"));
        QCOMPARE(seen.value(1), QStringLiteral("FFFFFF"));
        QCOMPARE(seen.value(2), QStringLiteral("0000FF"));
        QCOMPARE(r.Ask("reader writes 1001"), QStringLiteral("2"));
        QCOMPARE(r.Ask("reader last 1001"), QString());
        QCOMPARE(r.Ask("reader count 1001"), QStringLiteral("4"));
        QCOMPARE(r.Ask("reader do"), QStringLiteral("0000"));
        QCOMPARE(r.Result(), Ok());
    }

    void didoLoopShowsAnalogueInputs()
    {
        ReaderWindow r;
        QVERIFY(r.Start({"set model 0303", "reader ai 1150 100 0 0 1240 0"}));
        bool aiShown = false;
        RecordedPauses pauses;
        pauses.then = [&] {
            aiShown = !r.Find("gbAITest")->isHidden();
            r.w->btnStop->click();
        };
        r.Click("btnAutoDIDO");
        QVERIFY(aiShown);
        QVERIFY(r.Find("gbAITest")->isHidden());
        QCOMPARE(r.Ask("reader count 1005"), QStringLiteral("1"));
        QCOMPARE(r.Ask("reader count 1001"), QStringLiteral("0"));
        const QString mismatch = r.Mismatch(
            {"edAI1=1150", "edAV1=10.0", "edAV2=0.9", "edAI5=1240", "edAV5=10.0", "edAV6=0.0"});
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // The pauses are the program's: half a second after a shown card, then
    // the pass delay. A loop stopped once runs again on the next click (the
    // stop flag was the last run's).
    void wiegandPausesAndARunAfterStop()
    {
        ReaderWindow r;
        QVERIFY(r.Start({"reader poll 0001040000000000 1122334455667788", "reader poll 000101" + QString(42, '0')}));
        RecordedPauses pauses;
        pauses.then = [&] {
            if (pauses.ms.size() == 3) r.w->btnStop->click();
        };
        r.Click("btnWieCard");
        QCOMPARE(pauses.ms, (QList<int>{500, 100, 100}));
        const int polls = r.Ask("reader count 0101").toInt();
        QCOMPARE(polls, 2);

        pauses.ms.clear();
        pauses.then = [&] { r.w->btnStop->click(); };
        r.Click("btnWieCard");
        QCOMPARE(pauses.ms, QList<int>{100});   // one pass ran
        QCOMPARE(r.Ask("reader count 0101").toInt(), polls + 1);
        QCOMPARE(r.Result(), Ok());
    }

    // A card on channel 4 shows in the third panel; a card whose channel byte
    // names no single channel (3) shows in none, and the loop still waits
    // half a second after it.
    void wiegandLoopShowsCardsByChannel()
    {
        ReaderWindow r;
        QVERIFY(r.Start({"reader poll 0001040000000000 1122334455667788",
                         "reader poll 0001030000000000 AABBCCDDEEFF0011", "reader poll 000101" + QString(42, '0')}));
        RecordedPauses pauses;   // stopped in the pass delay after the second poll
        QStringList shown;       // the four panels in the pause after each card
        pauses.then = [&] {
            if (pauses.ms.last() == 500) {
                QStringList panels;
                for (const char* n : {"pnWieCard1", "pnWieCard2", "pnWieCard3", "pnWieCard4"}) panels << r.Value(n);
                shown << panels.join(u'|');
            }
            if (pauses.ms.size() == 4) r.w->btnStop->click();
        };
        r.Click("btnWieCard");
        QCOMPARE(pauses.ms, (QList<int>{500, 100, 500, 100}));
        QCOMPARE(r.Ask("reader count 0101"), QStringLiteral("2"));
        QCOMPARE(shown, (QStringList{"||8877665544332211|", "||8877665544332211|"}));
        QCOMPARE(r.Result(), Ok());
        const QString frame = FrameRestored(r, {"pnReaderCard", "btnWieID", "btnWieGetID", "btnWieMode",
                                                "btnWieGetMode", "btnWieCard"});
        QVERIFY2(frame.isEmpty(), qPrintable(frame));
    }
};

QTEST_MAIN(TestReaderLoops)
#include "test_reader_loops.moc"
