// Frames of the device protocol as plain functions: CRC, request frames, reply
// collection and unpacking, including replies whose fields do not add up.
#include "link/frame.h"

#include <QtTest>

using namespace delk;

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// A reply frame with the given flags, echo and body; the CRC is appended when
// the flags ask for it and the length field is computed unless given.
QByteArray Reply(quint16 flags, quint16 cmd, const QByteArray& body, int lengthField = -1)
{
    QByteArray f;
    const bool crc = flags & FlagCrc;
    const int len = lengthField >= 0 ? lengthField : 4 + int(body.size()) + (crc ? 2 : 0);
    f.append(char(0x06)).append(char(len >> 8)).append(char(len & 0xFF));
    f.append(char(flags >> 8)).append(char(flags & 0xFF)).append(char(cmd >> 8)).append(char(cmd & 0xFF));
    f.append(body);
    if (crc) {
        const quint16 c = Crc16(reinterpret_cast<const quint8*>(f.constData()) + 1, int(f.size()) - 1);
        f.append(char(c >> 8)).append(char(c & 0xFF));
    }
    return f;
}

UnpackedReply Unpack(const QByteArray& frame, quint16 cmd, const ReplyKeys& keys = {})
{
    return UnpackReply(reinterpret_cast<const quint8*>(frame.constData()), int(frame.size()), cmd, keys);
}

} // namespace

class TestLinkFrames : public QObject {
    Q_OBJECT
private slots:
    void crc_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("crc");
        QTest::newRow("check value") << QByteArray("123456789") << 0x2189;
        QTest::newRow("abc") << QByteArray("abc") << 0x58E9;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void crc()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, crc);
        QCOMPARE(int(Crc16(bytes)), crc);
    }

    void requestFrames_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("identify") << 0x0001 << QByteArray() << Hex("05 00 04 80 00 00 01");
        QTest::newRow("set id") << 0x0002 << Hex("0012ABCD01020000") << Hex("05 00 0C 80 00 00 02 00 12 AB CD 01 02 00 00");
    }
    void requestFrames()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, frame);
        QCOMPARE(BuildCommandFrame(quint16(command), data), frame);
    }

    void collector()
    {
        ReplyCollector rx;
        // Noise before the start byte is dropped; a reply split into single
        // bytes completes exactly with its last byte.
        const QByteArray reply = Hex("06 00 06 00 01 00 01 70 CD");
        rx.Reset();
        QVERIFY(!rx.Feed(Hex("FF 00 13 37")));
        for (int i = 0; i < reply.size(); ++i) {
            const bool done = rx.Feed(reply.mid(i, 1));
            QCOMPARE(done, i == reply.size() - 1);
        }
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(rx.Frame()), rx.Count()), reply);

        // Seven bytes with length field 4 are a whole reply.
        rx.Reset();
        QVERIFY(rx.Feed(Hex("06 00 04 80 00 00 01")));
        QCOMPARE(rx.Count(), 7);

        // A frame longer than the buffer never completes and never overruns it.
        rx.Reset();
        QByteArray huge = Hex("06 17 70 00 00 00 01");   // length 6000
        huge.append(QByteArray(7000, char(0x11)));
        QVERIFY(!rx.Feed(huge));
        QVERIFY(rx.Count() < FrameBufferSize);
    }

    void unpackLayouts_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("data");
        const QByteArray payload = Hex("01 01 00 12 AB CD 01 02");
        QTest::newRow("plain with crc") << Reply(0x0001, 1, payload) << int(ReplyStatus::Ok) << payload;
        QTest::newRow("known vector") << Hex("06 00 06 00 01 00 01 70 CD") << int(ReplyStatus::Ok) << QByteArray();
        QTest::newRow("no crc") << Reply(0, 1, payload) << int(ReplyStatus::Ok) << payload;
        QTest::newRow("device id: data at 9") << Reply(0x0801, 1, Hex("00 07") + payload) << int(ReplyStatus::Ok) << payload;
        QTest::newRow("id, serial, pin: data at 15")
            << Reply(0x0E01, 1, Hex("00 07 11 22 33 44 12 34") + payload) << int(ReplyStatus::Ok) << payload;
        QTest::newRow("wrong echo") << Reply(0x0001, 2, payload) << int(ReplyStatus::WrongCommand) << QByteArray();
        QByteArray bad = Reply(0x0001, 1, payload);
        bad[bad.size() - 1] = char(bad.at(bad.size() - 1) ^ 0x01);
        QTest::newRow("crc error") << bad << int(ReplyStatus::CrcError) << QByteArray();
        QTest::newRow("pin error code") << Reply(0x5000, 1, payload) << int(ReplyStatus::DeviceError) << payload;
        // Fields announced by the flags that the length does not hold.
        QTest::newRow("fields beyond length") << Reply(0x0E00, 1, Hex("00 07 11")) << int(ReplyStatus::BadLayout) << QByteArray();
        QTest::newRow("crc flag without room") << Reply(0x0801, 1, Hex("00")) << int(ReplyStatus::BadLayout) << QByteArray();
        QTest::newRow("aes header missing") << Reply(0x0020, 1, Hex("00 01 02")) << int(ReplyStatus::BadLayout) << QByteArray();
    }
    void unpackLayouts()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, status);
        QFETCH(QByteArray, data);
        const UnpackedReply r = Unpack(frame, 1);
        QCOMPARE(int(r.status), status);
        if (r.status == ReplyStatus::Ok || r.status == ReplyStatus::DeviceError) QCOMPARE(r.data, data);
        QVERIFY(r.data.size() <= frame.size() - 7);
    }

    void aesPlainLengthBeyondData()
    {
        // An encrypted reply whose header claims more plain bytes than it
        // carries is refused instead of reading past the data: header
        // "NVAE", plain length 200, one data block 01 02 03, default key.
        const QByteArray frame = Hex("06 00 26 00 21 00 01 32 2E F2 75 A0 06 E9 9E E1 B5 E8 35 6A FD 21 1A 7F 69 D7"
                                     "3F A6 BF 16 09 E9 32 DE A9 94 2E 54 C7 76 07");
        ReplyKeys keys;
        QVERIFY(ParseAesKeyHex(QStringLiteral("B7C18E52A4D90F635E83D01B9C7A24F6"), &keys.aes));
        const UnpackedReply r = Unpack(frame, 1, keys);
        QCOMPARE(int(r.status), int(ReplyStatus::BadLayout));
        QVERIFY(r.data.isEmpty());
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("tcp");
        QTest::addColumn<QString>("serial");
        QTest::newRow("1") << 0x1000 << " CRC/BCC Error!" << " CRC Error!";
        QTest::newRow("2") << 0x2000 << " Not Support Error!" << " Not Support Error!";
        QTest::newRow("3") << 0x3001 << " Command Error!" << " Command Error!";
        QTest::newRow("4") << 0x4000 << " Data Error!" << " Data Error!";
        QTest::newRow("5") << 0x5000 << " PIN Error!" << " PIN Error!";
        QTest::newRow("6") << 0x6000 << " Encrypt Error!" << " Encrypt Error!";
        QTest::newRow("7") << 0x7000 << "" << "";
        QTest::newRow("none") << 0x8001 << "" << "";
    }
    void errorTexts()
    {
        QFETCH(int, flags);
        QFETCH(QString, tcp);
        QFETCH(QString, serial);
        QCOMPARE(DeviceErrorText(quint16(flags), true), tcp);
        QCOMPARE(DeviceErrorText(quint16(flags), false), serial);
    }
};

QTEST_APPLESS_MAIN(TestLinkFrames)
#include "test_link_frames.moc"
