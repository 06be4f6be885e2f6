// The plain parts of identification and the common commands: the model
// table, the reply decoders, the request blocks and the address check.
#include "devices/identify/device_blocks.h"
#include "devices/identify/ip_address.h"
#include "devices/identify/model_table.h"

#include <QtTest>

using namespace delk;

namespace {

// fromHex skips characters that are not hex digits, so a mistyped literal gives a shorter array
// rather than an error.
QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }
// The pointer borrows the array's storage, so the array must outlive each use. In Bytes(version +
// 'x') the temporary lasts until the end of the full expression, which covers the decoder call.
const quint8* Bytes(const QByteArray& a) { return reinterpret_cast<const quint8*>(a.constData()); }

} // namespace

// The custom enums travel through QVariant in addColumn and QFETCH, which needs these
// declarations, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(delk::NetButtons)
Q_DECLARE_METATYPE(delk::DeviceAction)

class TestIdentifyBlocks : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once per
    // row. Values are streamed in the order the columns were added, and their types must match.
    void modelEntries_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("name");
        QTest::addColumn<NetButtons>("net");
        auto add = [](int code, bool known, const char* name, NetButtons net) {
            QTest::addRow("%04X", code) << code << known << QString::fromLatin1(name) << net;
        };
        // For unknown codes the name and net values are only fillers, since modelEntries returns
        // before comparing them. 0x0100 lies directly below the known 0x0101, so a lookup that
        // settles for the nearest entry would fail here.
        add(0x0000, false, "", NetButtons::None);
        add(0x9999, false, "", NetButtons::None);
        add(0xFFFF, false, "", NetButtons::None);
        add(0x0100, false, "", NetButtons::None);
        add(0x0101, true, "NM001", NetButtons::None);
        add(0x0126, true, "NM053-HBX1", NetButtons::None);
        add(0x0127, true, "NM054-L1", NetButtons::All);
        add(0x0128, true, "NM054-H1", NetButtons::All);
        add(0x0129, true, "NM054-LBX1", NetButtons::All);
        add(0x012A, true, "NM054-HBX1", NetButtons::All);
        // The trailing blank belongs to the stored name and must not be tidied away;
        // modelTableShape counts it as its one padded name.
        add(0x0303, true, "NM016-16 ", NetButtons::None);
        add(0x0304, true, "NM016-16N", NetButtons::All);
        add(0x0604, true, "QARN86-HBX1-051", NetButtons::None);
        add(0x0605, true, "QARN86N-L1", NetButtons::All);
        add(0x0606, true, "QARN86N-H1", NetButtons::InitialOnly);
        add(0x0651, true, "NM055-HBXU1", NetButtons::None);
        add(0x0652, true, "NM056-HBXU1", NetButtons::All);
        add(0x06B3, true, "NM001-LBX1(G3)", NetButtons::None);
        add(0x0702, true, "NM058-5W", NetButtons::All);
        add(0x0721, true, "NM012-2", NetButtons::None);
        add(0x8425, true, "NM035-T2", NetButtons::None);
        add(0x8901, true, "NVTC-B-PG3", NetButtons::All);
        add(0x8903, true, "NVTC-B-DG3", NetButtons::All);
        add(0x8923, true, "NVTC-U-DG3", NetButtons::All);
    }
    void modelEntries()
    {
        QFETCH(int, code);
        QFETCH(bool, known);
        QFETCH(QString, name);
        QFETCH(NetButtons, net);
        const ModelEntry* e = FindModel(quint16(code));
        QCOMPARE(e != nullptr, known);
        // Reached with null only for rows that expect no entry, because a failed QCOMPARE already
        // returns from the slot.
        if (!e) return;
        QCOMPARE(int(e->code), code);
        QCOMPARE(QString::fromLatin1(e->name), name);
        QCOMPARE(e->net, net);
    }

    // Counted by hand from the model list: 203 models, 53 with all three
    // network buttons, one with NET Initial alone, one name with a blank.
    void modelTableShape()
    {
        const auto table = ModelTable();
        QCOMPARE(int(table.size()), 203);
        int all = 0, initialOnly = 0, padded = 0;
        for (const ModelEntry& e : table) {
            // Compares addresses, not contents: the lookup must hand back this very entry. Two
            // entries sharing a code would fail, as one lookup cannot return both. It also means
            // ModelTable() has to expose the storage FindModel searches, not a copy.
            QCOMPARE(FindModel(e.code), &e);
            all += e.net == NetButtons::All;
            initialOnly += e.net == NetButtons::InitialOnly;
            const QString name = QString::fromLatin1(e.name);
            QVERIFY(!name.isEmpty());
            padded += name != name.trimmed();
        }
        QCOMPARE(all, 53);
        QCOMPARE(initialOnly, 1);
        QCOMPARE(padded, 1);
    }

    void identityReply()
    {
        // Big-endian layout: model 0101, serial 0012ABCD, device ID 0102, which is 1 * 256 + 2 =
        // 258.
        const QByteArray r = Hex("01010012ABCD0102");
        const auto id = DecodeIdentityReply(Bytes(r), 8);
        QVERIFY(id);
        QCOMPARE(id->model, quint16(0x0101));
        QCOMPARE(id->serial, quint32(0x0012ABCD));
        QCOMPARE(id->deviceId, quint16(258));
        // One extra byte, so that a reply longer than eight bytes is seen to be refused just like
        // a short one.
        const QByteArray nine = r + '\0';
        QVERIFY(!DecodeIdentityReply(Bytes(r), 7));
        QVERIFY(!DecodeIdentityReply(Bytes(nine), 9));
        QVERIFY(!DecodeIdentityReply(nullptr, 8));
    }

    void versionAndMemoryReplies()
    {
        // The firmware word follows twelve leading bytes, at offsets 12 and 13. The closing FFFF
        // fills the reply up to its required 16 bytes.
        const QByteArray version = Hex("44454C4B2D454D5500000000" "0109" "FFFF");
        QCOMPARE(DecodeVersionReply(Bytes(version), 16)->firmware, quint16(0x0109));
        QVERIFY(!DecodeVersionReply(Bytes(version), 15));
        QVERIFY(!DecodeVersionReply(Bytes(version + 'x'), 17));

        // Two big-endian 32-bit sizes, fram first and flash second. They are compared as hex text
        // so that a failure prints them in the same form as the literal.
        const QByteArray memory = Hex("0002400000102000");
        const auto m = DecodeMemoryReply(Bytes(memory), 8);
        QVERIFY(m);
        QCOMPARE(QString::asprintf("%08X", m->fram), QStringLiteral("00024000"));
        QCOMPARE(QString::asprintf("%08X", m->flash), QStringLiteral("00102000"));
        QVERIFY(!DecodeMemoryReply(Bytes(memory), 7));

        // Unlike the identity reply, this one starts with the serial and carries no model; the ID
        // is in bytes 4 and 5.
        const QByteArray id = Hex("5A6B7C8D0007FFFF");
        const auto d = DecodeDeviceIdReply(Bytes(id), 8);
        QCOMPARE(d->serial, quint32(0x5A6B7C8D));
        QCOMPARE(d->deviceId, quint16(7));
        QVERIFY(!DecodeDeviceIdReply(Bytes(id), 0));
    }

    void clockBlocks()
    {
        // The year takes two bytes, 07E2 = 2018, then month, day, hour, minute, second and weekday
        // take one each: 0A is day 10, 0E is hour 14.
        const QByteArray reply = Hex("07E2080A0E050905");
        const auto c = DecodeClockReply(Bytes(reply), 8);
        QVERIFY(c);
        QCOMPARE(ClockText(*c), QStringLiteral("2018/08/10 14:05:09 (5)"));
        QVERIFY(!DecodeClockReply(Bytes(reply), 7));

        DeviceClock set;
        set.year = 2018;
        set.month = 8;
        set.day = 10;
        set.hour = 14;
        set.minute = 5;
        set.second = 9;
        set.weekday = 5;   // never sent: byte 7 of the request is zero
        QCOMPARE(ClockRequest(set).toHex(' ').toUpper(), QByteArray("07 E2 08 0A 0E 05 09 00"));
    }

    void actionRequests_data()
    {
        QTest::addColumn<QString>("serialText");
        QTest::addColumn<DeviceAction>("action");
        QTest::addColumn<QByteArray>("request");
        // A request is the serial in four big-endian bytes followed by the action number, 1 to 5
        // in these rows, in the last byte.
        QTest::newRow("warm start") << "5A6B7C8D" << DeviceAction::WarmStart << Hex("5A6B7C8D00000001");
        QTest::newRow("net save, 8 digits") << "FFFFFFFF" << DeviceAction::NetSave << Hex("FFFFFFFF00000005");
        // The value would still fit 32 bits, so it is the length that counts: more than eight
        // digits gives serial zero, while the action is kept.
        QTest::newRow("9 digits") << "0FFFFFFFF" << DeviceAction::NetSave << Hex("0000000000000005");
        QTest::newRow("empty, net factory") << "" << DeviceAction::NetFactory << Hex("0000000000000004");
        QTest::newRow("lower case") << "abcdef01" << DeviceAction::Initialise << Hex("ABCDEF0100000002");
        QTest::newRow("short") << "1F" << DeviceAction::NetInitialise << Hex("0000001F00000003");
        QTest::newRow("not hex") << "12G4" << DeviceAction::WarmStart << Hex("0000000000000001");
        QTest::newRow("blank inside") << "12 4" << DeviceAction::WarmStart << Hex("0000000000000001");
        // Qt's own base 16 conversion accepts a 0x prefix, so a bare toUInt would turn this row
        // into serial 0x12 instead of zero.
        QTest::newRow("prefixed") << "0x12" << DeviceAction::WarmStart << Hex("0000000000000001");
        QTest::newRow("signed") << "-1" << DeviceAction::WarmStart << Hex("0000000000000001");
    }
    void actionRequests()
    {
        QFETCH(QString, serialText);
        QFETCH(DeviceAction, action);
        QFETCH(QByteArray, request);
        QCOMPARE(DeviceActionRequest(serialText, action).toHex(), request.toHex());
    }

    void setIdRequests_data()
    {
        QTest::addColumn<QString>("serialText");
        QTest::addColumn<QString>("idText");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("both convert") << "0012ABCD" << "258" << Hex("0012ABCD01020000");
        QTest::newRow("largest ID") << "0012ABCD" << "65535" << Hex("0012ABCDFFFF0000");
        // Serial and ID stand or fall together: if either text does not convert, the request
        // carries serial 0 and ID 1, even when the other was good. An action request, by contrast,
        // loses only its serial.
        QTest::newRow("ID with a letter") << "0012ABCD" << "12a" << Hex("0000000000010000");
        QTest::newRow("ID empty") << "0012ABCD" << "" << Hex("0000000000010000");
        QTest::newRow("ID negative") << "0012ABCD" << "-1" << Hex("0000000000010000");
        QTest::newRow("ID too large") << "0012ABCD" << "65536" << Hex("0000000000010000");
        QTest::newRow("serial empty") << "" << "5" << Hex("0000000000010000");
        QTest::newRow("serial bad") << "XYZ" << "5" << Hex("0000000000010000");
    }
    void setIdRequests()
    {
        QFETCH(QString, serialText);
        QFETCH(QString, idText);
        QFETCH(QByteArray, request);
        QCOMPARE(SetIdRequest(serialText, idText).toHex(), request.toHex());
    }

    // Blanks, tabs and line ends go from both ends, and text made only of blanks becomes empty.
    // The no-break space literal is split before the A, which would otherwise be read as another
    // digit of the hex escape.
    void trimControls()
    {
        QCOMPARE(TrimControls(QStringLiteral(" \t0012ABCD\r\n ")), QStringLiteral("0012ABCD"));
        QCOMPARE(TrimControls(QStringLiteral("  ")), QString());
        // Only codes up to 32 are trimmed; a no-break space stays.
        QCOMPARE(TrimControls(QString::fromUtf8("\xC2\xA0" "A")), QString::fromUtf8("\xC2\xA0" "A"));
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");   // empty: refused
        auto ok = [](const char* text, const char* url) { QTest::newRow(text) << QString::fromLatin1(text) << QString::fromLatin1(url); };
        // The empty url doubles as the expected verdict, which addresses reads through
        // url.isEmpty().
        auto refused = [](const char* text) { QTest::newRow(text) << QString::fromLatin1(text) << QString(); };
        ok("192.168.1.101", "192.168.1.101");
        ok("10.0.0.1", "10.0.0.1");
        // Empty parts between or after dots are dropped, so four numbers remain here and in the
        // next row.
        ok("1..2.3.4", "1.2.3.4");
        ok("1.2.3.4.", "1.2.3.4");
        ok("1,2,3,4", "1.2.3.4");
        ok(" 192.168.1.101 ", "192.168.1.101");
        ok("1.2.3.4, ", "1.2.3.4");
        ok("\"1\".2.3.4", "1.2.3.4");
        ok("254.254.254.254", "254.254.254.254");
        ok("1.0.0.1", "1.0.0.1");
        // 255 is refused as first or last number and so is 0, although 0 is accepted in the
        // middle, as in 10.0.0.1. 254 is accepted in all four places.
        refused("192.168.1.255");
        refused("255.1.1.1");
        refused("0.1.2.3");
        refused("10.0.0.0");
        refused("1.2.3");
        refused("1.2.3.4.5");
        refused("1.2.3.a");
        refused("1,,2.3");
        refused("1.2.3.4,");
        refused("");
        refused("...");
        // A number too large for 32 bits must be refused, not wrapped into range.
        refused("1.2.3.99999999999");
        refused("1.2.3.4/x");
        refused("1.2.3.4:80");
        refused("a.b.c.d");
    }
    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        const auto parts = ParseIPv4Address(text);
        QCOMPARE(IsValidIPAddress(text), !url.isEmpty());
        if (parts) QCOMPARE(IPv4Text(*parts), url);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestIdentifyBlocks)
#include "test_identify_blocks.moc"
