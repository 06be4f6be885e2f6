// Fingerprint readers: the finger command and template record codecs, the
// emulated reader over loopback TCP, and templates between readers and the
// working database on both engines.
#include "app/module_texts.h"
#include "db/dataset.h"
#include "db/fingerprints/finger_transfer.h"
#include "db/repo/cards.h"
#include "db/repo/fingerprints.h"
#include "db/schema.h"
#include "devices/reader/fingerprint_protocol.h"
#include "link/device_link.h"
#include "support/emulator.h"
#include "support/finger_records.h"
#include "support/small_disk.h"
#include "support/working_db.h"

#include <QtTest>
#include <memory>

using namespace delk;

namespace {

// QByteArray::fromHex skips characters that are not hexadecimal digits, and adjacent string
// literals are joined before it sees them. A literal may therefore be split at any place, even in
// the middle of a byte, to show the fields of a record.
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }


// Returns null when the TCP connection cannot be opened, so a caller has to check the pointer with
// QVERIFY before using it. The returned link belongs to the calling test.
std::unique_ptr<DeviceLink> Connect(Emulator& emu)
{
    auto link = std::make_unique<DeviceLink>();
    if (!link->OpenTcp(QStringLiteral("127.0.0.1"), emu.TcpPort(), 3000)) return nullptr;
    return link;
}

// Copies the reply out of the link, so the result does not change when a later SendCommand
// replaces the reply. The length comes from ReplyDataLength and not from a terminator, because
// replies contain zero bytes.
QByteArray Reply(const DeviceLink& link)
{
    return QByteArray(reinterpret_cast<const char*>(link.ReplyData), link.ReplyDataLength);
}

// The record travels as hexadecimal text in a control command, outside the reader protocol. A
// failing QCOMPARE in a helper returns from the helper alone: the test is marked as failed, but
// its remaining lines still run.
void Put(Emulator& emu, quint32 finger, const QByteArray& record)
{
    QCOMPARE(emu.Control(QStringLiteral("finger put %1 %2").arg(finger).arg(QString::fromLatin1(record.toHex()))),
             QStringLiteral("OK"));
}

// An answer is "OK " followed by the record in hexadecimal, so mid(3) drops the prefix: "OK 0102"
// gives the bytes 01 02. "OK empty" has to be caught first, since its letters include hexadecimal
// digits and would decode to bytes. An empty array thus means that the number holds no template.
QByteArray Get(Emulator& emu, quint32 finger)
{
    const QString answer = emu.Control(QStringLiteral("finger get %1").arg(finger));
    return answer == QLatin1String("OK empty") ? QByteArray() : QByteArray::fromHex(answer.mid(3).toLatin1());
}

// Value-initialised hooks, for runs where the test watches neither the records nor the progress.
FingerTransferHooks NoPauses() { return {}; }

} // namespace

// Both emulators live as long as the test object and are shared by its tests, so templates and
// faults outlast the test that set them; init() is what separates the tests. Databases and links
// are made anew inside the tests that need them.
class TestFingerprint : public QObject {
    Q_OBJECT

    Emulator a_, b_;

private slots:
    // Qt Test runs this once before the other slots and skips them if it fails, so no test has to
    // check that the emulators are running.
    void initTestCase()
    {
        QVERIFY(a_.Start());
        QVERIFY(b_.Start());
    }
    // Qt Test calls this before each test function and again before each of its data rows. It is
    // needed because tests leave state behind: readerFaults, for one, ends with the reader silent,
    // and the next test on that reader would get no answers.
    void init()
    {
        for (Emulator* e : {&a_, &b_}) {
            e->Control(QStringLiteral("fault clear"));
            e->Control(QStringLiteral("finger fault none"));
            e->Control(QStringLiteral("finger ready on"));
            e->Control(QStringLiteral("finger clear"));
        }
    }

    // ---- codecs ----

    void uidBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");   // empty: refused
        // The text is read as a sixteen-digit number and stored lowest byte first: "12AB" stands
        // for 00000000000012AB, its last pair AB becomes byte 0, 12 becomes byte 1, and the six
        // bytes after them are zero.
        QTest::newRow("short text padded with zeros") << "12AB" << Hex("AB12000000000000");
        QTest::newRow("sixteen digits, pairs from the right") << "8877665544332211" << Hex("1122334455667788");
        QTest::newRow("lower case") << "00000000deadbeef" << Hex("EFBEADDE00000000");
        // Empty text is accepted and gives eight zero bytes. That is different from the empty
        // array in the rows below, which stands for a refusal.
        QTest::newRow("empty is zero") << "" << Hex("0000000000000000");
        QTest::newRow("letter in a pair") << "12G4" << QByteArray();
        QTest::newRow("blank inside") << "12 4" << QByteArray();
        QTest::newRow("seventeen digits") << "11111111111111111" << QByteArray();
    }
    void uidBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const std::optional<QByteArray> got = UidBytes(text);
        // An empty expected array means that UidBytes must return no value. This works as a marker
        // because an accepted UID has eight bytes, even when its text is empty.
        QCOMPARE(got.has_value(), !bytes.isEmpty());
        if (got) {
            QCOMPARE(*got, bytes);
            // The way back gives sixteen upper-case digits whatever was typed, so the input is
            // brought to that form before comparing: "12AB" has to come back as
            // "00000000000012AB".
            QCOMPARE(UidText(reinterpret_cast<const quint8*>(got->constData())), text.toUpper().rightJustified(16, '0'));
        }
    }

    // TemplateBytes is lenient where UidBytes refuses: bad pairs, odd lengths and texts that are
    // too short or too long still give exactly count bytes. A caller therefore cannot tell from
    // the result that the text was damaged.
    void templateBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty text: zeros") << "" << 4 << Hex("00000000");
        // 01 and 02 are whole pairs, the single A is read as 0A and not as A0, and the fourth byte
        // is filled with zero.
        QTest::newRow("lone last digit read by itself") << "0102A" << 4 << Hex("01020A00");
        QTest::newRow("bad pair gives zero, others kept") << "01ZZ03" << 3 << Hex("010003");
        QTest::newRow("longer text cut") << "0102030405" << 2 << Hex("0102");
        QTest::newRow("lower case") << "abCD" << 2 << Hex("ABCD");
    }
    void templateBytes()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QByteArray, bytes);
        QCOMPARE(TemplateBytes(text, count), bytes);
    }

    // A finger request has a two-byte operation, a four-byte finger number and a two-byte mode,
    // high byte first, with the UID after them if there is one. Enrolling finger 300 as normal
    // gives 0001, 0000012C and 0001. A template read request has another form: the four-byte
    // number and four zero bytes.
    void fingerRequests()
    {
        QCOMPARE(FingerRequest(FingerOp::Enrol, 300, FingerNormal), Hex("000100000" "12C0001"));
        QCOMPARE(FingerReadyRequest(), Hex("0000000000010001"));
        QCOMPARE(FingerDeleteAllRequest(), Hex("0005000000010000"));
        QCOMPARE(FingerRequest(FingerOp::LinkUid, 2, FingerDuress, *UidBytes(QStringLiteral("12AB"))),
                 Hex("0003000000020002AB12000000000000"));
        QCOMPARE(TemplateReadRequest(0x01020304), Hex("0102030400000000"));
    }

    // Both record lengths share the sixteen-byte head, which leaves 520 - 16 = 504 or 400 - 16 =
    // 384 bytes of template.
    void templateRecord_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("520") << 520;
        QTest::newRow("400 (SFM)") << 400;
    }
    void templateRecord()
    {
        QFETCH(int, size);
        QByteArray r(size, '\0');
        // The head holds the finger number in bytes 0 to 3 (7), the mode in bytes 4 and 5 (2,
        // duress), two zero bytes, and the UID in bytes 8 to 15. The UID is stored lowest byte
        // first, so 11 22 up to 88 is read as 8877665544332211.
        r.replace(0, 16, Hex("0000000700020000" "1122334455667788"));
        // Running values make a shifted or dropped byte show up in the comparison. They wrap round
        // after 255, so the template holds high bytes as well as low ones.
        for (int i = 16; i < size; ++i) r[i] = char(i);
        const auto e = DecodeTemplateRecord(reinterpret_cast<const quint8*>(r.constData()), size);
        QVERIFY(e);
        QCOMPARE(e->uid, QStringLiteral("8877665544332211"));
        QVERIFY(e->duress);
        QCOMPARE(e->sfm, size == 400);
        QCOMPARE(e->templateText, QString::fromLatin1(r.mid(16).toHex().toUpper()));   // upper-case pairs, as stored
        TemplateEntry back = *e;
        // The number is set by hand because the checks above do not cover what decoding leaves in
        // this field. The rebuilt record must then equal the original in content and in length, so
        // the sfm flag has to bring back the 400-byte form.
        back.finger = 7;
        QCOMPARE(*BuildTemplateRecord(back), r);
        // Any other length is no record; a UID that is not hexadecimal builds none.
        QVERIFY(!DecodeTemplateRecord(reinterpret_cast<const quint8*>(r.constData()), size - 1));
        back.uid = QStringLiteral("12X4");
        QVERIFY(!BuildTemplateRecord(back));
    }

    // A default entry has no UID and no template text, and still builds a full record, because
    // empty text counts as zeros in both. The mode is 0001, a normal finger, and the length is the
    // 520-byte form.
    void emptyTemplateWritesZeros()
    {
        TemplateEntry e;
        e.finger = 1;
        const QByteArray r = *BuildTemplateRecord(e);
        QCOMPARE(r.size(), 520);
        QCOMPARE(r.mid(4, 2), Hex("0001"));
        QCOMPARE(r.mid(16), QByteArray(504, '\0'));
    }

    // ---- the emulated reader ----

    void readerCommands()
    {
        // The commands build on each other: finger 5 is enrolled first, then linked to a UID, read
        // back, and deleted at the end. In these calls SendCommand returns 1 for a command the
        // reader carried out and 0 for one it did not.
        auto link = Connect(a_);
        QVERIFY(link);
        QCOMPARE(CheckFingerReady(*link), FingerReady::Ready);
        QCOMPARE(link->SendCommand(CmdFinger, FingerRequest(FingerOp::Enrol, 5, FingerDuress)), quint8(1));
        QCOMPARE(link->ReplyDataLength, quint16(16));
        const QByteArray uid = *UidBytes(QStringLiteral("00000000000012AB"));
        QCOMPARE(link->SendCommand(CmdFinger, FingerRequest(FingerOp::LinkUid, 5, FingerNormal, uid)), quint8(1));
        QCOMPARE(link->SendCommand(CmdFinger, FingerRequest(FingerOp::ReadUid, 5, 0)), quint8(1));
        // The comparison starts at byte 7, the place of the mode's low byte in a request, and
        // expects 01 and then the UID. The request sent 0 as its mode, so the 01 is no echo of it;
        // it is the value of FingerNormal, with which the finger was linked after being enrolled
        // as duress.
        QCOMPARE(Reply(*link).mid(7), Hex("01") + uid);
        QCOMPARE(link->SendCommand(CmdFingerTemplate, TemplateReadRequest(5), 1000), quint8(1));
        QCOMPARE(link->ReplyDataLength, quint16(520));
        // Facility code: written and read back.
        QByteArray facility = *UidBytes(QStringLiteral("0102030405060708")) + QByteArray(8, '\0');
        // The same command both writes and reads the facility code: with sixteen bytes of data it
        // stores them, and with no data, as on the next line, it returns what is stored.
        QCOMPARE(link->SendCommand(CmdFingerFacility, facility), quint8(1));
        QCOMPARE(link->SendCommand(CmdFingerFacility, QByteArray()), quint8(1));
        QCOMPARE(Reply(*link), facility);
        QCOMPARE(link->SendCommand(CmdFinger, FingerRequest(FingerOp::DeleteOne, 5, 0)), quint8(1));
        // The template read is the proof of the deletion: the same request that gave 520 bytes
        // above now returns 0.
        QCOMPARE(link->SendCommand(CmdFingerTemplate, TemplateReadRequest(5), 1000), quint8(0));
    }

    void readerFaults()
    {
        auto link = Connect(a_);
        QVERIFY(link);
        a_.Control(QStringLiteral("finger ready off"));
        // NotReady means that the reader answered and said so. While it is in this state, the
        // enrolment on the next line is turned down as well.
        QCOMPARE(CheckFingerReady(*link), FingerReady::NotReady);
        QCOMPARE(link->SendCommand(CmdFinger, FingerRequest(FingerOp::Enrol, 1, FingerNormal)), quint8(0));
        a_.Control(QStringLiteral("finger ready on"));
        a_.Control(QStringLiteral("finger fault refuse"));
        // A reader that refuses the command is reported as NoAnswer, not as NotReady, although a
        // reply did arrive: the top four bits of its flags hold 4, which the next line checks.
        QCOMPARE(CheckFingerReady(*link), FingerReady::NoAnswer);
        QCOMPARE(link->ReplyFlags & 0xF000, 0x4000);
        a_.Control(QStringLiteral("finger fault silent"));
        QCOMPARE(link->SendCommand(CmdFinger, FingerReadyRequest(), 300), quint8(0));
        // Silence also leaves the reply length at zero, so a caller that looks at the data after a
        // failed command does not find the bytes of an earlier one.
        QCOMPARE(link->ReplyDataLength, quint16(0));
    }

    // ---- templates between readers and the database ----

    void roundTrip_data() { AddEngineRows(); }
    void roundTrip()
    {
        WORKING_DATABASE(db);
        // Creates the CardData rows that the database does not have yet, as free slots with a card
        // ID of sixteen zeros. It has to come before the UPDATE below, which would change nothing
        // if slot 1 did not exist.
        repo::FillMissingCardSlots(db.conn);
        db.Exec({QStringLiteral("UPDATE CardData SET CardID = '00000000000000C1', HolderNo = '55' WHERE CardNo = 1"),
                 QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('55', 'Ann', '2', 1)")});
        const QByteArray known = FingerRecord(2, "00000000000000c1", false);
        const QByteArray unknown = FingerRecord(4, "00000000000000D9", true);
        Put(a_, 2, known);
        Put(a_, 4, unknown);
        Put(a_, 6, FingerRecord(6, "00000000000000E1", false, 400));

        auto link = Connect(a_);
        QVERIFY(link);
        QList<TemplateEntry> seen;
        FingerTransferHooks hooks;
        // The entries are copied into the list because the hook receives a reference. The hook
        // also sees the 400-byte record, which is not stored, so the list follows the read count
        // and not the stored count.
        hooks.recordRead = [&](const TemplateEntry& e) { seen << e; };
        const FingerTransferResult in = CopyTemplatesToDatabase(*link, db.conn, 1, 7, 1000, hooks);
        // range counts the finger numbers asked for, read the records found. Numbers 1, 3, 5 and 7
        // hold nothing, which is neither a failure nor a missing answer, so the run is still
        // complete. The three records add up as 2 stored, 0 failed and 1 SFM.
        QCOMPARE(in.range, 7);
        QCOMPARE(in.read, 3);
        QCOMPARE(in.stored, 2);
        QCOMPARE(in.failed, 0);   // the 400-byte record is read and shown, never stored: no failure
        QCOMPARE(in.sfm, 1);
        QCOMPARE(in.noAnswer, 0);
        QVERIFY(in.Complete());
        QCOMPARE(seen.size(), 3);
        QVERIFY(seen[2].sfm);
        QCOMPARE(TemplatesToDatabaseText(in), QStringLiteral("Templates read: 3 of 7, stored: 2, failed: 0. "
                                                             "400-byte (SFM) records shown but not stored: 1."));

        // The known card keeps its holder; the unknown one took slot 2 with a new holder.
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderNo FROM FingerDataV2 WHERE FingerNo = 2")).toString(), QStringLiteral("55"));
        // The new holder takes the number of its card slot when that number is free. Slot 1 is in
        // use, so the unknown card goes to slot 2 and gets holder 2, named Import-2, in the
        // imported department 1.
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderNo FROM FingerDataV2 WHERE FingerNo = 4")).toString(), QStringLiteral("2"));
        QCOMPARE(db.Value(QStringLiteral("SELECT DuressFinger FROM FingerDataV2 WHERE FingerNo = 4")).toString(), QStringLiteral("1"));
        QCOMPARE(db.Value(QStringLiteral("SELECT CardID FROM CardData WHERE CardNo = 2")).toString(), QStringLiteral("00000000000000D9"));
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderName FROM HolderData WHERE HolderNo = '2'")).toString(), QStringLiteral("Import-2"));
        QCOMPARE(db.Value(QStringLiteral("SELECT DepartmentName FROM DepartmentData WHERE DepartmentNo = '1'")).toString(),
                 QStringLiteral("DELK Dept.(Imported)"));

        // Department 1 (the import) sends finger 4 only; "All" the selected rows.
        b_.Control(QStringLiteral("finger put 9 ") + QString::fromLatin1(FingerRecord(9, "1", false).toHex()));
        QCOMPARE(TemplatesToSend(db.conn, QStringLiteral("1")).Count(), 1);
        db.Exec({QStringLiteral("UPDATE FingerDataV2 SET Selected = 1")});
        TemplatesToSend rows(db.conn, QStringLiteral("All"));
        QCOMPARE(rows.Count(), 2);
        auto linkB = Connect(b_);
        QVERIFY(linkB);
        // The device run first clears the reader's templates and then writes the rows, marking
        // each confirmed one as finished in the database. That is why template 9, put there above,
        // must be gone and two rows must carry Finished = 1 at the end.
        const FingerTransferResult out = CopyTemplatesToDevice(*linkB, db.conn, rows, 1000, NoPauses());
        QCOMPARE(out.stored, 2);
        QCOMPARE(out.failed, 0);
        // Byte for byte on the second reader; its old template 9 was cleared.
        QCOMPARE(Get(b_, 2), known);
        QCOMPARE(Get(b_, 4), unknown);
        QCOMPARE(Get(b_, 9), QByteArray());
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2 WHERE Finished = 1")).toInt(), 2);
    }

    // A new holder never takes the number of an unrelated holder; no free
    // slot skips the record and counts it.
    void newCardMends_data() { AddEngineRows(); }
    void newCardMends()
    {
        WORKING_DATABASE(db);
        repo::FillMissingCardSlots(db.conn);
        // Occupies slots 1 to 16, so that 17 is the first free slot, and gives the numbers 17 and
        // 18 to holders who have nothing to do with any slot.
        db.Exec({QStringLiteral("UPDATE CardData SET CardID = 'F0000000000000' || CAST(CardNo AS VARCHAR(8)) "
                                "WHERE CardNo < 17"),
                 QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('17', 'Bob', '3', 1)"),
                 QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('18', 'Cy', '3', 1)")});
        // Slot 17 would suggest holder 17, but 17 and 18 are taken, so the search goes on to 19.
        // The slot number and the holder number differ from here on, and code must not derive one
        // from the other.
        QCOMPARE(repo::AdoptCardForTemplate(db.conn, QStringLiteral("00000000000000AA")), std::optional<QString>(QStringLiteral("19")));
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderNo FROM CardData WHERE CardNo = 17")).toString(), QStringLiteral("19"));
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderName FROM HolderData WHERE HolderNo = '17'")).toString(), QStringLiteral("Bob"));

        // Fills the remaining free slots. Adding 100000 gives the numbers an equal width and keeps
        // the IDs distinct: slot 18 becomes E0000000100018. The WHERE clause leaves alone the
        // slots that already hold a card, among them slot 17 with card AA.
        db.Exec({QStringLiteral("UPDATE CardData SET CardID = 'E0000000' || CAST(CardNo + 100000 AS VARCHAR(8)) "
                                "WHERE CardID = '0000000000000000'")});
        Put(a_, 1, FingerRecord(1, "00000000000000BB", false));
        Put(a_, 3, FingerRecord(3, "00000000000000AA", false));
        auto link = Connect(a_);
        QVERIFY(link);
        const FingerTransferResult r = CopyTemplatesToDatabase(*link, db.conn, 1, 3, 1000, NoPauses());
        QCOMPARE(r.read, 2);
        QCOMPARE(r.stored, 1);
        // Card BB finds no slot and fails, while card AA already has slot 17 and is stored under
        // holder 19. noSlot gives the reason for a failure and is contained in failed, so the sum
        // is 1 stored + 1 failed = 2 read.
        QCOMPARE(r.failed, 1);
        QCOMPARE(r.noSlot, 1);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), 1);
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderNo FROM FingerDataV2 WHERE FingerNo = 3")).toString(), QStringLiteral("19"));
    }

    // Which holder a template goes to: a card a slot holds in another form
    // (lower case, without its leading zeros), the same unknown card twice in
    // one run, a card of sixteen zeros, filed without a holder, and a second
    // unknown card, which takes the next free slot and a holder of its own.
    void filedUnderTheCardsHolder_data() { AddEngineRows(); }
    void filedUnderTheCardsHolder()
    {
        WORKING_DATABASE(db);
        repo::FillMissingCardSlots(db.conn);
        // The slot names holder 0042, but no HolderData row is made for it. The template must take
        // the number from the slot as it stands, leading zeros included.
        db.Exec({QStringLiteral("UPDATE CardData SET CardID = '1a2b3c4d', HolderNo = '0042' WHERE CardNo = 1")});
        Put(a_, 1, FingerRecord(1, "000000001A2B3C4D", false));
        Put(a_, 2, FingerRecord(2, "00000000000000D9", false));
        Put(a_, 3, FingerRecord(3, "00000000000000d9", true));
        Put(a_, 4, FingerRecord(4, "0000000000000000", false));
        Put(a_, 5, FingerRecord(5, "00000000000000E7", false));   // a second unknown card takes the next free slot
        auto link = Connect(a_);
        QVERIFY(link);
        const FingerTransferResult r = CopyTemplatesToDatabase(*link, db.conn, 1, 5, 1000, NoPauses());
        QCOMPARE(r.stored, 5);
        // A NULL holder and an empty one both come back as an empty string here, so the check for
        // finger 4 shows that it has no holder but not which of the two is stored.
        const auto holderOf = [&](int finger) {
            return db.Value(QStringLiteral("SELECT HolderNo FROM FingerDataV2 WHERE FingerNo = ?"), {finger}).toString();
        };
        QCOMPARE(holderOf(1), QStringLiteral("0042"));
        QCOMPARE(holderOf(2), QStringLiteral("2"));
        QCOMPARE(holderOf(3), QStringLiteral("2"));
        QCOMPARE(holderOf(4), QString());
        QCOMPARE(holderOf(5), QStringLiteral("3"));
        // The two holders are 2 and 3, made for cards D9 and E7. Holder 0042 is named by its slot
        // alone and gets no row. The three occupied slots counted next are those of 1a2b3c4d, D9
        // and E7: the repeated card and the zero card took none.
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM HolderData")).toInt(), 2);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID <> '0000000000000000'")).toInt(), 3);
        const auto slot = [&](int cardNo) {
            return db.Value(QStringLiteral("SELECT CardID || ' ' || HolderNo FROM CardData WHERE CardNo = ?"), {cardNo}).toString();
        };
        QCOMPARE(slot(2), QStringLiteral("00000000000000D9 2"));
        QCOMPARE(slot(3), QStringLiteral("00000000000000E7 3"));
        // The batch kept its savepoint journals in memory; the connection's
        // large sorts go to files again, the file keeps its write-ahead log,
        // and no rollback journal is left.
        if (db.conn.engine() == Engine::SQLite) {
            QCOMPARE(db.Value(QStringLiteral("PRAGMA temp_store")).toInt(), 0);
            QCOMPARE(db.Value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
            QVERIFY(!QFile::exists(db.conn.Target().path + QStringLiteral("-journal")));
        }
    }

    // The filer read the tables at its first template; another program
    // (a second connection) then takes the next free slot and stores a card
    // with its holder. The filer writes no card over that slot, files the
    // template of that card under its holder, and takes no second slot.
    void filerFollowsAnotherProgram_data() { AddEngineRows(); }
    void filerFollowsAnotherProgram()
    {
        WORKING_DATABASE(db);
        // With just four slots the outcome is fixed: A1 takes slot 1, the other program takes 2
        // and 3, and D4 needs the last one. A slot wrongly spent on card C3 would show up at once.
        for (int n = 1; n <= 4; ++n)
            db.conn.Execute(QStringLiteral("INSERT INTO CardData (CardNo, CardID, CardFlag) VALUES (?, ?, '0')"),
                            {n, QString::fromLatin1(EmptyCardID)});
        repo::TemplateFiler filer(db.conn);
        // The holder field is left empty because finding or making the holder is the filer's work.
        // The template text differs by finger number and is no real template.
        const auto file = [&](int finger, const char* card) {
            return filer.File({finger, QString(), QLatin1String(card), QStringLiteral("T%1").arg(finger), false});
        };
        db.conn.BeginTransaction();
        QCOMPARE(file(1, "00000000000000A1"), repo::FileResult::Stored);
        db.conn.Commit();
        // Committed() is called after the transaction has been committed, not before: the filer
        // keeps what it knows about the tables from one batch to the next, and this call tells it
        // that the batch is now in the database.
        filer.Committed();

        // The other program works between two transactions of the filer. SQLite admits one writer
        // at a time, so its writes could not go through while the filer's transaction was open.
        TConnection other("programB");
        other.SetTarget(db.conn.Target());
        // PlaceCard takes the first free slot, number 2, and stores the short ID "B2" padded to
        // sixteen digits. It names no holder.
        QCOMPARE(repo::PlaceCard(other, QStringLiteral("B2")).cardNo, 2);
        other.Execute(QStringLiteral("UPDATE CardData SET CardID = '00000000000000C3', HolderNo = '77', CardFlag = '1' WHERE CardNo = 3"));
        other.Execute(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('77', 'Cy', '1', 1)"));
        other.Close();

        db.conn.BeginTransaction();
        // Slots 2 and 3 were free when the filer first read them. It has to notice that they are
        // taken now and move on to slot 4, whose number also becomes the holder's.
        QCOMPARE(file(2, "00000000000000D4"), repo::FileResult::Stored);
        QCOMPARE(file(3, "00000000000000c3"), repo::FileResult::Stored);
        db.conn.Commit();
        filer.Committed();
        const auto slot = [&](int cardNo) {
            return db.Value(QStringLiteral("SELECT CardID || '/' || HolderNo FROM CardData WHERE CardNo = ?"), {cardNo}).toString();
        };
        // In SQL, joining text with NULL gives NULL, so the trailing slash shows that the slot of
        // B2 has an empty holder number and not a NULL one.
        QCOMPARE(slot(2), QStringLiteral("00000000000000B2/"));
        QCOMPARE(slot(3), QStringLiteral("00000000000000C3/77"));
        QCOMPARE(slot(4), QStringLiteral("00000000000000D4/4"));
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderNo FROM FingerDataV2 WHERE FingerNo = 2")).toString(), QStringLiteral("4"));
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderNo FROM FingerDataV2 WHERE FingerNo = 3")).toString(), QStringLiteral("77"));
    }

    // A card id of zero marks a free slot and is no card: the template is
    // filed without card or holder whatever the slots hold (a free slot that
    // still names a holder, a slot holding zero as typed, no free slot at
    // all), takes no slot and is named in the summary.
    void zeroCardIsNoCard_data()
    {
        // The test body reads just the fixture; this column chooses the engine. The rows are built
        // by hand instead of with AddEngineRows so that the three fixtures run on both engines,
        // six rows in all.
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("fixture");
        const QList<std::pair<const char*, const char*>> fixtures = {
            {"free slot naming a holder", "UPDATE CardData SET HolderNo = '0042' WHERE CardNo = 1"},
            {"slot holding zero as typed", "UPDATE CardData SET CardID = '00', HolderNo = '0042', CardFlag = '1' WHERE CardNo = 1"},
            {"no free slot", "UPDATE CardData SET CardID = 'F' || CAST(CardNo AS VARCHAR(8)), HolderNo = '0042'"},
        };
        for (bool pg : {false, true})
            for (const auto& [name, sql] : fixtures)
                QTest::newRow(qPrintable(QString::fromLatin1(name) + (pg ? QStringLiteral(", postgres") : QString())))
                    << pg << QString::fromLatin1(sql);
    }
    void zeroCardIsNoCard()
    {
        QFETCH(QString, fixture);
        WORKING_DATABASE(db);
        repo::FillMissingCardSlots(db.conn);
        db.Exec({QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('0042', 'Ann', '2', 1)"),
                 fixture});
        // The number to keep depends on the fixture: 0 for the first, 1 for the second, since '00'
        // is not equal to sixteen zeros as text, and the full number of slots for the third. Hence
        // the comparison before and after instead of a fixed value.
        const QVariant cardsBefore = db.Value(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID <> '0000000000000000'"));
        Put(a_, 1, FingerRecord(1, "0000000000000000", false));
        auto link = Connect(a_);
        QVERIFY(link);
        const FingerTransferResult r = CopyTemplatesToDatabase(*link, db.conn, 1, 1, 1000, NoPauses());
        QCOMPARE(r.stored, 1);
        QCOMPARE(r.failed, 0);
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderNo FROM FingerDataV2 WHERE FingerNo = 1")).toString(), QString());
        // noCard describes templates that were stored, so it is contained in stored and does not
        // count as a failure.
        QCOMPARE(r.noCard, 1);
        QCOMPARE(db.Value(QStringLiteral("SELECT CardID FROM FingerDataV2 WHERE FingerNo = 1")).toString(),
                 QStringLiteral("0000000000000000"));
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID <> '0000000000000000'")), cardsBefore);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM HolderData")).toInt(), 1);
        TDataSet view(&db.conn, "adoFingerData");
        repo::OpenFingerView(view);
        QCOMPARE(view.HeldRows(), 0);
        QCOMPARE(TemplatesToDatabaseText(r),
                 QStringLiteral("Templates read: 1 of 1, stored: 1, failed: 0. 1 of them carry card ID zero, a finger linked "
                                "to no card: stored without card or holder, so the fingerprint view does not list them."));
    }

    // The templates of a run go in batched transactions: one the database
    // refuses loses only itself, with the card slot and holder made for it.
    void refusedTemplateLosesOnlyItself_data() { AddEngineRows(); }
    void refusedTemplateLosesOnlyItself()
    {
        WORKING_DATABASE(db);
        repo::FillMissingCardSlots(db.conn);
        // The engines differ after a refused statement. RAISE(ABORT) in SQLite undoes that
        // statement and leaves the transaction open, while PostgreSQL accepts nothing more in the
        // transaction until it is rolled back, at least to a savepoint. The outcome checked below
        // has to be the same on both.
        if (db.conn.engine() == Engine::PostgreSQL)
            db.Exec({QStringLiteral("ALTER TABLE FingerDataV2 ADD CONSTRAINT no_three CHECK (FingerNo <> 3)")});
        else
            db.Exec({QStringLiteral("CREATE TRIGGER no_three BEFORE INSERT ON FingerDataV2 WHEN NEW.FingerNo = 3 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        // The prefix has fifteen characters and the number adds the sixteenth, so this way of
        // making card IDs works for single digits, here F1, F3 and F5.
        for (quint32 n : {1u, 3u, 5u}) Put(a_, n, FingerRecord(n, QByteArray("00000000000000F" + QByteArray::number(n)).constData(), false));
        auto link = Connect(a_);
        QVERIFY(link);
        const FingerTransferResult r = CopyTemplatesToDatabase(*link, db.conn, 1, 5, 1000, NoPauses());
        QCOMPARE(r.read, 3);
        QCOMPARE(r.stored, 2);
        QCOMPARE(r.failed, 1);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), 2);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID = '00000000000000F3'")).toInt(), 0);
        // Card F3 had been given slot 2 and holder 2 before its template was refused. Since both
        // were undone, card F5 gets them; holder 3 here would mean that the refused template had
        // left something behind.
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderNo FROM FingerDataV2 WHERE FingerNo = 5")).toString(), QStringLiteral("2"));
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM HolderData")).toInt(), 2);
    }

    // A refusal at any of a template's writes (its card slot, its new holder,
    // the template itself) leaves out that template alone, whatever the
    // templates before it in the same batch were: a new card, a stored
    // template written over on a known card, a template without a card.
    void refusalAtAnyWriteLosesOnlyItsTemplate_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("slot") << "BEFORE UPDATE ON CardData WHEN NEW.CardID = '00000000000000F3'";
        // The condition finds card F3 through its slot, so it fires when the slot has been written
        // with its holder number before the holder is inserted. With the two writes in the other
        // order this row would refuse nothing.
        QTest::newRow("holder") << "BEFORE INSERT ON HolderData WHEN EXISTS (SELECT 1 FROM CardData WHERE "
                                   "HolderNo = NEW.HolderNo AND CardID = '00000000000000F3')";
        QTest::newRow("template") << "BEFORE INSERT ON FingerDataV2 WHEN NEW.FingerNo = 3";
    }
    void refusalAtAnyWriteLosesOnlyItsTemplate()
    {
        QFETCH(QString, trigger);
        // Runs on SQLite alone, because the triggers use RAISE and the checks below use
        // GROUP_CONCAT.
        WorkingDatabase db(false);
        repo::FillMissingCardSlots(db.conn);
        // Card F2 is known in slot 1, with holder H2 and an old, unselected template. The run
        // therefore meets a new card (1), a template to write over (2), the refused one (3) and a
        // template without a card (4), in this order and in one batch.
        db.Exec({QStringLiteral("UPDATE CardData SET CardID = '00000000000000F2', HolderNo = 'H2' WHERE CardNo = 1"),
                 QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H2', 'Two')"),
                 QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, FingerTemplate, DuressFinger, Selected) "
                                "VALUES (2, 'H2', '00000000000000F2', 'OLD', '0', 0)"),
                 QStringLiteral("CREATE TRIGGER refuse_three ") + trigger + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        for (quint32 n : {1u, 2u, 3u}) Put(a_, n, FingerRecord(n, QByteArray("00000000000000F" + QByteArray::number(n)).constData(), false));
        Put(a_, 4, FingerRecord(4, "0000000000000000", false));
        auto link = Connect(a_);
        QVERIFY(link);
        const FingerTransferResult r = CopyTemplatesToDatabase(*link, db.conn, 1, 4, 1000, NoPauses());
        QCOMPARE(r.stored, 3);
        QCOMPARE(r.failed, 1);
        QCOMPARE(r.noCard, 1);
        // Each item is finger, holder and selection. Finger 1 got slot 2 and holder 2 because slot
        // 1 was in use, finger 2 kept H2 and went from unselected to selected, and finger 3 is
        // absent. Finger 4 shows an empty holder; a NULL would have removed its whole item from
        // the list.
        QCOMPARE(db.Value(QStringLiteral("SELECT GROUP_CONCAT(FingerNo || ':' || HolderNo || ':' || Selected, ' ') FROM "
                                         "(SELECT * FROM FingerDataV2 ORDER BY FingerNo)")).toString(),
                 QStringLiteral("1:2:1 2:H2:1 4::1"));
        QVERIFY(db.Value(QStringLiteral("SELECT FingerTemplate FROM FingerDataV2 WHERE FingerNo = 2")).toString() != QLatin1String("OLD"));
        // Slot 3 is where card F3 would have gone. It must be free again in each data row, even
        // where the refusal came after the slot had been written.
        QCOMPARE(db.Value(QStringLiteral("SELECT GROUP_CONCAT(CardNo || ':' || CardID, ' ') FROM (SELECT * FROM CardData "
                                         "WHERE CardNo <= 3 ORDER BY CardNo)")).toString(),
                 QStringLiteral("1:00000000000000F2 2:00000000000000F1 3:0000000000000000"));
        QCOMPARE(db.Value(QStringLiteral("SELECT GROUP_CONCAT(HolderNo, ' ') FROM (SELECT * FROM HolderData ORDER BY HolderNo)")).toString(),
                 QStringLiteral("2 H2"));
    }

    // Answers of a size no template record has are counted and named in the
    // report (number and size); the records around them are stored.
    void unreadableRecordsAreNamed()
    {
        WorkingDatabase db(false);
        repo::FillMissingCardSlots(db.conn);
        Put(a_, 1, FingerRecord(1, "00000000000000A1", false));
        Put(a_, 7, FingerRecord(7, "00000000000000A7", false));
        // The sizes go to finger numbers 2 to 6, between two good records. 519 and 521 lie one
        // byte on either side of a valid length. The 0 is a record without bytes, which is
        // reported, unlike number 8, which holds no record and is passed over.
        const int sizes[] = {0, 16, 519, 521, 1000};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(a_.Control(QStringLiteral("finger raw %1 %2").arg(i + 2).arg(QString::fromLatin1(QByteArray(sizes[i], '\x11').toHex()))),
                     QStringLiteral("OK"));
        auto link = Connect(a_);
        QVERIFY(link);
        const FingerTransferResult r = CopyTemplatesToDatabase(*link, db.conn, 1, 8, 1000, NoPauses());
        QCOMPARE(r.read, 2);
        QCOMPARE(r.stored, 2);
        QCOMPARE(r.unreadable, 5);
        // Nothing failed to be stored, yet the run is not complete: unreadable records are counted
        // apart from failed and are enough to make Complete() false.
        QVERIFY(!r.Complete());
        QCOMPARE(TemplatesToDatabaseText(r),
                 QStringLiteral("Templates read: 2 of 8, stored: 2, failed: 0. Records that could not be read: 5 (number 2: "
                                "0 bytes, number 3: 16 bytes, number 4: 519 bytes, number 5: 521 bytes, number 6: 1000 bytes)."));
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), 2);
    }

    // The database itself failing half way (a full disk takes the whole open
    // transaction): the run ends there with the program's own sentence, the
    // counts say what is kept, and the engine's text follows.
    void databaseFailsHalfWay()
    {
        WorkingDatabase db(false);
        repo::FillMissingCardSlots(db.conn);
        // RAISE(ROLLBACK) ends the whole transaction, unlike the RAISE(ABORT) used for a refused
        // row. The savepoints inside it are gone too, so the run cannot go on with the next record
        // as it does after a refusal.
        db.Exec({QStringLiteral("CREATE TRIGGER full_disk BEFORE INSERT ON FingerDataV2 WHEN NEW.FingerNo = 4 "
                                "BEGIN SELECT RAISE(ROLLBACK, 'database or disk is full'); END")});
        for (quint32 n = 1; n <= 7; ++n) Put(a_, n, FingerRecord(n, QByteArray("00000000000000B" + QByteArray::number(n)).constData(), false));
        auto link = Connect(a_);
        QVERIFY(link);
        // The answer is "OK " and a number, and the difference of two readings counts the reader
        // requests between them. It comes to one request for each of the finger numbers 1 to 4, so
        // control commands are not part of the count.
        const int before = a_.Control(QStringLiteral("requests")).mid(3).toInt();
        const FingerTransferResult r = CopyTemplatesToDatabase(*link, db.conn, 1, 7, 1000, NoPauses());
        QCOMPARE(a_.Control(QStringLiteral("requests")).mid(3).toInt() - before, 4);   // nothing read after the failure
        QCOMPARE(r.read, 4);
        QCOMPARE(r.stored, 0);   // the batch with 1 to 3 went with the transaction
        // Fingers 1 to 3 had been filed without an error but were lost with the transaction, so
        // they move from stored to failed and join finger 4.
        QCOMPARE(r.failed, 4);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), 0);
        const QString text = TemplatesToDatabaseText(r);
        const QString own = QStringLiteral("Templates read: 4 of 7, stored: 0, failed: 4. The database failed while storing "
                                           "finger number 4, so the download stopped there; the templates counted as stored "
                                           "are kept. Finger numbers 5 to 7 were not read.\n");
        QVERIFY2(text.startsWith(own) && text.contains(QStringLiteral("database or disk is full")), qPrintable(text));
    }

    // A real nearly full disk: SQLite keeps a batch's new pages until its
    // commit, which the disk refuses. The download stops there, at the first
    // refused write, with the program's sentence and the system's reason;
    // the count of stored templates is what the database holds.
    void databaseOnANearlyFullDisk()
    {
        SMALL_DISK(disk, 4 << 20);
        WorkingDatabase db(false, disk.Path());
        repo::FillMissingCardSlots(db.conn);
        const int templates = 300;
        // The card IDs are distinct, from 00000000000b0001 upwards, so each template also needs a
        // card slot and a holder, which adds to what the batch has to write.
        for (quint32 n = 1; n <= quint32(templates); ++n)
            Put(a_, n, FingerRecord(n, QByteArray::number(0xB0000 + n, 16).rightJustified(16, '0').constData(), false, 520, int(n)));
        auto link = Connect(a_);
        QVERIFY(link);
        // The space is cut down after the tables and slots exist, so that the setup itself fits.
        // 300 templates of 504 bytes, stored as two digits a byte, come to 302400 characters, more
        // than the 196608 bytes left, so the run cannot finish.
        QVERIFY(disk.LeaveFree(192 * 1024));
        const int before = a_.Control(QStringLiteral("requests")).mid(3).toInt();
        const FingerTransferResult r = CopyTemplatesToDatabase(*link, db.conn, 1, templates, 1000, NoPauses());
        const int read = a_.Control(QStringLiteral("requests")).mid(3).toInt() - before;
        QVERIFY2(read < templates, qPrintable(QString::number(read)));   // stopped at the refusal
        // Each number asked for holds a record, so the records read must equal the requests made.
        // Together with the next two checks this ties the counts to the reader on one side and to
        // the database on the other.
        QCOMPARE(r.read, read);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), r.stored);
        QCOMPARE(r.stored + r.failed, r.read);
        const QString text = TemplatesToDatabaseText(r);
        const QString own = ModuleText(RowTemplatesDatabaseStop).arg(r.databaseStopAt);
        // Finger numbers start at 1, so a databaseStopAt above zero says that the database ended
        // the run, and at which finger.
        QVERIFY2(r.databaseStopAt > 0 && text.contains(own) && text.contains(QStringLiteral("database or disk is full")),
                 qPrintable(text));
    }

    // The view's sort: a column of the view, either way; anything else keeps the holder order.
    void viewSort_data() { AddEngineRows(); }
    void viewSort()
    {
        WORKING_DATABASE(db);
        // Finger 5 belongs to holder 1 and finger 9 to holder 2, so the default holder order puts
        // 5 first. Finger 5 is selected and 9 is not, so that sorting by Selected gives the
        // opposite order.
        db.Exec({QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('1', 'Ann', '2', 1)"),
                 QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('2', 'Bob', '3', 1)"),
                 QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, Selected, Finished) VALUES (5, '1', 'A', 1, 0)"),
                 QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, Selected, Finished) VALUES (9, '2', 'B', 0, 0)")});
        TDataSet q(&db.conn, "adoFingerData");
        // Opens the same data set again with another sort and returns the finger number of its
        // first row.
        const auto first = [&](const QString& sort) {
            repo::OpenFingerView(q, repo::FingerViewFilter::None, {}, sort);
            return q.FieldByName(QStringLiteral("FingerNo")).Value().toInt();
        };
        QCOMPARE(first(QStringLiteral("FingerNo DESC")), 9);
        QCOMPARE(first(QStringLiteral("FingerNo")), 5);
        // 9 comes first because 0 sorts before 1. An answer of 9 proves that the sort was applied,
        // while 5 would also be the result of the default order.
        QCOMPARE(first(QStringLiteral("Selected")), 9);
        QCOMPARE(first(QStringLiteral("HolderName DESC")), 9);
        // The text as a whole is not the name of a column, even though it begins with one, so the
        // view falls back to the holder order and finger 5 comes first.
        QCOMPARE(first(QStringLiteral("FingerNo; DROP TABLE FingerDataV2")), 5);
    }

    // Finger numbers already stored are updated in place and selected again;
    // a row whose card ID is no UID is not sent; a refused write stays unfinished.
    void updatesAndRefusals_data() { AddEngineRows(); }
    void updatesAndRefusals()
    {
        WORKING_DATABASE(db);
        db.Exec({QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('7', 'Dee', '3', 1)"),
                 QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, FingerTemplate, DuressFinger, Selected, Finished) "
                                "VALUES (1, '7', '00000000000000A1', '', '0', 0, 0)"),
                 QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, FingerTemplate, DuressFinger, Selected, Finished) "
                                "VALUES (2, '7', 'NOT-A-UID', 'ABCD', '1', 1, 0)")});
        // The row exists already, unselected and not marked as duress. The count of 1 on the next
        // line shows that it was changed in place, with both fields now set.
        repo::StoreFingerTemplate(db.conn, {1, QStringLiteral("7"), QStringLiteral("00000000000000A1"), QStringLiteral("0102"), true});
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2 WHERE FingerNo = 1 AND Selected = 1 AND DuressFinger = '1'")).toInt(), 1);

        TemplatesToSend rows(db.conn, QStringLiteral("3"));
        // A row with an unusable card ID still belongs to the list and is marked by uidValid. It
        // is counted as failed when the rows are sent, so the totals cover the rows the user
        // chose.
        QCOMPARE(rows.Count(), 2);
        QVERIFY(!rows.At(1).uidValid);
        auto link = Connect(a_);
        QVERIFY(link);
        FingerTransferResult r = CopyTemplatesToDevice(*link, db.conn, rows, 1000, NoPauses());
        QCOMPARE(r.stored, 1);
        QCOMPARE(r.failed, 1);
        QCOMPARE(Get(a_, 1).mid(16, 2), Hex("0102"));
        // Byte 5 is the low byte of the mode, and 2 stands for a duress finger. The template
        // itself starts at byte 16, as checked on the line above.
        QCOMPARE(Get(a_, 1).at(5), char(2));
        QCOMPARE(Get(a_, 2), QByteArray());

        // Finger 1 is marked as finished and finger 2 now holds NULL. The reset has to bring both
        // to 0, so it must not pass over NULL, which a condition such as Finished <> 0 would do.
        db.Exec({QStringLiteral("UPDATE FingerDataV2 SET Finished = NULL WHERE FingerNo = 2")});
        repo::ResetFingerFinished(db.conn);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2 WHERE Finished = 0")).toInt(), 2);
        a_.Control(QStringLiteral("finger fault refuse"));
        TemplatesToSend first({rows.At(0)});
        r = CopyTemplatesToDevice(*link, db.conn, first, 1000, NoPauses());
        QCOMPARE(r.stored, 0);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2 WHERE Finished = 1")).toInt(), 0);
    }

    // ---- ranges, silent readers and counts that add up ----

    void fingerRange_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("ok");
        QTest::newRow("the form's range") << "1" << "100" << true;
        QTest::newRow("blanks around") << " 7 " << " 9 " << true;
        // A range that ends before it starts is accepted and covers no finger number. Code that
        // uses the two values must not expect first to be at most last.
        QTest::newRow("ends before it starts: no number") << "5" << "3" << true;
        QTest::newRow("eight digits") << "1" << "99999999" << true;
        QTest::newRow("negative first") << "-2" << "5" << false;
        QTest::newRow("negative last") << "1" << "-1" << false;
        QTest::newRow("zero") << "0" << "5" << false;
        // Refused although QString::toInt would accept "+5": the fields take digits, with blanks
        // around them allowed, and nothing else.
        QTest::newRow("sign") << "+5" << "6" << false;
        QTest::newRow("nine digits") << "1" << "100000000" << false;
        // The second character is the letter O, not a zero.
        QTest::newRow("not a number") << "1" << "1O" << false;
        QTest::newRow("empty") << "" << "5" << false;
    }
    void fingerRange()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(bool, ok);
        const FingerRange r = ParseFingerRange(first, last);
        QCOMPARE(r.ok, ok);
        if (ok) QCOMPARE(std::pair(r.first, r.last), std::pair(first.trimmed().toInt(), last.trimmed().toInt()));
    }

    // No answer is counted; three numbers in a row without one end the run
    // and name where it stopped. A silence of two numbers is not an end.
    void silentReader_data()
    {
        QTest::addColumn<int>("silentFrom");   // the reader falls silent at this number
        QTest::addColumn<int>("silentUntil");  // and answers again from this one (0: never)
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("noAnswer");
        QTest::addColumn<QString>("text");
        // Numbers 6, 7 and 8 go unanswered and the third of them ends the run, so 5 records are
        // read and 9 to 30 are never asked for.
        QTest::newRow("silent after 5 records") << 6 << 0 << 5 << 3
            << "Templates read: 5 of 30, stored: 5, failed: 0. The reader did not answer 3 times. The reader did not "
               "answer finger numbers 6 to 8; the download stopped there. Finger numbers 9 to 30 were not read.";
        // The third silence falls on the last number. The run still counts as stopped, but the
        // sentence about numbers not read is left out because there are none.
        QTest::newRow("silent at the end") << 28 << 0 << 27 << 3
            << "Templates read: 27 of 30, stored: 27, failed: 0. The reader did not answer 3 times. The reader did not "
               "answer finger numbers 28 to 30; the download stopped there.";
        // Numbers 10 and 11 go unanswered and 12 answers again, so 30 - 2 = 28 records are read
        // and the run goes on to its end.
        QTest::newRow("two silent numbers") << 10 << 12 << 28 << 2
            << "Templates read: 28 of 30, stored: 28, failed: 0. The reader did not answer 2 times.";
    }
    void silentReader()
    {
        QFETCH(int, silentFrom);
        QFETCH(int, silentUntil);
        QFETCH(int, read);
        QFETCH(int, noAnswer);
        QFETCH(QString, text);
        WorkingDatabase db(false);
        repo::FillMissingCardSlots(db.conn);
        // The records share one card ID, so they need a single card slot and holder, and the run
        // depends on nothing but the reader's answers.
        for (quint32 n = 1; n <= 30; ++n) Put(a_, n, FingerRecord(n, "00000000000000C1", false));
        auto link = Connect(a_);
        QVERIFY(link);
        FingerTransferHooks hooks;
        // The progress hook is called before the number is requested, so a fault set here already
        // applies to number n. Finger numbers start at 1, which lets a silentUntil of 0 mean that
        // the reader stays silent.
        hooks.progress = [&](int n) {
            if (n == silentFrom) a_.Control(QStringLiteral("finger fault silent"));
            if (n == silentUntil) a_.Control(QStringLiteral("finger fault none"));
        };
        const FingerTransferResult r = CopyTemplatesToDatabase(*link, db.conn, 1, 30, 200, hooks);
        QCOMPARE(r.read, read);
        QCOMPARE(r.stored, read);
        QCOMPARE(r.noAnswer, noAnswer);
        QCOMPARE(r.silentStop, silentUntil == 0);
        // A missing answer makes the run incomplete even when it reached the last number, as in
        // the row with two silent numbers.
        QVERIFY(!r.Complete());
        QCOMPARE(TemplatesToDatabaseText(r), text);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), read);
    }

    // A reader that stops answering after the clear: nothing written, every
    // write counted as unanswered.
    void silentReaderOnUpload()
    {
        WorkingDatabase db(false);
        db.Exec({QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('7', 'Dee', '3', 1)")});
        for (int n = 1; n <= 3; ++n)
            db.Exec({QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, FingerTemplate, DuressFinger, "
                                    "Selected, Finished) VALUES (%1, '7', '00000000000000A1', '', '0', 1, 0)").arg(n)});
        // An old template on the reader makes the clearing visible: the count of 0 further down
        // shows both that it was removed and that nothing was written after it.
        Put(a_, 9, FingerRecord(9, "1", false));
        TemplatesToSend rows(db.conn, QStringLiteral("All"));
        auto link = Connect(a_);
        QVERIFY(link);
        // The reader answers one more request and is silent from then on. That one is the
        // clearing, which is the first thing the device run sends.
        a_.Control(QStringLiteral("finger fault silent after 1"));
        const FingerTransferResult r = CopyTemplatesToDevice(*link, db.conn, rows, 200, NoPauses());
        QCOMPARE(a_.Control(QStringLiteral("finger count")), QStringLiteral("OK 0"));
        QCOMPARE(r.stored, 0);
        // The three rows are counted in failed, and noAnswer says why. Adding the two would count
        // each row twice.
        QCOMPARE(r.failed, 3);
        QCOMPARE(r.noAnswer, 3);
        // Three rows in a row without an answer end the writing, here at the
        // last row; the reader had confirmed its clearing.
        QVERIFY(r.silentStop && r.cleared);
        QCOMPARE(TemplatesToDeviceText(r), QStringLiteral("Templates written: 0 of 3, failed: 3. The reader did not answer 3 times. "
                                                          "The reader did not answer templates 1 to 3 of 3, so the writing stopped "
                                                          "there. The reader's templates had been cleared before the writing, so it "
                                                          "now holds only the templates written. The card data were not sent."));
    }

    // A batch whose commit the database refuses (a deferred check on one of
    // its rows) loses every row of that batch and nothing else; the counts
    // say so and add up. To a reader, the records stay written and only
    // their marks are lost; a mark refused at once loses only itself.
    void failedBatchCommit_data() { AddEngineRows(); }
    void failedBatchCommit()
    {
        WORKING_DATABASE(db);
        repo::FillMissingCardSlots(db.conn);
        const bool pg = db.conn.engine() == Engine::PostgreSQL;
        // Refuses, at commit, a row of finger 3 that is stored or marked finished.
        if (pg) {
            // An ordinary trigger would refuse the row at once. As a deferred constraint trigger
            // it runs at commit, when the inserts of the batch have already succeeded and the run
            // has counted on them.
            db.Exec({QStringLiteral("CREATE FUNCTION refuse_three() RETURNS trigger AS $$ BEGIN "
                                    "IF NEW.FingerNo = 3 AND (TG_OP = 'INSERT' OR NEW.Finished = 1) THEN "
                                    "RAISE EXCEPTION 'refused at commit'; END IF; RETURN NULL; END $$ LANGUAGE plpgsql"),
                     QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_three AFTER INSERT OR UPDATE ON FingerDataV2 "
                                    "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_three()")});
        } else {
            db.Exec({QStringLiteral("PRAGMA foreign_keys = ON"),
                     QStringLiteral("CREATE TABLE refuse_parent (id INTEGER PRIMARY KEY)"),
                     QStringLiteral("CREATE TABLE refuse_child (id INTEGER REFERENCES refuse_parent (id) DEFERRABLE INITIALLY DEFERRED)"),
                     QStringLiteral("CREATE TRIGGER refuse_three AFTER INSERT ON FingerDataV2 WHEN NEW.FingerNo = 3 "
                                    "BEGIN INSERT INTO refuse_child VALUES (1); END"),
                     QStringLiteral("CREATE TRIGGER refuse_three_mark AFTER UPDATE ON FingerDataV2 "
                                    "WHEN NEW.FingerNo = 3 AND NEW.Finished = 1 BEGIN INSERT INTO refuse_child VALUES (1); END")});
        }
        // 210 records: the first batch (200) holds finger 3, the second does not.
        for (quint32 n = 1; n <= 210; ++n)
            Put(a_, n, FingerRecord(n, QStringLiteral("%1").arg(0xC000 + n, 16, 16, QLatin1Char('0')).toLatin1().constData(), false));
        Put(a_, 211, FingerRecord(211, "00000000000000E1", false, 400));
        auto link = Connect(a_);
        QVERIFY(link);
        const FingerTransferResult in = CopyTemplatesToDatabase(*link, db.conn, 1, 211, 1000, NoPauses());
        QCOMPARE(in.read, 211);
        QCOMPARE(in.stored, 10);
        // One bad row costs its whole batch: fingers 1 to 200 are failed, 201 to 210 are stored
        // and the 400-byte record is left out, which gives 200 + 10 + 1 = 211 read.
        QCOMPARE(in.failed, 200);
        QCOMPARE(in.sfm, 1);
        QCOMPARE(in.read, in.stored + in.failed + in.sfm);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), in.stored);
        QCOMPARE(db.Value(QStringLiteral("SELECT MIN(FingerNo) FROM FingerDataV2")).toInt(), 201);
        // The card slots and holders made for the lost batch went with it.
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM HolderData")).toInt(), in.stored);

        // To a reader: finger 3's mark is refused at commit (its whole batch
        // of marks goes), then at once (only its own mark goes).
        if (pg)
            db.Exec({QStringLiteral("DROP TRIGGER refuse_three ON FingerDataV2"),
                     QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_three AFTER UPDATE ON FingerDataV2 "
                                    "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_three()")});
        else
            db.Exec({QStringLiteral("DROP TRIGGER refuse_three")});
        // Clears the ten stored rows so that the device run has just the four rows added below.
        // The trigger that refused inserts was removed before this, or finger 3 could not be put
        // in.
        db.Exec({QStringLiteral("DELETE FROM FingerDataV2"),
                 QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('h', 'H', '3', 1)")});
        for (int n = 1; n <= 4; ++n)
            db.Exec({QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, FingerTemplate, DuressFinger, "
                                    "Selected, Finished) VALUES (%1, 'h', '00000000000000A1', '', '0', 1, 0)").arg(n)});
        TemplatesToSend rows(db.conn, QStringLiteral("All"));
        FingerTransferResult out = CopyTemplatesToDevice(*link, db.conn, rows, 1000, NoPauses());
        QCOMPARE(out.stored, 4);
        QCOMPARE(out.failed, 0);
        // The four marks share one batch, so the refusal of finger 3 at commit takes the other
        // three with it. The templates are on the reader all the same, which is why they count as
        // stored, with unmarked beside it, and not as failed.
        QCOMPARE(out.unmarked, 4);
        QCOMPARE(a_.Control(QStringLiteral("finger count")), QStringLiteral("OK 4"));
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2 WHERE Finished = 1")).toInt(), 0);
        QCOMPARE(TemplatesToDeviceText(out), QStringLiteral("Templates written: 4 of 4, failed: 0. "
                                                            "4 of them could not be marked as finished in the database."));

        // Moves the refusal from the commit to the UPDATE itself. On PostgreSQL the WHEN clause
        // matters: refuse_three() returns NULL, and a BEFORE row trigger that returns NULL
        // silently drops the update, so without the clause the marks of the other fingers would be
        // lost too.
        if (pg)
            db.Exec({QStringLiteral("DROP TRIGGER refuse_three ON FingerDataV2"),
                     QStringLiteral("CREATE TRIGGER refuse_three BEFORE UPDATE ON FingerDataV2 FOR EACH ROW "
                                    "WHEN (NEW.FingerNo = 3 AND NEW.Finished = 1) EXECUTE FUNCTION refuse_three()")});
        else
            db.Exec({QStringLiteral("DROP TRIGGER refuse_three_mark"),
                     QStringLiteral("CREATE TRIGGER refuse_three_mark BEFORE UPDATE ON FingerDataV2 "
                                    "WHEN NEW.FingerNo = 3 AND NEW.Finished = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        // The same list is sent again, and the reader is cleared and written once more. This time
        // the mark of finger 3 fails by itself, so three of the four rows end up finished.
        out = CopyTemplatesToDevice(*link, db.conn, rows, 1000, NoPauses());
        QCOMPARE(out.stored, 4);
        QCOMPARE(out.unmarked, 1);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2 WHERE Finished = 1")).toInt(), 3);
    }
};

// Supplies main() and runs the private slots as tests. The moc output has to be included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestFingerprint)
#include "test_fingerprint.moc"
