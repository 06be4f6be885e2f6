// The SECURITY, APDU and COMMAND pages against the emulator: request bytes,
// what is shown, the byte text rule, and the refusals of texts that would
// otherwise be sent as zeros or change the frame.
#include "app/module.h"
#include "app/module_texts.h"
#include "app/setting_defaults.h"
#include "support/reader_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

// Drives the reader window's SECURITY, APDU and COMMAND controls by name and compares what reaches
// the emulator with complete expected frames. One table feeds handlers(): each row fills controls,
// may replace the device's reply, clicks a button, then checks the request, the result text and
// the controls afterwards. Rows with "-" as their frame prove that a bad text stops before
// anything is sent. The last test makes two clicks in one window, because the PIN kept from the
// first must appear in the second request.
class TestReaderSecurity : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each data row, so the texts compared through ModuleText stay in one
    // language.
    void init() { LanguageIndex = 0; }

    // Rows: controls set, button, a reply the device gives instead of its own,
    // the whole request frame ("-": nothing sent), success, what is shown.
    void handlers_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("reply");
        // The third byte counts the bytes after it: 05000C80000201 has 0C = 12, which is the four
        // bytes 80000201 plus eight data bytes. Frames are split into header and data literals,
        // which the compiler joins.
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("shows");

        // An unreadable code is not refused: XY goes out as 0001 and still counts as success.
        QTest::newRow("command: bad code sends 0001") << QStringList{"edCommand=XY"} << "btnCommand" << ""
                                                       << "05000480000001" << true << QStringList{};
        QTest::newRow("command: 0101 without data") << QStringList{"edCommand=0101"} << "btnCommand"
                                                    << "0101 010203" << "05000480000101" << true
                                                    << QStringList{"edRecvData=010203"};
        // With chkData on and no data entered, eight zero bytes are sent, hence 0C instead of 04.
        QTest::newRow("command: default data") << QStringList{"edCommand=0201", "chkData=1"} << "btnCommand"
                                               << "" << "05000C80000201" "0000000000000000" << true
                                               << QStringList{"edRecvData=0000000000000000"};
        QTest::newRow("command: bad pair sends nothing") << QStringList{"chkData=1", "edData=00 G1"} << "btnCommand"
                                                         << "" << "-" << false << QStringList{};
        // Extra spaces around the pairs are dropped. The data starts with a count byte, so E0 00
        // becomes 02 E0 00.
        QTest::newRow("RATS") << QStringList{"edRATS_SEND= E0 00  "} << "btnSendRATS" << "" << "05000780000432" "02E000"
                              << true << QStringList{"edRATS_DATA=E0 90 00 "};
        // Without a space only the first pair is taken: E000 gives count 01 and the single byte
        // E0.
        QTest::newRow("pairs without separators") << QStringList{"edAPDUSend=E000"} << "btnSendAPDU" << ""
                                                  << "05000680000432" "01E0" << true << QStringList{};
        // The reply announces 05 bytes but carries only 11, so just that one byte may be shown.
        QTest::newRow("answer count beyond its bytes") << QStringList{} << "btnReaderDesfireCmd1" << "0437 0511"
                                                       << "05000E80000437" "09905A00000301000000" << true
                                                       << QStringList{"edReaderDesfireRes1=11 "};
        // The count before the pairs is a single byte and cannot hold 256.
        QTest::newRow("256 pairs refused") << QStringList{"edAPDUSend=" + QStringList(256, "AB").join(' ')}
                                           << "btnSendAPDU" << "" << "-" << false << QStringList{};
        QTest::newRow("ISO 14443-A UID") << QStringList{} << "btnISO14443A_UID" << "" << "05000480000433" << true
                                         << QStringList{"edISO14443A_UID=04 00 44 7A 1B 2C 3D 80 "};
        QTest::newRow("DESFire select") << QStringList{} << "btnReaderDesfireSelect" << "" << "05000480000436" << true
                                        << QStringList{"edDesfireSelect=04 A1 B2 C3 D4 E5 F6 "};

        // The request holds the four serial bytes, the PIN byte and three zeros. The PIN then
        // appears as the four digits 005A and chkPIN is switched on.
        QTest::newRow("set PIN") << QStringList{"edSN=0012ABCD", "edSetPIN=5A"} << "btnSetPIN" << ""
                                 << "05000C8000003F" "0012ABCD5A000000" << true
                                 << QStringList{"edGetPIN=005A", "edPIN=005A", "chkPIN=1"};
        QTest::newRow("set PIN: bad PIN refused") << QStringList{"edSN=0012ABCD", "edSetPIN=Z1"} << "btnSetPIN" << ""
                                                  << "-" << false << QStringList{"chkPIN=0"};
        QTest::newRow("set PIN: bad serial refused") << QStringList{"edSN=", "edSetPIN=01"} << "btnSetPIN" << ""
                                                     << "-" << false << QStringList{};
        // Here the request is sent, yet the result must be a failure, since the reply brings eight
        // data bytes after its code.
        QTest::newRow("encrypt type: data in reply fails") << QStringList{"rbEncAES=1"} << "btnEncType"
                                                           << "0011 0000000000000000"
                                                           << "05000C80000011" "0200000000000000" << false
                                                           << QStringList{};
        // The button ignores the 00 typed in the field, sends the default key and writes it back
        // to the field.
        QTest::newRow("default AES key") << QStringList{"edAESKey=00"} << "btnClearAES" << ""
                                         << QString("05001C80000012" "0200000000000000") + DefaultAesKeyHex << true
                                         << QStringList{QString("edAESKey=") + DefaultAesKeyHex};
        // 30 digits make 15 bytes, one short of the 16 that the default key row sends after its
        // eight leading bytes.
        QTest::newRow("AES key of 30 digits refused") << QStringList{"edAESKey=" + QString(30, 'A')} << "btnSetAES"
                                                      << "" << "-" << false << QStringList{};
        QTest::newRow("VRS keys") << QStringList{} << "btnClearVRS" << ""
                                  << QString("05001C80000012" "0100000000000000") + DefaultVrsKeyHex
                                         + DefaultVrsPublicKeyHex
                                  << true << QStringList{};
        QTest::newRow("VRS public key short refused") << QStringList{"edVRSPub=5E83"} << "btnSetVRS" << "" << "-"
                                                      << false << QStringList{};
    }
    void handlers()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, button);
        QFETCH(QString, reply);
        QFETCH(QString, frame);
        QFETCH(bool, ok);
        QFETCH(QStringList, shows);
        // A new window for each row keeps a PIN or a replaced reply from reaching the next one.
        ReaderWindow r;
        QVERIFY(r.Start());
        r.SetAll(setup);
        if (!reply.isEmpty()) QVERIFY(r.Control(QStringLiteral("reply data ") + reply));
        // Counted just before the click, so requests made during start and setup do not hide or
        // imitate one from the button.
        const quint64 before = r.Requests();
        r.w->edMessage->clear();
        r.Click(button);
        if (frame == QLatin1String("-")) {
            QCOMPARE(r.Requests(), before);
            // Refused with a message in a box, as on every reader page (the result field is not shown).
            QCOMPARE(r.fx.dialogs.Texts().size(), 1);
            QVERIFY(!r.Result().startsWith(ModuleText(17)));
        } else {
            QCOMPARE(r.emu.LastRequest().toHex().toUpper(), frame.toLatin1());
            // Compared in both directions: a row with ok false fails if the success text appears.
            QCOMPARE(r.Result().startsWith(ModuleText(17)), ok);
        }
        // Checked for refused rows too, which is how the bad PIN row proves that chkPIN stays off.
        const QString mismatch = r.Mismatch(shows);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // After Set PIN every request carries the PIN the device gave back.
    void pinFromTheDeviceGoesIntoFrames()
    {
        ReaderWindow r;
        QVERIFY(r.Start());
        r.SetAll({"edSN=0012ABCD", "edSetPIN=37"});
        r.Click("btnSetPIN");
        // A second request is needed because the Set PIN frame itself goes out without the PIN,
        // with 80 as its fourth byte.
        r.Click("btnGetPIN");
        // With the PIN the fourth byte is 82 and the count is 06, four bytes plus the two of 0037.
        QCOMPARE(r.emu.LastRequest().toHex().toUpper(), QByteArray("0500068200003F" "0037"));
        QCOMPARE(r.Value("edGetPIN"), QStringLiteral("0037"));
    }
};

// The class is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestReaderSecurity)
#include "test_reader_security.moc"
