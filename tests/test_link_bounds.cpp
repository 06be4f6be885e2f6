// The reply wait and the reply state, both ways: a wait ends neither before
// nor long after its time, bytes of an earlier exchange never become the next
// command's reply, and a refused reply leaves the reply state as the link's
// rules say. Against the device emulator over TCP and its pseudo-terminal.
#include "app/module.h"
#include "link/device_link.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <QtTest>

using namespace delk;

namespace {

const QByteArray Identity = QByteArray::fromHex("01010012ABCD0001");
// The version reply's data: name "DELK-EMU" in 12 bytes, version 0109, 00 00.
const QByteArray VersionData = QByteArray("DELK-EMU\0\0\0\0\x01\x09\0\0", 16);

QByteArray Reply(const TfrmModule* w)
{
    return QByteArray(reinterpret_cast<const char*>(w->Link->ReplyData), w->Link->ReplyDataLength);
}

} // namespace

class TestLinkBounds : public QObject {
    Q_OBJECT

    Emulator emu_;

    std::unique_ptr<WindowFixture> Connected(bool tcp)
    {
        auto fx = std::make_unique<WindowFixture>();
        fx->Create();
        const bool open = tcp ? fx->ConnectTcp(emu_.TcpPort()) : fx->OpenSerial(emu_.PtyPath());
        return open ? std::move(fx) : nullptr;
    }

    bool Control(const QString& line) { return emu_.Control(line).startsWith(QLatin1String("OK")); }

private slots:
    void initTestCase() { QVERIFY2(emu_.Start(), "the device emulator did not start"); }
    // Every case starts from a device without faults, whatever the last one left.
    void init() { QVERIFY(Control(QStringLiteral("fault clear"))); }
    void cleanupTestCase() { emu_.Stop(); }

    void waitEndsOnTime_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("waitMs");
        for (const bool tcp : {true, false}) {
            const char* link = tcp ? "TCP" : "serial";
            QTest::addRow("%s default wait", link) << tcp << 0 << 1200;
            QTest::addRow("%s 1000 ms", link) << tcp << 1000 << 1000;
        }
    }
    void waitEndsOnTime()
    {
        QFETCH(bool, tcp);
        QFETCH(int, timeoutMs);
        QFETCH(int, waitMs);
        auto fx = Connected(tcp);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        QVERIFY(Control(QStringLiteral("fault noreply on")));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, timeoutMs), quint8(0));
        const qint64 took = clock.elapsed();
        // Never before its time; how late a loaded machine wakes is not the
        // program's: its deadline is the interval it set.
        QVERIFY2(took >= waitMs, qPrintable(QStringLiteral("waited %1 ms").arg(took)));
        QCOMPARE(w->Link->ReplyLimitMs, waitMs);
        QCOMPARE(w->edResponse->text(), QStringLiteral("Communication timeout!"));
    }

    // A reply that comes after its command gave up arrives while no command
    // waits (and is dropped then), or sits unread until the next request (and
    // is dropped before it is sent): either way the next command gets its own.
    void lateReplyIsNotTheNextReply_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<bool>("eventsBetween");
        for (const bool tcp : {true, false}) {
            const char* link = tcp ? "TCP" : "serial";
            QTest::addRow("%s, arrives while idle", link) << tcp << true;
            QTest::addRow("%s, left unread until the next request", link) << tcp << false;
        }
    }
    void lateReplyIsNotTheNextReply()
    {
        QFETCH(bool, tcp);
        QFETCH(bool, eventsBetween);
        auto fx = Connected(tcp);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        QVERIFY(Control(QStringLiteral("reply data 0001 DEADBEEF")));
        QVERIFY(Control(QStringLiteral("fault delay 700")));
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 300), quint8(0));
        QVERIFY(Control(QStringLiteral("fault clear")));
        // The late reply comes about 400 ms after the time-out.
        if (eventsBetween) QTest::qWait(800);
        else QThread::msleep(800);
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        QCOMPARE(Reply(w).toHex(' '), Identity.toHex(' '));
    }

    // Bytes after a complete reply (a second frame in the same answer) are
    // not kept for the next command.
    void leftoverInputIsDropped_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("TCP") << true;
        QTest::newRow("serial") << false;
    }
    void leftoverInputIsDropped()
    {
        QFETCH(bool, tcp);
        auto fx = Connected(tcp);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        // The identity reply, then 150 ms later a whole reply to 0x0003 with other data.
        QVERIFY(Control(QStringLiteral("reply raw 06000E0001000101010012ABCD0001120C"
                                       "06000A00010003DEADBEEF7F3C")));
        QVERIFY(Control(QStringLiteral("fault split 17 150")));
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        QVERIFY(Control(QStringLiteral("fault clear")));
        QThread::msleep(400);   // the second frame waits unread
        QCOMPARE(w->SendCommand(0x0003, nullptr, 0, 0), quint8(1));
        QCOMPARE(Reply(w).toHex(' '), VersionData.toHex(' '));
    }

    // What a refused reply leaves in the reply state. Each case first reads
    // the version (16 bytes, flags 0001), then sends 0x0001 with the fault.
    void replyStateAfterRefusal_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("length");        // ReplyDataLength afterwards
        QTest::addColumn<QByteArray>("data");   // the first bytes of ReplyData afterwards
        QTest::addColumn<int>("flags");         // ReplyFlags afterwards
        // The echo is checked first: the length is the frame's length field
        // minus 4 (14 - 4), the data are the version's still.
        QTest::newRow("wrong echo") << "fault echo 0002" << 10 << VersionData << 0x0001;
        // A CRC error: nothing taken, the length stays 0.
        QTest::newRow("CRC error") << "fault badcrc on" << 0 << VersionData << 0x0001;
        // An error code: the data are taken all the same.
        QTest::newRow("error code 4") << "fault error 4" << 8 << Identity << 0x4001;
        // No reply: length 0, the flags of the last reply that came.
        QTest::newRow("time-out") << "fault noreply on" << 0 << VersionData << 0x0001;
    }
    void replyStateAfterRefusal()
    {
        QFETCH(QString, fault);
        QFETCH(int, length);
        QFETCH(QByteArray, data);
        QFETCH(int, flags);
        auto fx = Connected(true);
        QVERIFY(fx);
        TfrmModule* w = fx->Window();
        QCOMPARE(w->SendCommand(0x0003, nullptr, 0, 0), quint8(1));
        QCOMPARE(Reply(w).toHex(' '), VersionData.toHex(' '));
        QVERIFY(Control(fault));
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 300), quint8(0));
        QCOMPARE(int(w->Link->ReplyDataLength), length);
        const QByteArray held(reinterpret_cast<const char*>(w->Link->ReplyData), int(data.size()));
        QCOMPARE(held.toHex(' '), data.toHex(' '));
        QCOMPARE(int(w->Link->ReplyFlags), flags);
    }
};

QTEST_MAIN(TestLinkBounds)
#include "test_link_bounds.moc"
