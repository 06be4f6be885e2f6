// The DISPLAY, CLOCK/MASTER and UHF pages against the emulator on loopback
// TCP: request bytes, reply rules, what the controls show and what the device
// then holds; the refusals of master and UHF texts that would otherwise reach
// the device changed; and the text conversions without a window.
#include "app/module.h"
#include "app/module_texts.h"
#include "app/setting_defaults.h"
#include "devices/reader/display_codec.h"
#include "devices/reader/uhf_codec.h"
#include "support/reader_fixture.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>
#include <memory>

namespace {

// An ASCII text as a UTF-16 big-endian field of `units` units, in hexadecimal.
QString Field(const QString& ascii, int units)
{
    // "Hi" with 4 units gives 0048 0069 and two zero units. The text must not be longer than the
    // field, and its characters must lie below 256, because the high byte is written as a fixed
    // 00.
    QString hex;
    for (QChar c : ascii) hex += QStringLiteral("00%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    return hex + QString(4 * (units - ascii.size()), QLatin1Char('0'));
}

// For command texts of one byte per character: "R1,2,4" becomes 52312C322C34.
QString AsciiHex(const QByteArray& text) { return QString::fromLatin1(text.toHex().toUpper()); }

} // namespace

// The rows of handlers() share one emulator, while the other tests start what they need
// themselves. What one row writes to the device therefore stays for the rows after it, and some
// rows count on that, so check the device column of later rows before moving or inserting one.
class TestReaderDisplay : public QObject {
    Q_OBJECT
    std::unique_ptr<ReaderWindow> shared_;
private slots:
    // Runs before each row as well, so the result texts are compared in one language throughout.
    void init() { LanguageIndex = 0; }
    // Ends the shared window once the last test is over, instead of leaving it to the destruction
    // of the test object.
    void cleanupTestCase() { shared_.reset(); }

    // The data edits of the card pages take upper case only, and lower-case
    // text typed in the middle stays where it was typed.
    void upperCaseEditsKeepTheCursor_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("UHF write data") << "edUHF_WriteData";
        QTest::newRow("MIFARE write data") << "edM1Write";
        QTest::newRow("ISO 15693 write data") << "ed15693Write";
    }
    void upperCaseEditsKeepTheCursor()
    {
        QFETCH(QString, edit);
        // A window without an emulator is enough, as nothing is sent here.
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        auto* e = w->findChild<QLineEdit*>(edit);
        QVERIFY(e);
        e->setText(QStringLiteral("00000000"));
        // Must follow setText(), which leaves the cursor at the end of the text.
        e->setCursorPosition(2);
        // The two keys arrive one after the other. If turning "c" into "C" moved the cursor to the
        // end, the "1" would land there and give 00C0000001 instead of 00C1000000.
        QTest::keyClicks(e, QStringLiteral("c1"));
        QCOMPARE(e->text(), QStringLiteral("00C1000000"));
        QCOMPARE(e->cursorPosition(), 4);
    }

    // Rows: controls set, buttons clicked in order, a reply the device gives
    // instead of its own, the data of the last request ("-": nothing sent),
    // the outcome ("ok", "error", "refused": a message and nothing sent,
    // "none": no report at all), what the controls show, and what the
    // emulator then answers to its control commands ("command=answer").
    void handlers_data()
    {
        // Each row streams its values in this order and handlers() fetches them by name, so the
        // columns and all rows have to be changed together.
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("shows");
        QTest::addColumn<QStringList>("device");

        // Display parameters.
        QTest::newRow("language: set") << QStringList{"cmbLanguage=2"} << QStringList{"btnSetLanguage"} << ""
                                       << "0101000200000000" << "ok" << QStringList{"cmbLanguage=2"}
                                       << QStringList{"display item 01=02"};
        // A get request starts with 00 and the item number, a set request with 01 and the item
        // number. The value stands in byte 3 of both the set request and the reply; here 01
        // selects the second entry.
        QTest::newRow("hour: get 12H") << QStringList{} << QStringList{"btnGetHour"} << "0502 0003000100000000"
                                       << "0003000000000000" << "ok" << QStringList{"cmbHour=1"} << QStringList{};
        // The index -1 of an empty selection goes out as its low byte, FF. It is sent and stored,
        // not refused.
        QTest::newRow("encode: no selection sends FF")
            << QStringList{"cmbEncode=-1"} << QStringList{"btnSetEncode"} << "" << "010200FF00000000" << "ok"
            << QStringList{"cmbEncode=-1"} << QStringList{"display item 02=FF"};
        // Value 7 has no entry in the list. The command still counts as a success, and the box is
        // left without a selection.
        QTest::newRow("UID mode: value beyond the list") << QStringList{} << QStringList{"btnGetShowUid"}
                                                         << "0502 0014000700000000" << "0014000000000000" << "ok"
                                                         << QStringList{"cmbShowUid=-1"} << QStringList{};
        // The value would be there in byte 3, but a reply of four bytes is too short and is
        // rejected. The box keeps its selection.
        QTest::newRow("date type: short reply fails") << QStringList{"cmbDateType=2"} << QStringList{"btnGetDateType"}
                                                      << "0502 00120001" << "0012000000000000" << "error"
                                                      << QStringList{"cmbDateType=2"} << QStringList{};
        // A text that is no number is replaced by 30, which is 1E, and the edit keeps what was
        // typed.
        QTest::newRow("show delay: not a number sends 30")
            << QStringList{"edShowDelay=abc"} << QStringList{"btnShowDelay"} << "" << "0115001E00000000" << "ok"
            << QStringList{"edShowDelay=abc"} << QStringList{"display item 15=1E"};
        // 300 is 012C in hexadecimal; the value has one byte, so 2C (44) goes out.
        QTest::newRow("show delay: 300 sends its low byte") << QStringList{"edShowDelay=300"} << QStringList{"btnShowDelay"}
                                                            << "" << "0115002C00000000" << "ok" << QStringList{}
                                                            << QStringList{};
        QTest::newRow("show delay: get") << QStringList{} << QStringList{"btnGetShowDelay"} << "0502 001500C800000000"
                                         << "0015000000000000" << "ok" << QStringList{"edShowDelay=200"}
                                         << QStringList{};
        // Both boxes share one value, with chkStatusShow as bit 0 and chkShowTagvo as bit 1. The
        // first is checked by default, so the two together send 3.
        QTest::newRow("status: set both") << QStringList{"chkShowTagvo=1"} << QStringList{"btnSetShowStatus"} << ""
                                          << "0113000300000000" << "ok" << QStringList{} << QStringList{};
        // Value 2 has only bit 1 set: the status box must be cleared and the other one checked.
        QTest::newRow("status: get 2") << QStringList{} << QStringList{"btnGetShowStatus"} << "0502 0013000200000000"
                                       << "0013000000000000" << "ok"
                                       << QStringList{"chkStatusShow=0", "chkShowTagvo=1"} << QStringList{};
        // One click sends two commands, first the sound (item 04) and then the alarm (item 05).
        // Only the last request can be compared directly, so the sound is checked by asking the
        // device.
        QTest::newRow("volume: set sound then alarm")
            << QStringList{"cmbSound=3", "cmbAlarm=7"} << QStringList{"btnSetVolume"} << "" << "0105000700000000"
            << "ok" << QStringList{"cmbSound=3", "cmbAlarm=7"}
            << QStringList{"display item 04=03", "display item 05=07"};
        // The given reply answers only the first command, so the sound becomes 8. The alarm comes
        // from the emulator itself and is 7 because the row above stored it.
        QTest::newRow("volume: get") << QStringList{"cmbSound=0", "cmbAlarm=0"} << QStringList{"btnGetVolume"}
                                     << "0502 0004000800000000" << "0005000000000000" << "ok"
                                     << QStringList{"cmbSound=8", "cmbAlarm=7"} << QStringList{};
        // The short reply makes the sound command fail, and the last request must still be that
        // one. Item 05 keeps the 7 from two rows above and does not become 2.
        QTest::newRow("volume: no alarm after a failed sound")
            << QStringList{"cmbSound=1", "cmbAlarm=2"} << QStringList{"btnSetVolume"} << "0502 01040001"
            << "0104000100000000" << "error" << QStringList{"cmbAlarm=2"} << QStringList{"display item 05=07"};

        // Titles and messages.
        QTest::newRow("title #2 in Auto mode sets Mode#2 first")
            << QStringList{"cmbTitleMode=0"} << QStringList{"btnSetTitle2"} << ""
            << "0001000000000000" + Field("OFFICE", 16) << "ok" << QStringList{"cmbTitleMode=2", "edTitle2=OFFICE"}
            << QStringList{"display request=0111000200000000", "display item 11=02", "display text 1=OFFICE"};
        // Twenty letters are cut to the 16 units of the field, A to P, and the edit shows the cut
        // text as well. In Mode#2 no mode command is needed.
        QTest::newRow("title #1 in Mode#2 keeps the mode")
            << QStringList{"cmbTitleMode=2", "edTitle=ABCDEFGHIJKLMNOPQRST"} << QStringList{"btnSetTitle"} << ""
            << "0000000000000000" + Field("ABCDEFGHIJKLMNOP", 16) << "ok"
            << QStringList{"cmbTitleMode=2", "edTitle=ABCDEFGHIJKLMNOP"}
            << QStringList{"display text 0=ABCDEFGHIJKLMNOP"};
        // Eight bytes of head and two units, 0041 and 0042. The text may end with the reply and
        // needs no closing zero.
        QTest::newRow("title: reply of 12 bytes") << QStringList{} << QStringList{"btnGetTitle"}
                                                  << "0511 0000000000000000 00410042" << "0000000000000000" << "ok"
                                                  << QStringList{"edTitle=AB"} << QStringList{};
        // A reply without any text behind the head counts as a failure, not as an empty title, so
        // the edit keeps its text.
        QTest::newRow("title: header alone fails") << QStringList{"edTitle=KEEP"} << QStringList{"btnGetTitle"}
                                                   << "0511 0000000000000000" << "0000000000000000" << "error"
                                                   << QStringList{"edTitle=KEEP"} << QStringList{};
        // This field has 64 units instead of 16. Unlike title #2 above it leaves the title mode
        // alone, which is why the mode is checked too.
        QTest::newRow("title message: set") << QStringList{"edTitle3=Board at 9"} << QStringList{"btnSetTitle3"} << ""
                                            << "0002000000000000" + Field("Board at 9", 64) << "ok"
                                            << QStringList{"edTitle3=Board at 9", "cmbTitleMode=0"}
                                            << QStringList{"display text 2=Board at 9"};
        // The 256 zero digits are 64 empty units. Only the device's text is cleared; the edit
        // keeps its default text for the next set.
        QTest::newRow("title message: clear") << QStringList{} << QStringList{"btnClrTitle3"} << ""
                                              << "0002000000000000" + QString(256, '0') << "ok"
                                              << QStringList{"edTitle3=Meeting Notice"}
                                              << QStringList{"display text 2="};
        // The emulator reports back the 07 of the head, which shows that it took the head and the
        // text as one pop-up.
        QTest::newRow("pop-up message") << QStringList{"chkMsgRed=1"} << QStringList{"btnShowMessage"} << ""
                                        << "00030007012C0000" + Field("Good morning.", 64) << "ok" << QStringList{}
                                        << QStringList{"display popup=on 07"};
        // Switching the message off sends the eight-byte head alone, with no text field behind it.
        QTest::newRow("pop-up message off") << QStringList{} << QStringList{"btnOffMessage"} << "" << "0003000000000000"
                                            << "ok" << QStringList{} << QStringList{"display popup=off"};
        // The checked box shows up as 02 in byte 3, which is 00 in the next row. The emulator
        // keeps the whole request for this line, head included.
        QTest::newRow("real-time title") << QStringList{"chkRealLed=1"} << QStringList{"btnSetRealTitle"} << ""
                                         << "0001000200000000" + Field("HELLO", 16) << "ok" << QStringList{}
                                         << QStringList{"display line 1=0001000200000000" + Field("HELLO", 16)};
        // Sixteen bytes are neither the head alone nor the 40 bytes that were sent, and the reply
        // is rejected.
        QTest::newRow("real-time title: 16-byte reply fails")
            << QStringList{} << QStringList{"btnSetRealTitle"} << "0512 00010000000000000000000000000000"
            << "0001000000000000" + Field("HELLO", 16) << "error" << QStringList{} << QStringList{};

        // Access events.
        QTest::newRow("event: name, UID in typed order")
            << QStringList{"edDisplayUID=A5C3", "edDisplayHolder=10", "cmbDisplayAction=8"}
            << QStringList{"btnDisplayName"} << "" << "0017000500000010A5C3000000000000" + Field("Guest", 32) << "ok"
            << QStringList{} << QStringList{};
        // The UID A5C3 is turned round to C3A5 and stands at the right end of its eight bytes. The
        // row above, for the name, has it in typed order at the left end. Holder 10 goes out as
        // the digits 00000010, not as 0A.
        QTest::newRow("event: UID least significant byte first")
            << QStringList{"edDisplayUID=A5C3", "edDisplayHolder=10"} << QStringList{"btnDisplayUID"} << ""
            << "0001000500000010000000000000C3A5" << "ok" << QStringList{} << QStringList{};
        // The text is read in pairs: 12 is good, G4 is not and ends the reading, so the AB behind
        // it is dropped. The event is still sent, with 12 as its UID.
        QTest::newRow("event: bad pair ends the UID")
            << QStringList{"edDisplayUID=12G4AB", "cmbDisplayAction=1"} << QStringList{"btnDisplayUID"} << ""
            << "00020005000000010000000000000012" << "ok" << QStringList{} << QStringList{};
        // Unusable input falls back to a default here instead of being refused: the holder becomes
        // 1, and an empty selection is sent as action 0001.
        QTest::newRow("event: holder, bad text is 1, no selection is Entry")
            << QStringList{"edDisplayHolder=XY", "cmbDisplayAction=-1"} << QStringList{"btnDisplayHolder"} << ""
            << "00010005000000010000000000000000" << "ok" << QStringList{} << QStringList{};
        QTest::newRow("APB reset") << QStringList{} << QStringList{"btnApbReset"} << "" << "0031000000000000" << "ok"
                                   << QStringList{} << QStringList{};

        // Masters.
        QTest::newRow("master PIN: hexadecimal digits")
            << QStringList{"edMasterNo=2", "edMasterPIN=12a4"} << QStringList{"btnSetMasterPIN"} << ""
            << "000100010000000012A4FFFFFFFFFFFF" << "ok" << QStringList{"edMasterNo=2", "edMasterPIN=12A4"}
            << QStringList{"master 2=pin 12A4FFFFFFFFFFFF"};
        // F fills the unused places of a PIN, so a typed F could not be told from the padding. The
        // number 7 also stays as typed, because a refused click must not correct any field, and
        // master 1 must still have its PIN.
        QTest::newRow("master PIN: F is refused")
            << QStringList{"edMasterNo=7", "edMasterPIN=12F4"} << QStringList{"btnSetMasterPIN"} << "" << "-"
            << "refused" << QStringList{"edMasterNo=7", "edMasterPIN=12F4"}
            << QStringList{QStringLiteral("master 1=pin %1FFFFFFFFFFFF").arg(DefaultMasterPin)};
        QTest::newRow("master PIN: a letter beyond F is refused")
            << QStringList{"edMasterPIN=12G4"} << QStringList{"btnSetMasterPIN"} << "" << "-" << "refused"
            << QStringList{"edMasterPIN=12G4"} << QStringList{};
        // The refused card must leave the entry of master 1 as it was. This needs to run before
        // the rows below that give master 1 another PIN.
        QTest::newRow("master card: not hexadecimal is refused")
            << QStringList{"edMasterUID=A1G2"} << QStringList{"btnSetMasterUID"} << "" << "-" << "refused"
            << QStringList{} << QStringList{"master 1=pin 9586FFFFFFFFFFFF"};
        // A number outside the range is replaced by 1, in the request and in the edit. Byte 1
        // holds the number less one: 00 for master 1, 01 for master 2 in the next row.
        QTest::newRow("master PIN: number 5 becomes 1")
            << QStringList{"edMasterNo=5", "edMasterPIN=1234"} << QStringList{"btnSetMasterPIN"} << ""
            << "00000001000000001234FFFFFFFFFFFF" << "ok" << QStringList{"edMasterNo=1", "edMasterPIN=1234"}
            << QStringList{"master 1=pin 1234FFFFFFFFFFFF"};
        // Three digits end in the middle of a byte, so the second byte becomes 3F: the digit and
        // one place of padding.
        QTest::newRow("master PIN: three digits")
            << QStringList{"edMasterNo=2", "edMasterPIN=123"} << QStringList{"btnSetMasterPIN"} << ""
            << "0001000100000000123FFFFFFFFFFFFF" << "ok" << QStringList{"edMasterNo=2", "edMasterPIN=123"}
            << QStringList{"master 2=pin 123FFFFFFFFFFFFF"};
        // An empty PIN is sent, not refused, and the master's old PIN is overwritten with padding.
        QTest::newRow("master PIN: empty is all padding")
            << QStringList{"edMasterPIN="} << QStringList{"btnSetMasterPIN"} << ""
            << "0000000100000000FFFFFFFFFFFFFFFF" << "ok" << QStringList{"edMasterPIN="}
            << QStringList{"master 1=pin FFFFFFFFFFFFFFFF"};
        // The button sends nothing and leaves the result field empty, which is what the outcome
        // "none" checks.
        QTest::newRow("master PIN: get does nothing") << QStringList{} << QStringList{"btnGetMasterPIN"} << "" << "-"
                                                      << "none" << QStringList{} << QStringList{};
        // After two clicks the last request is the get. The device holds the card as B2A1 with
        // zeros behind it; reading it back reverses the bytes again and shows all 16 digits.
        QTest::newRow("master card: set and read back")
            << QStringList{"edMasterNo=3", "edMasterUID=A1B2"} << QStringList{"btnSetMasterUID", "btnGetMasterUID"}
            << "" << "0002000200000000" << "ok" << QStringList{"edMasterUID=000000000000A1B2"}
            << QStringList{"master 3=card B2A1000000000000"};
        // The same set command alone, because the row above can compare only the request of its
        // second click.
        QTest::newRow("master card: set sends the UID reversed")
            << QStringList{"edMasterNo=3", "edMasterUID=A1B2"} << QStringList{"btnSetMasterUID"} << ""
            << "0002000200000000B2A1000000000000" << "ok" << QStringList{"edMasterUID=A1B2"} << QStringList{};
        // The reply repeats the head without the card's eight bytes. It is an error, and the edit
        // is not cleared.
        QTest::newRow("master card: 8-byte reply fails")
            << QStringList{"edMasterUID=1234"} << QStringList{"btnGetMasterUID"} << "0521 0000000200000000"
            << "0000000200000000" << "error" << QStringList{"edMasterUID=1234"} << QStringList{};

        // UHF: the ID block.
        QTest::newRow("UHF ID block: both flags send Reverse")
            << QStringList{"chkUHF_Reverse=1", "chkUHF_IdCheck=1"} << QStringList{"btnUHF_SetAutoBlock"} << ""
            << "0002040008010132" << "ok"
            << QStringList{"chkUHF_Reverse=1", "chkUHF_IdCheck=0", "pnUHF_AutoAddr=2", "pnUHF_AutoSame=50"}
            << QStringList{"uhf block=0002040008010132"};
        // Address 50 is 80 and ends at 39, length 00 is raised to 1, and start 20 is 32 and ends
        // at 15. Flags 03 check both boxes, though a set sends only one of them. cmbUHF_Auto is
        // not touched by the reply, so it stays at 3.
        QTest::newRow("UHF ID block: get clamps to the bars")
            << QStringList{"cmbUHF_Auto=3"} << QStringList{"btnUHF_GetAutoBlock"} << "0221 00500020020302FF" << ""
            << "ok"
            << QStringList{"cmbUHF_Auto=3", "sbUHF_AutoAddr=39", "pnUHF_AutoAddr=39", "sbUHF_AutoLength=1",
                           "sbUHF_AutoStart=15", "pnUHF_AutoStart=15", "sbUHF_AutoByte=2", "chkUHF_Reverse=1",
                           "chkUHF_IdCheck=1", "cmbUHF_Message=2", "sbUHF_AutoSame=255", "pnUHF_AutoSame=255"}
            << QStringList{};

        // UHF: the module's ASCII commands.
        QTest::newRow("UHF read: EPC address 10 length 4")
            << QStringList{"sbUHF_WriteAddr=10"} << QStringList{"btnUHF_ReadBlock"} << ""
            << "000852312C31302C340D000000000000" << "ok" << QStringList{"edUHF_ReadData=0000000000000000"}
            << QStringList{"uhf last=R1,10,4"};
        // The first two bytes are the length of the command with its closing 0D: six characters
        // and one make 0007. Zeros then fill the request to 16 bytes. This row must stay above the
        // write with default settings, which overwrites the same four words.
        QTest::newRow("UHF read: EPC words 2-5") << QStringList{} << QStringList{"btnUHF_ReadBlock"} << ""
                                                 << "0007" + AsciiHex("R1,2,4") + "0D00000000000000" << "ok"
                                                 << QStringList{"edUHF_ReadData=E200001722110055"} << QStringList{};
        // Ten characters and the closing 0D make 000B. Address and length are written as decimal
        // numbers without leading zeros.
        QTest::newRow("UHF read: USER address 1024 length 20")
            << QStringList{"rbUHF_User=1", "sbUHF_WriteAddr=1024", "sbUHF_WriteLength=20"}
            << QStringList{"btnUHF_ReadBlock"} << "" << "000B" + AsciiHex("R3,1024,20") + "0D000000" << "ok"
            << QStringList{"pnUHF_WriteAddr=1024", "pnUHF_WriteLength=20"} << QStringList{};
        // The length field says 4, too little to hold any data, so the bytes 41 42 are ignored.
        // The old text is cleared, yet the command counts as a success.
        QTest::newRow("UHF read: length below 5 shows nothing")
            << QStringList{"edUHF_ReadData=old"} << QStringList{"btnUHF_ReadBlock"} << "0222 0004000041420000"
            << "0007" + AsciiHex("R1,2,4") + "0D00000000000000" << "ok" << QStringList{"edUHF_ReadData="}
            << QStringList{};
        // The length field claims 64 bytes where the reply has eight. The text is taken from byte
        // 4 and stops at the end of the reply, which leaves ABCD.
        QTest::newRow("UHF read: length beyond the reply")
            << QStringList{} << QStringList{"btnUHF_ReadBlock"} << "0222 0040000041424344"
            << "0007" + AsciiHex("R1,2,4") + "0D00000000000000" << "ok" << QStringList{"edUHF_ReadData=ABCD"}
            << QStringList{};
        // Seven characters of command, 16 digits and the 0D make 24, written as 0018. The request
        // is filled to 32 bytes, the next multiple of eight.
        QTest::newRow("UHF write: defaults")
            << QStringList{} << QStringList{"btnUHF_WriteBlock"} << ""
            << "0018" + AsciiHex("W1,2,4,FFFFFFFFFFFFFFFF") + "0D000000000000" << "ok" << QStringList{}
            << QStringList{"uhf mem 1 2 4=FFFFFFFFFFFFFFFF"};
        // One word is four digits. The edit has already turned them into upper case when the
        // command is built.
        QTest::newRow("UHF write: lower case goes upper") << QStringList{"rbUHF_User=1", "sbUHF_WriteLength=1",
                                                                         "edUHF_WriteData=beef"}
                                                          << QStringList{"btnUHF_WriteBlock"} << ""
                                                          << "000C" + AsciiHex("W3,2,1,BEEF") + "0D0000" << "ok"
                                                          << QStringList{} << QStringList{"uhf mem 3 2 1=BEEF"};
        // The module separates the parts of a command by commas, so a comma in the data would
        // change the meaning of the command.
        QTest::newRow("UHF write: a comma in the data is refused")
            << QStringList{"edUHF_WriteData=FFFF,1,2"} << QStringList{"btnUHF_WriteBlock"} << "" << "-" << "refused"
            << QStringList{} << QStringList{};
        QTest::newRow("UHF write: empty data is refused") << QStringList{"edUHF_WriteData="}
                                                          << QStringList{"btnUHF_WriteBlock"} << "" << "-"
                                                          << "refused" << QStringList{} << QStringList{};
        // The list index is sent as two hexadecimal digits, 27 as 1B. Length, text and 0D come to
        // exactly eight bytes, so no padding follows.
        QTest::newRow("UHF power: set 25 dBm") << QStringList{"cmbPower=27"} << QStringList{"btnSetPower"} << ""
                                               << "0006" + AsciiHex("N1,1B") + "0D" << "ok" << QStringList{}
                                               << QStringList{"uhf power=27"};
        // The request compared is that of the second click. The emulator must hold the index 10
        // and give the same entry back.
        QTest::newRow("UHF power: set and get back") << QStringList{"cmbPower=10"}
                                                     << QStringList{"btnSetPower", "btnGetPower"} << ""
                                                     << "0006" + AsciiHex("N0,00") + "0D" << "ok"
                                                     << QStringList{"cmbPower=10"} << QStringList{"uhf power=10"};
        // The bytes 46 46 are the text "FF", or 255. It is limited to the last entry, 27, instead
        // of leaving the box without a selection.
        QTest::newRow("UHF power: above 27 is capped") << QStringList{} << QStringList{"btnGetPower"}
                                                       << "0222 000600004646" + QString(4, '0')
                                                       << "0006" + AsciiHex("N0,00") + "0D" << "ok"
                                                       << QStringList{"cmbPower=27"} << QStringList{};
        // The bytes 47 5A are the text "GZ". The selection stays, but the command itself was
        // answered and counts as a success.
        QTest::newRow("UHF power: not hexadecimal keeps the item")
            << QStringList{"cmbPower=3"} << QStringList{"btnGetPower"} << "0222 00060000475A0000"
            << "0006" + AsciiHex("N0,00") + "0D" << "ok" << QStringList{"cmbPower=3"} << QStringList{};
        // The text "11" would be a good value, so byte 1, 07 instead of 06, is the only reason why
        // it is not used.
        QTest::newRow("UHF power: byte 1 not 6 keeps the item")
            << QStringList{"cmbPower=3"} << QStringList{"btnGetPower"} << "0222 0007000031314100"
            << "0006" + AsciiHex("N0,00") + "0D" << "ok" << QStringList{"cmbPower=3"} << QStringList{};
        // The first eight bytes would select entry 1, so the unchanged 3 shows that the length of
        // the reply is checked before its contents.
        QTest::newRow("UHF power: 16-byte reply fails")
            << QStringList{"cmbPower=3"} << QStringList{"btnGetPower"} << "0222 00060000303100000000000000000000"
            << "0006" + AsciiHex("N0,00") + "0D" << "error" << QStringList{"cmbPower=3"} << QStringList{};
        // The region code is not the list index: entry 1 sends 02. The two rows that follow read
        // 07 as entry 4 and 03 as entry 2, so the codes have a gap and need a table.
        QTest::newRow("UHF region: set TW") << QStringList{"cmbFrequency=1"} << QStringList{"btnSetFrequency"} << ""
                                            << "0006" + AsciiHex("N5,02") + "0D" << "ok" << QStringList{}
                                            << QStringList{"uhf region=2"};
        QTest::newRow("UHF region: 07 selects EU") << QStringList{"cmbFrequency=0"} << QStringList{"btnGetFrequency"}
                                                   << "0222 0006000030370000" << "0006" + AsciiHex("N4,00") + "0D"
                                                   << "ok" << QStringList{"cmbFrequency=4"} << QStringList{};
        QTest::newRow("UHF region: get 03") << QStringList{"cmbFrequency=0"} << QStringList{"btnGetFrequency"}
                                            << "0222 0006000030330000" << "0006" + AsciiHex("N4,00") + "0D" << "ok"
                                            << QStringList{"cmbFrequency=2"} << QStringList{};
    }
    void handlers()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, clicks);
        QFETCH(QString, reply);
        QFETCH(QString, request);
        QFETCH(QString, outcome);
        QFETCH(QStringList, shows);
        QFETCH(QStringList, device);

        // One emulator for the table; each row starts from the form defaults in a fresh window.
        if (!shared_) {
            // Created by the first row that runs, so a single row started on its own works too,
            // apart from values it expects from rows before it.
            shared_ = std::make_unique<ReaderWindow>();
            QVERIFY(shared_->Start());
        }
        ReaderWindow* r = shared_.get();
        // Must come before the setup. Otherwise the controls changed by the last row would show up
        // in the requests of this one.
        QVERIFY(r->Renew());
        // The list of boxes grows over all rows of the shared fixture. A refusal is therefore
        // recognised as one more than before, not as exactly one.
        const qsizetype boxes = r->fx.dialogs.Texts().size();
        // Run() sets the controls, arms the reply and clicks. The value it gives back is used
        // below as the request count from before the clicks.
        const auto before = r->Run(setup, reply, clicks);
        QVERIFY(before);
        // An empty request column would compare nothing here, unlike in the card tests; a row that
        // expects no request needs "-".
        if (request == QLatin1String("-")) QCOMPARE(r->Requests(), *before);
        else if (!request.isEmpty()) QCOMPARE(r->LastRequestData().toHex().toUpper(), request.toLatin1());

        const QString result = r->Result();
        if (outcome == QLatin1String("ok")) QVERIFY2(result.startsWith(ModuleText(17)), qPrintable(result));
        else if (outcome == QLatin1String("error")) QVERIFY2(result.startsWith(ModuleText(16)), qPrintable(result));
        else if (outcome == QLatin1String("none")) QVERIFY2(result.isEmpty(), qPrintable(result));
        else {
            // A refusal shows its text in a box, as on every reader page (the result field is not shown).
            QCOMPARE(r->fx.dialogs.Texts().size(), boxes + 1);
            // The refusal must not leave a success or an error text in the result field as well.
            QVERIFY2(!result.startsWith(ModuleText(17)) && !result.startsWith(ModuleText(16)), qPrintable(result));
        }

        const QString mismatch = r->Mismatch(shows);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // A pair that ends in "=" expects an empty answer, as the cleared title message does.
        for (const QString& d : device)
            QCOMPARE(r->Ask(d.section(QLatin1Char('='), 0, 0)), d.section(QLatin1Char('='), 1));
    }

    // Set Volume whose sound command gets no reply: no alarm command, failure.
    void volumeStopsAfterATimeOut()
    {
        // Its own window and emulator, because the fault set below would make the rows of the
        // shared one fail.
        ReaderWindow r;
        QVERIFY(r.Start());
        // The emulator still takes and counts requests in this state but gives no reply, so the
        // page runs into its time-out.
        QVERIFY(r.Control("fault noreply on"));
        r.Set("cmbAlarm", "1");
        const quint64 before = r.Requests();
        r.Click("btnSetVolume");
        // One more request and not two: the alarm command must not follow a sound command that was
        // not answered.
        QCOMPARE(r.Requests(), before + 1);
        QCOMPARE(r.Ask("display request"), QStringLiteral("0104000500000000"));
        QVERIFY(r.Result().startsWith(ModuleText(16)));
        // Item 05 was not written. The alarm selected above is entry 1, so a 01 here would mean
        // that the second command had gone out.
        QCOMPARE(r.Ask("display item 05"), QStringLiteral("09"));
    }

    // The longest requests of the pages over a pseudo-terminal: a title
    // message of 64 Chinese characters and back, a UHF write and read back.
    void overSerialLine()
    {
        ReaderWindow r;
        QVERIFY(r.emu.Start());
        // The window is built by hand because this test opens the serial port itself. The clock
        // timer is stopped so that it does not run between the commands.
        r.w = r.fx.Create();
        r.w->tmrClock->stop();
        QVERIFY(r.fx.OpenSerial(r.emu.PtyPath()));
        // Each of these characters is one UTF-16 unit, so 64 of them fill the title message
        // exactly. The "cut" added below lies beyond the field and must not reach the device.
        const QString notice = QString(64, QChar(0x95E8));
        r.Set("edTitle3", notice + QStringLiteral("cut"));
        r.Click("btnSetTitle3");
        QCOMPARE(r.Ask("display text 2"), notice);
        // Emptied first, so the text compared after the get can only come from the device.
        r.Set("edTitle3", QString());
        r.Click("btnGetTitle3");
        QCOMPARE(r.Value("edTitle3"), notice);
        // Eight words of four digits each are the 32 digits written. Reading from the same address
        // must give them back unchanged.
        r.SetAll({"rbUHF_User=1", "sbUHF_WriteAddr=1000", "sbUHF_WriteLength=8",
                  "edUHF_WriteData=" + QString("0123456789ABCDEF").repeated(2)});
        r.Click("btnUHF_WriteBlock");
        r.Click("btnUHF_ReadBlock");
        QCOMPARE(r.Value("edUHF_ReadData"), QString("0123456789ABCDEF").repeated(2));
        QVERIFY(r.Result().startsWith(ModuleText(17)));
    }

    // After identification the three pages are offered; the master group stays hidden.
    void pagesOffered()
    {
        ReaderWindow r;
        // The model is set before the window identifies the device, since the pages offered depend
        // on the answer.
        QVERIFY(r.Start({"set model 0654"}));
        QTabWidget* pages = r.w->pcCommand;
        for (const char* name : {"tsDisplay", "tsClock", "tsUHF"})
            QVERIFY2(pages->isTabVisible(pages->indexOf(r.Find(QString::fromLatin1(name)))), name);
        // isHidden() is true only if the group itself was hidden, not merely because its page is
        // not the one in front.
        QVERIFY(r.Find("gbMaster")->isHidden());
        QCOMPARE(r.Value("edMasterPIN"), QString::fromLatin1(DefaultMasterPin));
    }

    // Display texts: cut at the field without splitting a surrogate pair;
    // read back to the first zero unit, the reply's end or the field's length.
    void utf16Fields_data()
    {
        // The units column is the size of the field, so the expected field always has four digits
        // per unit.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("units");
        QTest::addColumn<QByteArray>("field");
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");   // U+1F600, D83D DE00
        QTest::newRow("short, zero-filled") << "Hi" << 4 << QByteArray("0048006900000000");
        QTest::newRow("cut at the field") << "ABCDE" << 4 << QByteArray("0041004200430044");
        QTest::newRow("Chinese") << QString::fromUtf8("门禁") << 2 << QByteArray("95E87981");
        QTest::newRow("pair fits") << "AB" + smile << 4 << QByteArray("00410042D83DDE00");
        // The text has five units. The first half of the pair would be the fourth, and half a pair
        // is not a character, so it is dropped and its place filled with zero.
        QTest::newRow("pair across the end is left out") << "ABC" + smile << 4 << QByteArray("0041004200430000");
        // The field is full before the pair begins, so the cut falls between two characters and
        // nothing needs to be filled.
        QTest::newRow("pair after the end") << "ABCD" + smile << 4 << QByteArray("0041004200430044");
    }
    void utf16Fields()
    {
        QFETCH(QString, text);
        QFETCH(int, units);
        QFETCH(QByteArray, field);
        QCOMPARE(reader::Utf16Field(text, units).toHex().toUpper(), field);
    }

    void utf16Texts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maxUnits");
        QTest::addColumn<QString>("text");
        // The units 0042 and 0043 behind the zero are ignored, as a field can hold remains after
        // the end of its text.
        QTest::newRow("ends at a zero unit") << QByteArray("0041000000420043") << 4 << "A";
        // fromHex() skips the blank, so these are five bytes: two units and a single byte that
        // must not be read as half of a third.
        QTest::newRow("odd last byte is no unit") << QByteArray("00410042 00") << 16 << "AB";
        QTest::newRow("at most maxUnits") << QByteArray("004100420043") << 2 << "AB";
        // Two units are allowed and the second is the first half of a pair. Its other half lies
        // beyond the limit, so only "A" remains; with a limit of three in the next row the pair is
        // kept.
        QTest::newRow("lone high surrogate dropped") << QByteArray("0041D83DDE00") << 2 << "A";
        QTest::newRow("pair kept") << QByteArray("0041D83DDE00") << 3 << QString::fromUtf8("A\xF0\x9F\x98\x80");
    }
    void utf16Texts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maxUnits);
        QFETCH(QString, text);
        QCOMPARE(reader::Utf16FieldText(QByteArray::fromHex(bytes), 0, maxUnits), text);
    }

    void masterValues()
    {
        QCOMPARE(reader::MasterPinValue("123")->toHex().toUpper(), QByteArray("123FFFFFFFFFFFFF"));
        // Sixteen digits fill the eight bytes without padding. One more is refused below, not cut,
        // because a shortened PIN would differ from the one typed.
        QCOMPARE(reader::MasterPinValue("1234567890123456")->toHex().toUpper(), QByteArray("1234567890123456"));
        QCOMPARE(reader::MasterPinValue("12A4")->toHex().toUpper(), QByteArray("12A4FFFFFFFFFFFF"));
        QCOMPARE(reader::MasterPinValue("")->toHex().toUpper(), QByteArray("FFFFFFFFFFFFFFFF"));
        QVERIFY(!reader::MasterPinValue("12345678901234567"));
        // F is refused in both cases, since it marks unused places.
        QVERIFY(!reader::MasterPinValue("12F"));
        QVERIFY(!reader::MasterPinValue("12f"));
        QVERIFY(!reader::MasterPinValue("1 2"));
        // Unicode counts these characters as digits, so the check must compare with the plain 0 to
        // 9.
        QVERIFY(!reader::MasterPinValue(QString::fromUtf8("１２")));   // full-width digits
        QCOMPARE(reader::MasterPinText(QByteArray::fromHex("123FFFFFFFFFFFFF")), QStringLiteral("123"));
        // Reading back skips an F wherever it stands: 0, F, 0, 0 gives 000. The text does not end
        // at the first F.
        QCOMPARE(reader::MasterPinText(QByteArray::fromHex("0F00FFFFFFFFFFFF")), QStringLiteral("000"));
        // Two bytes are reversed and then filled with zeros to eight. Lower case is accepted.
        QCOMPARE(reader::MasterCardValue("a1b2")->toHex().toUpper(), QByteArray("B2A1000000000000"));
        QVERIFY(!reader::MasterCardValue("0123456789ABCDEF0"));
        // A blank must be refused explicitly, because QByteArray::fromHex() would skip it and turn
        // the text into another card number without notice.
        QVERIFY(!reader::MasterCardValue("A1 B2"));
    }
};

QTEST_MAIN(TestReaderDisplay)
#include "test_reader_display.moc"
