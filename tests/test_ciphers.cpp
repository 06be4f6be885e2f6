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

// Starts the emulator and connects the window to it over TCP.
bool ConnectToEmulator(Emulator& emu, WindowFixture& fx)
{
    if (!emu.Start()) {
        qWarning("the device emulator did not start");
        return false;
    }
    return fx.ConnectTcp(emu.TcpPort());
}

} // namespace

class TestCiphers : public QObject {
    Q_OBJECT

private slots:
    // The devices' factory key, as their documentation gives it.
    void aesKeyStartsAsTheDefault()
    {
        QCOMPARE(KeyBytes(DefaultAesKey()).toHex().toUpper(), QByteArray("B7C18E52A4D90F635E83D01B9C7A24F6"));
    }

    void aesFips197()
    {
        QByteArray buf = FipsCipher;
        QVERIFY(AesDecryptEcb(KeyOf(FipsKey), Bytes(buf), 16));
        QCOMPARE(buf, FipsPlain);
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

    // The working key from the base and mask tables, worked out by hand from
    // the derivation steps (transform, parity byte, mask).
    void vrsRxKey()
    {
        DeviceLink link;
        VrsInitDecryptKey(link);
        const QByteArray key(reinterpret_cast<const char*>(link.VrsRxKey.data()), int(link.VrsRxKey.size()));
        QCOMPARE(key.toHex(' ').toUpper(), QByteArray("A5 33 66 F1 FB C0 66 A3"));
    }

    // VrsDecrypt works on whole 8-byte blocks: len 0 leaves the buffer alone,
    // 1 to 8 one block, 9 two.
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
    }

    // The key setting: 32 hexadecimal digits replace the default; anything
    // else leaves the default in place.
    void aesKeySetting_data()
    {
        QTest::addColumn<QString>("stored");   // "-": no value
        QTest::addColumn<QByteArray>("key");
        const QByteArray def = "b7c18e52a4d90f635e83d01b9c7a24f6";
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
        const ScopedRegistryRoot root(dir.path());
        if (stored != "-") StoreAesKey(stored);
        DeviceLink link;
        link.AesKey = KeyOf(FipsKey);   // whatever came before
        AesSetKey(link);
        QCOMPARE(KeyBytes(link.AesKey).toHex(), key);
    }

    // Replies enciphered outside the program (by hand from the cipher steps,
    // AES with another implementation), holding the identity 01 01 00 12 AB CD
    // 00 01 under the devices' factory key.
    void literalReplies_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("aesKey");
        QTest::addColumn<bool>("tcpLink");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("data");
        const QByteArray vrs = Hex("06 00 0E 00 11 00 01 95 13 76 F9 CB E0 7E EF D7 8A");
        const QByteArray aes = Hex("06 00 26 00 21 00 01 C1 11 BA F6 EB 60 38 3A D5 B2 76 AC 69 DF C3 6F 11 B1 4C 53"
                                   "93 66 97 87 B7 A5 E5 77 54 0B 0A 76 B4 5A");
        const QString factory = QStringLiteral("B7C18E52A4D90F635E83D01B9C7A24F6");
        const QByteArray identity = Hex("01 01 00 12 AB CD 00 01");
        QTest::newRow("vrs on tcp") << vrs << factory << true << int(ReplyStatus::Ok) << identity;
        QTest::newRow("vrs on serial: as received") << vrs << factory << false << int(ReplyStatus::Ok)
                                                    << Hex("95 13 76 F9 CB E0 7E EF");
        QTest::newRow("aes") << aes << factory << true << int(ReplyStatus::Ok) << identity;
        QTest::newRow("aes, wrong key") << aes << QStringLiteral("0F0E0D0C0B0A09080706050403020100") << true
                                        << int(ReplyStatus::EncryptCheck) << QByteArray();
    }
    void literalReplies()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, aesKey);
        QFETCH(bool, tcpLink);
        QFETCH(int, status);
        QFETCH(QByteArray, data);
        ReplyKeys keys;
        QVERIFY(ParseAesKeyHex(aesKey, &keys.aes));
        DeviceLink link;
        VrsInitDecryptKey(link);
        keys.vrs = link.VrsRxKey;
        keys.tcpLink = tcpLink;
        const UnpackedReply r = Unpack(frame, keys);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.data.toHex(' '), data.toHex(' '));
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
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(ConnectToEmulator(emu, fx));
        if (!storedKey.isEmpty()) StoreAesKey(storedKey);
        AesSetKey(*w->Link);
        QVERIFY(emu.Control(cipher).startsWith("OK"));
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        // Model 0101, serial 0012ABCD, device ID 1: the emulator's identity.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(w->Link->ReplyData), w->Link->ReplyDataLength).toHex(' '),
                 QByteArray("01 01 00 12 ab cd 00 01"));
        QVERIFY2(!w->edResponse->text().contains('!'), qPrintable(w->edResponse->text()));
    }

    // Enciphered replies of every length, with and without the optional
    // fields, as the emulator's own cipher code sends them.
    void windowReadsCipheredLengths_data()
    {
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fields");
        for (const char* cipher : {"aes", "vrs"})
            for (const int length : {0, 1, 8, 15, 16, 17, 100})
                for (const bool fields : {false, true})
                    QTest::addRow("%s %d%s", cipher, length, fields ? " id+sn+pin" : "")
                        << QString::fromLatin1(cipher) << length << fields;
    }
    void windowReadsCipheredLengths()
    {
        QFETCH(QString, cipher);
        QFETCH(int, length);
        QFETCH(bool, fields);
        Emulator emu;
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(ConnectToEmulator(emu, fx));
        QByteArray data(length, '\0');
        for (int i = 0; i < length; ++i) data[i] = char(0xA0 + i);
        QCOMPARE(emu.Control("cipher " + cipher), QStringLiteral("OK"));
        if (fields) QCOMPARE(emu.Control("fault fields 0E00"), QStringLiteral("OK"));
        QCOMPARE(emu.Control("reply data 0001 " + data.toHex()), QStringLiteral("OK"));
        QCOMPARE(w->SendCommand(0x0001, nullptr, 0, 0), quint8(1));
        const QByteArray got(reinterpret_cast<const char*>(w->Link->ReplyData), w->Link->ReplyDataLength);
        if (cipher == QLatin1String("aes")) {
            QCOMPARE(got.toHex(), data.toHex());   // the header's plain length drops the padding
        } else {
            // Scrambled data carry no length of their own: the whole blocks arrive.
            QCOMPARE(got.size(), (length + 7) / 8 * 8);
            QCOMPARE(got.left(length).toHex(), data.toHex());
        }
    }

    void windowWrongAesKey()
    {
        Emulator emu;
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(ConnectToEmulator(emu, fx));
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
