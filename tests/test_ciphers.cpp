// The reply ciphers: AES-128 through OpenSSL, the VRS scrambler and its key,
// the AES key setting, encrypted and scrambled replies through UnpackReply and
// through a window connected to the device emulator.
#include "app/module.h"
#include "app/setting_defaults.h"
#include "link/cipher.h"
#include "link/frame.h"
#include "link/link_state.h"
#include "platform/registry.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace delk;

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
quint8* Bytes(QByteArray& a) { return reinterpret_cast<quint8*>(a.data()); }

// FIPS-197, appendix C.1 (AES-128).
const QByteArray FipsKey = Hex("000102030405060708090a0b0c0d0e0f");
const QByteArray FipsPlain = Hex("00112233445566778899aabbccddeeff");
const QByteArray FipsCipher = Hex("69c4e0d86a7b0430d8cdb78070b4c55a");

AesKeyBytes KeyOf(const QByteArray& bytes)
{
    AesKeyBytes k{};
    std::memcpy(k.data(), bytes.constData(), k.size());
    return k;
}

void StoreAesKey(const QString& hex)
{
    TRegistry reg;
    QVERIFY(reg.OpenKey("\\Software\\NARVO\\DELKCommandTools", true));
    reg.WriteString("AESKey", hex);
}

QByteArray KeyBytes(const AesKeyBytes& k) { return QByteArray(reinterpret_cast<const char*>(k.data()), int(k.size())); }

UnpackedReply Unpack(const QByteArray& frame, const ReplyKeys& keys)
{
    return UnpackReply(reinterpret_cast<const quint8*>(frame.constData()), int(frame.size()), 0x0001, keys);
}

} // namespace

class TestCiphers : public QObject {
    Q_OBJECT

private slots:
    // Runs first: nothing has touched the key yet.
    void aesKeyStartsAsTheDefault() { QCOMPARE(KeyBytes(DefaultAesKey()).toHex().toUpper(), QByteArray(DefaultAesKeyHex)); }

    void aesFips197()
    {
        QByteArray buf = FipsCipher;
        QVERIFY(AesDecryptEcb(KeyOf(FipsKey), Bytes(buf), 16));
        QCOMPARE(buf, FipsPlain);
        QVERIFY(AesEncryptEcb(KeyOf(FipsKey), Bytes(buf), 16));
        QCOMPARE(buf, FipsCipher);
    }

    // ECB works on whole blocks: a length that ends inside a block decrypts
    // that block too, and nothing after it.
    void aesWholeBlocks_data()
    {
        QTest::addColumn<int>("len");
        QTest::addColumn<int>("blocks");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("-1") << -1 << 0;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("16") << 16 << 1;
        QTest::newRow("17") << 17 << 2;
        QTest::newRow("32") << 32 << 2;
    }
    void aesWholeBlocks()
    {
        QFETCH(int, len);
        QFETCH(int, blocks);
        QByteArray buf = FipsCipher + FipsCipher + FipsCipher;
        QVERIFY(AesDecryptEcb(KeyOf(FipsKey), Bytes(buf), len));
        for (int b = 0; b < 3; ++b) QCOMPARE(buf.mid(16 * b, 16), b < blocks ? FipsPlain : FipsCipher);
    }

    void vrsTransformExamples_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QByteArray>("transformed");
        QTest::newRow("bit 7 of byte 0") << Hex("80 00 00 00 00 00 00 00") << Hex("01 00 00 00 00 00 00 FF");
        QTest::newRow("zero block") << Hex("00 00 00 00 00 00 00 00") << Hex("00 00 00 00 00 00 00 FF");
        QTest::newRow("bit 0 of byte 7") << Hex("00 00 00 00 00 00 00 01") << Hex("00 00 00 00 00 00 00 7F");
        QTest::newRow("all ones") << Hex("FF FF FF FF FF FF FF FF") << Hex("FF FF FF FF FF FF FF 00");
    }
    void vrsTransformExamples()
    {
        QFETCH(QByteArray, block);
        QFETCH(QByteArray, transformed);
        QByteArray b = block;
        VrsTransform(Bytes(b));
        QCOMPARE(b.toHex(' '), transformed.toHex(' '));
        VrsInverseTransform(Bytes(b));
        QCOMPARE(b.toHex(' '), block.toHex(' '));
    }

    // The transform is a bijection on blocks: the inverse undoes it whatever
    // the bits, in both orders.
    void vrsInverseUndoesTransform()
    {
        QRandomGenerator rng(0x4E565253);
        for (int i = 0; i < 2000; ++i) {
            QByteArray block(8, '\0');
            rng.fillRange(reinterpret_cast<quint32*>(block.data()), 2);
            QByteArray b = block;
            VrsTransform(Bytes(b));
            VrsInverseTransform(Bytes(b));
            QCOMPARE(b, block);
            VrsInverseTransform(Bytes(b));
            VrsTransform(Bytes(b));
            QCOMPARE(b, block);
        }
    }

    void vrsRxKey()
    {
        DeviceLink link;
        VrsInitDecryptKey(link);
        QCOMPARE(link.VrsRxKey, VrsDeriveRxKey());
        // Byte 7 of the unmasked key is the inverted parity of bytes 0-6.
        quint8 parity = 0;
        for (int i = 0; i < 7; ++i) parity ^= quint8(link.VrsRxKey[i] ^ VrsRxMaskTable[i]);
        QCOMPARE(quint8(link.VrsRxKey[7] ^ VrsRxMaskTable[7]), quint8(~parity));
    }

    // VrsDecrypt works on whole 8-byte blocks: len 0 leaves the buffer alone,
    // 1 to 8 one block, 9 two; VrsEncrypt is its inverse.
    void vrsWholeBlocks_data()
    {
        QTest::addColumn<int>("len");
        QTest::addColumn<int>("blocks");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("8") << 8 << 1;
        QTest::newRow("9") << 9 << 2;
        QTest::newRow("16") << 16 << 2;
        QTest::newRow("17") << 17 << 3;
    }
    void vrsWholeBlocks()
    {
        QFETCH(int, len);
        QFETCH(int, blocks);
        const VrsBlock key = VrsDeriveRxKey();
        const QByteArray plain = Hex("01 02 03 04 05 06 07 08 11 12 13 14 15 16 17 18 21 22 23 24 25 26 27 28 "
                                     "31 32 33 34 35 36 37 38");
        QByteArray buf = plain;
        VrsDecrypt(Bytes(buf), len, key);
        for (int b = 0; b < 4; ++b) {
            const bool touched = buf.mid(8 * b, 8) != plain.mid(8 * b, 8);
            QVERIFY2(touched == (b < blocks), qPrintable(QString("block %1").arg(b)));
        }
        VrsEncrypt(Bytes(buf), len, key);
        QCOMPARE(buf, plain);
    }

    // The key setting: 32 hexadecimal digits replace the default; anything
    // else leaves the default in place.
    void aesKeySetting_data()
    {
        QTest::addColumn<QString>("stored");   // "-": no value
        QTest::addColumn<QByteArray>("key");
        const QByteArray def = QByteArray(DefaultAesKeyHex).toLower();
        QTest::newRow("no value") << "-" << def;
        QTest::newRow("valid") << "000102030405060708090A0B0C0D0E0F" << FipsKey.toHex();
        QTest::newRow("lower case") << "00112233445566778899aabbccddeeff" << FipsPlain.toHex();
        QTest::newRow("31 digits") << "000102030405060708090A0B0C0D0E0" << def;
        QTest::newRow("not hex") << "00010203040506070809XX0B0C0D0E0F" << def;
        QTest::newRow("sign in a pair") << "+F0102030405060708090A0B0C0D0E0F" << def;
        QTest::newRow("blank in a pair") << "00 102030405060708090A0B0C0D0E0F" << def;
        QTest::newRow("empty") << "" << def;
    }
    void aesKeySetting()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, key);
        QTemporaryDir dir;
        TRegistry::SetRoot(dir.path());
        if (stored != "-") StoreAesKey(stored);
        DeviceLink link;
        link.AesKey = KeyOf(FipsKey);   // whatever came before
        AesSetKey(link);
        TRegistry::SetRoot(QString());
        QCOMPARE(KeyBytes(link.AesKey).toHex(), key);
    }

    // Replies the emulator's frame builder encrypts or scrambles come back
    // whole through UnpackReply, whatever their length and optional fields.
    void unpackCipheredReplies_data()
    {
        QTest::addColumn<int>("cipher");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fields");
        for (const int cipher : {int(CipherAes), int(CipherVrs)})
            for (const int length : {0, 1, 8, 15, 16, 17, 100})
                for (const bool fields : {false, true})
                    QTest::addRow("%s %d%s", cipher == CipherAes ? "aes" : "vrs", length, fields ? " id+sn+pin" : "")
                        << cipher << length << fields;
    }
    void unpackCipheredReplies()
    {
        QFETCH(int, cipher);
        QFETCH(int, length);
        QFETCH(bool, fields);
        QByteArray data(length, '\0');
        for (int i = 0; i < length; ++i) data[i] = char(0xA0 + i);
        ReplyOptions opt;
        opt.cipher = quint16(cipher);
        opt.aesKey = KeyOf(FipsKey);
        opt.vrsKey = VrsDeriveRxKey();
        opt.sequence = 0x1234;
        opt.withDeviceId = opt.withSerial = opt.withPin = fields;
        const QByteArray frame = BuildReplyFrame(0x0001, data, opt);
        QVERIFY(!frame.contains(data) || length < 2);   // it is not sent in the clear

        ReplyKeys keys;
        keys.aes = opt.aesKey;
        keys.vrs = opt.vrsKey;
        const UnpackedReply r = Unpack(frame, keys);
        QCOMPARE(int(r.status), int(ReplyStatus::Ok));
        QCOMPARE(int(r.flags & FlagCipherMask), cipher);
        if (cipher == CipherAes) {
            QCOMPARE(r.data, data);   // the header's plain length drops the padding
        } else {
            // Scrambled data carry no length of their own: the whole blocks arrive.
            QCOMPARE(r.data.size(), (length + 7) / 8 * 8);
            QCOMPARE(r.data.left(length), data);
        }
    }

    void vrsLeftAsReceivedOnSerial()
    {
        ReplyOptions opt;
        opt.cipher = CipherVrs;
        opt.vrsKey = VrsDeriveRxKey();
        const QByteArray data = Hex("01 02 03 04 05 06 07 08");
        const QByteArray frame = BuildReplyFrame(0x0001, data, opt);
        ReplyKeys keys;
        keys.vrs = opt.vrsKey;
        keys.tcpLink = false;
        const UnpackedReply r = Unpack(frame, keys);
        QCOMPARE(int(r.status), int(ReplyStatus::Ok));
        QCOMPARE(r.data, frame.mid(7, 8));
    }

    void aesWrongKeyFailsTheMarkerCheck()
    {
        ReplyOptions opt;
        opt.cipher = CipherAes;
        opt.aesKey = KeyOf(FipsKey);
        const QByteArray frame = BuildReplyFrame(0x0001, Hex("01 02 03"), opt);
        ReplyKeys keys;
        keys.aes = KeyOf(Hex("0f0e0d0c0b0a09080706050403020100"));
        const UnpackedReply r = Unpack(frame, keys);
        QCOMPARE(int(r.status), int(ReplyStatus::EncryptCheck));
        QVERIFY(r.data.isEmpty());
    }

    // A window connected to the emulator over TCP reads the identity reply
    // whatever cipher the device answers with.
    void windowReadsCipheredReplies_data()
    {
        QTest::addColumn<QString>("cipher");      // the emulator's control command
        QTest::addColumn<QString>("storedKey");   // the AESKey setting, empty for none
        QTest::newRow("plain") << "cipher none" << "";
        QTest::newRow("vrs") << "cipher vrs" << "";
        QTest::newRow("aes, default key") << "cipher aes" << "";
        QTest::newRow("aes, key from the setting")
            << "cipher aes 000102030405060708090A0B0C0D0E0F" << "000102030405060708090A0B0C0D0E0F";
    }
    void windowReadsCipheredReplies()
    {
        QFETCH(QString, cipher);
        QFETCH(QString, storedKey);
        Emulator emu;
        if (!emu.Start()) QSKIP("the device emulator is not available");
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(fx.ConnectTcp(emu.TcpPort()));
        if (!storedKey.isEmpty()) StoreAesKey(storedKey);
        AesSetKey(*w->Link);
        QVERIFY(emu.Control(cipher).startsWith("OK"));
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        // Model 0101, serial 0012ABCD, device ID 1: the emulator's identity.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(w->Link->ReplyData), w->Link->ReplyDataLength).toHex(' '),
                 QByteArray("01 01 00 12 ab cd 00 01"));
        QVERIFY2(!w->edResponse->text().contains('!'), qPrintable(w->edResponse->text()));
    }

    void windowWrongAesKey()
    {
        Emulator emu;
        if (!emu.Start()) QSKIP("the device emulator is not available");
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(fx.ConnectTcp(emu.TcpPort()));
        AesSetKey(*w->Link);
        QVERIFY(emu.Control("cipher aes 0F0E0D0C0B0A09080706050403020100").startsWith("OK"));
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(0));
        QVERIFY2(w->edResponse->text().endsWith(" Encrypt check error!"), qPrintable(w->edResponse->text()));
        QVERIFY(w->edResponse->text().startsWith("06 "));   // the frame as received comes first
        QCOMPARE(w->Link->ReplyDataLength, quint16(0));
    }
};

QTEST_MAIN(TestCiphers)
#include "test_ciphers.moc"
