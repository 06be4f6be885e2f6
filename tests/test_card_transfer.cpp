// Cards between the database and a controller played by the emulator over
// loopback TCP (and once over a pseudo-terminal): assignment and return,
// sending and clearing all cards, the import and the CSV export, with the
// bytes the controller received and the rows the database holds afterwards.
#include "app/module.h"
#include "link/device_link.h"
#include "app/module_texts.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/panels/card_view_panel.h"
#include "db/db_dates.h"
#include "db/panels/auto_add_panel.h"
#include "db/panels/holder_panel.h"
#include "db/repo/cards.h"
#include "db/query_support.h"
#include "db/schema.h"
#include "link/frame.h"
#include "platform/dialogs.h"
#include "support/card_records.h"
#include "support/db_fixture.h"
#include "support/device_window.h"
#include "support/emulator.h"
#include "support/file_size_limit.h"
#include "support/small_disk.h"
#include "support/window_fixture.h"
#include "support/working_db.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QtTest>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

using namespace delk;

namespace {

// The window on a fresh local database, linked to a fresh emulator.
struct Bench : DeviceWindow {
    int DeviceCards() { return emu.Control(QStringLiteral("card count")).mid(3).toInt(); }
    // The slot number the device keeps a UID (16 digits, most significant first) in, 0 when none.
    int DeviceSlotOf(const QString& uid) { return emu.Control(QStringLiteral("card find ") + uid).mid(3).toInt(); }
    QString Ctl(const QString& line) { return emu.Control(line); }
    // The data of the last request the device received, and its command;
    // the frame must be exactly the plain request frame of that data.
    QByteArray LastData(quint16* command = nullptr)
    {
        const QByteArray frame = emu.LastRequest();
        if (frame.size() < 7) return {};
        const quint16 code = quint16(quint8(frame[5]) << 8 | quint8(frame[6]));
        const QByteArray data = frame.mid(7);
        if (command) *command = code;
        return BuildCommandFrame(code, data) == frame ? data : QByteArray("<framed otherwise>");
    }
    void AddHolder(const QString& no, const QString& name) const
    {
        Sql(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, '1', 1)"),
            {no, name});
    }
    void PutCard(int slot, const QString& id, const QString& holder = QString()) const
    {
        if (holder.isEmpty())
            Sql(QStringLiteral("UPDATE CardData SET CardID = ? WHERE CardNo = ?"), {id, slot});
        else
            Sql(QStringLiteral("UPDATE CardData SET CardID = ?, HolderNo = ?, CardFlag = '1', CardStopUse = '0', "
                               "EffectiveDate = '2020-01-01 00:00:00', ExpireDate = '2030-01-01 00:00:00' WHERE CardNo = ?"),
                {id, holder, slot});
    }
    // A holder (number as stored), a card in a slot, and the holder panel's
    // edits filled for Get Card with the number as typed.
    void ReadyGetCard(const QString& storedNo, const QString& typedNo, int slot, const QString& card) const
    {
        AddHolder(storedNo, QStringLiteral("Ann"));
        PutCard(slot, card);
        Set("edtHolderNo", typedNo);
        Set("edtHolderName", QStringLiteral("Ann"));
        Set("edtAddCardID", card);
    }
    QString Flag(int slot) const { return Value(QStringLiteral("SELECT CardFlag FROM CardData WHERE CardNo = ?"), {slot}).toString(); }
    QString Holder(int slot) const { return Value(QStringLiteral("SELECT HolderNo FROM CardData WHERE CardNo = ?"), {slot}).toString(); }
    QString Id(int slot) const { return Value(QStringLiteral("SELECT CardID FROM CardData WHERE CardNo = ?"), {slot}).toString(); }
    int SlotOf(const QString& id) const
    {
        return Value(QStringLiteral("SELECT CardNo FROM CardData WHERE CardID = ?"), {id}).toInt();
    }
    int Count(const QString& where) const
    {
        return Value(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE ") + where).toInt();
    }
    // Validity and card fields with values the expected bytes below spell out.
    void SetCardFields() const
    {
        C<QDateEdit>("dtpCardAddStart")->setDate(QDate(2024, 3, 1));
        Set("mdCardAddStartTime", QStringLiteral("08:15"));
        C<QDateEdit>("dtpCardAddEnd")->setDate(QDate(2025, 12, 31));
        Set("mdCardAddEndTime", QStringLiteral("17:30"));
        Set("edCardAddText", QStringLiteral("Ann Lee"));
    }
    QStringList Boxes() const { return fx.dialogs.Texts(); }
    // Every text an edit shows from now on, in order.
    std::shared_ptr<QStringList> Watch(const char* name) const
    {
        auto shown = std::make_shared<QStringList>();
        QObject::connect(C(name), &QLineEdit::textChanged, [shown](const QString& t) { *shown << t; });
        return shown;
    }
    // The last text an edit showed before the run that ended put its text back.
    static QString ShownLast(const QStringList& shown) { return shown.value(shown.size() - 2); }
    // Points the window at a working database of either engine, with every slot.
    void UseDatabase(WorkingDatabase& db) const
    {
        repo::FillMissingCardSlots(db.conn);
        w->dbModule->adoConn->SetTarget(db.conn.Target());
        w->pnlAutoAddCard->btnAutoAddClick();
    }
};

// The validity PutCard stores for an assigned card, as a record holds it:
// 2020-01-01 00:00 to 2030-01-01 00:00.
constexpr const char* kStoredValidity = "07E401010000" "07EE01010000";

// The 0x8051 request of SetCardFields with default card fields, for a UID.
// times: the six daily times TS1, TE1, TS2, TE2, TS3, TE3 as hour and minute bytes;
// validity: start and end (year, month, day, hour, minute), SetCardFields' pickers unless given.
QByteArray WriteRequest(const char* uidLsbFirst, const char* times = "0000173B0000000000000000",
                        const char* validity = "07E80301080F" "07E90C1F111E")
{
    return QByteArray::fromHex(QByteArray("0100000000000000" "00000000") + uidLsbFirst
                               + "FFFFFFFFFFFFFFFF" + validity + "00" "0001" "0000000000" "11" "FF"
                               + times + "0000"
                                 "0041006E006E0020004C00650065" "000000000000000000000000000000000000");
}

// The import's summary box: cards read, added, present, not stored, and the
// card numbers that could not be read.
QString Summary(int read, int added, int present, int notStored, int unreadable)
{
    return ModuleText(RowImportCounts).arg(read).arg(added).arg(present).arg(notStored).arg(unreadable);
}

// The room a nearly full disk leaves for the import's writes: the rollback
// journal fills it part way through the cards read.
constexpr qint64 kImportDiskFree = 48 * 1024;

// count records on the device in slots 1..count, each with its own UID.
void FillDevice(Emulator& emu, int count)
{
    for (int n = 1; n <= count; ++n) {
        TestCard c = PlainCard(quint32(n));
        c.uid[0] = char(n), c.uid[1] = char(n >> 8);
        emu.Control(QStringLiteral("card put %1 ").arg(n) + c.Hex());
    }
}

QStringList Lines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<missing %1>").arg(path)};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
}


// The values of the card fields a card write reads, and those a run that
// reads cards shows each record in.
// With validity: also the validity texts, pickers and time edits, which a
// run ends without when it shows a card row of the database at its end as
// the slot list or the card view does (the import, the export with holders).
QStringList CardFieldValues(const Bench& b, bool withValidity = true)
{
    QStringList v;
    for (const char* name : {"edCardAddNo", "edCardAddUID", "edCardAddPIN", "edCardAddText", "edCardAccess", "edCardWeekH",
                             "edCardTS1", "edCardTE1", "edCardTS2", "edCardTE2", "edCardTS3", "edCardTE3", "edFloor"})
        v << QStringLiteral("%1=%2").arg(QLatin1String(name), b.C(name)->text());
    v << QStringLiteral("chkFloor=%1").arg(b.C<QCheckBox>("chkFloor")->isChecked());
    if (!withValidity) return v;
    for (const char* name : {"edCardAddStart", "edCardAddEnd", "mdCardAddStartTime", "mdCardAddEndTime"})
        v << QStringLiteral("%1=%2").arg(QLatin1String(name), b.C(name)->text());
    for (const char* name : {"dtpCardAddStart", "dtpCardAddEnd"})
        v << QStringLiteral("%1=%2").arg(QLatin1String(name), b.C<QDateEdit>(name)->dateTime().toString(Qt::ISODate));
    return v;
}

// A visitor card on the controller whose every field differs from the card
// fields' and from the database's cards.
TestCard VisitorCard()
{
    TestCard c;
    c.number = 1;
    c.uid = QByteArray::fromHex("7766554433221100");
    c.pin = QByteArray::fromHex("1234FFFFFFFFFFFF");
    c.start[0] = 2001, c.start[1] = 2, c.start[2] = 3, c.start[3] = 4, c.start[4] = 5;
    c.end[0] = 2047, c.end[1] = 1, c.end[2] = 1, c.end[3] = 0, c.end[4] = 0;
    c.access = 0x003;
    c.week = 0x7F;
    const quint8 t[12] = {7, 0, 19, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::copy(t, t + 12, c.times);
    c.name = QStringLiteral("访客卡");
    c.floor = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10");
    return c;
}

// The record a writer sends for uid with SetCardFields' card fields and the
// given validity (year, month, day, hour, minute each), from offset 4 on.
QByteArray OwnRecord(const char* uidLsbFirst, std::array<int, 5> start, std::array<int, 5> end)
{
    TestCard c;
    c.uid = QByteArray::fromHex(uidLsbFirst);
    std::copy(start.begin(), start.end(), c.start);
    std::copy(end.begin(), end.end(), c.end);
    c.access = 0x001;
    c.week = 0xFF;
    c.times[2] = 23, c.times[3] = 59;
    c.name = QStringLiteral("Ann Lee");
    return c.Bytes().mid(4);
}
} // namespace

class TestCardTransfer : public QObject {
    Q_OBJECT
private slots:
    void init() { LanguageIndex = 0; }

    // ------------------------------------------------------------ assignment

    // The record's bytes as literals; one row gives each of the six daily
    // times its own value, so a time read from the wrong edit shows.
    void getCardAssignsAndWritesTheRecord_data()
    {
        QTest::addColumn<QStringList>("times");   // TS1, TE1, TS2, TE2, TS3, TE3; empty: as the window starts
        QTest::addColumn<QByteArray>("timeBytes");
        QTest::newRow("default times") << QStringList() << QByteArray("0000173B0000000000000000");
        QTest::newRow("six different times") << QStringList{"01:02", "03:04", "05:06", "07:08", "09:10", "11:12"}
                                              << QByteArray("0102030405060708090A0B0C");
    }
    void getCardAssignsAndWritesTheRecord()
    {
        QFETCH(QStringList, times);
        QFETCH(QByteArray, timeBytes);
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(5, QStringLiteral("1a2b3c4d"));
        b.Set("edtHolderNo", QStringLiteral("0001"));
        b.Set("edtHolderName", QStringLiteral("Ann"));
        b.Set("edtAddCardID", QStringLiteral("1A2B3C4D"));   // found without regard to case
        b.SetCardFields();
        const char* const edits[] = {"edCardTS1", "edCardTE1", "edCardTS2", "edCardTE2", "edCardTS3", "edCardTE3"};
        for (int i = 0; i < times.size(); ++i) b.Set(edits[i], times[i]);
        b.Click("btnGetCard");

        quint16 command = 0;
        QCOMPARE(b.LastData(&command).toHex().toUpper(), WriteRequest("4D3C2B1A00000000", timeBytes.constData()).toHex().toUpper());
        QCOMPARE(command, quint16(0x8051));
        QCOMPARE(b.DeviceSlotOf(QStringLiteral("000000001A2B3C4D")), 1);
        QCOMPARE(b.Holder(5), QStringLiteral("0001"));
        QCOMPARE(b.Flag(5), QStringLiteral("1"));
        QCOMPARE(b.Value(QStringLiteral("SELECT CardStopUse FROM CardData WHERE CardNo = 5")).toString(), QStringLiteral("0"));
        QCOMPARE(TField(b.Value(QStringLiteral("SELECT EffectiveDate FROM CardData WHERE CardNo = 5"))).AsDateTime(),
                 WallClock(QDate(2024, 3, 1), QTime(8, 15)));
        QCOMPARE(TField(b.Value(QStringLiteral("SELECT ExpireDate FROM CardData WHERE CardNo = 5"))).AsDateTime(),
                 WallClock(QDate(2025, 12, 31), QTime(17, 30)));
        QCOMPARE(b.C("edMessage")->text(), ModuleText(17));
        QVERIFY(b.Boxes().isEmpty());
    }

    // After the assignment the card side shows the free card now current in
    // the free-card list: its id and its validity in the pickers and the end text.
    void getCardShowsTheFreeCardNowCurrent()
    {
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(1, QStringLiteral("00000000000000F1"));
        b.Sql(QStringLiteral("UPDATE CardData SET EffectiveDate = '2022-02-02 06:00:00', ExpireDate = '2031-07-15 09:30:00' "
                             "WHERE CardNo = 1"));
        b.PutCard(5, QStringLiteral("1A2B3C4D"));
        b.Click("btnAdd");
        b.Set("edtHolderNo", QStringLiteral("0001"));
        b.Set("edtHolderName", QStringLiteral("Ann"));
        b.Set("edtAddCardID", QStringLiteral("1A2B3C4D"));
        b.SetCardFields();
        b.Click("btnGetCard");
        QCOMPARE(b.Flag(5), QStringLiteral("1"));
        QCOMPARE(b.C("edtAddCardID")->text(), QStringLiteral("00000000000000F1"));
        QCOMPARE(b.C<QDateEdit>("dtpCardAddStart")->date(), QDate(2022, 2, 2));
        QCOMPARE(b.C("mdCardAddStartTime")->text(), QStringLiteral("06:00"));
        QCOMPARE(b.C<QDateEdit>("dtpCardAddEnd")->date(), QDate(2031, 7, 15));
        QCOMPARE(b.C("mdCardAddEndTime")->text(), QStringLiteral("09:30"));
        QCOMPARE(b.C("edCardAddEnd")->text(), QStringLiteral("2031/07/15 09:30"));
        QVERIFY(b.Boxes().isEmpty());
    }

    // The card takes the holder's number as the holder table keeps it, so the
    // holder-card view (and Return, Send, the validity) finds it.
    void getCardTakesTheHolderNumberAsStored()
    {
        Bench b;
        QVERIFY(b.Start());
        b.ReadyGetCard(QStringLiteral("b7"), QStringLiteral("B7"), 5, QStringLiteral("00000000000000AA"));
        b.Click("btnGetCard");
        QCOMPARE(b.Holder(5), QStringLiteral("b7"));
        b.w->pnlCardView->btnHolderCardClick();
        QCOMPARE(b.w->dbModule->adoCardHolder->HeldRows(), 1);
    }

    void getCardRefusesBadInputBeforeWriting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown holder") << "edtHolderNo" << "0099" << "Holder 0099 does not exist";
        QTest::newRow("bad card id") << "edtAddCardID" << "1A2G" << "Invalid card ID: 1A2G";
        QTest::newRow("bad PIN digit") << "edCardAddPIN" << "12X4" << "Invalid PIN: 12X4";
        QTest::newRow("access not hex") << "edCardAccess" << "0Z1" << "Invalid access mask: 0Z1";
        QTest::newRow("week not hex") << "edCardWeekH" << "G1" << "Invalid week mask: G1";
        QTest::newRow("time without leading zero") << "edCardTS1" << "7:30" << "Invalid time TS1: 7:30";
        QTest::newRow("validity time") << "mdCardAddEndTime" << "25:00" << "Invalid end time: 25:00";
    }
    void getCardRefusesBadInputBeforeWriting()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Bench b;
        QVERIFY(b.Start());
        b.ReadyGetCard(QStringLiteral("0001"), QStringLiteral("0001"), 5, QStringLiteral("1A2B"));
        // The validity time edit takes only digits: its text is set past its mask.
        if (field == QLatin1String("mdCardAddEndTime")) b.C(qPrintable(field))->setInputMask(QString());
        b.Set(qPrintable(field), value);
        if (field == QLatin1String("edtAddCardID")) b.PutCard(6, value);
        const int requests = b.Requests();
        b.Click("btnGetCard");
        QCOMPARE(b.Boxes().size(), 1);
        QVERIFY2(b.Boxes()[0].contains(message), qPrintable(b.Boxes()[0]));
        QCOMPARE(b.Requests(), requests);
        QCOMPARE(b.Count(QStringLiteral("CardFlag = '1'")), 0);
        QCOMPARE(b.DeviceCards(), 0);
    }

    // Get Card with a card id that no slot holds assigns nothing, sends
    // nothing and says why, in every language.
    void getCardInNoSlotSaysSo_data() { AddLanguageRows(); }
    void getCardInNoSlotSaysSo()
    {
        QFETCH(int, language);
        Bench b;
        QVERIFY(b.Start());
        LanguageIndex = quint32(language);
        b.ReadyGetCard(QStringLiteral("0001"), QStringLiteral("0001"), 5, QStringLiteral("1A2B"));
        b.Set("edtAddCardID", QStringLiteral("77AA"));
        b.Click("btnGetCard");
        QCOMPARE(b.Boxes(), QStringList{ModuleTextIn(RowCardInNoSlot, language).arg(QStringLiteral("77AA"))});
        QCOMPARE(b.DeviceCards(), 0);
        QCOMPARE(b.Count(QStringLiteral("CardFlag = '1'")), 0);
    }

    // The card is assigned in the database whatever the controller did; when
    // the controller did not store it the user is told why.
    void getCardSaysWhenTheControllerDidNotStoreIt_data()
    {
        QTest::addColumn<QString>("fault");   // emulator card fault, or "unlinked"
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << "refuse" << "the controller refused it";
        QTest::newRow("no answer") << "silent" << "the controller did not answer";
        QTest::newRow("no port") << "unlinked" << "no port is open";
    }
    void getCardSaysWhenTheControllerDidNotStoreIt()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Bench b;
        QVERIFY(b.Start(fault != QLatin1String("unlinked")));
        b.ReadyGetCard(QStringLiteral("0001"), QStringLiteral("0001"), 5, QStringLiteral("1A2B"));
        if (fault != QLatin1String("unlinked")) QCOMPARE(b.Ctl(QStringLiteral("card fault ") + fault), QStringLiteral("OK"));
        b.Click("btnGetCard");
        QVERIFY(b.C("edMessage")->text() != ModuleText(17));
        QCOMPARE(b.DeviceCards(), 0);
        QCOMPARE(b.Flag(5), QStringLiteral("1"));
        QCOMPARE(b.Boxes(), QStringList{QStringLiteral("Card 1A2B is assigned to holder 0001 in the database, but the "
                                                       "controller did not store it: %1. Send Card Data writes it again "
                                                       "once the controller answers.")
                                            .arg(reason)});
        QCOMPARE(b.fx.dialogs.boxes[0].flags, Dialogs::MbOk | Dialogs::MbIconWarning);
    }

    // Get Card does not take a card that another holder's fingerprint
    // template is linked to (the fingerprint view and the log would go on
    // naming that holder): refused as Return Card refuses it, before
    // anything is written or sent. A template of the holder itself, or of
    // no holder, does not stand in the way.
    void getCardRefusesACardAnotherHoldersFingerprintUses_data()
    {
        QTest::addColumn<QString>("templateHolder");   // the holder number the template is filed under
        QTest::addColumn<bool>("refused");
        QTest::newRow("another holder's") << "0002" << true;
        QTest::newRow("another holder's, other case") << "b7" << true;
        QTest::newRow("the holder's own") << "B7" << false;
        QTest::newRow("a number no holder has") << "0099" << false;
    }
    void getCardRefusesACardAnotherHoldersFingerprintUses()
    {
        QFETCH(QString, templateHolder);
        QFETCH(bool, refused);
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0002"), QStringLiteral("Bob"));
        b.AddHolder(QStringLiteral("b7"), QStringLiteral("Bea"));
        b.ReadyGetCard(QStringLiteral("B7"), QStringLiteral("B7"), 5, QStringLiteral("00000000000000AA"));
        b.Sql(QStringLiteral("UPDATE CardData SET HolderNo = '0002', CardFlag = '1' WHERE CardNo = 5"));
        b.Sql(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, Selected, Finished) VALUES (1, ?, 'aa ', 1, 0)"),
              {templateHolder});
        const int requests = b.Requests();
        b.Click("btnGetCard");
        if (refused) {
            QCOMPARE(b.Boxes(), QStringList{ModuleText(431)});
            QCOMPARE(b.Holder(5), QStringLiteral("0002"));
            QCOMPARE(b.Requests(), requests);
            QCOMPARE(b.DeviceCards(), 0);
        } else {
            QVERIFY(b.Boxes().isEmpty());
            QCOMPARE(b.Holder(5), QStringLiteral("B7"));
            QCOMPARE(b.DeviceCards(), 1);
        }
    }

    // Get Card writes only a slot that still holds the typed card: another
    // program (a second connection to the file) put another card into the
    // slot after the free-card list was read. Neither card is assigned,
    // nothing is sent, and the user is told.
    void getCardWritesOnlyTheSlotThatHoldsTheCard()
    {
        Bench b;
        QVERIFY(b.Start());
        b.ReadyGetCard(QStringLiteral("0001"), QStringLiteral("0001"), 5, QStringLiteral("00000000000000C5"));
        b.Click("btnAdd");
        TDataSet* free = b.w->dbModule->adoCard;
        QVERIFY(free->Locate(QStringLiteral("CardNo"), {5}, false));
        b.w->pnlAdd->dbgCardCellClick();
        b.Set("edtHolderNo", QStringLiteral("0001"));
        b.Set("edtHolderName", QStringLiteral("Ann"));
        QCOMPARE(b.C("edtAddCardID")->text(), QStringLiteral("00000000000000C5"));
        TConnection other("programB");
        other.SetTarget(b.w->dbModule->adoConn->Target());
        other.Execute(QStringLiteral("UPDATE CardData SET CardID = '00000000000000D7' WHERE CardNo = 5"));
        other.Close();
        const int requests = b.Requests();
        b.Click("btnGetCard");
        QCOMPARE(b.Flag(5), QStringLiteral("0"));
        QCOMPARE(b.Holder(5), QString());
        QCOMPARE(b.Requests(), requests);
        QCOMPARE(b.DeviceCards(), 0);
        QCOMPARE(b.Boxes(), QStringList{ModuleText(RowGetCardSlotChanged).arg(QStringLiteral("00000000000000C5")).arg(5)});
        // The card moved to another slot meanwhile: that slot is assigned.
        b.Sql(QStringLiteral("UPDATE CardData SET CardID = '00000000000000C5' WHERE CardNo = 8"));
        b.Set("edtAddCardID", QStringLiteral("c5"));
        b.Click("btnGetCard");
        QCOMPARE(b.Holder(8), QStringLiteral("0001"));
        QCOMPARE(b.DeviceCards(), 1);
        QCOMPARE(b.Boxes().size(), 1);
    }

    // Card ids that earlier versions stored with blanks are found: Add Card
    // does not store them a second time, Get Card assigns their slot.
    void cardIdsStoredWithBlanksAreFound()
    {
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(1, QStringLiteral("00000000000AA "));
        b.PutCard(2, QStringLiteral(" bb"));
        for (const char* typed : {"AA", "00000000000000BB", " bb "}) {
            b.Set("edtAddCardID", QLatin1String(typed));
            b.Click("btnAddCard");
        }
        QCOMPARE(b.Count(QStringLiteral("CardID <> '0000000000000000'")), 2);
        b.Set("edtHolderNo", QStringLiteral("0001"));
        b.Set("edtHolderName", QStringLiteral("Ann"));
        b.Set("edtAddCardID", QStringLiteral("bb"));
        b.Click("btnGetCard");
        QCOMPARE(b.Holder(2), QStringLiteral("0001"));
        QVERIFY(b.Boxes().isEmpty());
    }

    // A card id whose digits denote zero marks a free slot: Get Card, Add
    // Card and Delete Card refuse it with a message and change nothing.
    void zeroCardIdIsRefused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("card");
        for (const char* button : {"btnGetCard", "btnAddCard", "btnDelCard"})
            for (const char* card : {"0", "000", "0000000000000000"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(button), QLatin1String(card))))
                    << button << card;
    }
    void zeroCardIdIsRefused()
    {
        QFETCH(QString, button);
        QFETCH(QString, card);
        Bench b;
        QVERIFY(b.Start());
        b.ReadyGetCard(QStringLiteral("0001"), QStringLiteral("0001"), 5, QStringLiteral("1A2B"));
        b.Set("edtAddCardID", card);
        const int requests = b.Requests();
        b.Click(qPrintable(button));
        QCOMPARE(b.Boxes(), QStringList{QStringLiteral("Card ID %1 denotes zero, the mark of a free slot: it is no card. "
                                                       "Nothing was changed.").arg(card)});
        QCOMPARE(b.Requests(), requests);
        QCOMPARE(b.Count(QStringLiteral("CardFlag = '1'")), 0);
        QCOMPARE(b.Count(QStringLiteral("CardID <> '0000000000000000'")), 1);
        QCOMPARE(b.Count(QStringLiteral("HolderNo <> ''")), 0);
    }

    // A holder number typed as "12" finds the holder Save stored as "0012".
    void getCardFindsTheHolderAsSaveNamesIt()
    {
        Bench b;
        QVERIFY(b.Start());
        b.ReadyGetCard(QStringLiteral("0012"), QStringLiteral("12"), 5, QStringLiteral("1A2B"));
        b.Click("btnGetCard");
        QVERIFY(b.Boxes().isEmpty());
        QCOMPARE(b.Holder(5), QStringLiteral("0012"));
        QCOMPARE(b.DeviceCards(), 1);
    }

    // A file of an earlier version may hold a card in several slots: Get
    // Card assigns the slot selected in the free-card list.
    void getCardActsOnTheSelectedSlot()
    {
        Bench b;
        QVERIFY(b.Start());
        b.ReadyGetCard(QStringLiteral("0001"), QStringLiteral("0001"), 2, QStringLiteral("ab"));
        ExecAsEarlierVersion(*b.w->dbModule->adoConn, {QStringLiteral("UPDATE CardData SET CardID = '00AB' WHERE CardNo = 6")});
        b.Click("btnAdd");
        TDataSet* free = b.w->dbModule->adoCard;
        QVERIFY(free->Locate(QStringLiteral("CardNo"), {6}, false));
        b.w->pnlAdd->dbgCardCellClick();
        b.Set("edtHolderNo", QStringLiteral("0001"));
        b.Set("edtHolderName", QStringLiteral("Ann"));
        QCOMPARE(b.C("edtAddCardID")->text(), QStringLiteral("00AB"));
        b.Click("btnGetCard");
        QCOMPARE(b.Flag(6), QStringLiteral("1"));
        QCOMPARE(b.Flag(2), QStringLiteral("0"));
        QCOMPARE(b.Holder(6), QStringLiteral("0001"));
    }

    void addCardTakesTheLowestFreeSlot()
    {
        Bench b;
        QVERIFY(b.Start(false));
        b.PutCard(1, QStringLiteral("AA"));
        b.PutCard(3, QStringLiteral("CC"));
        b.Set("edtAddCardID", QStringLiteral(" 00bb "));
        b.Click("btnAddCard");
        QCOMPARE(b.Id(2), QStringLiteral("00000000000000BB"));   // stored as the controller writes it
        // The same id in another case is already there; a bad id is refused.
        b.Set("edtAddCardID", QStringLiteral("00BB"));
        b.Click("btnAddCard");
        b.Set("edtAddCardID", QStringLiteral("XY"));
        b.Click("btnAddCard");
        QCOMPARE(b.Count(QStringLiteral("CardID <> '0000000000000000'")), 3);
        QCOMPARE(b.Boxes().size(), 1);
        QVERIFY(b.Boxes()[0].startsWith(QStringLiteral("Invalid card ID: XY")));
    }

    void deleteCardFreesOnlyAnUnassignedCard()
    {
        Bench b;
        QVERIFY(b.Start(false));
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(1, QStringLiteral("AA"));
        b.PutCard(2, QStringLiteral("BB"), QStringLiteral("0001"));
        b.Set("edtAddCardID", QStringLiteral("aa"));
        b.Click("btnDelCard");
        b.Set("edtAddCardID", QStringLiteral("BB"));
        b.Click("btnDelCard");
        QCOMPARE(b.Id(1), QString::fromLatin1("0000000000000000"));
        QCOMPARE(b.Id(2), QStringLiteral("BB"));
    }

    // ---------------------------------------------------------------- return

    // A card the controller does not confirm deleting (refused, no answer, or
    // a card it never held) is returned in the database only when the user
    // says so; the question's default is No.
    void returnCard_data()
    {
        QTest::addColumn<QString>("fault");      // emulator card fault, or "absent" / "unlinked" / "fingerprint"
        QTest::addColumn<int>("answer");         // 0: the box's default
        QTest::addColumn<bool>("returned");
        QTest::addColumn<int>("deviceSlot");     // where the device keeps the card afterwards
        QTest::addColumn<QStringList>("boxes");
        const QString card = QStringLiteral("00000000AABBCCDD");
        const QString ask = ModuleText(RowReturnAskDatabaseOnly).arg(card), done = ModuleText(RowReturnedInDatabaseOnly).arg(card);
        const int yes = Dialogs::IdYes;
        QTest::newRow("confirmed") << "off" << 0 << true << 0 << QStringList();
        QTest::newRow("refused, kept") << "refuse" << 0 << false << 3 << QStringList{ask};
        QTest::newRow("refused, returned anyway") << "refuse" << yes << true << 3 << QStringList{ask, done};
        QTest::newRow("no answer, kept") << "silent" << 0 << false << 3 << QStringList{ask};
        QTest::newRow("not held, returned") << "absent" << yes << true << 0 << QStringList{ask, done};
        // Without a port nothing is sent: the question says that no port is
        // open, instead of blaming the controller.
        const QString askNoPort = ModuleText(RowReturnAskNotDeletable).arg(card, ModuleText(RowNoPortOpen));
        QTest::newRow("no link, kept") << "unlinked" << 0 << false << 3 << QStringList{askNoPort};
        QTest::newRow("no link, returned anyway")
            << "unlinked" << yes << true << 3
            << QStringList{askNoPort, QStringLiteral("Card 00000000AABBCCDD was returned in the database only. If the controller does "
                                               "hold it, the card stays valid there until its cards are cleared: Clear All "
                                               "Card, or Send Card Data with \"Clear Card Data First\" ticked.")};
        QTest::newRow("fingerprint") << "fingerprint" << 0 << false << 3 << QStringList{ModuleText(431)};
    }
    void returnCard()
    {
        QFETCH(QString, fault);
        QFETCH(int, answer);
        QFETCH(bool, returned);
        QFETCH(int, deviceSlot);
        QFETCH(QStringList, boxes);
        Bench b;
        QVERIFY(b.Start(fault != QLatin1String("unlinked")));
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(7, QStringLiteral("00000000AABBCCDD"), QStringLiteral("0001"));
        TestCard onDevice;
        onDevice.number = 3;
        onDevice.uid = QByteArray::fromHex("DDCCBBAA00000000");
        if (fault != QLatin1String("absent"))
            QCOMPARE(b.Ctl(QStringLiteral("card put 3 ") + onDevice.Hex()), QStringLiteral("OK"));
        if (fault == QLatin1String("fingerprint"))
            b.Sql(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID) VALUES (1, '0001', '00000000aabbccdd')"));
        else if (fault == QLatin1String("refuse") || fault == QLatin1String("silent"))
            QCOMPARE(b.Ctl(QStringLiteral("card fault ") + fault), QStringLiteral("OK"));
        if (answer) b.fx.dialogs.answers.enqueue(answer);
        b.w->pnlCardView->btnHolderCardClick();
        const int requests = b.Requests();
        b.Click("btnReturnCard");

        QCOMPARE(b.Boxes(), boxes);
        if (!boxes.isEmpty() && boxes[0] == ModuleText(RowReturnAskDatabaseOnly).arg(QStringLiteral("00000000AABBCCDD")))
            QCOMPARE(b.fx.dialogs.boxes[0].flags, Dialogs::MbYesNo | Dialogs::MbIconQuestion | Dialogs::MbDefButton2);
        QCOMPARE(b.Flag(7), returned ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(b.Holder(7), returned ? QString() : QStringLiteral("0001"));
        QCOMPARE(b.Id(7), QStringLiteral("00000000AABBCCDD"));
        QCOMPARE(b.Value(QStringLiteral("SELECT EffectiveDate FROM CardData WHERE CardNo = 7")).isNull(), returned);
        QCOMPARE(b.w->dbModule->adoCardHolder->HeldRows(), returned ? 0 : 1);
        QCOMPARE(b.DeviceSlotOf(QStringLiteral("00000000AABBCCDD")), deviceSlot);
        if (fault == QLatin1String("off") || fault == QLatin1String("absent"))
            QCOMPARE(b.LastData(), QByteArray::fromHex("0100000000000000DDCCBBAA00000000"));
        if (fault == QLatin1String("unlinked") || fault == QLatin1String("fingerprint")) QCOMPARE(b.Requests(), requests);
    }

    // A file of an earlier version may hold a card in several slots: Return
    // Card frees the slot of the row selected, the others stay assigned.
    void returnCardActsOnTheSelectedRow()
    {
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.AddHolder(QStringLiteral("0002"), QStringLiteral("Bo"));
        b.PutCard(3, QStringLiteral("ab"), QStringLiteral("0001"));
        ExecAsEarlierVersion(*b.w->dbModule->adoConn,
                             {QStringLiteral("UPDATE CardData SET CardID = '00000000000000AB', HolderNo = '0002', CardFlag = '1', "
                                             "CardStopUse = '0' WHERE CardNo = 7")});
        b.w->pnlCardView->btnHolderCardClick();
        TDataSet* view = b.w->dbModule->adoCardHolder;
        QVERIFY(view->Locate(QStringLiteral("CardNo"), {7}, false));
        b.fx.dialogs.answers.enqueue(Dialogs::IdYes);   // the controller does not hold it: returned in the database
        b.Click("btnReturnCard");
        QCOMPARE(b.Boxes().size(), 2);
        QCOMPARE(b.Flag(7), QStringLiteral("0"));
        QCOMPARE(b.Holder(7), QString());
        QCOMPARE(b.Flag(3), QStringLiteral("1"));
        QCOMPARE(b.Holder(3), QStringLiteral("0001"));
    }

    // A stored card id that is no card number (an earlier version kept ids
    // as typed) cannot be deleted on the controller; it can be returned in
    // the database, on the user's Yes.
    void returnCardWithAnIdThatIsNoNumber_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("returned");
        QTest::newRow("default No") << 0 << false;
        QTest::newRow("Yes") << int(Dialogs::IdYes) << true;
    }
    void returnCardWithAnIdThatIsNoNumber()
    {
        QFETCH(int, answer);
        QFETCH(bool, returned);
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(4, QStringLiteral("12 34"), QStringLiteral("0001"));
        b.w->pnlCardView->btnHolderCardClick();
        if (answer) b.fx.dialogs.answers.enqueue(answer);
        const int requests = b.Requests();
        b.Click("btnReturnCard");
        QCOMPARE(b.Boxes(), QStringList{QStringLiteral("Card 12 34 cannot be deleted on the controller: its card ID is not "
                                                       "hexadecimal. Return the card in the database anyway?")});
        QCOMPARE(b.fx.dialogs.boxes[0].flags, Dialogs::MbYesNo | Dialogs::MbIconQuestion | Dialogs::MbDefButton2);
        QCOMPARE(b.Requests(), requests);
        QCOMPARE(b.Flag(4), returned ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(b.Holder(4), returned ? QString() : QStringLiteral("0001"));
        // Its holder can be deleted once it holds no card.
        QCOMPARE(b.w->dbModule->adoCardHolder->HeldRows(), returned ? 0 : 1);
    }


    // ------------------------------------------------ each record its own card

    // Every writer of a card record, after an import read a visitor card into
    // the card fields and a click showed another card's validity: the record
    // carries its own card's stored validity and the card fields as the user
    // set them before the import.
    void cardRecordsCarryTheirOwnCard_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("postgres");
        for (bool pg : {false, true}) {
            const char* engine = pg ? "postgres" : "sqlite";
            QTest::newRow(qPrintable(QStringLiteral("%1: Send Card Data").arg(QLatin1String(engine)))) << "btnSendCardData" << pg;
            QTest::newRow(qPrintable(QStringLiteral("%1: Upload Template to Devices").arg(QLatin1String(engine))))
                << "btnDBtoDevice" << pg;
            QTest::newRow(qPrintable(QStringLiteral("%1: Get Card").arg(QLatin1String(engine)))) << "btnGetCard" << pg;
            QTest::newRow(qPrintable(QStringLiteral("%1: Set Finger UID").arg(QLatin1String(engine)))) << "btnSetFingerID" << pg;
        }
    }
    void cardRecordsCarryTheirOwnCard()
    {
        QFETCH(QString, writer);
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        Bench b;
        QVERIFY(b.Start());
        WorkingDatabase db(postgres);
        b.UseDatabase(db);
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.AddHolder(QStringLiteral("0002"), QStringLiteral("Bo"));
        b.PutCard(1, QStringLiteral("A1"), QStringLiteral("0001"));
        b.Sql(QStringLiteral("UPDATE CardData SET EffectiveDate = '2021-02-03 04:05:00', ExpireDate = '2029-08-09 10:11:00' "
                             "WHERE CardNo = 1"));
        b.PutCard(2, QStringLiteral("B2"), QStringLiteral("0002"));   // 2020-01-01 00:00 to 2030-01-01 00:00
        b.PutCard(5, QStringLiteral("C5"));                            // free, for Get Card
        b.SetCardFields();
        b.Ctl(QStringLiteral("card put 1 ") + VisitorCard().Hex());
        const QStringList before = CardFieldValues(b, false);
        b.Set("edtCE", QStringLiteral("1"));
        b.Click("btnImportCard");
        QCOMPARE(CardFieldValues(b, false), before);
        // A click on Bo's card shows its validity in the pickers.
        b.Click("btnCardView");
        QVERIFY(LocateText(b.w->dbModule->adoCardHolder, QStringLiteral("CardID"), QStringLiteral("B2")));
        b.w->pnlCardView->dbgShowCellClick();
        QCOMPARE(b.C<QDateEdit>("dtpCardAddEnd")->date(), QDate(2030, 1, 1));
        b.fx.dialogs.boxes.clear();

        const auto record = [&](const QString& uid) {
            return QByteArray::fromHex(b.Ctl(QStringLiteral("card get %1").arg(b.DeviceSlotOf(uid))).mid(3).toLatin1()).mid(4);
        };
        const QByteArray a1 = OwnRecord("A100000000000000", {2021, 2, 3, 4, 5}, {2029, 8, 9, 10, 11});
        const QByteArray b2 = OwnRecord("B200000000000000", {2020, 1, 1, 0, 0}, {2030, 1, 1, 0, 0});
        if (writer == QLatin1String("btnGetCard")) {
            b.Set("edtHolderNo", QStringLiteral("0001"));
            b.Set("edtHolderName", QStringLiteral("Ann"));
            b.Set("edtAddCardID", QStringLiteral("C5"));
            b.Click("btnGetCard");
            // The validity chosen is stored, and the record carries the same.
            QCOMPARE(ReadDbDate(b.Value(QStringLiteral("SELECT ExpireDate FROM CardData WHERE CardNo = 5"))),
                     WallClock(QDate(2030, 1, 1)));
            QCOMPARE(record(QStringLiteral("00000000000000C5")),
                     OwnRecord("C500000000000000", {2020, 1, 1, 0, 0}, {2030, 1, 1, 0, 0}));
        } else if (writer == QLatin1String("btnSetFingerID")) {
            b.Set("edFingerUID", QStringLiteral("A1"));
            b.Click("btnSetFingerID");
            QCOMPARE(record(QStringLiteral("00000000000000A1")), a1);
        } else {
            b.Click(qPrintable(writer));
            QCOMPARE(b.DeviceCards(), 2);
            QCOMPARE(record(QStringLiteral("00000000000000A1")), a1);
            QCOMPARE(record(QStringLiteral("00000000000000B2")), b2);
        }
    }

    // Every run that reads a controller's cards into the card fields shows
    // each record there as it goes, and ends with the fields as they were.
    void cardReadsLeaveTheFieldsAsTheyWere_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Import Card ID") << "btnImportCard";
        QTest::newRow("Export Card") << "btnExportCard";
        QTest::newRow("Export Card with holders") << "btnExportCard1";
        QTest::newRow("Export Card cancelled") << "cancel";
    }
    void cardReadsLeaveTheFieldsAsTheyWere()
    {
        QFETCH(QString, button);
        Bench b;
        QVERIFY(b.Start());
        b.SetCardFields();
        b.Set("edCardAddPIN", QStringLiteral("99"));
        b.Ctl(QStringLiteral("card put 1 ") + VisitorCard().Hex());
        b.Set("edtCE", QStringLiteral("1"));
        b.Set("edCardNoS", QStringLiteral("1"));
        b.Set("edCardNoE", QStringLiteral("1"));
        const QTemporaryDir dir;
        if (button != QLatin1String("cancel")) b.fx.dialogs.fileNames.enqueue(dir.filePath(QStringLiteral("CARD.CSV")));
        const bool withValidity = button == QLatin1String("btnExportCard") || button == QLatin1String("cancel");
        const QStringList before = CardFieldValues(b, withValidity);
        QString shownName;   // the name field while the run goes on
        QObject::connect(b.C("edCardAddText"), &QLineEdit::textChanged, [&](const QString& t) {
            if (shownName.isEmpty()) shownName = t;
        });
        b.Click(button == QLatin1String("cancel") ? "btnExportCard" : qPrintable(button));
        QCOMPARE(CardFieldValues(b, withValidity), before);
        if (button != QLatin1String("cancel")) {
            QCOMPARE(shownName, QStringLiteral("访客卡"));
            if (button.startsWith(QLatin1String("btnExport")))
                QVERIFY2(Lines(dir.filePath(QStringLiteral("CARD.CSV"))).join(QLatin1Char('\n')).contains(QStringLiteral("访客卡")),
                         "the record was read");
        }
    }
    // ------------------------------------------------------- send and clear

    void sendAllWritesEveryCardOfTheView()
    {
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.AddHolder(QStringLiteral("0002"), QStringLiteral("Bo"));
        b.PutCard(4, QStringLiteral("12AB"), QStringLiteral("0002"));
        b.PutCard(9, QStringLiteral("00000000000000C1"), QStringLiteral("0001"));
        b.PutCard(2, QStringLiteral("C2"), QStringLiteral("0001"));
        b.PutCard(3, QStringLiteral("FF"));   // free: not sent
        b.Ctl(QStringLiteral("card put 50 ") + PlainCard(50).Hex());   // gone after the clearing
        b.SetCardFields();
        b.w->pnlCardView->btnHolderCardClick();
        b.Click("btnSendCardData");

        QCOMPARE(b.DeviceCards(), 3);
        QCOMPARE(b.DeviceSlotOf(QStringLiteral("00000000000000C2")), 1);   // holder 0001, card 2 first
        QCOMPARE(b.DeviceSlotOf(QStringLiteral("00000000000000C1")), 2);
        QCOMPARE(b.DeviceSlotOf(QStringLiteral("00000000000012AB")), 3);
        QCOMPARE(b.LastData(), WriteRequest("AB12000000000000", "0000173B0000000000000000", kStoredValidity));
        QCOMPARE(b.C<QLabel>("labPercent")->text(), QStringLiteral("3/3"));
        QCOMPARE(b.C<QProgressBar>("prbSendCard")->value(), 3);
        QCOMPARE(b.C("edCardMsg")->text(), QStringLiteral("OK"));
        QVERIFY(b.Boxes().isEmpty());
        QVERIFY(b.w->isEnabled());
    }

    void sendAllWithoutClearingAndAFailingDevice()
    {
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        for (int i = 1; i <= 3; ++i) b.PutCard(i, QStringLiteral("A%1").arg(i), QStringLiteral("0001"));
        b.Ctl(QStringLiteral("card put 50 ") + PlainCard(50).Hex());
        b.C<QCheckBox>("chkClearFirst")->setChecked(false);
        b.w->pnlCardView->btnHolderCardClick();
        QCOMPARE(b.Ctl(QStringLiteral("card fault refuse after 2")), QStringLiteral("OK"));
        const int requests = b.Requests();
        b.Click("btnSendCardData");
        QCOMPARE(b.Requests(), requests + 3);   // no clearing request
        QCOMPARE(b.DeviceCards(), 3);           // two sent, the card that was there
        QCOMPARE(b.Boxes(), QStringList{QStringLiteral("1 of 3 cards were not stored by the device.")});
        // The box comes after the sending: no wait cursor, the window usable.
        QVERIFY(!b.fx.dialogs.boxes[0].waitCursor);
        QVERIFY(!b.fx.dialogs.boxes[0].windowDisabled);
        QCOMPARE(b.C<QLabel>("labPercent")->text(), QStringLiteral("3/3"));
    }

    // A clearing before the sending that the controller refuses or does not
    // answer is not "Clear Done": the cards are still sent, and the summary
    // says first that the controller was not cleared.
    void sendAllSaysWhenTheClearingFailed_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("reason");
        QTest::newRow("refused") << "refuse after 0" << int(RowControllerRefused);
        QTest::newRow("unanswered") << "silent after 0" << int(RowControllerSilent);
    }
    void sendAllSaysWhenTheClearingFailed()
    {
        QFETCH(QString, fault);
        QFETCH(int, reason);
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(1, QStringLiteral("A1"), QStringLiteral("0001"));
        b.Ctl(QStringLiteral("card put 50 ") + PlainCard(50).Hex());
        b.w->pnlCardView->btnHolderCardClick();
        b.Set("edtSendCardTimer", QStringLiteral("300"));
        QCOMPARE(b.Ctl(QStringLiteral("card fault ") + fault), QStringLiteral("OK"));
        const int requests = b.Requests();
        b.Click("btnSendCardData");
        QCOMPARE(b.Requests() - requests, 2);   // the clearing, then the card all the same
        QCOMPARE(b.Boxes().size(), 1);
        QCOMPARE(b.Boxes()[0].split(QLatin1Char('\n')).value(0), ModuleText(RowSendClearNotDone).arg(ModuleText(reason)));
        QCOMPARE(b.C<QLabel>("labPercent")->text(), QStringLiteral("1/1"));
        QCOMPARE(b.DeviceCards(), 1);   // card 50 is still there
    }

    // The device killed half way through the sending: the summary names the
    // cards not answered, and that the link was lost.
    void sendAllDeviceKilledHalfWay()
    {
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        for (int i = 1; i <= 200; ++i) b.PutCard(i, QStringLiteral("A%1").arg(i), QStringLiteral("0001"));
        b.C<QCheckBox>("chkClearFirst")->setChecked(false);
        b.w->pnlCardView->btnHolderCardClick();
        bool killed = false;
        QObject::connect(b.C<QProgressBar>("prbSendCard"), &QProgressBar::valueChanged, [&](int n) {
            if (killed || n < 20) return;
            killed = true;
            b.emu.Stop();
        });
        b.Click("btnSendCardData");
        QVERIFY(killed);
        QCOMPARE(b.Boxes().size(), 1);
        const QStringList lines = b.Boxes()[0].split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 3 && lines.last() == ModuleText(RowRunLinkLost), qPrintable(b.Boxes()[0]));
        QCOMPARE(b.w->Link->PortOpen, quint8(0));
    }

    // The program's own refusals and summaries come in the language in force,
    // with no English word left in them.
    void messagesFollowTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("Simplified") << 1;
        QTest::newRow("Traditional") << 2;
    }
    void messagesFollowTheLanguage()
    {
        QFETCH(int, language);
        Bench b;
        QVERIFY(b.Start());
        LanguageIndex = quint32(language);
        auto in = [&](int row) { return ModuleTextIn(row, language); };
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(5, QStringLiteral("1A2B"));
        b.Set("edtHolderNo", QStringLiteral("0001"));
        b.Set("edtHolderName", QStringLiteral("Ann"));
        b.Set("edtAddCardID", QStringLiteral("1A2G"));
        b.PutCard(6, QStringLiteral("1A2G"));
        b.Click("btnGetCard");                                    // a card id that is not hexadecimal
        b.Set("edtAddCardID", QStringLiteral("1A2B"));
        b.Set("edCardWeekH", QStringLiteral("G1"));
        b.Click("btnGetCard");                                    // a field the record cannot hold
        b.Set("edCardWeekH", QStringLiteral("FF"));
        b.Set("edtHolderNo", QStringLiteral("0099"));
        b.Click("btnGetCard");                                    // a holder that is not saved
        b.Set("edtCE", QStringLiteral("x"));
        b.Click("btnImportCard");                                 // a range that is no number
        b.Set("edtCE", QStringLiteral("2"));
        b.Click("btnImportCard");                                 // the summary
        b.PutCard(7, QStringLiteral("12AB"), QStringLiteral("0001"));
        b.w->pnlCardView->btnHolderCardClick();
        QCOMPARE(b.Ctl(QStringLiteral("card fault refuse")), QStringLiteral("OK"));
        b.Click("btnSendCardData");                               // cards the device did not store
        const QStringList expected = {
            in(RowCardIdInvalid).arg(QStringLiteral("1A2G")),
            in(RowCardNotAssigned).arg(QStringLiteral("1A2B"), in(RowInvalidValue).arg(in(RowFieldWeekMask), QStringLiteral("G1"))),
            in(RowHolderMissing).arg(QStringLiteral("0099")),
            in(RowNothingImported).arg(in(RowRangeLastInvalid).arg(QStringLiteral("x"))),
            in(RowImportCounts).arg(0).arg(0).arg(0).arg(0).arg(0),
            // The clearing the controller refused is said first.
            in(RowSendClearNotDone).arg(in(RowControllerRefused)) + QLatin1Char('\n') + in(RowCardsNotStored).arg(1).arg(1),
        };
        QStringList boxes = b.Boxes();
        boxes.removeAll(in(RowImportQuestion).arg(1).arg(2));   // the import's own question
        QCOMPARE(boxes, expected);
        static const QRegularExpression englishWord(QStringLiteral("[A-Za-z]{3,}"));
        for (const QString& text : boxes) QVERIFY2(!englishWord.match(text).hasMatch(), qPrintable(text));
    }

    // Without a working database nothing is sent, not even the clearing, and
    // the user is told why.
    // Without a working database: Send All sends nothing, not even the
    // clearing; Clear All clears the device and says that the database's
    // cards were not cleared, instead of asking about them.
    void withoutDatabase_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("cardsLeft");
        QTest::newRow("send all") << "btnSendCardData" << QStringList{ModuleText(RowSendCardsNoDatabase)} << 1;
        QTest::newRow("clear all") << "btnClearAllCard" << QStringList{ModuleText(378), ModuleText(RowClearAllNoDatabase)} << 0;
    }
    void withoutDatabase()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, boxes);
        QFETCH(int, cardsLeft);
        Emulator emu;
        QVERIFY(emu.Start());
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->show();
        QVERIFY(fx.ConnectTcp(emu.TcpPort()));
        emu.Control(QStringLiteral("card put 50 ") + PlainCard(50).Hex());
        fx.dialogs.boxes.clear();
        fx.dialogs.answers.enqueue(Dialogs::IdYes);
        const int requests = emu.Control(QStringLiteral("requests")).mid(3).toInt();
        w->findChild<QPushButton*>(button)->click();
        QCOMPARE(fx.dialogs.Texts(), boxes);
        if (cardsLeft) QCOMPARE(emu.Control(QStringLiteral("requests")).mid(3).toInt(), requests);
        QCOMPARE(emu.Control(QStringLiteral("card count")), QStringLiteral("OK %1").arg(cardsLeft));
    }

    // The clearing before sending waits as long as the user typed, also past
    // the link's default wait.
    void sendAllWaitsForTheClearingAsTyped_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("typed wait above the reply delay") << "2500" << true;
        QTest::newRow("typed wait below it") << "1000" << false;
    }
    void sendAllWaitsForTheClearingAsTyped()
    {
        QFETCH(QString, wait);
        QFETCH(bool, cleared);
        Bench b;
        QVERIFY(b.Start());
        b.w->pnlCardView->btnHolderCardClick();   // no assigned card: only the clearing goes out
        QCOMPARE(b.Ctl(QStringLiteral("fault delay 1600")), QStringLiteral("OK"));   // above the default 1200 ms
        b.Set("edtSendCardTimer", wait);
        b.fx.dialogs.answers.enqueue(Dialogs::IdYes);   // clear with nothing to write back
        b.Click("btnSendCardData");
        QCOMPARE(b.C<QLabel>("labPercent")->text(), cleared ? QStringLiteral("Clear Done") : QStringLiteral("0/0"));
    }

    void sendAllRefusals_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("no link") << false << "" << "" << ModuleText(393);
        QTest::newRow("bad wait") << true << "edtSendCardTimer" << "1s" << "Invalid wait for the clearing: 1s";
        QTest::newRow("bad week") << true << "edCardWeekH" << "X" << "Nothing was sent: card 12AB: Invalid week mask: X";
    }
    void sendAllRefusals()
    {
        QFETCH(bool, linked);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Bench b;
        QVERIFY(b.Start(linked));
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(1, QStringLiteral("12AB"), QStringLiteral("0001"));
        if (!field.isEmpty()) b.Set(qPrintable(field), value);
        b.Ctl(QStringLiteral("card put 50 ") + PlainCard(50).Hex());
        b.w->pnlCardView->btnHolderCardClick();
        const int requests = b.Requests();
        b.Click("btnSendCardData");
        QCOMPARE(b.Boxes().size(), 1);
        QVERIFY2(b.Boxes()[0].startsWith(message), qPrintable(b.Boxes()[0]));
        QCOMPARE(b.Requests(), requests);   // nothing sent, not even the clearing
        QCOMPARE(b.DeviceCards(), 1);
    }

    // With "Clear Card Data First" and nothing to write back (an empty view,
    // or only cards that cannot be sent) the controller is cleared only on
    // the user's Yes; the question's default is No.
    void sendAllAsksBeforeClearingForNothing_data()
    {
        QTest::addColumn<QString>("view");   // "empty": a department without holders; "unsendable": one card "12 34"
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("empty, default No") << "empty" << 0 << false;
        QTest::newRow("empty, Yes") << "empty" << int(Dialogs::IdYes) << true;
        QTest::newRow("unsendable, default No") << "unsendable" << 0 << false;
    }
    void sendAllAsksBeforeClearingForNothing()
    {
        QFETCH(QString, view);
        QFETCH(int, answer);
        QFETCH(bool, cleared);
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        if (view == QLatin1String("unsendable")) b.PutCard(4, QStringLiteral("12 34"), QStringLiteral("0001"));
        b.Ctl(QStringLiteral("card put 50 ") + PlainCard(50).Hex());
        b.w->pnlCardView->btnHolderCardClick();
        if (answer) b.fx.dialogs.answers.enqueue(answer);
        const int requests = b.Requests();
        b.Click("btnSendCardData");
        const QString ask = QStringLiteral("No card of the view can be written to the controller. Clear all cards on the "
                                           "controller anyway, leaving it without any card?");
        QCOMPARE(b.Boxes().value(0), ask);
        QCOMPARE(b.fx.dialogs.boxes[0].flags, Dialogs::MbYesNo | Dialogs::MbIconQuestion | Dialogs::MbDefButton2);
        QCOMPARE(b.Requests() - requests, cleared ? 1 : 0);
        QCOMPARE(b.DeviceCards(), cleared ? 0 : 1);
    }

    // With "Clear Card Data First", a view that leaves out assigned cards
    // (filtered by holder, or loaded before a card was assigned) asks before
    // clearing, naming how many assigned cards the clearing removes for good;
    // default No sends the view's cards without clearing. The whole view
    // asks nothing.
    void sendAllAsksBeforeClearingAssignedCardsAway_data()
    {
        QTest::addColumn<QString>("view");   // "holder": filtered to Ann; "stale": loaded before Bo's card; "all"
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("deviceCards");
        QTest::addColumn<bool>("postgres");
        const QString filtered = ModuleText(RowSendClearOthersAsk).arg(2).arg(3).arg(1);
        QTest::newRow("filtered, default No") << "holder" << 0 << filtered << 3 << false;   // 50 stays, Ann's two written
        QTest::newRow("filtered, Yes") << "holder" << int(Dialogs::IdYes) << filtered << 2 << false;
        QTest::newRow("loaded before an assignment") << "stale" << 0 << filtered << 3 << false;
        QTest::newRow("whole view") << "all" << 0 << QString() << 3 << false;
        QTest::newRow("postgres: filtered, default No") << "holder" << 0 << filtered << 3 << true;
        QTest::newRow("postgres: whole view") << "all" << 0 << QString() << 3 << true;
    }
    void sendAllAsksBeforeClearingAssignedCardsAway()
    {
        QFETCH(QString, view);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(int, deviceCards);
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        Bench b;
        QVERIFY(b.Start());
        WorkingDatabase db(postgres);
        b.UseDatabase(db);
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.AddHolder(QStringLiteral("0002"), QStringLiteral("Bo"));
        b.PutCard(1, QStringLiteral("A1"), QStringLiteral("0001"));
        b.PutCard(2, QStringLiteral("A2"), QStringLiteral("0001"));
        b.PutCard(4, QStringLiteral("12 34"), QStringLiteral("0002"));   // no card number: never on a controller
        if (view != QLatin1String("stale")) b.PutCard(3, QStringLiteral("B3"), QStringLiteral("0002"));
        b.Ctl(QStringLiteral("card put 50 ") + PlainCard(50).Hex());
        b.Click("btnCardView");
        if (view == QLatin1String("holder")) {
            auto* holders = b.C<QComboBox>("cmbCardHolder");
            holders->setCurrentIndex(holders->findText(QStringLiteral("0001 : Ann")));
            b.w->pnlCardView->cmbCardHolderCloseUp();
        }
        if (view == QLatin1String("stale")) b.PutCard(3, QStringLiteral("B3"), QStringLiteral("0002"));
        if (answer) b.fx.dialogs.answers.enqueue(answer);
        b.Click("btnSendCardData");
        QStringList boxes = b.Boxes();
        if (view == QLatin1String("all")) {
            boxes.removeAll(ModuleText(RowCardsSkipped).arg(QStringLiteral("12 34")));
            QCOMPARE(boxes, QStringList());
        } else {
            QCOMPARE(boxes.value(0), question);
            QCOMPARE(b.fx.dialogs.boxes[0].flags, Dialogs::MbYesNo | Dialogs::MbIconQuestion | Dialogs::MbDefButton2);
        }
        QCOMPARE(b.DeviceCards(), deviceCards);
        QVERIFY(b.DeviceSlotOf(QStringLiteral("00000000000000A1")) > 0);
        QVERIFY(b.DeviceSlotOf(QStringLiteral("00000000000000A2")) > 0);
    }

    // A stored card id that is no card number is skipped and named; the
    // other cards are sent. A card whose holder number differs from two
    // holders' only in letter case (an earlier version's file) is sent once.
    void sendAllSkipsCardsThatAreNoNumbers()
    {
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.AddHolder(QStringLiteral("b7"), QStringLiteral("Bea"));
        b.AddHolder(QStringLiteral("B7"), QStringLiteral("Ben"));
        b.PutCard(1, QStringLiteral("12AB"), QStringLiteral("0001"));
        b.PutCard(2, QStringLiteral("12 34"), QStringLiteral("0001"));
        b.PutCard(3, QStringLiteral("C3"), QStringLiteral("B7"));
        b.PutCard(4, QStringLiteral("xyz"), QStringLiteral("0001"));
        b.Ctl(QStringLiteral("card put 50 ") + PlainCard(50).Hex());
        b.w->pnlCardView->btnHolderCardClick();
        QCOMPARE(b.w->dbModule->adoCardHolder->HeldRows(), 4);
        const int requests = b.Requests();
        b.Click("btnSendCardData");
        QCOMPARE(b.Requests() - requests, 3);   // the clearing and two cards
        QCOMPARE(b.DeviceCards(), 2);
        QVERIFY(b.DeviceSlotOf(QStringLiteral("00000000000012AB")) > 0);
        QVERIFY(b.DeviceSlotOf(QStringLiteral("00000000000000C3")) > 0);
        QCOMPARE(b.Boxes(), QStringList{QStringLiteral("These cards were not sent, as their card IDs are no card numbers "
                                                       "(not hexadecimal, or zero): 12 34, xyz.")});
    }

    void clearAll_data()
    {
        QTest::addColumn<QString>("fault");   // the controller's answer to the clearing: "" done
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("deviceCleared");
        QTest::addColumn<bool>("cardsCleared");
        QTest::addColumn<bool>("fingersDeleted");
        QTest::addColumn<QStringList>("questions");
        const int Y = Dialogs::IdYes, N = Dialogs::IdNo;
        const QString q1 = ModuleText(378), q2 = ModuleText(379), q3 = ModuleText(448), failed = ModuleText(381);
        QTest::newRow("no") << "" << QList<int>{N} << false << false << false << QStringList{q1, failed};
        QTest::newRow("device only") << "" << QList<int>{Y, N} << true << false << false << QStringList{q1, q2};
        // The fingerprint question's default is No.
        QTest::newRow("cards, fingerprints kept") << "" << QList<int>{Y, Y} << true << true << false << QStringList{q1, q2, q3};
        QTest::newRow("everything") << "" << QList<int>{Y, Y, Y} << true << true << true << QStringList{q1, q2, q3};
        // A clearing the controller refuses (its 8-byte answer says 0) or
        // does not answer is no clearing: the database is not offered.
        QTest::newRow("refused") << "refuse" << QList<int>{Y, Y, Y} << false << false << false << QStringList{q1, failed};
        QTest::newRow("unanswered") << "silent" << QList<int>{Y, Y, Y} << false << false << false << QStringList{q1, failed};
    }
    void clearAll()
    {
        QFETCH(QString, fault);
        QFETCH(QList<int>, answers);
        QFETCH(bool, deviceCleared);
        QFETCH(bool, cardsCleared);
        QFETCH(bool, fingersDeleted);
        QFETCH(QStringList, questions);
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(1, QStringLiteral("A1"), QStringLiteral("0001"));
        b.PutCard(2, QStringLiteral("A2"));
        b.Sql(QStringLiteral("UPDATE CardData SET CardStopUse = '1' WHERE CardNo = 2"));   // neither used nor flagged: kept
        b.Sql(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID) VALUES (1, '0001', 'A1')"));
        b.Ctl(QStringLiteral("card put 50 ") + PlainCard(50).Hex());
        if (!fault.isEmpty()) QCOMPARE(b.Ctl(QStringLiteral("card fault ") + fault), QStringLiteral("OK"));
        for (int a : answers) b.fx.dialogs.answers.enqueue(a);
        // The pause after the device's answer: the first thing the window
        // handles after the exchange is within it.
        // The hooks hold what they use by value: a timer still pending when
        // the window closes at the test's end runs then, after this scope.
        const auto inPause = std::make_shared<Qt::CursorShape>(Qt::BlankCursor);
        b.w->Link->view.showResponse = [shown = b.w->Link->view.showResponse, inPause](const QByteArray& frame,
                                                                                     const QString& note) {
            shown(frame, note);
            if (!frame.isEmpty() || !note.isEmpty())
                QTimer::singleShot(0, qApp, [inPause] {
                    *inPause = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
                });
        };
        b.Click("btnClearAllCard");

        if (deviceCleared) QCOMPARE(*inPause, Qt::WaitCursor);
        QCOMPARE(b.Boxes(), questions);
        if (questions.size() == 3) QVERIFY(b.fx.dialogs.boxes[2].flags & Dialogs::MbDefButton2);
        QCOMPARE(b.DeviceCards(), deviceCleared ? 0 : 1);
        if (deviceCleared) QCOMPARE(b.LastData(), QByteArray::fromHex("0000000000" "55AA" "00"));
        QCOMPARE(b.Id(1), cardsCleared ? QString::fromLatin1("0000000000000000") : QStringLiteral("A1"));
        QCOMPARE(b.Holder(1), cardsCleared ? QString() : QStringLiteral("0001"));
        QCOMPARE(b.Id(2), QStringLiteral("A2"));
        QCOMPARE(b.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), fingersDeleted ? 0 : 1);
    }

    // ---------------------------------------------------------------- import

    void importAddsUnknownCardsAndKeepsKnownOnes()
    {
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(1, QStringLiteral("0001"));
        b.PutCard(3, QStringLiteral("0000000000abcdef"), QStringLiteral("0001"));   // the floor card, assigned
        QCOMPARE(b.Ctl(QStringLiteral("card put 1 ") + GuestCard().Hex()), QStringLiteral("OK"));
        QCOMPARE(b.Ctl(QStringLiteral("card put 3 ") + FloorCard().Hex()), QStringLiteral("OK"));
        QCOMPARE(b.Ctl(QStringLiteral("card put 4 ") + PlainCard(4).Hex()), QStringLiteral("OK"));
        b.Set("edtCS", QStringLiteral("1"));
        b.Set("edtCE", QStringLiteral("6"));
        const auto uids = b.Watch("edCardAddUID"), ts2 = b.Watch("edCardTS2");
        b.Click("btnImportCard");

        QCOMPARE(b.Boxes(), (QStringList{ModuleText(RowImportQuestion).arg(1).arg(6), Summary(3, 2, 1, 0, 0)}));
        QCOMPARE(b.SlotOf(QStringLiteral("01E407115B3AC1F2")), 2);   // lowest free slots
        QCOMPARE(b.SlotOf(QStringLiteral("1122334455667788")), 4);
        QCOMPARE(b.Id(3), QStringLiteral("0000000000abcdef"));       // known card: untouched
        QCOMPARE(b.Holder(3), QStringLiteral("0001"));
        QCOMPARE(b.Id(1), QStringLiteral("0001"));
        QCOMPARE(b.Count(QStringLiteral("CardID <> '0000000000000000'")), 4);
        // The last record read was shown; the card fields then show again
        // what they showed before the import.
        QCOMPARE(b.ShownLast(*uids), QStringLiteral("1122334455667788"));
        QCOMPARE(b.ShownLast(*ts2), QStringLiteral("12:00"));
        QCOMPARE(b.C("edCardAddUID")->text(), QStringLiteral("0000000099B7B334"));
        QCOMPARE(b.C("edCardTS2")->text(), QStringLiteral("00:00"));
        QVERIFY(!b.C<QCheckBox>("chkFloor")->isChecked());
        QCOMPARE(b.C("edCardMsg")->text(), QStringLiteral("OK"));
        QCOMPARE(b.C<QProgressBar>("prgAutoAdd")->value(), 6);
        QVERIFY(b.w->isEnabled());

        // A second import finds every card present.
        b.fx.dialogs.boxes.clear();
        b.Click("btnImportCard");
        QCOMPARE(b.Boxes().last(), Summary(3, 0, 3, 0, 0));
        QCOMPARE(b.Count(QStringLiteral("CardID <> '0000000000000000'")), 4);
    }

    void importCountsFailuresAndAlwaysEnablesTheWindow()
    {
        Bench b;
        QVERIFY(b.Start());
        for (int n = 1; n <= 3; ++n) {
            TestCard c = PlainCard(quint32(n));
            c.uid[0] = char(n);
            QCOMPARE(b.Ctl(QStringLiteral("card put %1 ").arg(n) + c.Hex()), QStringLiteral("OK"));
        }
        QCOMPARE(b.Ctl(QStringLiteral("card fault refuse after 1")), QStringLiteral("OK"));
        b.Set("edtCE", QStringLiteral("3"));
        b.Click("btnImportCard");
        QCOMPARE(b.Boxes().last(), Summary(1, 1, 0, 0, 2));
        QCOMPARE(b.fx.dialogs.boxes.last().flags, Dialogs::MbOk | Dialogs::MbIconWarning);
        QCOMPARE(b.C("edCardMsg")->text(), QStringLiteral("ERROR"));
        QVERIFY(b.w->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    // A controller listing the same card at two numbers: it takes one slot,
    // and the second listing counts as already present.
    void importTakesACardListedTwiceOnce()
    {
        Bench b;
        QVERIFY(b.Start());
        for (int n : {1, 2}) QCOMPARE(b.Ctl(QStringLiteral("card put %1 ").arg(n) + PlainCard(quint32(n)).Hex()), QStringLiteral("OK"));
        b.Set("edtCE", QStringLiteral("2"));
        b.Click("btnImportCard");
        QCOMPARE(b.Boxes().last(), Summary(2, 1, 1, 0, 0));
        QCOMPARE(b.Count(QStringLiteral("CardID <> '0000000000000000'")), 1);
        QCOMPARE(b.SlotOf(QStringLiteral("1122334455667788")), 1);
    }

    // The summary in Simplified Chinese with five different counts, as a
    // literal: a count in the wrong place, in the program or in the row, shows.
    void importSummaryInSimplifiedChinese()
    {
        Bench b;
        QVERIFY(b.Start());
        LanguageIndex = 1;
        FillDevice(b.emu, 8);
        b.PutCard(1, QStringLiteral("1122334455660001"));   // device card 1: already present
        // New cards take the lowest free slots 2, 3, 4, 5, ...: the fourth is refused.
        b.Sql(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON CardData WHEN NEW.CardNo = 5 "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QCOMPARE(b.Ctl(QStringLiteral("card fault refuse after 8")), QStringLiteral("OK"));   // 9 and 10 unreadable
        b.Set("edtCE", QStringLiteral("10"));
        b.Click("btnImportCard");
        QCOMPARE(b.Boxes().size(), 2);
        const QString expected = QStringLiteral("卡片导入：读取8张，新增3张，已存在1张，未保存4张；2个序号无法读取。\n");
        QVERIFY2(b.Boxes()[1].startsWith(expected), qPrintable(b.Boxes()[1]));
    }

    // Three card numbers in a row without an answer end the run, with a
    // message naming them; two at the end of the range do not.
    void importStopsAfterThreeSilentNumbers_data()
    {
        QTest::addColumn<int>("answered");   // card commands answered before the controller goes silent
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("summary");
        QTest::newRow("silent from 5") << 4 << 7 << Summary(4, 4, 0, 0, 3) + QLatin1Char('\n')
                                                            + ModuleText(RowImportSilentStop).arg(5).arg(7);
        QTest::newRow("silent for the last two") << 8 << 10 << Summary(8, 8, 0, 0, 2);
    }
    void importStopsAfterThreeSilentNumbers()
    {
        QFETCH(int, answered);
        QFETCH(int, requests);
        QFETCH(QString, summary);
        Bench b;
        QVERIFY(b.Start());
        FillDevice(b.emu, 10);
        QCOMPARE(b.Ctl(QStringLiteral("card fault silent after %1").arg(answered)), QStringLiteral("OK"));
        b.Set("edtCE", QStringLiteral("10"));
        const int before = b.Requests();
        const auto numbers = b.Watch("edCardAddNo");
        b.Click("btnImportCard");
        QCOMPARE(b.Requests() - before, requests);
        QCOMPARE(b.Boxes().last(), summary);
        QCOMPARE(b.Count(QStringLiteral("CardID <> '0000000000000000'")), answered);
        QCOMPARE(b.ShownLast(*numbers), QString::number(answered));   // the last record read was shown
        QVERIFY(b.w->isEnabled());
    }

    // The sentence of an import the database stopped: where it failed, the
    // last card read and the first card a lost batch took with it (0: none).
    static QString ImportStopWhere(int failedAt, int read, int lostFrom)
    {
        if (lostFrom != 0 && lostFrom < failedAt) return ModuleText(RowImportDatabaseLostBatch).arg(failedAt).arg(read).arg(lostFrom);
        return read > failedAt ? ModuleText(RowImportDatabaseStopAfter).arg(failedAt).arg(read)
                               : ModuleText(RowImportDatabaseStop).arg(failedAt);
    }

    // The first database failure ends the import; the summary says what was
    // stored, its counts add up to the cards read, and the error comes with it.
    // On the server each card is written as it is read; in a local file a
    // group at a time, so a refused card is seen when its group is written
    // (here at the end), while a batch's commit still comes with the card
    // that fills the batch.
    void importStopsAtTheFirstDatabaseFailure_data()
    {
        QTest::addColumn<bool>("postgres");
        // "row": one card's write; "commit": the commit of the batch with card 5;
        // "rollback": one card's write takes the whole open transaction, as a full disk does
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("failedAt");      // the card whose write or commit failed
        QTest::addColumn<int>("read");          // the cards read from the controller; below 0: after failedAt, at most -read
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("lostFrom");      // the first card of a batch lost with the failure (0: none)
        for (bool pg : {false, true}) {
            const char* engine = pg ? "postgres" : "sqlite";
            // A batch is 200 cards on the server and 2,000 in a local file.
            const int batch = pg ? 200 : 2000;
            QTest::newRow(qPrintable(QStringLiteral("%1: one card refused").arg(QLatin1String(engine))))
                << pg << "row" << 10 << 3 << (pg ? 3 : 10) << 2 << 0;
            // In a local file a refusal is seen when its group is written: at
            // 250 cards, or sooner when a second has gone by (-250: at most 250).
            QTest::newRow(qPrintable(QStringLiteral("%1: one card refused in a long run").arg(QLatin1String(engine))))
                << pg << "row" << 600 << 3 << (pg ? 3 : -250) << 2 << 0;
            // A card of the second batch is refused: the committed batch and the
            // cards before the refused one stay, counted as added.
            QTest::newRow(qPrintable(QStringLiteral("%1: card of a later batch refused").arg(QLatin1String(engine))))
                << pg << "row" << batch + 60 << batch + 3 << (pg ? batch + 3 : -(batch + 60)) << batch + 2 << 0;
            QTest::newRow(qPrintable(QStringLiteral("%1: batch commit refused").arg(QLatin1String(engine))))
                << pg << "commit" << batch + 50 << batch << batch << 0 << 1;
            // The run's last commit, once every card has been read: its batch is lost too.
            QTest::newRow(qPrintable(QStringLiteral("%1: last commit refused").arg(QLatin1String(engine))))
                << pg << "commit" << 10 << 10 << 10 << 0 << 1;
        }
        // The cards before the failing one went with the transaction: they are
        // named as not stored too.
        QTest::newRow("sqlite: a full disk takes the open batch") << false << "rollback" << 60 << 3 << -60 << 0 << 1;
    }
    void importStopsAtTheFirstDatabaseFailure()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, refusal);
        QFETCH(int, cards);
        QFETCH(int, failedAt);
        QFETCH(int, read);
        QFETCH(int, stored);
        QFETCH(int, lostFrom);
        if (postgres) REQUIRE_PG();
        Bench b;
        QVERIFY(b.Start());
        WorkingDatabase db(postgres);
        b.UseDatabase(db);
        if (!postgres) {
            // A deferred foreign key fails the commit of the batch that wrote slot 5.
            b.Sql(QStringLiteral("PRAGMA foreign_keys = ON"));
            db.Exec({QStringLiteral("CREATE TABLE Guard (Id INTEGER PRIMARY KEY)"),
                     QStringLiteral("CREATE TABLE Pin (Ref INTEGER REFERENCES Guard (Id) DEFERRABLE INITIALLY DEFERRED)"),
                     refusal != QLatin1String("commit")
                         ? QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON CardData WHEN NEW.CardNo = %1 "
                                          "BEGIN SELECT RAISE(%2, 'refused'); END")
                               .arg(failedAt)
                               .arg(refusal == QLatin1String("row") ? QStringLiteral("ABORT") : QStringLiteral("ROLLBACK"))
                         : QStringLiteral("CREATE TRIGGER refuse AFTER UPDATE ON CardData WHEN NEW.CardNo = 5 "
                                          "BEGIN INSERT INTO Pin VALUES (1); END")});
        } else {
            db.Exec({QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                                    "LANGUAGE plpgsql"),
                     refusal == QLatin1String("row")
                         ? QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON CardData FOR EACH ROW "
                                          "WHEN (NEW.CardNo = %1) EXECUTE FUNCTION refuse()").arg(failedAt)
                         : QStringLiteral("CREATE CONSTRAINT TRIGGER refuse AFTER UPDATE ON CardData DEFERRABLE INITIALLY "
                                          "DEFERRED FOR EACH ROW WHEN (NEW.CardNo = 5) EXECUTE FUNCTION refuse()")});
        }
        FillDevice(b.emu, cards);
        b.Set("edtCE", QString::number(cards));
        const int before = b.Requests();
        b.Click("btnImportCard");

        if (read < 0) {
            const int atMost = -read;
            read = b.Requests() - before;
            QVERIFY2(read > failedAt && read <= atMost, qPrintable(QString::number(read)));
        }
        QCOMPARE(b.Requests() - before, read);   // nothing more is read from the controller
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID <> '0000000000000000'")).toInt(), stored);
        QCOMPARE(b.Boxes().size(), 2);
        const QString expected = Summary(read, stored, 0, read - stored, 0) + QLatin1Char('\n')
                                 + ImportStopWhere(failedAt, read, lostFrom) + QLatin1Char('\n');
        QVERIFY2(b.Boxes()[1].startsWith(expected), qPrintable(b.Boxes()[1]));
        QVERIFY2(b.Boxes()[1].size() > expected.size(), "the database's own text follows");
        QCOMPARE(b.C("edCardMsg")->text(), QStringLiteral("ERROR"));
        QVERIFY(b.w->isEnabled());
    }

    // A table without a free slot left ends the import with the reason; the
    // cards stored before stay stored and counted.
    void importIntoAFullTableStops_data() { AddEngineRows(); }
    void importIntoAFullTableStops()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        Bench b;
        QVERIFY(b.Start());
        WorkingDatabase db(postgres);
        b.UseDatabase(db);
        db.Exec({QStringLiteral("UPDATE CardData SET CardID = 'F' || CardNo WHERE CardNo > 2")});
        FillDevice(b.emu, 5);
        b.Set("edtCE", QStringLiteral("5"));
        const int before = b.Requests();
        b.Click("btnImportCard");
        // On the server each card is written as it is read; a local file
        // writes the five cards as one group at the end.
        const int read = postgres ? 3 : 5;
        QCOMPARE(b.Requests() - before, read);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID = '0000000000000000'")).toInt(), 0);
        QCOMPARE(b.Boxes().size(), 2);
        QCOMPARE(b.Boxes()[1], Summary(read, 2, 0, read - 2, 0) + QLatin1Char('\n')
                                   + QStringLiteral("No free card slot was left for the card read at card number 3, so the "
                                                    "import stopped; the cards read from there on (up to card number %1) "
                                                    "are not stored. Free slots with Delete Card or Clear All Card before "
                                                    "importing again.")
                                         .arg(read));
        QCOMPARE(b.C("edCardMsg")->text(), QStringLiteral("ERROR"));
    }

    // A real nearly full disk: the card write that does not fit takes the
    // whole open batch with it (SQLite ends the transaction), so the summary
    // counts what the database holds and says that the cards from the
    // batch's first on are not stored, never that those before the failing
    // card are.
    void importOnANearlyFullDisk()
    {
        SMALL_DISK(disk, 4 << 20);
        Bench b;
        QVERIFY(b.Start());
        WorkingDatabase db(false, disk.Path());
        b.UseDatabase(db);
        const int cards = 200;
        FillDevice(b.emu, cards);
        b.Set("edtCE", QString::number(cards));
        QVERIFY(disk.LeaveFree(kImportDiskFree));
        const int before = b.Requests();
        b.Click("btnImportCard");
        const int read = b.Requests() - before;
        const int stored = db.Value(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID <> '0000000000000000'")).toInt();
        QCOMPARE(b.Boxes().size(), 2);
        const QString box = b.Boxes()[1];
        QVERIFY2(box.startsWith(Summary(read, stored, 0, read - stored, 0) + QLatin1Char('\n')), qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("database or disk is full")), qPrintable(box));
        QCOMPARE(stored, 0);
        // A card after the first failed, and the stop names card 1 as the
        // first not stored.
        QString lost = QRegularExpression::escape(
            ModuleText(RowImportDatabaseLostBatch).arg(QStringLiteral("FAILEDAT")).arg(read).arg(1));
        lost.replace(QStringLiteral("FAILEDAT"), QStringLiteral("([2-9]|\\d\\d+)"));
        QVERIFY2(QRegularExpression(lost).match(box).hasMatch(), qPrintable(box));
    }

    // Runs that need a port, started without one: each says that no port
    // is open, instead of blaming a controller or reader that was never asked.
    void runsWithoutAPortSaySo_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::newRow("Import Card ID") << "btnImportCard" << ModuleText(RowNothingImported).arg(ModuleText(393));
        QTest::newRow("Export Card") << "btnExportCard" << ModuleText(RowNothingExported).arg(ModuleText(393));
        QTest::newRow("Download Template into DB") << "btnTemplateToDB" << ModuleText(393);
    }
    void runsWithoutAPortSaySo()
    {
        QFETCH(QString, button);
        QFETCH(QString, box);
        Bench b;
        QVERIFY(b.Start(false));
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(1, QStringLiteral("12AB"), QStringLiteral("0001"));
        b.Click("btnCardView");
        b.fx.dialogs.boxes.clear();
        b.Click(qPrintable(button));
        QCOMPARE(b.Boxes(), QStringList{box});
    }

    // The server goes away in the middle of an import: the import stops, and
    // the summary counts exactly what the server kept.
    void importSurvivesTheServerGoingAway()
    {
        REQUIRE_PG();
        Bench b;
        QVERIFY(b.Start());
        WorkingDatabase db(true);
        b.UseDatabase(db);
        const int cards = 600;
        FillDevice(b.emu, cards);
        b.Set("edtCE", QString::number(cards));
        // Once the import is past its first batch, the server ends the window's session.
        bool cut = false;
        QObject::connect(b.C<QProgressBar>("prgAutoAdd"), &QProgressBar::valueChanged, [&](int value) {
            if (cut || value < 300) return;
            cut = true;
            QCOMPARE(PgEndOwnSessions(db.conn), 1);   // the window's, never a server worker's
        });
        const int before = b.Requests();
        b.Click("btnImportCard");

        QVERIFY(cut);
        const int read = b.Requests() - before;
        QVERIFY2(read < cards, qPrintable(QString::number(read)));
        const int stored = db.Value(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID <> '0000000000000000'")).toInt();
        QVERIFY2(stored >= 200, qPrintable(QString::number(stored)));   // the batches committed before stay
        QCOMPARE(b.Boxes().size(), 2);
        // The open batch went with the session: its cards are named as not stored.
        const QString expected = Summary(read, stored, 0, read - stored, 0) + QLatin1Char('\n')
                                 + ImportStopWhere(read, read, stored + 1 < read ? stored + 1 : 0);
        QVERIFY2(b.Boxes()[1].startsWith(expected), qPrintable(b.Boxes()[1]));
        QVERIFY(b.w->isEnabled());
    }

    void importRefusesBadRanges_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("end before start") << "5" << "3";
        QTest::newRow("negative") << "-2" << "3";
        QTest::newRow("not a number") << "one" << "3";
    }
    void importRefusesBadRanges()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        Bench b;
        QVERIFY(b.Start());
        b.Set("edtCS", first);
        b.Set("edtCE", last);
        const int requests = b.Requests();
        b.Click("btnImportCard");
        // The range is checked before the question is asked.
        QCOMPARE(b.Boxes().size(), 1);
        QVERIFY2(b.Boxes()[0].startsWith(QStringLiteral("Invalid card range")), qPrintable(b.Boxes()[0]));
        QVERIFY(b.Boxes()[0].endsWith(QStringLiteral("Nothing was imported.")));
        QCOMPARE(b.Requests(), requests);
    }

    void importAnsweredNoDoesNothing()
    {
        Bench b;
        QVERIFY(b.Start());
        b.Ctl(QStringLiteral("card put 1 ") + GuestCard().Hex());
        b.fx.dialogs.answers.enqueue(Dialogs::IdNo);
        const int requests = b.Requests();
        b.Click("btnImportCard");
        QCOMPARE(b.Requests(), requests);
        QCOMPARE(b.Count(QStringLiteral("CardID <> '0000000000000000'")), 0);
    }

    // Every box an import or an export ends with comes after its guard: no
    // wait cursor and no disabled window behind it, also for a refusal at
    // the start and for the warning the refreshed card list can raise.
    void boxesComeAfterTheGuard_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("world");
        QTest::addColumn<int>("boxes");   // boxes after the import's question
        QTest::newRow("import without a database") << "btnImportCard" << "no database" << 1;
        QTest::newRow("import, a slot's date not shown") << "btnImportCard" << "date not shown" << 2;
        QTest::newRow("export, a card's date not shown") << "btnExportCard1" << "date not shown" << 1;
    }
    void boxesComeAfterTheGuard()
    {
        QFETCH(QString, button);
        QFETCH(QString, world);
        QFETCH(int, boxes);
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(1, QStringLiteral("01E407115B3AC1F2"), QStringLiteral("0001"));
        b.Ctl(QStringLiteral("card put 1 ") + GuestCard().Hex());
        b.w->pnlCardView->btnHolderCardClick();
        if (world == QLatin1String("no database"))
            b.w->dbModule->adoConn->Clear();
        else   // a date the pickers cannot show: the card list warns when it shows the slot
            b.Sql(QStringLiteral("UPDATE CardData SET ExpireDate = '2099-12-31 00:00:00' WHERE CardNo = 1"));
        b.Set("edtCE", QStringLiteral("1"));
        b.fx.dialogs.fileNames.enqueue(b.fx.WorkDir() + QStringLiteral("/HOLDERS.CSV"));
        b.fx.dialogs.boxes.clear();
        b.Click(qPrintable(button));
        if (button == QLatin1String("btnImportCard")) b.fx.dialogs.boxes.removeFirst();   // the question
        QCOMPARE(b.fx.dialogs.boxes.size(), boxes);
        for (const ScriptedDialogs::Box& box : b.fx.dialogs.boxes) {
            QVERIFY2(!box.waitCursor, qPrintable(box.text));
            QVERIFY2(!box.windowDisabled, qPrintable(box.text));
        }
        QVERIFY(b.w->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    // At start-up the program says once which cards sit in more than one
    // slot (a file of an earlier version); a language switch does not repeat it.
    void startUpNamesCardsInSeveralSlots()
    {
        WindowFixture fx;
        fx.InstallLocalDatabase();
        // As an earlier version left it: without the one-slot rule.
        ExecOnFile(fx.WorkDir() + QStringLiteral("/DELKDB.mdb"),
                   {QStringLiteral("DROP INDEX %1").arg(QLatin1String(OneSlotPerCardIndex)),
                    QStringLiteral("INSERT INTO CardData (CardNo, CardID, CardFlag) VALUES (3, 'ab', '0'), (9, '00AB', '0'), "
                                   "(4, 'C1', '0'), (12, '00000000000000AB', '0')")});
        TfrmModule* w = fx.Create();
        w->show();
        const QStringList said{QStringLiteral("These cards sit in more than one card slot, as earlier versions could store "
                                              "them: 00000000000000AB (slots 3, 9, 12). Get Card and Return Card act on the "
                                              "slot selected; Delete Card frees the lowest.")};
        QCOMPARE(fx.dialogs.Texts(), said);
        w->FormShow();
        QCOMPARE(fx.dialogs.Texts(), said);
    }

    // ---------------------------------------------------------------- export

    void exportRangeWritesTheExpectedFile()
    {
        Bench b;
        QVERIFY(b.Start());
        b.Ctl(QStringLiteral("card put 1 ") + GuestCard().Hex());
        b.Ctl(QStringLiteral("card put 2 ") + FloorCard().Hex());
        b.Ctl(QStringLiteral("card put 4 ") + PlainCard(4).Hex());
        b.Click("btnActiveExport");
        QVERIFY(!b.C<QFrame>("pnlExportCard")->isHidden());
        QCOMPARE(b.C<QFrame>("pnlExportCard")->size(), QSize(580, 204));
        b.Set("edCardNoS", QStringLiteral("1"));
        b.Set("edCardNoE", QStringLiteral("5"));
        const QString path = b.fx.WorkDir() + QStringLiteral("/CARD.CSV");
        b.fx.dialogs.fileNames.enqueue(path);
        const auto numbers = b.Watch("edCardAddNo");
        b.Click("btnExportCard");

        QCOMPARE(Lines(path), Lines(QFINDTESTDATA("data/cards/export_range.csv")));
        QVERIFY(b.Boxes().isEmpty());
        QCOMPARE(b.ShownLast(*numbers), QStringLiteral("4"));   // the last record read was shown
        QCOMPARE(b.C("edCardAddNo")->text(), QStringLiteral("1"));   // and then the number shown before
        QVERIFY(b.w->isEnabled());
        b.Click("btnExitPnl");
        QVERIFY(b.C<QFrame>("pnlExportCard")->isHidden());
    }

    // A disk with 8 KB free: the export stops reading the controller at the
    // line that did not fit, keeps no file and says why.
    void exportStopsOnAFullDisk()
    {
        Bench b;
        QVERIFY(b.Start());
        constexpr int Cards = 300;
        FillDevice(b.emu, Cards);
        b.Set("edCardNoS", QStringLiteral("1"));
        b.Set("edCardNoE", QString::number(Cards));
        const QString path = b.fx.WorkDir() + QStringLiteral("/CARD.CSV");
        b.fx.dialogs.fileNames.enqueue(path);
        const int before = b.Requests();
        {
            const FileSizeLimit full(8192);
            QVERIFY(full.Ok());
            b.Click("btnExportCard");
        }
        const int read = b.Requests() - before;
        QVERIFY2(read < Cards / 2, qPrintable(QString::number(read)));
        const QString reason = ModuleText(RowFileTooLarge).arg(QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(b.Boxes(), QStringList{ModuleText(RowFileNotWritten).arg(QDir::toNativeSeparators(path), reason)});
        QVERIFY(!QFile::exists(path));
        QVERIFY(b.w->isEnabled());
    }

    void exportWithHoldersWritesTheExpectedFile()
    {
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.AddHolder(QStringLiteral("0002"), QStringLiteral("Lee, B"));
        b.PutCard(1, QStringLiteral("01E407115B3AC1F2"), QStringLiteral("0001"));
        b.PutCard(2, QStringLiteral("0000000000abcdef"), QStringLiteral("0002"));
        b.PutCard(3, QStringLiteral("99"), QStringLiteral("0002"));
        b.Ctl(QStringLiteral("card put 1 ") + GuestCard().Hex());
        b.Ctl(QStringLiteral("card put 2 ") + FloorCard().Hex());
        b.Ctl(QStringLiteral("card put 3 ") + PlainCard(3).Hex());
        b.w->pnlCardView->btnHolderCardClick();
        const QString path = b.fx.WorkDir() + QStringLiteral("/HOLDERS.CSV");
        b.fx.dialogs.fileNames.enqueue(path);
        b.Click("btnExportCard1");
        QCOMPARE(Lines(path), Lines(QFINDTESTDATA("data/cards/export_holders.csv")));
        // The view is loaded again and its first row shown.
        QCOMPARE(b.C<QLabel>("labHolderName")->text(), QStringLiteral("Ann"));
        QCOMPARE(b.w->dbModule->adoCardHolder->RecNo(), 0);
    }

    void exportRefusalsLeaveNoFile_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("message");
        QTest::newRow("end before start") << "btnExportCard" << true << "0" << "Invalid card range";
        QTest::newRow("negative") << "btnExportCard" << true << "-1" << "Invalid card range";
        QTest::newRow("cancelled") << "btnExportCard" << true << "2" << "";
        QTest::newRow("holders, no link") << "btnExportCard1" << false << "2" << ModuleText(393);
    }
    void exportRefusalsLeaveNoFile()
    {
        QFETCH(QString, button);
        QFETCH(bool, linked);
        QFETCH(QString, last);
        QFETCH(QString, message);
        Bench b;
        QVERIFY(b.Start(linked));
        b.Ctl(QStringLiteral("card put 1 ") + GuestCard().Hex());
        b.Set("edCardNoE", last);
        b.Click(qPrintable(button));
        if (message.isEmpty()) {
            QVERIFY(b.Boxes().isEmpty());
            QCOMPARE(b.fx.dialogs.fileDialogTitles.size(), 1);
        } else {
            QCOMPARE(b.Boxes().size(), 1);
            QVERIFY2(b.Boxes()[0].startsWith(message), qPrintable(b.Boxes()[0]));
            QVERIFY(b.fx.dialogs.fileDialogTitles.isEmpty());
        }
        QCOMPARE(QDir(b.fx.WorkDir()).entryList({QStringLiteral("*.CSV")}, QDir::Files), QStringList());
        QVERIFY(b.w->isEnabled());
    }

    // ----------------------------------------------------- pseudo-terminal

    void sendAllOverThePseudoTerminal()
    {
        Bench b;
        QVERIFY(b.Start(false));
        QVERIFY(b.fx.OpenSerial(b.emu.PtyPath()));
        b.AddHolder(QStringLiteral("0001"), QStringLiteral("Ann"));
        b.PutCard(1, QStringLiteral("C1"), QStringLiteral("0001"));
        b.PutCard(2, QStringLiteral("C2"), QStringLiteral("0001"));
        b.SetCardFields();
        b.w->pnlCardView->btnHolderCardClick();
        b.Click("btnSendCardData");
        QCOMPARE(b.DeviceCards(), 2);
        QCOMPARE(b.LastData(), WriteRequest("C200000000000000", "0000173B0000000000000000", kStoredValidity));
        QCOMPARE(b.C<QLabel>("labPercent")->text(), QStringLiteral("2/2"));
    }
};

QTEST_MAIN(TestCardTransfer)
#include "test_card_transfer.moc"
