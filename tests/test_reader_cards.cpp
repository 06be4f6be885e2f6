// The MIFARE and ISO15693 pages against the emulator's card and tag: request
// bytes, what the controls show, reply rules, and key or data texts that
// cannot be converted (refused before anything is sent).
#include "app/module.h"
#include "app/module_texts.h"
#include "devices/reader/cards/card_blocks.h"
#include "devices/reader/engine/settings_page.h"
#include "link/device_link.h"
#include "support/reader_fixture.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <QtTest>

namespace {
// Looked up on each call rather than kept as a constant, so the text is fetched after init() has
// set LanguageIndex. handlers() looks for it at the start of the result, while the block test
// compares the whole result with it.
QString Ok() { return ModuleText(17); }

// The window's own link, noting each command a page sends (code, data and
// wait) and letting a test act while that command waits for its reply.
class RecordingLink : public reader::ReaderLink {
public:
    // Registers itself as the link of the settings pages, so a command a page sends through that
    // link passes through Send() below. Declare it after the ReaderWindow it uses: it is then
    // destroyed first and does not outlive the window behind w_.
    explicit RecordingLink(TfrmModule* w) : w_(w) { reader::SettingsPage::UseLink(this); }
    // Passes null instead of putting back an earlier link, so two of these cannot be nested: the
    // end of the inner one would also cut off the outer one.
    ~RecordingLink() override { reader::SettingsPage::UseLink(nullptr); }
    // Notes the command first and sends it afterwards, so a command that fails or times out is in
    // the lists as well. Only a result of 1 from SendCommand counts as success.
    bool Send(quint16 command, const QByteArray& request, int waitMs) override
    {
        // Four upper-case digits with leading zeros, so 0x0403 is noted as "0403", the form in
        // which the tests write their expected codes.
        codes << QString::asprintf("%04X", command);
        data << request;
        waits << waitMs;
        // The zero timer puts the callback into the event queue, so it runs while SendCommand
        // handles events during its wait. codes.size() is read when the callback runs; this
        // command is already in the list by then, which makes the count start at 1. With w_ as
        // context the call is dropped if the window is gone.
        if (duringWait) QTimer::singleShot(0, w_, [this, command] { duringWait(int(codes.size()), command); });
        return w_->SendCommand(command, request, waitMs) == 1;
    }
    QByteArray Reply() const override
    {
        // Copies the bytes, so the result stays as it is when a later command changes ReplyData.
        // The explicit length keeps zero bytes, which are common in these replies.
        return QByteArray(reinterpret_cast<const char*>(w_->Link->ReplyData), w_->Link->ReplyDataLength);
    }
    bool Answered() const override { return w_->Link->ReplyArrived; }
    void Report(bool ok) override { w_->ShowResult(ok ? 1 : 0); }

    // The three lists grow by one entry in each Send(), so one index describes the same command in
    // all of them: data[1] and waits[1] belong to codes[1].
    QStringList codes;
    QList<QByteArray> data;
    QList<int> waits;
    // Runs while the n-th command (counted from 1) waits.
    std::function<void(int n, quint16 command)> duringWait;

private:
    // Not owned. It also serves as the context of the timer in Send().
    TfrmModule* w_;
};

// The loop frame as it is when no loop runs: empty when restored.
QString FrameRestored(ReaderWindow& r)
{
    // Each check returns its own text, so a failed test prints which part of the frame was left
    // behind. The first difference found ends the search.
    if (r.w->Link->LoopRunning) return QStringLiteral("LoopRunning still set");
    // isHidden() asks for the widget's own hidden state, so the check does not depend on the
    // window being visible on the screen.
    if (!r.w->pnStop->isHidden()) return QStringLiteral("pnStop still shown");
    for (const char* n : {"pcPort", "pnFlags", "btnDefault", "pnReaderCard", "btnRunReadBlock"})
        if (!r.Find(QLatin1String(n))->isEnabled()) return QLatin1String(n) + QStringLiteral(" still disabled");
    return QString();
}
// Both helpers count hexadecimal digits, not bytes: Ffs(12) is a six-byte key of FF and Zeros(26)
// is thirteen zero bytes.
const QString Ffs(int n) { return QString(n, QLatin1Char('F')); }
const QString Zeros(int n) { return QString(n, QLatin1Char('0')); }
} // namespace

// Each test makes its own ReaderWindow, so settings and card contents do not carry over from one
// test to the next. In the block test the click on btnRunReadBlock returns only when the loop has
// ended. Stop must therefore be pressed from inside the loop, by RecordingLink's callback or by a
// timer set beforehand; without it the click would not come back.
class TestReaderCards : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so the texts compared are those of one
    // language whatever ran before.
    void init() { LanguageIndex = 0; }

    // Rows: emulator lines before the start, controls set, buttons clicked in
    // order, a reply the device gives instead of its own ("<command> <data>"),
    // the data of the last request ("-": nothing sent and an error shown),
    // the outcome, what the controls show, and "line=answer" pairs the
    // emulator gives afterwards.
    void handlers_data()
    {
        // Every row streams its values in the order of these columns, and handlers() fetches them
        // by name. A new or moved column has to be changed in all rows together.
        QTest::addColumn<QStringList>("device");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("shows");
        QTest::addColumn<QStringList>("after");

        // ID sector settings: no text conversion; positions clamp to the bars.
        QTest::newRow("ID sector: defaults")
            << QStringList{} << QStringList{} << QStringList{"btnM1IDSector"} << "" << "0000000004000100" << true
            << QStringList{"pnM1IDByte=4", "cmbM1IDKeyErr=1"} << QStringList{"mifare id=0000000004000100"};
        // Each setting has its own value, so swapped bytes would show: key B gives 01, sector 12
        // gives 0C, block 2 gives 02, start 15 gives 0F, then 08 bytes, 01 for reverse, 03 for the
        // key error item and a closing 00.
        QTest::newRow("ID sector: key B, reverse")
            << QStringList{}
            << QStringList{"rbM1IDKeyB=1", "sbM1IDSector=12", "sbM1IDBlock=2", "sbM1IDStart=15", "sbM1IDByte=8",
                           "sbM1IDReverse=1", "cmbM1IDKeyErr=3"}
            << QStringList{"btnM1IDSector"} << "" << "010C020F08010300" << true
            << QStringList{"rbM1IDKeyB=1", "pnM1IDSector=12", "pnM1IDStart=15", "sbM1IDReverse=1"} << QStringList{};
        // Sector 2D is 45 and ends at 39, start 10 is 16 and ends at 15, and 09 bytes end at 8.
        // The 02 in bytes 0 and 5 is not 1, so key A is chosen and reverse is cleared; the setup
        // has both the other way round to make the change visible. Item 07 is not in the list and
        // leaves no selection. The empty request column expects a request without data.
        QTest::newRow("ID sector: get clamps and reads bytes 0 and 5 as 1 only")
            << QStringList{} << QStringList{"rbM1IDKeyB=1", "sbM1IDReverse=1"} << QStringList{"btnGetM1IDSector"}
            << "0401 022D031009020700" << "" << true
            << QStringList{"rbM1IDKeyA=1", "sbM1IDSector=39", "pnM1IDSector=39", "sbM1IDBlock=3", "sbM1IDStart=15",
                           "sbM1IDByte=8", "pnM1IDByte=8", "sbM1IDReverse=0", "cmbM1IDKeyErr=-1"}
            << QStringList{};
        // The first eight bytes would be a good answer (key B, sector 5), so only the length can
        // make it fail. The controls must keep their defaults.
        QTest::newRow("ID sector: get of 16 bytes fails")
            << QStringList{} << QStringList{} << QStringList{"btnGetM1IDSector"}
            << "0401 01050100040100000000000000000000" << "" << false
            << QStringList{"rbM1IDKeyA=1", "sbM1IDSector=0", "cmbM1IDKeyErr=1"} << QStringList{};

        // Keys into the reader's EEPROM.
        QTest::newRow("EEPROM key: defaults") << QStringList{} << QStringList{} << QStringList{"btnM1Key"} << ""
                                              << "6001FFFFFFFFFFFF" << true << QStringList{} << QStringList{};
        // The edit turns the typed key into upper case. The first byte is 61 for key B where the
        // row above has 60 for key A, followed by sector 05 and the key. The question to the
        // emulator shows that the key was stored under that letter and sector.
        QTest::newRow("EEPROM key: key B, lower case typed")
            << QStringList{} << QStringList{"edM1Key=a0a1a2a3a4a5", "rbM1KeyB=1", "sbM1E2Sector=5"}
            << QStringList{"btnM1Key"} << "" << "6105A0A1A2A3A4A5" << true
            << QStringList{"edM1Key=A0A1A2A3A4A5", "pnM1E2Sector=5"} << QStringList{"mifare eeprom b 5=A0A1A2A3A4A5"};
        // The text has the right length of 12, so the G alone causes the refusal.
        QTest::newRow("EEPROM key: not hexadecimal") << QStringList{} << QStringList{"edM1Key=FFFFFFFFFFFG"}
                                                     << QStringList{"btnM1Key"} << "" << "-" << false << QStringList{}
                                                     << QStringList{};
        // The reply starts with the request's own eight bytes and is wrong only in its length. The
        // request did go out, so the outcome is an error and not a refusal.
        QTest::newRow("EEPROM key: reply of 16 fails")
            << QStringList{} << QStringList{} << QStringList{"btnM1Key"} << "0402 6001FFFFFFFFFFFF0000000000000000"
            << "6001FFFFFFFFFFFF" << false << QStringList{} << QStringList{};

        // Block read and write.
        const QString readHead = "600100" + Zeros(26);
        // With a typed key the request has 24 bytes: key type 60, sector 01, block 00, thirteen
        // zero bytes, the six-byte key and two zero bytes.
        QTest::newRow("read: typed key") << QStringList{"mifare block 1 0 00112233445566778899AABBCCDDEEFF"}
                                         << QStringList{} << QStringList{"btnM1Read"} << "" << readHead + Ffs(12) + "0000"
                                         << true << QStringList{"edM1Read=00112233445566778899AABBCCDDEEFF"}
                                         << QStringList{};
        // With the EEPROM box checked the request ends after the first 16 bytes, so neither the
        // key nor the two zero bytes behind it are sent.
        QTest::newRow("read: EEPROM key, 16 bytes") << QStringList{} << QStringList{"sbM1Block=2"}
                                                    << QStringList{"chkEEPROM", "btnM1Read"} << "" << "600102" + Zeros(26)
                                                    << true << QStringList{"edM1Read=" + Zeros(32)} << QStringList{};
        // Block 3 holds the keys of the sector. Key A is not given back by a card and shows as six
        // zero bytes, while the last six bytes appear as FF.
        QTest::newRow("read: key B, trailer") << QStringList{} << QStringList{"rbM1RWKeyB=1", "sbM1Block=3"}
                                              << QStringList{"btnM1Read"} << "" << "610103" + Zeros(26) + Ffs(12) + "0000"
                                              << true << QStringList{"edM1Read=" + Zeros(12) + "FF078069" + Ffs(12)}
                                              << QStringList{};
        // The first 16 bytes of the reply are zero and the others count up from 00 to 0F, so a
        // display that started at a wrong offset would be noticed.
        QTest::newRow("read: shown from bytes 16-31") << QStringList{} << QStringList{} << QStringList{"btnM1Read"}
                                                      << "0403 " + Zeros(32) + "000102030405060708090A0B0C0D0E0F"
                                                      << readHead + Ffs(12) + "0000" << true
                                                      << QStringList{"edM1Read=000102030405060708090A0B0C0D0E0F"}
                                                      << QStringList{};
        // A reply of 16 bytes ends where the block data should begin. It is an error, and the old
        // text is cleared so that it cannot be taken for the block just read.
        QTest::newRow("read: reply of 16 fails") << QStringList{} << QStringList{"edM1Read=OLD"}
                                                 << QStringList{"btnM1Read"} << "0403 " + Zeros(32)
                                                 << readHead + Ffs(12) + "0000" << false << QStringList{"edM1Read="}
                                                 << QStringList{};
        // This key is well formed, so the request is sent in full and the failure comes back from
        // the card. Compare the next row, where the text itself is refused.
        QTest::newRow("read: wrong key refused by the card") << QStringList{} << QStringList{"edM1RWKey=A0A1A2A3A4A5"}
                                                             << QStringList{"btnM1Read"} << ""
                                                             << readHead + "A0A1A2A3A4A50000" << false
                                                             << QStringList{"edM1Read="} << QStringList{};
        // Nothing is sent, yet the old data is cleared all the same: the read field must not keep
        // a former block after a refused key.
        QTest::newRow("read: key of four digits") << QStringList{} << QStringList{"edM1RWKey=FFFF", "edM1Read=OLD"}
                                                  << QStringList{"btnM1Read"} << "" << "-" << false
                                                  << QStringList{"edM1Read="} << QStringList{};
        // The 24 bytes of a read with a typed key are followed by the 16 data bytes, 40 in all.
        // The read field then shows the block, and the emulator is asked for sector 7, block 1 to
        // prove that it was stored.
        QTest::newRow("write: typed key, 40 bytes")
            << QStringList{} << QStringList{"edM1Write=00112233445566778899AABBCCDDEEFF", "sbM1Sector=7", "sbM1Block=1"}
            << QStringList{"btnM1Write"} << "" << "600701" + Zeros(26) + Ffs(12) + "0000" + "00112233445566778899AABBCCDDEEFF"
            << true << QStringList{"edM1Read=00112233445566778899AABBCCDDEEFF"}
            << QStringList{"mifare block 7 1=00112233445566778899AABBCCDDEEFF"};
        // Sixteen bytes without a key and 16 data bytes make 32. The key edit keeps its text while
        // the box is checked.
        QTest::newRow("write: EEPROM key, 32 bytes") << QStringList{} << QStringList{}
                                                     << QStringList{"chkEEPROM", "btnM1Write"} << ""
                                                     << "600100" + Zeros(26) + Ffs(32) << true
                                                     << QStringList{"edM1Read=" + Ffs(32), "edM1RWKey=FFFFFFFFFFFF"}
                                                     << QStringList{"mifare block 1 0=" + Ffs(32)};
        // The 31 digits are read in pairs: fifteen times FF, then the single F as a byte of its
        // own, 0F. That still makes 16 bytes, so the write is accepted.
        QTest::newRow("write: odd text ends in a one-digit pair")
            << QStringList{} << QStringList{"edM1Write=" + Ffs(31)} << QStringList{"btnM1Write"} << ""
            << readHead + Ffs(12) + "0000" + Ffs(30) + "0F" << true << QStringList{"edM1Read=" + Ffs(30) + "0F"}
            << QStringList{};
        // One digit fewer than in the row above leaves only 15 pairs, so the write is refused. The
        // emulator's block must still be zero.
        QTest::newRow("write: data of 30 digits") << QStringList{} << QStringList{"edM1Write=" + Ffs(30)}
                                                  << QStringList{"btnM1Write"} << "" << "-" << false << QStringList{}
                                                  << QStringList{"mifare block 1 0=" + Zeros(32)};
        // The page does send this request for sector 0, block 0, and the refusal comes from the
        // other side. That is why the row expects an error and the full 40 bytes, not a dialog.
        QTest::newRow("write: manufacturer block refused") << QStringList{} << QStringList{"sbM1Sector=0"}
                                                           << QStringList{"btnM1Write"} << ""
                                                           << "600000" + Zeros(26) + Ffs(12) + "0000" + Ffs(32) << false
                                                           << QStringList{"edM1Read="} << QStringList{};

        // ISO 15693.
        QTest::newRow("15693 read: defaults") << QStringList{"iso15693 block 1 CAFEBABE"} << QStringList{}
                                              << QStringList{"btn15693Read"} << "" << "0001000000000000" << true
                                              << QStringList{"ed15693UID=E004015012345678",
                                                             "ed15693Read=00000000CAFEBABE"}
                                              << QStringList{};
        // The second byte is one less than the number of blocks, so 01 means two blocks and eight
        // data bytes. Block 1 is filled beforehand, because a write of zeros to an empty block
        // would prove nothing.
        QTest::newRow("15693 write: defaults write two zero blocks")
            << QStringList{"iso15693 block 1 CAFEBABE"} << QStringList{} << QStringList{"btn15693Write"} << ""
            << "0001000000000000" + Zeros(16) << true << QStringList{"ed15693Read=" + Zeros(16)}
            << QStringList{"iso15693 block 1=00000000"};
        // Number 0 is one block of four bytes, so only 11223344 is taken from the 16 digits typed.
        // Block 4 must stay zero. The read field still shows eight bytes, the last four of them
        // zero.
        QTest::newRow("15693 write: one block takes 8 digits")
            << QStringList{} << QStringList{"sb15693Block=3", "sb15693Number=0", "ed15693Write=1122334455667788"}
            << QStringList{"btn15693Write"} << "" << "030000000000000011223344" << true
            << QStringList{"pn15693Number=0", "ed15693Read=1122334400000000"}
            << QStringList{"iso15693 block 3=11223344", "iso15693 block 4=00000000"};
        // Number 7 is eight blocks: 32 data bytes behind the eight-byte head, 64 digits in the
        // edit.
        QTest::newRow("15693 write: eight blocks, 40 bytes")
            << QStringList{} << QStringList{"sb15693Number=7", "ed15693Write=" + QString("0123456789ABCDEF").repeated(4)}
            << QStringList{"btn15693Write"} << "" << "0007000000000000" + QString("0123456789ABCDEF").repeated(4)
            << true << QStringList{"ed15693Read=" + QString("0123456789ABCDEF").repeated(4)} << QStringList{};
        // The 62 digits are one pair short of eight blocks. Nothing is sent, not even the blocks
        // that are complete.
        QTest::newRow("15693 write: eight blocks need 64 digits")
            << QStringList{} << QStringList{"sb15693Number=7", "ed15693Write=" + Zeros(62)}
            << QStringList{"btn15693Write"} << "" << "-" << false << QStringList{"ed15693Read="} << QStringList{};
        // Sixteen characters is the right length for two blocks, so the X near the end causes the
        // refusal.
        QTest::newRow("15693 write: not hexadecimal") << QStringList{} << QStringList{"ed15693Write=00000000000000X0"}
                                                      << QStringList{"btn15693Write"} << "" << "-" << false
                                                      << QStringList{} << QStringList{};
        // Eight bytes of head, eight of UID and 24 of data. The request asked for two blocks, but
        // all 24 bytes are shown: the length of the reply decides, not the number asked for.
        QTest::newRow("15693 read: reply of 40 bytes") << QStringList{} << QStringList{"ed15693UID=OLD"}
                                                       << QStringList{"btn15693Read"}
                                                       << "0411 0001000000000000 0102030405060708" + Ffs(48)
                                                       << "0001000000000000" << true
                                                       << QStringList{"ed15693UID=0102030405060708",
                                                                      "ed15693Read=" + Ffs(48)}
                                                       << QStringList{};
        // Head and UID are complete, but four data bytes are too few. The UID edit keeps its old
        // text because the reply is rejected as a whole; the read field is emptied.
        QTest::newRow("15693 read: reply of 20 fails") << QStringList{} << QStringList{"ed15693UID=OLD"}
                                                       << QStringList{"btn15693Read"}
                                                       << "0411 0001000000000000 0102030405060708 AABBCCDD"
                                                       << "0001000000000000" << false
                                                       << QStringList{"ed15693UID=OLD", "ed15693Read="}
                                                       << QStringList{};
        QTest::newRow("15693 read: no tag") << QStringList{"iso15693 tag off"} << QStringList{}
                                            << QStringList{"btn15693Read"} << "" << "0001000000000000" << false
                                            << QStringList{"ed15693UID="} << QStringList{};
    }
    void handlers()
    {
        QFETCH(QStringList, device);
        QFETCH(QStringList, setup);
        QFETCH(QStringList, clicks);
        QFETCH(QString, reply);
        QFETCH(QString, request);
        QFETCH(bool, ok);
        QFETCH(QStringList, shows);
        QFETCH(QStringList, after);

        // A new window and emulator for each row, so cards written by one row are not seen by the
        // next.
        ReaderWindow r;
        QVERIFY(r.Start(device));
        r.SetAll(setup);
        if (!reply.isEmpty()) QVERIFY(r.Control(QStringLiteral("reply data ") + reply));
        // Taken after the setup and just before the clicks, so that a refused row can prove the
        // clicks sent nothing.
        const quint64 before = r.Requests();
        // With the field cleared first, an empty Result() further down means that the clicks wrote
        // no result.
        r.w->edMessage->clear();
        for (const QString& b : clicks) r.Click(b);
        // Only "-" stands for nothing sent. An empty column takes the other branch, where the last
        // request must have carried no data.
        if (request == QLatin1String("-")) {
            QCOMPARE(r.Requests(), before);
            QVERIFY(r.Result().isEmpty());
            // Exactly one box: a refusal must neither stay silent nor report twice.
            QCOMPARE(r.fx.dialogs.Texts().size(), 1);
            QVERIFY2(r.fx.dialogs.Texts().first().contains(QLatin1String("is not a valid integer value")),
                     qPrintable(r.fx.dialogs.Texts().first()));
        } else {
            QCOMPARE(r.LastRequestData().toHex().toUpper(), request.toLatin1());
            // Comparing with ok checks both directions, so a row that expects an error also fails
            // when the page reports success.
            QCOMPARE(r.Result().startsWith(Ok()), ok);
        }
        QString mismatch = r.Mismatch(shows);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // The text is split at the first "=": "mifare block 7 1=0011..." asks "mifare block 7 1"
        // and expects the rest as the answer.
        for (const QString& a : after)
            QCOMPARE(r.Ask(a.section(QLatin1Char('='), 0, 0)), a.section(QLatin1Char('='), 1));
    }

    // "Write block" is off for block 3 (the keys' block) and on again below it;
    // the EEPROM box turns the key edit off and on.
    void blockThreeAndEepromBox()
    {
        ReaderWindow r;
        QVERIFY(r.Start());
        // Set() moves the bar, and the page's own handler must then update the number panel and
        // the button. Reading stays allowed for block 3.
        r.Set("sbM1Block", "3");
        QVERIFY(!r.Find("btnM1Write")->isEnabled());
        QVERIFY(r.Find("btnM1Read")->isEnabled());
        QCOMPARE(r.Value("pnM1Block"), QStringLiteral("3"));
        r.Set("sbM1Block", "2");
        QVERIFY(r.Find("btnM1Write")->isEnabled());
        // Each click toggles the box: the first checks it and locks the key edit, the second
        // clears it and opens the edit again.
        r.Click("chkEEPROM");
        QVERIFY(!r.Find("edM1RWKey")->isEnabled());
        r.Click("chkEEPROM");
        QVERIFY(r.Find("edM1RWKey")->isEnabled());
    }

    // The block test's texts without a window: the time title's format, the
    // message trimmed and cut, Latin-1 bytes.
    void blockTestTexts()
    {
        // Hour, minute and second are padded to two digits and the last number is not, so 9, 5, 7,
        // 5 gives "09:05:07 5" behind eight zero bytes.
        QCOMPARE(reader::TimeTitleRequest(9, 5, 7, 5), QByteArray(8, '\0') + "Now:09:05:07 5");
        QCOMPARE(reader::MessageText(QStringLiteral(" \t Door Open\r\n")), QStringLiteral("Door Open"));
        // The 200 characters are cut to the limit of 128 instead of being refused.
        QCOMPARE(reader::MessageText(QString(200, QLatin1Char('a'))).size(), 128);
        // The accented letter must become the single byte E9. With value_or a missing result turns
        // into "-" and fails the comparison, instead of an empty optional being read.
        QCOMPARE(reader::SingleByteText(QStringLiteral("Caf\u00E9")).value_or("-"), QByteArray("Caf\xE9"));
        // The euro sign has no place in Latin-1. The conversion must give no value, rather than a
        // replacement character that would reach the display.
        QVERIFY(!reader::SingleByteText(QStringLiteral("\u20AC")));
    }

    // The title counter: with "Title Change" every fourth pass sends the time
    // title and polls no card; unchecking the box starts the count again.
    void blockTestTitleEveryFourthPass_data()
    {
        QTest::addColumn<int>("uncheckAt");   // the command during whose wait the box is cleared (0: never)
        QTest::addColumn<QStringList>("codes");
        const QString poll = QStringLiteral("0101"), title = QStringLiteral("0512");
        // Passes one to three poll and the fourth sends the title. The two polls after it show
        // that counting goes on without another title at once.
        QTest::newRow("checked from the start") << 0 << QStringList{poll, poll, poll, title, poll, poll};
        // The box is cleared while command 2 waits, so pass three finds it off and sets the count
        // back. It is checked again while command 3 waits; passes four to six then poll, and the
        // title comes seventh instead of fourth.
        QTest::newRow("cleared for one pass") << 2 << QStringList{poll, poll, poll, poll, poll, poll, title};
    }
    void blockTestTitleEveryFourthPass()
    {
        QFETCH(int, uncheckAt);
        QFETCH(QStringList, codes);
        ReaderWindow r;
        QVERIFY(r.Start());
        r.SetAll({"chkRunTitleChange=1", "edRunDelay=10"});
        RecordingLink link(r.w);
        link.duringWait = [&](int n, quint16) {
            // With uncheckAt 0 this line does not match, as n starts at 1. The next line then
            // checks a box that is already checked, which changes nothing.
            if (n == uncheckAt) r.Set("chkRunTitleChange", "0");
            if (n == uncheckAt + 1) r.Set("chkRunTitleChange", "1");
            // Pressed during the last expected command, so a further one would make the list
            // longer and fail the comparison.
            if (n == codes.size()) r.w->btnStop->click();
        };
        r.Click("btnRunReadBlock");
        QCOMPARE(link.codes, codes);
        // The time sent is not known to the test, so the first title is looked up by its code and
        // only its form is checked.
        const QByteArray sent = link.data.value(int(link.codes.indexOf(QStringLiteral("0512"))));
        QCOMPARE(sent.left(8), QByteArray(8, '\0'));
        QVERIFY2(QRegularExpression(QStringLiteral("^Now:\\d\\d:\\d\\d:\\d\\d \\d{1,3}$"))
                     .match(QString::fromLatin1(sent.mid(8)))
                     .hasMatch(),
                 sent.constData() + 8);
        // The emulator must hold the request as it was sent, including the eight leading zero
        // bytes.
        QCOMPARE(r.Ask("display line 0"), QString::fromLatin1(sent.toHex().toUpper()));
        QCOMPARE(r.Result(), Ok());
    }

    // A card in the field: UID (byte 15 first), the block read with the page's
    // key, both logged, then the message and its end. Stop pressed while the
    // read waits lets the rest of the pass run; no second poll goes out.
    void blockTestCardPassAndStopDuringRead()
    {
        ReaderWindow r;
        QVERIFY(r.Start({"reader poll 0201000000000000 1122334455667788",
                         "mifare block 5 2 000102030405060708090A0B0C0D0E0F"}));
        // The values differ from those of the other block tests: a lower-case key, a message with
        // blanks around it, and a timeout and a delay that can be recognised in the lists below.
        r.SetAll({"sbRunReadSector=5", "sbRunReadBlock=2", "rbRunReadKeyB=1", "edRunReadKey=ffffffffffff",
                  "edRunReadMessageT1=  Hi \t", "chkMsgRed2=1", "chkMsgGreen2=0", "edRunTimeout=250", "edRunDelay=70"});
        RecordingLink link(r.w);
        RecordedPauses pauses;
        bool runningDuringRead = false;
        // The frame's state is noted here and verified after the click, because a failing QVERIFY
        // inside the lambda would leave only the lambda and not the test.
        link.duringWait = [&](int, quint16 command) {
            if (command != 0x0403) return;
            runningDuringRead = r.w->Link->LoopRunning && !r.w->pnStop->isHidden()
                                && !r.Find("btnRunReadBlock")->isEnabled() && !r.Find("btnDefault")->isEnabled();
            r.w->btnStop->click();
        };
        r.Click("btnRunReadBlock");
        QVERIFY(runningDuringRead);
        // Stop comes during the second command, yet both display commands of this pass still go
        // out and no second "0101" follows.
        QCOMPARE(link.codes, (QStringList{"0101", "0403", "0512", "0512"}));
        // Key B gives 61, then sector 05, block 02, thirteen zero bytes, the key in bytes and two
        // zero bytes: 24 in all, as on the MIFARE page.
        QCOMPARE(link.data[1].toHex().toUpper(), "610502" + QByteArray(26, '0') + "FFFFFFFFFFFF0000");
        // "  Hi \t" is trimmed to the two bytes 48 69. The end of the message, checked next, has
        // the same head with byte 5 at zero and no text.
        QCOMPARE(link.data[2].toHex().toUpper(), QByteArray("00030005000A0000" "4869"));
        QCOMPARE(link.data[3].toHex().toUpper(), QByteArray("0003000500000000"));
        QCOMPARE(link.waits, (QList<int>{250, 250, 250, 250}));
        QCOMPARE(pauses.ms, (QList<int>{200, 70}));   // between the message and its end, then the pass delay
        QCOMPARE(r.Value("pnRunReadID"), QStringLiteral("8877665544332211"));
        QCOMPARE(r.Value("pnRunReadData"), QStringLiteral("000102030405060708090A0B0C0D0E0F"));
        QCOMPARE(qobject_cast<QPlainTextEdit*>(r.Find("moRunReadLog"))->toPlainText(),
                 QStringLiteral("UID:8877665544332211\nDATA:000102030405060708090A0B0C0D0E0F"));
        QCOMPARE(r.Result(), Ok());
        const QString frame = FrameRestored(r);
        QVERIFY2(frame.isEmpty(), qPrintable(frame));
    }

    // With the EEPROM box the read is 16 bytes and the key text is not read;
    // a timeout text that is no number gives every command 100 ms.
    void blockTestEepromKeyAndDefaultWait()
    {
        ReaderWindow r;
        QVERIFY(r.Start({"reader poll 0201000000000000 1122334455667788"}));
        // This key could not be converted. That no dialog appears at the end of the test proves
        // that the text is not read while the box is checked.
        r.SetAll({"edRunReadKey=XYZ", "edRunTimeout=x"});
        r.Click("chkRunReadEEPROM");
        QVERIFY(!r.Find("edRunReadKey")->isEnabled());
        RecordingLink link(r.w);
        link.duringWait = [&](int n, quint16) {
            if (n == 4) r.w->btnStop->click();
        };
        r.Click("btnRunReadBlock");
        // Only the first two codes are compared, so the test does not depend on what the pass
        // shows after its read.
        QCOMPARE(link.codes.mid(0, 2), (QStringList{"0101", "0403"}));
        QCOMPARE(link.data[1].toHex().toUpper(), "600100" + QByteArray(26, '0'));
        QCOMPARE(link.waits.first(), 100);
        QVERIFY(r.fx.dialogs.Texts().isEmpty());
    }

    // Texts that cannot be sent are refused before the loop starts (nothing
    // sent, the frame untouched). One typed while the loop runs does not end
    // it: with no card the passes go on; with a card the pass that would send
    // it reports it in the log and sends nothing of it.
    void blockTestRefusesBadTexts_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("codes");     // the commands of three passes, a card in the second
        QTest::addColumn<int>("reportRow");
        // Three polls and nothing else: in the second pass the card is found, but without a usable
        // key the read is not sent.
        const QStringList keyCodes{"0101", "0101", "0101"};
        QTest::newRow("key of four digits") << QStringList{"edRunReadKey=FFFF"} << "is not a valid integer value"
                                            << keyCodes << RowBlockTestKeyNotSent;
        QTest::newRow("key not hexadecimal") << QStringList{"edRunReadKey=FFFFFFFFFFGF"}
                                             << "is not a valid integer value" << keyCodes << RowBlockTestKeyNotSent;
        // The key is good here, so the read (0403) still goes out in the second pass. The message
        // is what cannot be sent, and no display command follows.
        QTest::newRow("message beyond Latin-1") << QStringList{"edRunReadMessageT1=Open \u95E8"} << "ISO 8859-1"
                                                << QStringList{"0101", "0101", "0403", "0101"}
                                                << RowBlockTestMessageNotSent;
    }
    void blockTestRefusesBadTexts()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, message);
        QFETCH(QStringList, codes);
        QFETCH(int, reportRow);
        ReaderWindow r;
        QVERIFY(r.Start());
        r.SetAll(setup);
        // First part: the bad text is there before the start, so the click must end with a box,
        // without a command, and with the frame as it was.
        const quint64 before = r.Requests();
        r.Click("btnRunReadBlock");
        QCOMPARE(r.Requests(), before);
        QCOMPARE(r.fx.dialogs.Texts().size(), 1);
        QVERIFY2(r.fx.dialogs.Texts().first().contains(message), qPrintable(r.fx.dialogs.Texts().first()));
        QString frame = FrameRestored(r);
        QVERIFY2(frame.isEmpty(), qPrintable(frame));

        // Good texts at the start, a bad one typed during the first poll; the
        // second poll finds a card.
        ReaderWindow running;
        // The two lines answer the first two polls, the first without a card and the second with
        // one. The loop therefore meets the bad text in a pass without a card and then in one with
        // a card.
        QVERIFY(running.Start({"reader poll 0000000000000000", "reader poll 0201000000000000 1122334455667788"}));
        running.Set("edRunDelay", "10");
        RecordingLink link(running.w);
        link.duringWait = [&](int n, quint16) {
            // Set while the first poll waits, so the check made before the loop has already passed
            // with good texts.
            if (n == 1) running.SetAll(setup);
            if (n == codes.size()) running.w->btnStop->click();
        };
        running.Click("btnRunReadBlock");
        QCOMPARE(link.codes, codes);
        // A box would hold up the running loop until someone closed it, so the report may go only
        // to the log.
        QCOMPARE(running.fx.dialogs.Texts(), QStringList());
        const QStringList log =
            qobject_cast<QPlainTextEdit*>(running.Find("moRunReadLog"))->toPlainText().split(QLatin1Char('\n'));
        // Only the first and last line are compared, because the block's data may stand between
        // them when the read was sent.
        QCOMPARE(log.first(), QStringLiteral("UID:8877665544332211"));
        QCOMPARE(log.last(), ModuleText(reportRow));
        QCOMPARE(running.Result(), Ok());
        frame = FrameRestored(running);
        QVERIFY2(frame.isEmpty(), qPrintable(frame));
    }

    // Without a port every poll fails: each is logged with the PC's time, the
    // loop runs until Stop and reports the error.
    void blockTestLogsFailedPolls()
    {
        ReaderWindow r;
        // The emulator runs, but the window is created by hand instead of through Start(), so no
        // port is open and the polls have no device to reach.
        QVERIFY(r.emu.Start());
        r.w = r.fx.Create();
        // No RecordingLink is used here, so Stop comes from a timer set before the click. It fires
        // while the loop handles events.
        QTimer::singleShot(200, r.w, [&] { r.w->btnStop->click(); });
        r.Click("btnRunReadBlock");
        const QStringList lines =
            qobject_cast<QPlainTextEdit*>(r.Find("moRunTimeoutLog"))->toPlainText().split(QLatin1Char('\n'));
        // Two lines at least show that the loop goes on after a failed poll and does not stop at
        // the first.
        QVERIFY(lines.size() >= 2);
        for (const QString& l : lines)
            QVERIFY2(QRegularExpression(QStringLiteral("^Timeout:\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(l).hasMatch(),
                     qPrintable(l));
        QVERIFY(r.Result().startsWith(ModuleText(16)));
        const QString frame = FrameRestored(r);
        QVERIFY2(frame.isEmpty(), qPrintable(frame));
        // The clear button must also empty the log of failed polls.
        r.Click("btnRunReadClear");
        QCOMPARE(qobject_cast<QPlainTextEdit*>(r.Find("moRunTimeoutLog"))->toPlainText(), QString());
    }
};

// The include that follows brings in the code moc generates for the class. It is needed because a
// class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestReaderCards)
#include "test_reader_cards.moc"
