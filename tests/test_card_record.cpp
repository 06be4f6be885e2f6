// The controller card record: building it from a card's values, refusing texts
// that do not convert, decoding a read reply into the card fields' texts, and
// the card fields of the window that feed the builder and show a record.
#include "app/globals.h"
#include "app/module.h"
#include "devices/controller/card_fields.h"
#include "link/link_state.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace delk;

// Lets a CardRecordInputs travel through the data tables: addColumn and QFETCH pass it as a
// QVariant, which needs the type registered before its first use.
Q_DECLARE_METATYPE(CardRecordInputs)

namespace {

// fromHex skips characters that are not hex digits, so the spaces in literals such as
// "07E4021D0D2D 07EE0C1F173B" only group the bytes for the reader. A mistyped letter would be
// skipped just as quietly and shift what follows.
QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

// The write request of the reference card: number 1, UID 99B7B334, no PIN,
// 2017-01-01 00:00 to 2048-01-01 00:00, access 001, week FF, 00:00-23:59, a
// plain user card without name or floor bitmap.
const QByteArray ReferenceRequest = Hex(
    "0100000000000000"
    "00000001"
    "34B3B79900000000"
    "FFFFFFFFFFFFFFFF"
    "07E101010000"
    "080001010000"
    "00"
    "0001"
    "0000000000"
    "11"
    "FF"
    "0000173B0000000000000000"
    "0000"
    "0000000000000000000000000000000000000000000000000000000000000000");

// Sets the number and the UID only. The rest of the reference bytes (validity, access 001, week
// FF, 23:59 as first end time, user role) must come from the defaults of CardRecordInputs, so a
// changed default shows up in the "reference card" row. The UID text has its most significant
// digits first, while the bytes run the other way: 99B7B334 becomes 34 B3 B7 99 and four zeros.
CardRecordInputs Reference()
{
    CardRecordInputs in;
    in.number = 1;
    in.uid = QStringLiteral("0000000099B7B334");
    return in;
}

// The request without its head: 96 - 8 = 88 bytes. Offsets into a record are therefore 8 lower
// than offsets into a request; the status byte is at 48 in the request and at 40 in the record.
QByteArray ReferenceRecord() { return ReferenceRequest.mid(CardWriteHeadSize); }

// Decodes a record for tests that want the view as a value. A refused record gives a warning in
// the test log and a view the decoder did not fill. QVERIFY cannot stand here, because it leaves
// the function with a plain return and this one has a result.
CardRecordView Decode(const QByteArray& record)
{
    CardRecordView v;
    const bool ok = DecodeCardRecord(reinterpret_cast<const quint8*>(record.constData()), int(record.size()), &v);
    if (!ok) qWarning("record of %d bytes not decoded", int(record.size()));
    return v;
}

// Overwrites bytes at an offset and returns the changed copy. The record comes by value, so the
// caller's original stays as it was and can be patched again for the next row. The length is kept
// as long as offset plus the new bytes stay inside the record.
QByteArray Patched(QByteArray record, int offset, const QByteArray& bytes)
{
    record.replace(offset, bytes.size(), bytes);
    return record;
}

// UTF-16 big-endian units of a text.
QByteArray Units(const QString& text)
{
    QByteArray b;
    // Works on UTF-16 units, not on characters: 'A' gives 00 41, and a character beyond the basic
    // plane gives four bytes, its surrogates in their order.
    for (QChar c : text) b.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return b;
}

} // namespace

// One emulator serves the whole run, while each test that needs a window creates its own. Faults
// are cleared before every test function and data row, but init() does not clear the stored cards,
// so a test that counts cards or expects a certain slot sends "card clear" itself.
class TestCardRecord : public QObject {
    Q_OBJECT

    Emulator emu_;

    // Copies the reply out of the link's buffer, so the result stays as it is when a later command
    // fills that buffer again.
    static QByteArray Reply(const TfrmModule* w) { return QByteArray(reinterpret_cast<const char*>(w->Link->ReplyData), w->Link->ReplyDataLength); }

private slots:
    void initTestCase() { QVERIFY(emu_.Start()); }
    void init() { QVERIFY(emu_.Control(QStringLiteral("fault clear")).startsWith(QStringLiteral("OK"))); }
    void cleanupTestCase() { emu_.Stop(); }

    // ---- building ----

    void buildRequest_data()
    {
        QTest::addColumn<CardRecordInputs>("in");
        // 96 bytes without a floor bitmap, 112 with one. Checked beside the slice below, because a
        // slice alone would not notice extra bytes at the end.
        QTest::addColumn<int>("length");   // of the whole write request
        QTest::addColumn<int>("offset");   // in the request
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("reference card") << Reference() << 96 << 0 << ReferenceRequest;
        CardRecordInputs in = Reference();
        in.admin = true;
        in.blacklisted = true;
        // The upper bits are flags and the low digit is the role: 0x40 for blacklisted, 0x10 as in
        // the plain card, 2 for admin make 0x52. Disabled adds 0x80 to the user's 0x11, which
        // gives 0x91 in the next row.
        QTest::newRow("admin, blacklisted") << in << 96 << 48 << Hex("52");
        in = Reference();
        in.disabled = true;
        QTest::newRow("user, disabled") << in << 96 << 48 << Hex("91");
        in = Reference();
        in.access = QStringLiteral("abc");
        // Lower-case hex digits are taken too, and the mask goes out high byte first: abc becomes
        // 0A BC.
        QTest::newRow("access abc") << in << 96 << 41 << Hex("0ABC");
        in = Reference();
        in.uid = QStringLiteral("12");
        // A short UID is filled with zeros on the left before the bytes are reversed, so "12"
        // stands for the number 0x12 and its byte comes first.
        QTest::newRow("short UID") << in << 96 << 12 << Hex("1200000000000000");
        in.uid = QStringLiteral("AB0102030405060708");
        // Of 18 digits the leading AB is dropped. The remaining 0102030405060708 is sent from its
        // last byte to its first.
        QTest::newRow("long UID keeps its last 16") << in << 96 << 12 << Hex("0807060504030201");
        in = Reference();
        in.pin = QStringLiteral("1234");
        // Two PIN digits share a byte and unused half bytes are F. Four digits fill 12 34; a fifth
        // leaves half a byte open, so the next row ends its digits with 5F.
        QTest::newRow("PIN of four") << in << 96 << 20 << Hex("1234FFFFFFFFFFFF");
        in.pin = QStringLiteral("12345");
        QTest::newRow("PIN of five") << in << 96 << 20 << Hex("12345FFFFFFFFFFF");
        in = Reference();
        in.start = {2020, 2, 29, 13, 45};
        in.end = {2030, 12, 31, 23, 59};
        // Each moment takes six bytes: the year in two, high byte first, then month, day, hour and
        // minute. 2020-02-29 13:45 is 07E4 02 1D 0D 2D. The start is at 28 and the end follows at
        // 34.
        QTest::newRow("validity") << in << 96 << 28 << Hex("07E4021D0D2D 07EE0C1F173B");
        in = Reference();
        in.ts2 = QStringLiteral("08:30");
        in.te3 = QStringLiteral("-1:99");   // no range test: the low bits go
        // Six times of two bytes each, start before end for each segment. TS1 00:00 and TE1 23:59
        // are the defaults, TS2 08:30 is 08 1E, TE2 and TS3 are zero, and TE3 shows the missing
        // range test: -1 becomes FF and 99 becomes 63.
        QTest::newRow("time segments") << in << 96 << 50 << Hex("0000173B081E00000000FF63");
        in = Reference();
        in.name = QStringLiteral("AB");
        // Two units are 4 bytes and the 28 zeros fill the rest of the 32-byte name field. The
        // comparison thus also covers the padding.
        QTest::newRow("name AB") << in << 96 << 64 << Hex("00410042").append(28, '\0');
        in.name = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
        QTest::newRow("name of 20 sends 16") << in << 96 << 64 << Units(QStringLiteral("ABCDEFGHIJKLMNOP"));
        in.name = QStringLiteral("ABCDEFGHIJKLMNO") + QString::fromUtf8("\xF0\x9F\x98\x80");   // 15 + pair
        // The pair would take units 16 and 17. Cutting after 16 would send a lone high surrogate,
        // which is no character, so the whole pair is dropped and the last unit stays zero.
        QTest::newRow("pair at the cut is not split")
            << in << 96 << 64 << Units(QStringLiteral("ABCDEFGHIJKLMNO")).append(2, '\0');
        in.name = QStringLiteral("ABCDEFGHIJKLMN") + QString::fromUtf8("\xF0\x9F\x98\x80");   // 14 + pair
        // Here the pair takes units 15 and 16 and ends exactly at the limit. This row fails if the
        // cut drops a pair that still fits.
        QTest::newRow("pair inside the 16 is kept") << in << 96 << 64 << Units(in.name);
        in = Reference();
        in.withFloor = true;
        // The bitmap adds 16 bytes behind the 96. No floor text is set here, so the FF comes from
        // the default.
        QTest::newRow("floor FF") << in << 112 << 96 << Hex("FF").append(15, '\0');
        in.floor = QStringLiteral("0102");
        // A short bitmap is filled with zeros on the right, unlike a short UID, which is filled on
        // the left: "0102" stays in the first two bytes.
        QTest::newRow("short floor padded") << in << 112 << 96 << Hex("0102").append(14, '\0');
    }
    void buildRequest()
    {
        QFETCH(CardRecordInputs, in);
        QFETCH(int, length);
        QFETCH(int, offset);
        QFETCH(QByteArray, expected);
        const BuiltBytes req = CardWriteRequest(in);
        QVERIFY2(req.ok(), qPrintable(req.error));
        QCOMPARE(req.bytes.size(), length);
        // Compares only as many bytes as the row expects, from its offset on. The hex text with
        // spaces makes a failed comparison readable byte by byte.
        QCOMPARE(req.bytes.mid(offset, expected.size()).toHex(' '), expected.toHex(' '));
        // The record built alone must equal the request behind its head, so the two builders
        // cannot drift apart.
        QCOMPARE(BuildCardRecord(in).bytes, req.bytes.mid(CardWriteHeadSize));
    }

    // Each row spoils one text of the reference card, so the message must name that field and
    // repeat the text as it was given.
    void badTextRefused_data()
    {
        QTest::addColumn<CardRecordInputs>("in");
        QTest::addColumn<QString>("error");
        CardRecordInputs in = Reference();
        in.uid = QStringLiteral("0000000099B7B33G");
        QTest::newRow("UID") << in << "Invalid UID: 0000000099B7B33G";
        in = Reference();
        in.pin = QStringLiteral("12 4");
        QTest::newRow("PIN") << in << "Invalid PIN: 12 4";
        in = Reference();
        // An empty mask is an error, while an empty PIN is not: the reference card has none and is
        // built.
        in.access = QString();
        QTest::newRow("empty access") << in << "Invalid access mask: ";
        in.access = QStringLiteral("0x1");
        QTest::newRow("access with prefix") << in << "Invalid access mask: 0x1";
        in = Reference();
        in.week = QStringLiteral("G0");
        QTest::newRow("week") << in << "Invalid week mask: G0";
        in = Reference();
        // The hour needs its two digits. The range is another matter: "-1:99" is built in the
        // table above, because it has the right form.
        in.te1 = QStringLiteral("9:00");
        QTest::newRow("time") << in << "Invalid time TE1: 9:00";
        in = Reference();
        in.withFloor = true;
        in.floor = QStringLiteral("FZ");
        QTest::newRow("floor") << in << "Invalid floor bitmap: FZ";
        in = Reference();
        // The code that fills the inputs can leave a message of its own in this field. The builder
        // then refuses the card and hands the message on unchanged, although the other values
        // would convert.
        in.invalid = QStringLiteral("Invalid end date: 2048/13/01 00:00");
        QTest::newRow("filler's own value") << in << "Invalid end date: 2048/13/01 00:00";
    }
    void badTextRefused()
    {
        QFETCH(CardRecordInputs, in);
        QFETCH(QString, error);
        const BuiltBytes req = CardWriteRequest(in);
        QVERIFY(!req.ok());
        QCOMPARE(req.error, error);
        // A refusal leaves no half-built request that a caller could send by mistake.
        QVERIFY(req.bytes.isEmpty());
    }

    void selectors()
    {
        // The number goes high byte first into bytes 0 to 3, and four zeros make up the 8 bytes.
        QCOMPARE(CardNumberSelector(0x01020304).toHex(), QByteArray("0101020304000000"));
        const BuiltBytes uid = CardUidSelector(QStringLiteral("0000000099B7B334"));
        QVERIFY(uid.ok());
        // A UID selector is 16 bytes: an 8-byte head starting with 1, then the UID in the reversed
        // order the record uses. A text that does not convert gives the same message as the card
        // builder.
        QCOMPARE(uid.bytes.toHex(), QByteArray("010000000000000034b3b79900000000"));
        QCOMPARE(CardUidSelector(QStringLiteral("XYZ")).error, QStringLiteral("Invalid UID: XYZ"));
        QCOMPARE(CardAutoAddRequest().toHex(), QByteArray("0200000000000000"));
        const QByteArray clear = ClearAllCardsRequest();
        QCOMPARE(clear.size(), 8);
        // Asking to clear everything looks like a number selector for card 0. What tells the two
        // apart are the guard bytes at 5 and 6, which are zero in a number selector.
        QCOMPARE(clear.left(5), QByteArray(5, '\0'));
        QCOMPARE(quint8(clear[5]), ClearAllCardsGuard[0]);
        QCOMPARE(quint8(clear[6]), ClearAllCardsGuard[1]);
        QCOMPARE(clear[7], '\0');
    }

    void dateTimeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("field form") << "2048/01/01 00:00" << true << "2048/01/01 00:00";
        // Month and day may have one digit, and the text made from the result has two again. The
        // form matters because the default texts shown for a zero validity, such as "2047/1/1
        // 23:59", are written this way.
        QTest::newRow("one-digit fields") << "2047/1/1 23:59" << true << "2047/01/01 23:59";
        QTest::newRow("date only") << "2030/6/5" << true << "2030/06/05 00:00";
        // The calendar is checked, not just the form: 30 February is refused, as are hour 24 and
        // year 0 below.
        QTest::newRow("no such day") << "2017/02/30 00:00" << false << "";
        QTest::newRow("hour 24") << "2017/01/01 24:00" << false << "";
        QTest::newRow("year 0") << "0/01/01 00:00" << false << "";
        QTest::newRow("not a date") << "tomorrow" << false << "";
    }
    void dateTimeText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, normalised);
        CardDateTime dt;
        QCOMPARE(ParseCardDateTime(text, &dt), valid);
        if (valid) QCOMPARE(CardDateTimeText(dt), normalised);
    }

    // ---- decoding ----

    void replyLengths()
    {
        // The three lengths are the plain record, the record with 16 bytes of floor bitmap, and
        // the long one whose name field holds 32 units. Zeros fill the reference record up to each
        // length, adding 0, 16 and 48 bytes.
        for (int n : {88, 104, 136}) {
            QCOMPARE(ClassifyCardReadReply(n), CardReplyKind::Record);
            // Each record length decodes: a decoder refusing everything fails here.
            const QByteArray record = ReferenceRecord() + QByteArray(n - CardRecordSize, '\0');
            CardRecordView v;
            QVERIFY2(DecodeCardRecord(reinterpret_cast<const quint8*>(record.constData()), n, &v), qPrintable(QString::number(n)));
            QCOMPARE(v.uid, QStringLiteral("0000000099B7B334"));
        }
        QCOMPARE(ClassifyCardReadReply(8), CardReplyKind::EmptySlot);
        // Larger than the longest length tried below, so a decoder that wrongly accepts one of
        // them still reads inside the buffer.
        const QByteArray big(200, '\x11');
        // Mostly neighbours of the accepted lengths: 87, 105, 135 and 137 are one byte off, 7 is
        // one short of the empty slot reply. 96 is the length of a write request, which must not
        // pass for a record.
        for (int n : {0, 7, 30, 87, 96, 105, 135, 137}) {
            QCOMPARE(ClassifyCardReadReply(n), CardReplyKind::Invalid);
            CardRecordView v;
            QVERIFY(!DecodeCardRecord(reinterpret_cast<const quint8*>(big.constData()), n, &v));
        }
    }

    void writeAndDeleteVerdict_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("verdict");
        QTest::newRow("accepted") << Hex("0100000000000000") << int(CardVerdict::Accepted);
        QTest::newRow("refused") << Hex("0000000000000000") << int(CardVerdict::Refused);
        // Only 1 in the first byte accepts; a test for "not zero" would fail this row.
        QTest::newRow("byte 0 not 1") << Hex("0200000000000000") << int(CardVerdict::Refused);
        QTest::newRow("7 bytes") << Hex("01000000000000") << int(CardVerdict::Invalid);
        // The length is decisive before the first byte counts: this reply starts with 1 and is
        // still Invalid, neither accepted nor refused.
        QTest::newRow("9 bytes") << Hex("010000000000000000") << int(CardVerdict::Invalid);
        QTest::newRow("a record instead") << ReferenceRecord() << int(CardVerdict::Invalid);
        QTest::newRow("empty") << QByteArray() << int(CardVerdict::Invalid);
    }
    void writeAndDeleteVerdict()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, verdict);
        QCOMPARE(int(ClassifyCardVerdict(reinterpret_cast<const quint8*>(reply.constData()), int(reply.size()))), verdict);
    }

    void decodeFields_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const QByteArray ref = ReferenceRecord();
        // 0x00BC614E is 12345678; the number is sent high byte first and shown in decimal.
        QTest::newRow("number") << Patched(ref, 0, Hex("00BC614E")) << "number" << "12345678";
        QTest::newRow("UID most significant first")
            << Patched(ref, 4, Hex("0102030405060708")) << "uid" << "0807060504030201";
        QTest::newRow("PIN of five") << Patched(ref, 12, Hex("12345FFFFFFFFFFF")) << "pin" << "12345";
        // An FF byte is passed over rather than taken as the end, so the digits behind it still
        // belong to the PIN.
        QTest::newRow("PIN FF skipped between") << Patched(ref, 12, Hex("12FF34FFFFFFFFFF")) << "pin" << "1234";
        QTest::newRow("no PIN") << ref << "pin" << "";
        // Zero in access, week and the first end time is shown as the usual value instead: 001, FF
        // and 23:59. A start time of 00:00 stays, as the TS2 row shows.
        QTest::newRow("access 000 as 001") << Patched(ref, 33, Hex("0000")) << "access" << "001";
        QTest::newRow("access ABC") << Patched(ref, 33, Hex("0ABC")) << "access" << "ABC";
        QTest::newRow("week 00 as FF") << Patched(ref, 41, Hex("00")) << "week" << "FF";
        QTest::newRow("week 7F") << Patched(ref, 41, Hex("7F")) << "week" << "7F";
        QTest::newRow("TE1 00:00 as 23:59") << Patched(ref, 44, Hex("0000")) << "te1" << "23:59";
        QTest::newRow("TS2 00:00 stays") << ref << "ts2" << "00:00";
        QTest::newRow("TE3") << Patched(ref, 52, Hex("0905")) << "te3" << "09:05";
        QTest::newRow("start time") << Patched(ref, 24, Hex("0709")) << "startTime" << "07:09";
        // 0x55 has bit 0 set and is still no user: the low digit is compared as a whole, and 5 is
        // neither 1 (user) nor 2 (admin). Only the 0x40 flag is left to show.
        QTest::newRow("status 0x55") << Patched(ref, 40, Hex("55")) << "status" << "black";
        QTest::newRow("status 0x52") << Patched(ref, 40, Hex("52")) << "status" << "black admin";
        QTest::newRow("status 0x91") << Patched(ref, 40, Hex("91")) << "status" << "disabled user";
        // The x behind the zero unit must not appear; the rest of the field is ignored once the
        // name has ended.
        QTest::newRow("name up to the zero unit")
            << Patched(ref, 56, Units(QStringLiteral("Ann")) + Hex("0000") + Units(QStringLiteral("x")))
            << "name" << "Ann";
        // A full field has no zero unit, so the decoder must also stop at the field's end.
        QTest::newRow("16 name units fill the field")
            << Patched(ref, 56, Units(QStringLiteral("ABCDEFGHIJKLMNOP"))) << "name" << "ABCDEFGHIJKLMNOP";
        const QString long32 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef");
        // The name takes 64 bytes here, from 56 to 119, and leaves 16 bytes of 7A behind it. If
        // more than 32 units were read, those bytes would appear in the name.
        QTest::newRow("136 bytes carry 32 units")
            << Patched(ref + QByteArray(48, '\x7A'), 56, Units(long32)) << "name" << long32;
        QTest::newRow("88 bytes: no floor") << ref << "floor" << "-";
        QTest::newRow("104 bytes: floor")
            << ref + Hex("FF00000000000000000000000000A501") << "floor" << "FF00000000000000000000000000A501";
    }
    void decodeFields()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const CardRecordView v = Decode(record);
        // Stays empty when no branch below knows the field. A new field name in the table needs a
        // branch here, or a row that expects an empty text would pass without testing anything.
        QString actual;
        if (field == QLatin1String("number")) actual = v.number;
        else if (field == QLatin1String("uid")) actual = v.uid;
        else if (field == QLatin1String("pin")) actual = v.pin;
        else if (field == QLatin1String("access")) actual = v.access;
        else if (field == QLatin1String("week")) actual = v.week;
        else if (field == QLatin1String("te1")) actual = v.te1;
        else if (field == QLatin1String("ts2")) actual = v.ts2;
        else if (field == QLatin1String("te3")) actual = v.te3;
        else if (field == QLatin1String("startTime")) actual = v.startTime;
        else if (field == QLatin1String("name")) actual = v.name;
        else if (field == QLatin1String("floor")) actual = v.hasFloor ? v.floor : QStringLiteral("-");
        else if (field == QLatin1String("status")) {
            // The flags are joined in this fixed order, and a row must list its expected words the
            // same way. Testing them as one text also catches a flag that is set when it should
            // not be.
            QStringList s;
            if (v.disabled) s << QStringLiteral("disabled");
            if (v.blacklisted) s << QStringLiteral("black");
            if (v.admin) s << QStringLiteral("admin");
            if (v.user) s << QStringLiteral("user");
            actual = s.join(QLatin1Char(' '));
        }
        QCOMPARE(actual, expected);
    }

    // ---- the card fields of the window, as the card writes and reads use them ----

    void initialFieldsBuildTheReferenceCard_data()
    {
        QTest::addColumn<int>("validity");
        QTest::newRow("finger card") << int(CardValidityFrom::StartPickerEndText);
        QTest::newRow("database card") << int(CardValidityFrom::Pickers);
    }
    void initialFieldsBuildTheReferenceCard()
    {
        QFETCH(int, validity);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // Emptied first, so the values checked at the end can only come from this call.
        DateTimeScratch = {};
        const BuiltBytes req =
            CardWriteRequest(w->gbCard->CardInputsFromFields(QStringLiteral("99B7B334"), CardValidityFrom(validity)));
        QVERIFY2(req.ok(), qPrintable(req.error));
        // The reference card in the slot the controller chooses.
        QCOMPARE(req.bytes.toHex(' '), Patched(ReferenceRequest, 8, Hex("00000000")).toHex(' '));
        // The end went through the shared date record last.
        QCOMPARE(DateTimeScratch.year, quint16(2048));
        QCOMPARE(DateTimeScratch.month, quint16(1));
    }

    // Each writer takes the validity by its own rule; what the fields hold
    // beyond a plain user card (a number, a role, the floor) is not sent.
    void eachWriterReadsItsValidity_data()
    {
        QTest::addColumn<int>("validity");
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<QString>("endText");
        QTest::addColumn<QString>("endTime");
        QTest::addColumn<QByteArray>("sent");   // record bytes 20-31
        QTest::addColumn<QString>("error");
        const int finger = int(CardValidityFrom::StartPickerEndText);
        const int database = int(CardValidityFrom::Pickers);
        // The start is the picker's 2019-03-04 with the edit's 12:34, sent as 07E3 03 04 0C 22.
        // The end comes from the text, 07F8 05 06 07 08 for 2040-05-06 07:08, and the end picker's
        // 2030 is ignored.
        QTest::newRow("finger card: start picker, end text")
            << finger << "12:34" << "2040/5/6 7:08" << "03:04" << Hex("07E303040C22 07F805060708") << "";
        QTest::newRow("finger card: the end time edit is not read")
            << finger << "12:34" << "2040/5/6 7:08" << "25:00" << Hex("07E303040C22 07F805060708") << "";
        QTest::newRow("finger card: end text no date")
            << finger << "12:34" << "someday" << "03:04" << QByteArray() << "Invalid end date: someday";
        // The counterpart: the end text is no date and does no harm, because this writer takes
        // 2030-01-01 from the picker and 03:04 from the time edit.
        QTest::newRow("database card: both pickers")
            << database << "12:34" << "someday" << "03:04" << Hex("07E303040C22 07EE01010304") << "";
        QTest::newRow("database card: end time no time")
            << database << "12:34" << "2040/5/6 7:08" << "25:00" << QByteArray() << "Invalid end time: 25:00";
        // Both times are bad here. The first message has to survive the second failure, or the
        // user would be pointed to the wrong field.
        QTest::newRow("database card: the first bad time is named")
            << database << "25:00" << "2040/5/6 7:08" << "26:00" << QByteArray() << "Invalid start time: 25:00";
    }
    void eachWriterReadsItsValidity()
    {
        QFETCH(int, validity);
        QFETCH(QString, startTime);
        QFETCH(QString, endText);
        QFETCH(QString, endTime);
        QFETCH(QByteArray, sent);
        QFETCH(QString, error);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // This number and the boxes below are set only to prove that they are left out. The checks
        // at the end expect number 0, the status of a plain user and a record without floor.
        w->gbCard->edCardAddNo->setText(QStringLiteral("-1"));
        w->gbCard->chkCardAddAdmin->setChecked(true);
        w->gbCard->chkCardAddBlack->setChecked(true);
        w->gbCard->chkFloor->setChecked(true);
        w->gbCard->dtpCardAddStart->setDate(QDate(2019, 3, 4));
        w->gbCard->mdCardAddStartTime->setText(startTime);
        w->gbCard->edCardAddEnd->setText(endText);
        w->gbCard->dtpCardAddEnd->setDate(QDate(2030, 1, 1));
        w->gbCard->mdCardAddEndTime->setText(endTime);
        const BuiltBytes rec = BuildCardRecord(w->gbCard->CardInputsFromFields(QStringLiteral("12"), CardValidityFrom(validity)));
        QCOMPARE(rec.error, error);
        // After a refusal there are no record bytes to look into.
        if (!error.isEmpty()) return;
        QCOMPARE(rec.bytes.size(), CardRecordSize);
        // Four zero bytes for the number in spite of the -1 in its field, then UID 12 with its low
        // byte first.
        QCOMPARE(rec.bytes.left(12).toHex(), QByteArray("000000001200000000000000"));
        QCOMPARE(rec.bytes.mid(20, 12).toHex(' '), sent.toHex(' '));
        // 0x11 is the plain user, although the admin and blacklist boxes are checked.
        QCOMPARE(quint8(rec.bytes[40]), quint8(0x11));
    }

    void timeEditsSetThePickersTime_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTime>("pickerTime");
        QTest::newRow("a time") << "12:34" << QTime(12, 34);
        // A refused time leaves the picker at the 08:15 the test typed before, so the expected
        // value is that earlier time and not midnight.
        QTest::newRow("hour 25 refused") << "25:00" << QTime(8, 15);
        QTest::newRow("minute 60 refused") << "10:60" << QTime(8, 15);
        QTest::newRow("incomplete refused") << "1" << QTime(8, 15);
    }
    void timeEditsSetThePickersTime()
    {
        QFETCH(QString, typed);
        QFETCH(QTime, pickerTime);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // Start and end are wired separately, so the same steps run for both pairs of edit and
        // picker.
        for (auto [edit, picker] : {std::pair{w->gbCard->mdCardAddStartTime, w->gbCard->dtpCardAddStart},
                                    std::pair{w->gbCard->mdCardAddEndTime, w->gbCard->dtpCardAddEnd}}) {
            const QDate date = picker->date();
            edit->setText(QStringLiteral("08:15"));
            QCOMPARE(picker->time(), QTime(8, 15));
            edit->setText(typed);
            QCOMPARE(picker->time(), pickerTime);
            // The edit may change the time of day only; the day chosen in the picker has to stay.
            QCOMPARE(picker->date(), date);
        }
        // A picker's own date change keeps the time of day the edit gave it.
        w->gbCard->dtpCardAddEnd->setDate(QDate(2040, 2, 2));
        QCOMPARE(w->gbCard->dtpCardAddEnd->time(), pickerTime);
    }

    // The ways the import and the two exports show a record.
    void showRecordInFields_data()
    {
        QTest::addColumn<bool>("pickers");
        QTest::addColumn<bool>("zeroAsDefault");
        QTest::newRow("export: texts only") << false << false;
        QTest::newRow("export with holders: also the pickers") << true << false;
        QTest::newRow("import: pickers, zero validity as default") << true << true;
    }
    void showRecordInFields()
    {
        QFETCH(bool, pickers);
        QFETCH(bool, zeroAsDefault);
        const CardShowOptions options{.pickers = pickers, .zeroValidityAsDefault = zeroAsDefault};
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // Kept to show that the texts-only variant leaves both pickers alone.
        const QDateTime startBefore = w->gbCard->dtpCardAddStart->dateTime();
        const QDateTime endBefore = w->gbCard->dtpCardAddEnd->dateTime();
        QByteArray rec = ReferenceRecord();
        rec = Patched(rec, 0, Hex("00000007"));
        rec = Patched(rec, 12, Hex("9876FFFFFFFFFFFF"));
        rec = Patched(rec, 20, Hex("07E40A14 0B16 07EE0C1F 1704"));   // 2020-10-20 11:22, 2030-12-31 23:04
        // 0xD2 is disabled, blacklisted and admin together, so a status that did reach the check
        // boxes would be seen below.
        rec = Patched(rec, 40, Hex("D2"));
        rec = Patched(rec, 56, Units(QStringLiteral("Zoë")));
        // The 16 extra bytes make a record of 104 bytes, the length that carries a floor bitmap.
        w->gbCard->ShowCardRecord(Decode(rec + Hex("0102030405060708090A0B0C0D0E0F10")), options);
        QCOMPARE(w->gbCard->edCardAddNo->text(), QStringLiteral("7"));
        QCOMPARE(w->gbCard->edCardAddPIN->text(), QStringLiteral("9876"));
        QCOMPARE(w->gbCard->edCardAddStart->text(), QStringLiteral("2020/10/20 11:22"));
        QCOMPARE(w->gbCard->edCardAddEnd->text(), QStringLiteral("2030/12/31 23:04"));
        if (pickers) {
            // QDateTime compares moments, not the digits shown. The expected value has to be in
            // UTC, or the comparison would depend on the time zone of the machine.
            QCOMPARE(w->gbCard->dtpCardAddStart->dateTime(), QDateTime(QDate(2020, 10, 20), QTime(11, 22), Qt::UTC));
            QCOMPARE(w->gbCard->mdCardAddStartTime->text(), QStringLiteral("11:22"));
            QCOMPARE(w->gbCard->dtpCardAddEnd->date(), QDate(2030, 12, 31));
            QCOMPARE(w->gbCard->mdCardAddEndTime->text(), QStringLiteral("23:04"));
        } else {
            QCOMPARE(w->gbCard->dtpCardAddStart->dateTime(), startBefore);
            QCOMPARE(w->gbCard->dtpCardAddEnd->dateTime(), endBefore);
            QCOMPARE(w->gbCard->mdCardAddStartTime->text(), QStringLiteral("00:00"));
        }
        // The status byte is not shown.
        QVERIFY(!w->gbCard->chkCardAddDis->isChecked() && !w->gbCard->chkCardAddBlack->isChecked());
        QVERIFY(!w->gbCard->chkCardAddAdmin->isChecked() && !w->gbCard->chkCardAddUser->isChecked());
        QCOMPARE(w->gbCard->edCardAddText->text(), QStringLiteral("Zoë"));
        QVERIFY(w->gbCard->chkFloor->isChecked());
        QCOMPARE(w->gbCard->edFloor->text(), QStringLiteral("0102030405060708090A0B0C0D0E0F10"));

        // An 88-byte record leaves the floor fields; an all-zero validity
        // shows as it is, or as the default days.
        const QByteArray plain = Patched(ReferenceRecord(), 20, QByteArray(12, '\0'));
        // Shown in the same window on purpose: what the first record left behind reveals which
        // fields the second one does not touch. The floor stays, while the name is emptied because
        // an empty name is still a value of the record.
        w->gbCard->ShowCardRecord(Decode(plain), options);
        QVERIFY(w->gbCard->chkFloor->isChecked());
        QCOMPARE(w->gbCard->edFloor->text(), QStringLiteral("0102030405060708090A0B0C0D0E0F10"));
        QCOMPARE(w->gbCard->edCardAddText->text(), QString());
        // The default is shown with one-digit month and day, unlike the two-digit form of a
        // decoded date.
        QCOMPARE(w->gbCard->edCardAddStart->text(), zeroAsDefault ? QStringLiteral("2017/1/1 00:00") : QStringLiteral("0000/00/00 00:00"));
        QCOMPARE(w->gbCard->edCardAddEnd->text(), zeroAsDefault ? QStringLiteral("2047/1/1 23:59") : QStringLiteral("0000/00/00 00:00"));
        if (!pickers) return;
        // Without the default a zero date is none the pickers hold.
        QCOMPARE(w->gbCard->dtpCardAddStart->date(), zeroAsDefault ? QDate(2017, 1, 1) : QDate(2020, 10, 20));
        QCOMPARE(w->gbCard->dtpCardAddEnd->date(), zeroAsDefault ? QDate(2047, 1, 1) : QDate(2030, 12, 31));
        // With the default, 23:59 appears only in the end text; the time edit shows 00:00. Without
        // it, the edit keeps 23:04 from the first record.
        QCOMPARE(w->gbCard->mdCardAddEndTime->text(), zeroAsDefault ? QStringLiteral("00:00") : QStringLiteral("23:04"));
    }

    // A round trip through the fields does not return every byte. Zeros that are shown as a usual
    // value are written back as that value: access 0000 becomes 0001, week 00 becomes FF and the
    // first end time becomes 17 3B. UID and validity must come back unchanged.
    void recordReadBackWritesTheValuesShown()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QByteArray rec = ReferenceRecord();
        rec = Patched(rec, 33, Hex("0000"));
        rec = Patched(rec, 41, Hex("00 00000000"));   // week 0, TS1 00:00, TE1 00:00
        w->gbCard->ShowCardRecord(Decode(rec), {.pickers = true, .zeroValidityAsDefault = true});
        const BuiltBytes back = BuildCardRecord(w->gbCard->CardInputsFromFields(w->gbCard->edCardAddUID->text(), CardValidityFrom::Pickers));
        QVERIFY(back.ok());
        QCOMPARE(back.bytes.mid(33, 2).toHex(), QByteArray("0001"));
        QCOMPARE(back.bytes.mid(41, 5).toHex(), QByteArray("ff0000173b"));
        QCOMPARE(back.bytes.mid(4, 8), rec.mid(4, 8));
        // The end is 2048-01-01, the last day the pickers hold, so this also covers their upper
        // limit.
        QCOMPARE(back.bytes.mid(20, 12), rec.mid(20, 12));
    }

    // Start and end are judged each by itself: a date that fits is still shown when the other does
    // not.
    void datesThePickersCannotHold_data()
    {
        QTest::addColumn<QByteArray>("validity");   // record bytes 20-31
        QTest::addColumn<bool>("startShown");
        QTest::addColumn<bool>("endShown");
        QTest::newRow("month 13") << Hex("07E10D010000 07F001010000") << false << true;
        QTest::newRow("start year 0") << Hex("000001010000 07F001010000") << false << true;
        QTest::newRow("hour 24") << Hex("07E101011800 07F001010000") << false << true;
        QTest::newRow("end after 2048-01-01") << Hex("07E101010000 080001020000") << true << false;
        // The limit is a day, not a moment: 23:59 on 2048-01-01 is accepted, while 00:00 on the
        // next day is not.
        QTest::newRow("end on 2048-01-01 late") << Hex("07E101010000 08000101173B") << true << true;
        QTest::newRow("both") << Hex("FFFFFFFFFFFF 000000000000") << false << false;
    }
    void datesThePickersCannotHold()
    {
        QFETCH(QByteArray, validity);
        QFETCH(bool, startShown);
        QFETCH(bool, endShown);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // Times that occur in none of the rows, so a changed edit can be told from an untouched
        // one. They are set before the pickers are read below, because typing them changes the
        // pickers too.
        w->gbCard->mdCardAddStartTime->setText(QStringLiteral("01:02"));
        w->gbCard->mdCardAddEndTime->setText(QStringLiteral("03:04"));
        const QDateTime start = w->gbCard->dtpCardAddStart->dateTime();
        const QDateTime end = w->gbCard->dtpCardAddEnd->dateTime();
        QByteArray rec = Patched(ReferenceRecord(), 20, validity);
        rec = Patched(rec, 0, Hex("00000009"));
        const CardRecordView v = Decode(rec);
        w->gbCard->ShowCardRecord(v, {.pickers = true});
        QCOMPARE(w->gbCard->edCardAddNo->text(), QStringLiteral("9"));   // the rest is shown
        // The texts as they came, within the 16 characters the edits hold.
        QCOMPARE(w->gbCard->edCardAddStart->text(), CardDateTimeText(v.start).left(16));
        // The cut matters for the row of FF bytes: year 65535 has five digits, which makes the
        // text longer than the usual 16 characters.
        QCOMPARE(w->gbCard->edCardAddEnd->text(), CardDateTimeText(v.end).left(16));
        // The comparison yields whether the picker moved, and the row says whether it should have.
        // A date that does not fit must leave both the picker and its time edit as they were.
        QCOMPARE(w->gbCard->dtpCardAddStart->dateTime() != start, startShown);
        QCOMPARE(w->gbCard->mdCardAddStartTime->text() != QLatin1String("01:02"), startShown);
        QCOMPARE(w->gbCard->dtpCardAddEnd->dateTime() != end, endShown);
        QCOMPARE(w->gbCard->mdCardAddEndTime->text() != QLatin1String("03:04"), endShown);
    }

    // ---- with a controller ----

    void writeReadShowDelete()
    {
        // The checks below count on the controller taking slot 1, which needs an empty card store.
        QVERIFY(emu_.Control(QStringLiteral("card clear")).startsWith(QStringLiteral("OK")));
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(fx.ConnectTcp(emu_.TcpPort()));
        w->gbCard->edCardAddPIN->setText(QStringLiteral("12345"));
        w->gbCard->edCardAddText->setText(QStringLiteral("Ann Lee"));
        w->gbCard->edCardAccess->setText(QStringLiteral("ABC"));
        w->gbCard->dtpCardAddStart->setDate(QDate(2021, 2, 3));
        // Only the time is changed, so the end stays on the initial day of the picker.
        w->gbCard->mdCardAddEndTime->setText(QStringLiteral("17:30"));
        const BuiltBytes req =
            CardWriteRequest(w->gbCard->CardInputsFromFields(QStringLiteral("1122334455667788"), CardValidityFrom::Pickers));
        QVERIFY(req.ok());
        QCOMPARE(w->SendCommand(CmdCardWrite, req.bytes), quint8(1));
        // The 1 from SendCommand does not say that the card was accepted: it is also returned for
        // a write reply of the wrong length. Length and first byte of the reply have to be checked
        // as well.
        QCOMPARE(int(w->Link->ReplyDataLength), CardVerdictReplySize);
        QCOMPARE(w->Link->ReplyData[0], quint8(1));
        // The controller chose its first free slot.
        const QByteArray stored = Patched(req.bytes.mid(CardWriteHeadSize), 0, Hex("00000001"));
        // The request was sent with number 0 and the stored record carries number 1. Apart from
        // those four bytes it must match what was sent.
        QCOMPARE(emu_.Control(QStringLiteral("card get 1")), QStringLiteral("OK ") + QString::fromLatin1(stored.toHex().toUpper()));

        // Read it back into a window whose fields hold other values, as the
        // export with holders shows it.
        WindowFixture fx2;
        TfrmModule* w2 = fx2.Create();
        QVERIFY(fx2.ConnectTcp(emu_.TcpPort()));
        QCOMPARE(w2->SendCommand(CmdCardRead, CardNumberSelector(1)), quint8(1));
        QCOMPARE(int(w2->Link->ReplyDataLength), CardRecordSize);
        CardRecordView v;
        // Decoded straight from the link's buffer, so this has to happen before the next command
        // replaces the reply.
        QVERIFY(DecodeCardRecord(w2->Link->ReplyData, w2->Link->ReplyDataLength, &v));
        w2->gbCard->ShowCardRecord(v, {.pickers = true});
        QCOMPARE(w2->gbCard->edCardAddNo->text(), QStringLiteral("1"));
        QCOMPARE(w2->gbCard->edCardAddUID->text(), QStringLiteral("1122334455667788"));
        QCOMPARE(w2->gbCard->edCardAddPIN->text(), QStringLiteral("12345"));
        QCOMPARE(w2->gbCard->edCardAddText->text(), QStringLiteral("Ann Lee"));
        QCOMPARE(w2->gbCard->edCardAccess->text(), QStringLiteral("ABC"));
        QCOMPARE(w2->gbCard->edCardAddStart->text(), QStringLiteral("2021/02/03 00:00"));
        QCOMPARE(w2->gbCard->mdCardAddEndTime->text(), QStringLiteral("17:30"));
        // What it shows builds the same card again.
        QCOMPARE(CardWriteRequest(w2->gbCard->CardInputsFromFields(w2->gbCard->edCardAddUID->text(), CardValidityFrom::Pickers)).bytes,
                 req.bytes);

        // The UID is taken from the field, so the delete also proves that the text shown there
        // still names the stored card.
        const BuiltBytes byUid = CardUidSelector(w2->gbCard->edCardAddUID->text());
        QCOMPARE(w2->SendCommand(CmdCardDelete, byUid.bytes), quint8(1));
        QCOMPARE(Reply(w2).toHex(), QByteArray("0100000000000000"));
        // Reading an empty slot also returns 1. The deleted card shows only in the reply, which is
        // 8 bytes instead of a record.
        QCOMPARE(w2->SendCommand(CmdCardRead, CardNumberSelector(1)), quint8(1));
        QCOMPARE(int(w2->Link->ReplyDataLength), CardEmptySlotReplySize);
        QCOMPARE(ClassifyCardReadReply(w2->Link->ReplyDataLength), CardReplyKind::EmptySlot);
    }

    void deleteByNumberAndClearAll()
    {
        QVERIFY(emu_.Control(QStringLiteral("card clear")).startsWith(QStringLiteral("OK")));
        const QString record = QString::fromLatin1(ReferenceRecord().toHex());
        // Both slots get the same record, whose own number is 1. Deleting number 3 must therefore
        // go by the slot, and exactly one card has to remain.
        QVERIFY(emu_.Control(QStringLiteral("card put 3 ") + record).startsWith(QStringLiteral("OK")));
        QVERIFY(emu_.Control(QStringLiteral("card put 4 ") + record).startsWith(QStringLiteral("OK")));
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(fx.ConnectTcp(emu_.TcpPort()));
        QCOMPARE(w->SendCommand(CmdCardDelete, CardNumberSelector(3)), quint8(1));
        QCOMPARE(w->Link->ReplyData[0], quint8(1));
        QCOMPARE(emu_.Control(QStringLiteral("card count")), QStringLiteral("OK 1"));
        QCOMPARE(w->SendCommand(CmdCardDelete, ClearAllCardsRequest()), quint8(1));
        QCOMPARE(int(w->Link->ReplyDataLength), CardVerdictReplySize);
        // Asked from the emulator itself, since a positive verdict alone would not prove that the
        // cards are gone.
        QCOMPARE(emu_.Control(QStringLiteral("card count")), QStringLiteral("OK 0"));
        QCOMPARE(w->SendCommand(CmdCardAutoAdd, CardAutoAddRequest()), quint8(1));
        QCOMPARE(int(w->Link->ReplyDataLength), CardAutoAddReplySize);
    }

    void writeReplyOfAnotherLength()
    {
        // A controller that answers a write with 9 bytes has not given its verdict.
        QVERIFY(emu_.Control(QStringLiteral("reply data 8051 010000000000000000")).startsWith(QStringLiteral("OK")));
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(fx.ConnectTcp(emu_.TcpPort()));
        const BuiltBytes req = CardWriteRequest(Reference());
        QCOMPARE(w->SendCommand(CmdCardWrite, req.bytes), quint8(1));
        // The reply starts with 1, as an acceptance does, but its ninth byte makes it Invalid.
        // Code that looks at the first byte alone would report a written card.
        QCOMPARE(ClassifyCardVerdict(w->Link->ReplyData, w->Link->ReplyDataLength), CardVerdict::Invalid);
    }

    // A read reply that is no record shows nothing and writes no line: the
    // export reads it as the import does.
    void unusableRepliesLeaveTheFields_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("empty slot") << QByteArray(8, '\0');
        // Both short replies are cut from a proper record, so their first bytes look right and
        // only the length can give them away.
        QTest::newRow("unknown length") << ReferenceRecord().left(30);
        QTest::newRow("one byte short") << ReferenceRecord().left(87);
    }
    void unusableRepliesLeaveTheFields()
    {
        QFETCH(QByteArray, reply);
        // Sets the reply the emulator gives, so what comes back does not depend on the cards
        // stored by earlier tests.
        QVERIFY(emu_.Control(QStringLiteral("reply data 8052 ") + QString::fromLatin1(reply.toHex())).startsWith(QStringLiteral("OK")));
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(fx.ConnectTcp(emu_.TcpPort()));
        // Values that a shown record would replace. They are compared again after the export.
        w->gbCard->edCardAddNo->setText(QStringLiteral("42"));
        w->gbCard->edCardAddStart->setText(QStringLiteral("2019/01/01 00:00"));
        w->gbCard->chkFloor->setChecked(true);
        w->findChild<QLineEdit*>(QStringLiteral("edCardNoE"))->setText(QStringLiteral("2"));
        const QString path = fx.WorkDir() + QStringLiteral("/CARD.CSV");
        // The file name has to be queued before the click, because the export asks for it while
        // the click is being handled.
        fx.dialogs.fileNames.enqueue(path);
        w->findChild<QPushButton*>(QStringLiteral("btnExportCard"))->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One line end means the header was written and no card line followed, for an empty slot
        // as well as for a reply of a wrong length.
        QCOMPARE(file.readAll().count('\n'), 1);   // the header only
        QCOMPARE(w->gbCard->edCardAddNo->text(), QStringLiteral("42"));
        QCOMPARE(w->gbCard->edCardAddStart->text(), QStringLiteral("2019/01/01 00:00"));
        QVERIFY(w->gbCard->chkFloor->isChecked());
    }
};

// Supplies main() with the application object that the widgets need. The class is declared in a
// source file, so its moc output has to be included behind it.
QTEST_MAIN(TestCardRecord)
#include "test_card_record.moc"
