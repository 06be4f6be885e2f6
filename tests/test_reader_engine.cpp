// The reader settings engine's pure half (conversions, packing with guarded
// steps, bounded unpacking, reply rules) and the card poll decoders, without a
// window.
#include "devices/reader/engine/codec.h"
#include "devices/reader/loops/poll_reply.h"

#include <QtTest>

using namespace reader;

namespace {

// QByteArray::fromHex skips characters that are not hex digits instead of failing, so a typo in a
// literal gives a shorter array rather than an error. The rows below pass adjacent string
// literals, which the compiler joins into one; the split only marks the 8-byte parts of a reply.
QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

// A block with a guarded step of two fields, a field outside any step, a
// sub-field combo and a bit in one word, and a combo with an offset.
const Group kSample{.command = 0x0900,
                    .fields = {Dec("a", 0, 2, 1, 10), HexField("b", 2, 1, 1, 0xEE), Dec("c", 3, 1),
                               ComboBits("d", 4, 2, 0, 7), CheckBit("e", 4, 2, 7), Combo("f", 6, 1, 7)}};

} // namespace

// Qt Test calls each private slot by itself and runs a slot named X_data before X, then X once for
// each row it added. The names and types in QFETCH must match the addColumn calls, and the values
// streamed into a row must follow the column order.
class TestReaderEngine : public QObject {
    Q_OBJECT
private slots:
    // Both converters return an optional, and -999 in the value column means it must be empty. No
    // row can therefore expect -999 as a real result.
    void conversions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<qint64>("value");   // -999: no value
        QTest::newRow("decimal") << "300" << false << qint64(300);
        QTest::newRow("negative") << "-1" << false << qint64(-1);
        QTest::newRow("empty") << "" << false << qint64(-999);
        QTest::newRow("letter") << "1a" << false << qint64(-999);
        QTest::newRow("blank") << " 5" << false << qint64(-999);
        // 4294967296 is 2^32, one more than 32 bits can hold, so it counts as a failed conversion
        // and is not wrapped to 0.
        QTest::newRow("too big") << "4294967296" << false << qint64(-999);
        QTest::newRow("hex byte") << "0a" << true << qint64(10);
        // The largest 32-bit mask has to come back as the positive 4294967295, not as -1.
        QTest::newRow("hex mask") << "FFFFFFFF" << true << qint64(0xFFFFFFFF);
        QTest::newRow("hex G1") << "G1" << true << qint64(-999);
        QTest::newRow("hex with 0x") << "0x10" << true << qint64(-999);
        QTest::newRow("hex empty") << "" << true << qint64(-999);
        QTest::newRow("hex nine digits") << "123456789" << true << qint64(-999);
    }
    void conversions()
    {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QFETCH(qint64, value);
        const auto v = hex ? HexValue(text) : DecimalValue(text);
        QCOMPARE(v.value_or(-999), value);
    }

    void packing_data()
    {
        QTest::addColumn<QList<qint64>>("values");   // wire values; -999 stands for a failed conversion
        QTest::addColumn<QByteArray>("block");
        // Fields d and e share the word at offset 4: 2 in the low bits plus bit 7 gives 0x0082.
        // The last byte belongs to no field and stays 0, which keeps the block at 8 bytes.
        QTest::newRow("all converted") << QList<qint64>{0x1234, 0xAB, 7, 2, 1, 8} << Hex("1234AB0700820800");
        // One failure in the step: both of its fields take their fallbacks.
        QTest::newRow("step falls back") << QList<qint64>{0x1234, -999, 7, 2, 0, 7} << Hex("000AEE0700020700");
        // Outside a step a failure packs 0; low bits only, no range check.
        QTest::newRow("outside a step") << QList<qint64>{300, 1, -999, 0x85, 0, -1} << Hex("012C01000005FF00");
    }
    void packing()
    {
        QFETCH(QList<qint64>, values);
        QFETCH(QByteArray, block);
        Readings r;
        for (qint64 v : values) r.push_back(v == -999 ? std::nullopt : std::optional<qint64>(v));
        QCOMPARE(PackBlock(kSample, r).toHex(), block.toHex());
    }

    void unpackingIsBoundedByTheReply()
    {
        // The word 008A splits into 0x0A for d and 1 for e.
        const Readings full = UnpackBlock(kSample, Hex("1234AB07008A0900"));
        QCOMPARE(full[0].value_or(-1), 0x1234);
        QCOMPARE(full[3].value_or(-1), 0x0A);   // bits 0-6
        QCOMPARE(full[4].value_or(-1), 1);      // bit 7
        QCOMPARE(full[5].value_or(-1), 9);      // raw; the combo subtracts its offset when shown
        // Three bytes cover a (offsets 0 and 1) and b (offset 2). Everything from offset 3 on must
        // be empty rather than 0, so a missing field can be told from a real zero.
        const Readings shortReply = UnpackBlock(kSample, Hex("1234AB"));
        QVERIFY(shortReply[1].has_value());
        for (int i = 2; i < 6; ++i) QVERIFY(!shortReply[size_t(i)].has_value());
    }

    // The flag selects the rule: true checks the length against rule, false against getRule. That
    // is why 16 bytes are refused in one direction and accepted in the other.
    void replyRules()
    {
        Group g{.command = 1, .rule = ReplyRule::Exactly, .getRule = ReplyRule::EightOr16, .fields = {}};
        QVERIFY(ReplyAccepted(g, true, 8));
        QVERIFY(!ReplyAccepted(g, true, 16));
        QVERIFY(ReplyAccepted(g, false, 16));
        QVERIFY(!ReplyAccepted(g, false, 12));
        g.rule = ReplyRule::Any;
        QVERIFY(ReplyAccepted(g, true, 1));
    }

    void cardPoll_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("di");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("ack");
        // The DI text lists the low bits of byte 5 with bit 0 first, so 0x05 reads 1010. A type of
        // 0000 is reported as no type.
        QTest::newRow("DI only") << Hex("0000000000050000") << "1010" << "-" << "-" << "-" << false;
        QTest::newRow("too short for DI") << Hex("00000000") << "-" << "-" << "-" << "-" << false;
        // The type is the first two bytes in hex, and the id is the eight bytes from offset 8 in
        // reverse order.
        QTest::newRow("card of 16") << Hex("0001000000000000" "0102030405060708") << "0000" << "0001"
                                    << "0807060504030201" << "-" << true;
        // With two numbers the later one is shown first, each with its own bytes reversed.
        QTest::newRow("card of 24") << Hex("0001000000000000" "0102030405060708" "1112131415161718") << "0000"
                                    << "0001" << "1817161514131211 - 0807060504030201" << "-" << true;
        QTest::newRow("key entry") << Hex("1001000000000000" "3132000000000000") << "0000" << "1001" << "KEY : 12"
                                   << "-" << true;
        // Eight characters without an end: nothing is read past the reply.
        QTest::newRow("PIN without end") << Hex("1002000000000000" "3132333435363738") << "0000" << "1002"
                                         << "PIN : 12345678" << "-" << true;
        // Base event for the rows below, which change copies of it. The time starts at offset 16
        // with a big-endian year (07E2 is 2018), followed by one byte each for month, day, hour,
        // minute and second. Byte 55 decides where the id is read: 8 takes the big-endian number
        // at offset 50, 17 the eight bytes at offset 40.
        QByteArray event(56, '\0');
        event.replace(0, 2, Hex("7001"));
        event.replace(16, 7, Hex("07E208100D0509"));
        event.replace(50, 4, Hex("00010000"));
        event[55] = 8;
        QTest::newRow("card event by number") << event << "0000" << "7001" << "65536" << "2018/08/16 13:05:09"
                                              << false;
        QByteArray high = event;
        high.replace(50, 4, Hex("FFFFFFFE"));
        QTest::newRow("number shown unsigned") << high << "0000" << "7001" << "4294967294" << "2018/08/16 13:05:09"
                                               << false;
        // The number at offset 50 is still 65536 in this copy, so the expected id proves that byte
        // 55 switched the source.
        QByteArray byUid = event;
        byUid[55] = 17;
        byUid.replace(40, 8, Hex("0102030405060708"));
        QTest::newRow("card event by UID") << byUid << "0000" << "7001" << "0807060504030201"
                                           << "2018/08/16 13:05:09" << false;
        // The reply ends at offset 16, just where the time would begin, so both time and id are
        // absent while DI and type are still decoded.
        QTest::newRow("short card event") << Hex("7001000000000000" "0000000000000000") << "0000" << "7001" << "-"
                                          << "-" << false;
        // 24 bytes are enough for the time, which ends at offset 22. This type gives a time but no
        // id.
        QTest::newRow("other event") << event.left(24).replace(0, 2, Hex("7002")) << "0000" << "7002" << "-"
                                     << "2018/08/16 13:05:09" << false;
    }
    void cardPoll()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, di);
        QFETCH(QString, type);
        QFETCH(QString, id);
        QFETCH(QString, time);
        QFETCH(bool, ack);
        const CardPollView v = DecodeCardPoll(reply);
        const QString none = QStringLiteral("-");
        QCOMPARE(v.di.value_or(none), di);
        QCOMPARE(v.type.value_or(none), type);
        QCOMPARE(v.id.value_or(none), id);
        QCOMPARE(v.eventTime.value_or(none), time);
        QCOMPARE(v.acknowledge, ack);
    }

    // Byte 2 holds the channel as a single bit, and panel is that bit's index: 1 gives 0, 4 gives
    // 2, 8 gives 3. Channel 3 has two bits set, so panel is -1, but the card text is still
    // decoded.
    void wiegandPoll_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("card");
        QTest::addColumn<int>("panel");
        QTest::addColumn<QString>("text");
        QTest::newRow("channel 4") << Hex("0001040000000000" "1122334455667788") << true << 2 << "8877665544332211";
        QTest::newRow("channel 3") << Hex("0001030000000000" "1122334455667788") << true << -1 << "8877665544332211";
        QTest::newRow("key") << Hex("1001010000000000" "3900000000000000") << true << 0 << "KEY : 9";
        // Unlike the card poll, type 1002 gets no PIN text here; its eight bytes are reversed and
        // shown as hex like a card number.
        QTest::newRow("PIN as digits") << Hex("1002080000000000" "3132000000000000") << true << 3
                                       << "0000000000003231";
        // Byte 2 is 1, which maps to panel 0 in the key row, yet the panel stays -1 because the
        // reply is not taken as a card.
        QTest::newRow("24 bytes") << QByteArray(24, '\1') << false << -1 << "";
    }
    void wiegandPoll()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, card);
        QFETCH(int, panel);
        QFETCH(QString, text);
        const WiegandPollView v = DecodeWiegandPoll(reply);
        QCOMPARE(v.card, card);
        QCOMPARE(v.panel, panel);
        QCOMPARE(v.text, text);
    }

    void acknowledgeMessage()
    {
        // Items 1 to 6 map to their own number, while 0, 7 and 8 fall back to 1. The loop bound
        // must equal the array length.
        const int expected[] = {1, 1, 2, 3, 4, 5, 6, 1, 1};
        for (int item = 0; item < 9; ++item) QCOMPARE(int(AcknowledgeMessage(item)), expected[item]);
    }
};

// This main creates no application object, so tests added here cannot rely on an event loop or
// widgets.
QTEST_APPLESS_MAIN(TestReaderEngine)
#include "test_reader_engine.moc"
