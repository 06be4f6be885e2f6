// The controller log record: the get-by-index request, which reply lengths are
// log replies, and the header and first record in their text forms.
#include "app/module.h"
#include "devices/controller/log_record.h"
#include "link/link_state.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QtTest>

using namespace delk;

namespace {

// fromHex skips characters that are not hex digits, so the blanks in the literals below only group
// the bytes by field; Header and Entry each come to 24 bytes.
QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

// Header: type 2, count 1, index 7, total 300, door 0x0102, DI 0xA0B0, DO 0x000F.
const QByteArray Header = Hex("02 01 00000007 012C 0000000000000000 0102 A0B0 000F 0000");
// Record: format 1, 2018/08/10 09:05:03, UID 01..08, ID 4, CH 2, status 0x8001.
const QByteArray Entry = Hex("01 07E2 08 0A 09 05 03 0102030405060708 04 02 8001 00000000");

bool Decode(const QByteArray& reply, ControllerLogRecord* rec)
{
    return DecodeControllerLog(reinterpret_cast<const quint8*>(reply.constData()), int(reply.size()), rec);
}

} // namespace

class TestLogRecord : public QObject {
    Q_OBJECT

private slots:
    void request_data()
    {
        QTest::addColumn<quint32>("index");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("1") << 1u << Hex("0301000000010000");
        // 1193046 is 0x123456, which gives 00 12 34 56 after 03 01: the index goes out in four
        // bytes, high byte first, followed by two zero bytes.
        QTest::newRow("1193046") << 1193046u << Hex("0301001234560000");
        QTest::newRow("largest") << 0xFFFFFFFFu << Hex("0301FFFFFFFF0000");
    }
    void request()
    {
        QFETCH(quint32, index);
        QFETCH(QByteArray, expected);
        QCOMPARE(LogGetByIndexRequest(index).toHex(' '), expected.toHex(' '));
    }

    void replyLengths_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("isLog");
        QTest::addColumn<bool>("hasEntry");
        // A log reply is one or more whole blocks of 24 bytes: 24, 48 and 72 pass, while 0, 23, 30
        // and 47 do not. A record is present from the second block on.
        QTest::newRow("empty") << 0 << false << false;
        QTest::newRow("23") << 23 << false << false;
        QTest::newRow("header only") << 24 << true << false;
        QTest::newRow("30") << 30 << false << false;
        QTest::newRow("47") << 47 << false << false;
        QTest::newRow("one record") << 48 << true << true;
        QTest::newRow("two records") << 72 << true << true;
    }
    void replyLengths()
    {
        QFETCH(int, length);
        QFETCH(bool, isLog);
        QFETCH(bool, hasEntry);
        QCOMPARE(IsLogReply(length), isLog);
        // The joined bytes are as long as the longest row, 72, so the rows only cut them: 48 keeps
        // the header and one record, 0 leaves an empty array.
        const QByteArray reply = (Header + Entry + Entry).leftJustified(length, '\0', true);
        ControllerLogRecord rec;
        // A value other than the header's 300, so that a refused reply that still wrote the total
        // would show.
        rec.header.total = 0xBEEF;
        QCOMPARE(Decode(reply, &rec), isLog);
        if (!isLog) {
            QCOMPARE(rec.header.total, quint16(0xBEEF));   // left as it was
            return;
        }
        QCOMPARE(rec.hasEntry, hasEntry);
        QCOMPARE(rec.header.total, quint16(300));
    }

    void texts()
    {
        ControllerLogRecord rec;
        QVERIFY(Decode(Header + Entry, &rec));
        const ControllerLogTexts t = LogTexts(rec);
        const QStringList header{t.type, t.returnCount, t.index, t.total, t.door, t.di, t.dout};
        // Counters appear in decimal (012C is 300), the door and I/O words as four hex digits with
        // their leading zeros.
        QCOMPARE(header, (QStringList{"2", "1", "7", "300", "0102", "A0B0", "000F"}));
        const QStringList entry{t.format, t.dateTime, t.uid, t.id, t.channel, t.status};
        // The UID's bytes 01 to 08 are shown last byte first; the year 07E2 is 2018, and the other
        // date parts are padded to two digits.
        QCOMPARE(entry, (QStringList{"1", "2018/08/10 09:05:03", "0807060504030201", "4", "2", "8001"}));
    }

    void onlyTheFirstRecordIsRead()
    {
        QByteArray second = Entry;
        second[1] = '\x08';   // another year
        // The first UID byte, which ends the UID text: reading this record would show
        // 0807060504030277.
        second[8] = '\x77';
        ControllerLogRecord rec;
        QVERIFY(Decode(Header + Entry + second, &rec));
        QCOMPARE(LogTexts(rec).dateTime, QStringLiteral("2018/08/10 09:05:03"));
        QCOMPARE(LogTexts(rec).uid, QStringLiteral("0807060504030201"));
    }

    void widestNumbers()
    {
        QByteArray header = Header;
        // Bytes 2 to 5 are the index and 6 and 7 the total; six bytes replace six, so the header
        // keeps its length. The highest values show that neither number is read as signed.
        header.replace(2, 6, Hex("FFFFFFFF FFFF"));
        ControllerLogRecord rec;
        QVERIFY(Decode(header, &rec));
        QVERIFY(!rec.hasEntry);
        QCOMPARE(LogTexts(rec).index, QStringLiteral("4294967295"));
        QCOMPARE(LogTexts(rec).total, QStringLiteral("65535"));
        QCOMPARE(LogTexts(rec).dateTime, QString());   // no record, no record texts
    }

    void readFromTheController()
    {
        Emulator emu;
        QVERIFY(emu.Start());
        QVERIFY(emu.Control(QStringLiteral("log clear")).startsWith(QStringLiteral("OK")));
        QVERIFY(emu.Control(QStringLiteral("set doorstate 0001 0F00 8000")).startsWith(QStringLiteral("OK")));
        QByteArray first = Entry;
        // Byte 7 is the second: 0x3B makes the first record 09:05:59, so a reply for the wrong
        // index would not match the 09:05:03 expected below.
        first[7] = '\x3B';
        for (const QByteArray& e : {first, Entry})
            QVERIFY(emu.Control(QStringLiteral("log add ") + QLatin1String(e.toHex())).startsWith(QStringLiteral("OK")));
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(fx.ConnectTcp(emu.TcpPort()));

        QCOMPARE(w->SendCommand(CmdLogRead, LogGetByIndexRequest(2)), quint8(1));
        // The last eight bytes are the request for index 2; the seven before them are added on the
        // way out.
        QCOMPARE(emu.LastRequest().toHex(' '), QByteArray("05 00 0c 80 00 80 61 03 01 00 00 00 02 00 00"));
        ControllerLogRecord rec;
        QVERIFY(DecodeControllerLog(w->Link->ReplyData, w->Link->ReplyDataLength, &rec));
        QVERIFY(rec.hasEntry);
        ControllerLogTexts t = LogTexts(rec);
        QCOMPARE(t.index, QStringLiteral("2"));
        QCOMPARE(t.total, QStringLiteral("2"));
        QCOMPARE(t.dateTime, QStringLiteral("2018/08/10 09:05:03"));
        QCOMPARE((QStringList{t.door, t.di, t.dout}), (QStringList{"0001", "0F00", "8000"}));

        // Past the last record: the header alone, still with the total.
        QCOMPARE(w->SendCommand(CmdLogRead, LogGetByIndexRequest(3)), quint8(1));
        QCOMPARE(int(w->Link->ReplyDataLength), LogHeaderSize);
        // rec still holds record 2 with hasEntry set, so this also shows that decoding a bare
        // header clears the flag.
        QVERIFY(DecodeControllerLog(w->Link->ReplyData, w->Link->ReplyDataLength, &rec));
        QVERIFY(!rec.hasEntry);
        QCOMPARE(LogTexts(rec).total, QStringLiteral("2"));
    }
};

QTEST_MAIN(TestLogRecord)
#include "test_log_record.moc"
