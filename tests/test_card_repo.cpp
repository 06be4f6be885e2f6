// The card actions' SQL on both engines: a SQLite file made from the
// template and a database on the run's PostgreSQL server.
#include "db/dataset.h"
#include "db/db_dates.h"
#include "db/repo/cards.h"
#include "db/repo/fingerprints.h"
#include "db/repo/holders.h"
#include "db/repo/io_log.h"
#include "db/query_support.h"
#include "db/schema.h"
#include "db/cards/card_rules.h"
#include "support/working_db.h"

#include <QtTest>

using namespace delk;
using namespace delk::repo;

namespace {

// Free card slots 1..count (no card, flag "0") in a working database.
void AddFreeSlots(WorkingDatabase& db, int count)
{
    for (int n = 1; n <= count; ++n)
        db.conn.Execute(QStringLiteral("INSERT INTO CardData (CardNo, CardID, CardFlag) VALUES (?, ?, '0')"),
                        {n, QString::fromLatin1(EmptyCardID)});
}

// One column of a slot's row.
QVariant SlotValue(WorkingDatabase& db, const QString& column, int slot)
{
    return db.Value(QStringLiteral("SELECT %1 FROM CardData WHERE CardNo = ?").arg(column), {slot});
}

} // namespace

class TestCardRepo : public QObject {
    Q_OBJECT
private slots:
    void assignAndReturn_data() { AddEngineRows(); }
    void assignAndReturn()
    {
        WORKING_DATABASE(db);
        AddFreeSlots(db, 3);
        db.conn.Execute(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                       "VALUES ('A12', 'Ann', '1', 1)"));
        QVERIFY(HolderExists(db.conn, QStringLiteral("a12")));
        QVERIFY(!HolderExists(db.conn, QStringLiteral("A1")));

        QCOMPARE(PlaceCard(db.conn, QStringLiteral("ab12")).cardNo, 1);
        const PlaceResult again = PlaceCard(db.conn, QStringLiteral("AB12"));
        QCOMPARE(again.outcome, PlaceOutcome::AlreadyPresent);
        QCOMPARE(again.cardNo, 1);
        const auto card = FindCard(db.conn, QStringLiteral("AB12"));
        QVERIFY(card.has_value());
        QCOMPARE(card->cardNo, 1);

        const QDateTime start = WallClock(QDate(2024, 3, 1), QTime(8, 15)), end = WallClock(QDate(2047, 1, 1), QTime(23, 59));
        QCOMPARE(AssignCard(db.conn, 1, QStringLiteral("ab12"), QStringLiteral("A12"), start, end), 1);
        QCOMPARE(AssignCard(db.conn, 1, QStringLiteral("ab13"), QStringLiteral("A12"), start, end), 0);   // not the card the slot holds
        QCOMPARE(SlotValue(db, QStringLiteral("CardFlag"), 1).toString(), QStringLiteral("1"));
        QCOMPARE(SlotValue(db, QStringLiteral("CardStopUse"), 1).toString(), QStringLiteral("0"));
        QCOMPARE(TField(SlotValue(db, QStringLiteral("EffectiveDate"), 1)).AsDateTime(), start);
        QCOMPARE(TField(SlotValue(db, QStringLiteral("ExpireDate"), 1)).AsDateTime(), end);
        // An assigned card is not deleted from its slot.
        QVERIFY(!DeleteFreeCard(db.conn, QStringLiteral("ab12")));

        db.conn.Execute(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID) VALUES (4, 'A12', 'AB12')"));
        QVERIFY(CardUsedByFingerprint(db.conn, QStringLiteral("ab12")));
        QVERIFY(!CardUsedByFingerprint(db.conn, QStringLiteral("ab13")));

        ReturnCard(db.conn, 1);
        QCOMPARE(SlotValue(db, QStringLiteral("CardFlag"), 1).toString(), QStringLiteral("0"));
        QCOMPARE(SlotValue(db, QStringLiteral("HolderNo"), 1).toString(), QString());
        QVERIFY(SlotValue(db, QStringLiteral("EffectiveDate"), 1).isNull());
        QVERIFY(SlotValue(db, QStringLiteral("ExpireDate"), 1).isNull());
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 1).toString(), QStringLiteral("000000000000AB12"));
        QVERIFY(DeleteFreeCard(db.conn, QStringLiteral("AB12")));
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 1).toString(), QString::fromLatin1(EmptyCardID));
    }

    // A card id means the number its digits denote: slots written before ids
    // were stored as sixteen upper-case digits are found in their old form,
    // and no card goes into a second slot.
    void cardIdsInAnyStoredForm_data() { AddEngineRows(); }
    void cardIdsInAnyStoredForm()
    {
        WORKING_DATABASE(db);
        AddFreeSlots(db, 7);
        // Earlier versions also stored ids with blanks around them.
        db.Exec({QStringLiteral("UPDATE CardData SET CardID = '00000000000AA ' WHERE CardNo = 6"),
                 QStringLiteral("UPDATE CardData SET CardID = ' bb' WHERE CardNo = 7"),
                 QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID) VALUES (2, 'H2', ' cc ')")});
        for (const char* typed : {"AA", "00000000000000aa", " aa "}) {
            const auto card = FindCard(db.conn, QLatin1String(typed));
            QVERIFY2(card && card->cardNo == 6, typed);
        }
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("BB")).cardNo, 7);
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("BB")).outcome, PlaceOutcome::AlreadyPresent);
        QVERIFY(CardUsedByFingerprint(db.conn, QStringLiteral("00CC")));
        db.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = '1a2b3c4d' WHERE CardNo = 1"));
        db.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = '00ab', HolderNo = 'H1', CardFlag = '1' WHERE CardNo = 2"));
        db.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = 'f' WHERE CardNo = 5"));   // the shortest older form
        db.conn.Execute(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID) VALUES (1, 'H1', 'ab')"));
        const struct {
            const char* typed;
            int cardNo;
        } stored[] = {{"000000001A2B3C4D", 1}, {"1A2B3C4D", 1}, {"01a2b3c4d", 1}, {" 1a2b3c4d ", 1},
                      {"00000000000000AB", 2}, {"ab", 2},       {"000000000000000F", 5}, {"0F", 5}};
        for (const auto& s : stored) {
            const auto card = FindCard(db.conn, QLatin1String(s.typed));
            QVERIFY2(card && card->cardNo == s.cardNo, s.typed);
        }
        for (const char* other : {"1A2B3C4D0", "11A2B3C4D", "2B3C4D"}) QVERIFY2(!FindCard(db.conn, QLatin1String(other)), other);

        const PlaceResult again = PlaceCard(db.conn, QStringLiteral("000000001A2B3C4D"));
        QCOMPARE(again.outcome, PlaceOutcome::AlreadyPresent);
        QCOMPARE(again.cardNo, 1);
        CardPlacer placer(db.conn);
        QCOMPARE(placer.Place(QStringLiteral("000000001A2B3C4D")).cardNo, 1);
        QCOMPARE(placer.Place(QStringLiteral("00000000000000AB")).cardNo, 2);
        // A new id goes in as the controller writes it.
        QCOMPARE(placer.Place(QStringLiteral("c0ffee")).cardNo, 3);
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 3).toString(), QStringLiteral("0000000000C0FFEE"));
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("e")).cardNo, 4);
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 4).toString(), QStringLiteral("000000000000000E"));
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("00F")).outcome, PlaceOutcome::AlreadyPresent);

        QCOMPARE(HolderOfCard(db.conn, QStringLiteral("00000000000000AB")), std::optional<QString>(QStringLiteral("H1")));
        QVERIFY(CardUsedByFingerprint(db.conn, QStringLiteral("00000000000000AB")));
        const auto bySlot = CardSlotsByUid(db.conn, {QStringLiteral("000000001A2B3C4D"), QStringLiteral("00000000000000AB")});
        QCOMPARE(bySlot.value(QStringLiteral("000000001A2B3C4D")).size(), 1);
        QCOMPARE(bySlot.value(QStringLiteral("00000000000000AB")).value(0).holderNo, QStringLiteral("H1"));
        QVERIFY(!DeleteFreeCard(db.conn, QStringLiteral("00000000000000AB")));   // assigned
        QVERIFY(DeleteFreeCard(db.conn, QStringLiteral("000000001A2B3C4D")));
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 1).toString(), QString::fromLatin1(EmptyCardID));
    }

    // A card row whose holder number differs from the holder's in letter case
    // belongs to that holder in every view, on both engines.
    void holderNumbersJoinWithoutLetterCase_data() { AddEngineRows(); }
    void holderNumbersJoinWithoutLetterCase()
    {
        WORKING_DATABASE(db);
        AddFreeSlots(db, 2);
        db.conn.Execute(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                       "VALUES ('b7', 'Bea', '1', 1)"));
        db.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = '00000000000000AA', HolderNo = 'B7', CardFlag = '1' "
                                       "WHERE CardNo = 2"));
        db.conn.Execute(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, Selected, Finished) "
                                       "VALUES (1, 'B7', '00000000000000AA', 0, 0)"));
        db.conn.Execute(QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Door')"));
        db.conn.Execute(QStringLiteral("INSERT INTO IOData (DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, IOStatus, "
                                       "Shown) VALUES (1, '1', 2, 'B7', '2024/01/02', '10:00:00', '0001', 0)"));
        QCOMPARE(StoredHolderNo(db.conn, QStringLiteral("B7")), std::optional<QString>(QStringLiteral("b7")));
        QVERIFY(!StoredHolderNo(db.conn, QStringLiteral("B8")));

        TDataSet view(&db.conn, "view");
        auto names = [&view] {
            QStringList n;
            for (int row = 0; row < view.HeldRows(); ++row)
                n << view.Value(row, view.FieldIndex(QStringLiteral("HolderName"))).toString();
            n.removeAll(QString());
            return n;
        };
        OpenHolderCards(view);
        QCOMPARE(names(), QStringList{QStringLiteral("Bea")});
        OpenFilteredHolderCards(view, CardViewFilter::Holder, QStringLiteral("b7"));
        QCOMPARE(names(), QStringList{QStringLiteral("Bea")});
        OpenCardSlots(view, SlotList::Used);
        QCOMPARE(names(), QStringList{QStringLiteral("Bea")});
        OpenFingerView(view);
        QCOMPARE(view.HeldRows(), 1);
        RunQuery(&view, IoMonitorSql(db.conn.engine()), {1});
        QCOMPARE(names(), QStringList{QStringLiteral("Bea")});
        RunQuery(&view, IoExportSql(db.conn.engine(), false));
        QCOMPARE(names(), QStringList{QStringLiteral("Bea")});
    }

    // The placer of an import remembers the table; a slot another client took
    // meanwhile must not be written over.
    void placerFollowsTheTable_data() { AddEngineRows(); }
    void placerFollowsTheTable()
    {
        WORKING_DATABASE(db);
        AddFreeSlots(db, 4);
        db.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = 'C2', HolderNo = 'X', CardFlag = '1' WHERE CardNo = 2"));
        CardPlacer placer(db.conn);
        QCOMPARE(placer.Place(QStringLiteral("c2")).outcome, PlaceOutcome::AlreadyPresent);
        QCOMPARE(placer.Place(QStringLiteral("D1")).cardNo, 1);
        db.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = 'OTHER' WHERE CardNo = 3"));
        const PlaceResult d4 = placer.Place(QStringLiteral("D4"));
        QCOMPARE(d4.outcome, PlaceOutcome::Added);
        QCOMPARE(d4.cardNo, 4);
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 3).toString(), QStringLiteral("OTHER"));
        QCOMPARE(placer.Place(QStringLiteral("d1")).cardNo, 1);
        QCOMPARE(placer.Place(QStringLiteral("D5")).outcome, PlaceOutcome::NoFreeSlot);
    }

    void placingAndClearing_data() { AddEngineRows(); }
    void placingAndClearing()
    {
        WORKING_DATABASE(db);
        AddFreeSlots(db, 3);
        db.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = 'C1', HolderNo = 'X', CardFlag = '1' WHERE CardNo = 2"));
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("D1")).cardNo, 1);
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("D3")).cardNo, 3);
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("D4")).outcome, PlaceOutcome::NoFreeSlot);

        // Slot 3 was never used (stop-use unset, flag "0"): it keeps its card.
        db.conn.Execute(QStringLiteral("UPDATE CardData SET CardStopUse = '0' WHERE CardNo = 1"));
        ClearAllCards(db.conn);
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 1).toString(), QString::fromLatin1(EmptyCardID));
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 2).toString(), QString::fromLatin1(EmptyCardID));
        QCOMPARE(SlotValue(db, QStringLiteral("HolderNo"), 2).toString(), QString());
        QCOMPARE(SlotValue(db, QStringLiteral("CardFlag"), 2).toString(), QStringLiteral("0"));
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 3).toString(), QStringLiteral("00000000000000D3"));

        db.conn.Execute(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, CardID) VALUES (1, 'D3')"));
        DeleteAllFingerTemplates(db.conn);
        QCOMPARE(db.conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), 0);
    }

    // A card id whose digits denote zero is the free marker: no lookup of a
    // card finds a free slot under it, and it is never placed.
    void zeroIsNoCard_data() { AddEngineRows(); }
    void zeroIsNoCard()
    {
        WORKING_DATABASE(db);
        AddFreeSlots(db, 3);
        // A slot an earlier run assigned under zero still looks free.
        db.conn.Execute(QStringLiteral("UPDATE CardData SET HolderNo = 'H1', CardFlag = '1' WHERE CardNo = 2"));
        for (const char* zero : {"0", "00", "000", " 0000000000000000 "}) {
            const QString id = QLatin1String(zero);
            QVERIFY2(IsZeroCardId(id), zero);
            QVERIFY2(CardIdForms(id).isEmpty(), zero);
            QVERIFY2(!FindCard(db.conn, id), zero);
            QVERIFY2(!HolderOfCard(db.conn, id), zero);
            QVERIFY2(!CardUsedByFingerprint(db.conn, id), zero);
            QVERIFY2(!DeleteFreeCard(db.conn, id), zero);
            QCOMPARE(PlaceCard(db.conn, id).outcome, PlaceOutcome::NotACard);
            CardPlacer placer(db.conn);
            QCOMPARE(placer.Place(id).outcome, PlaceOutcome::NotACard);
            QVERIFY2(CardSlotsByUid(db.conn, {id.trimmed()}).isEmpty(), zero);
        }
        for (const char* card : {"10", "0F", "00000000000000A0"}) QVERIFY2(!IsZeroCardId(QLatin1String(card)), card);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID = ?"), {QString::fromLatin1(EmptyCardID)}).toInt(), 3);

        // A real card placed into such a slot belongs to nobody, by either
        // way of placing it.
        db.conn.Execute(QStringLiteral("UPDATE CardData SET HolderNo = 'H3', CardFlag = '1', "
                                       "EffectiveDate = '2017-01-01 00:00:00' WHERE CardNo = 3"));
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("A1")).cardNo, 1);
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("A2")).cardNo, 2);
        CardPlacer placer(db.conn);
        QCOMPARE(placer.Place(QStringLiteral("A3")).cardNo, 3);
        for (int slot : {2, 3}) {
            QCOMPARE(SlotValue(db, QStringLiteral("HolderNo"), slot).toString(), QString());
            QCOMPARE(SlotValue(db, QStringLiteral("CardFlag"), slot).toString(), QStringLiteral("0"));
            QVERIFY(SlotValue(db, QStringLiteral("EffectiveDate"), slot).isNull());
        }
    }

    // A slot another client took between the lookup and the write is seen
    // by the rows the write changed: the card goes into the next free slot
    // and counts as added only when stored. The other client is played by a
    // trigger that lets the write of slot 1 change nothing.
    void placeCardChecksTheRowsItChanged_data() { AddEngineRows(); }
    void placeCardChecksTheRowsItChanged()
    {
        WORKING_DATABASE(db);
        AddFreeSlots(db, 3);
        if (db.conn.engine() == Engine::PostgreSQL)
            db.Exec({QStringLiteral("CREATE FUNCTION lost() RETURNS trigger AS $$ BEGIN RETURN NULL; END $$ LANGUAGE plpgsql"),
                     QStringLiteral("CREATE TRIGGER lost BEFORE UPDATE ON CardData FOR EACH ROW "
                                    "WHEN (OLD.CardNo = 1) EXECUTE FUNCTION lost()")});
        else
            db.Exec({QStringLiteral("CREATE TRIGGER lost BEFORE UPDATE ON CardData WHEN OLD.CardNo = 1 "
                                    "BEGIN SELECT RAISE(IGNORE); END")});
        const PlaceResult placed = PlaceCard(db.conn, QStringLiteral("A1"));
        QCOMPARE(placed.outcome, PlaceOutcome::Added);
        QCOMPARE(placed.cardNo, 2);
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 2).toString(), QStringLiteral("00000000000000A1"));
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("A3")).cardNo, 3);
        // Slot 1 stays unwritable: no slot is left for a third card.
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("A4")).outcome, PlaceOutcome::NoFreeSlot);
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 1).toString(), QString::fromLatin1(EmptyCardID));
    }

    // Two programs on one server: one has written slot 1 and not committed
    // yet; the other's write waits for it, then finds the slot taken and
    // puts its card into the next one.
    void twoProgramsPlaceCardsAtOnce()
    {
        REQUIRE_PG();
        WorkingDatabase db(true);
        AddFreeSlots(db, 3);
        db.conn.BeginTransaction();
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("A1")).cardNo, 1);
        PlaceResult other;
        SecondProgram b(db, [&](TConnection& conn) { other = PlaceCard(conn, QStringLiteral("B1")); });
        // The other program's write waits for this one's row.
        const bool waiting = b.WaitsForTheFirst();
        db.conn.Commit();
        QVERIFY(b.Finish());
        QVERIFY2(waiting, "the other program's write did not wait for the row");
        QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
        QCOMPARE(other.outcome, PlaceOutcome::Added);
        QCOMPARE(other.cardNo, 2);
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 1).toString(), QStringLiteral("00000000000000A1"));
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 2).toString(), QStringLiteral("00000000000000B1"));
    }

    // One card id in one slot, whatever two programs do. Program A imports
    // with a placer that read the table once; meanwhile program B deletes a
    // free card and adds one, which takes the freed slot A does not know as
    // free. A's placer finds the card as B stored it and counts it as
    // present. The database itself refuses a second slot for a card in any
    // of its forms; free slots are no card.
    void oneSlotPerCardWhateverTwoProgramsDo_data() { AddEngineRows(); }
    void oneSlotPerCardWhateverTwoProgramsDo()
    {
        WORKING_DATABASE(db);
        AddFreeSlots(db, 6);
        db.Exec({QStringLiteral("UPDATE CardData SET CardID = '00000000000000D1' WHERE CardNo = 1")});
        TConnection other("programB");
        other.SetTarget(db.conn.Target());
        db.conn.BeginTransaction();
        CardPlacer placer(db.conn);
        QCOMPARE(placer.Place(QStringLiteral("A2")).cardNo, 2);
        db.conn.Commit();

        QVERIFY(DeleteFreeCard(other, QStringLiteral("D1")));
        QCOMPARE(PlaceCard(other, QStringLiteral("000000AA000009C4")).cardNo, 1);

        db.conn.BeginTransaction();
        const PlaceResult again = placer.Place(QStringLiteral("000000aa000009c4"));
        QCOMPARE(again.outcome, PlaceOutcome::AlreadyPresent);
        QCOMPARE(again.cardNo, 1);
        QCOMPARE(placer.Place(QStringLiteral("A3")).cardNo, 3);   // the run goes on
        db.conn.Commit();
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE UPPER(CardID) LIKE '%9C4'")).toInt(), 1);

        for (const char* form : {"000000AA000009C4", " aa000009c4", "0AA000009C4 "})
            QVERIFY_THROWS_EXCEPTION(DelkError, other.Execute(QStringLiteral("UPDATE CardData SET CardID = ? WHERE CardNo = 4"),
                                                              {QLatin1String(form)}));
        other.Execute(QStringLiteral("UPDATE CardData SET CardID = '0' WHERE CardNo = 4"));
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 4).toString(), QStringLiteral("0"));
        other.Close();
    }

    // Two programs on one server place the same card at once: the second
    // one's write waits for the first one's slot, is refused a second slot
    // once the first commits, and finds the card where the first put it.
    void twoProgramsPlaceTheSameCardAtOnce()
    {
        REQUIRE_PG();
        WorkingDatabase db(true);
        AddFreeSlots(db, 3);
        db.Exec({QStringLiteral("UPDATE CardData SET CardID = '00000000000000D1' WHERE CardNo = 1")});
        db.conn.BeginTransaction();
        CardPlacer placer(db.conn);
        QCOMPARE(placer.Place(QStringLiteral("C4")).cardNo, 2);
        PlaceResult other;
        SecondProgram b(db, [&](TConnection& conn) {
            // The free card D1 goes; C4 would take its slot.
            if (!DeleteFreeCard(conn, QStringLiteral("D1"))) throw DelkError(QStringLiteral("D1 was not deleted"));
            other = PlaceCard(conn, QStringLiteral("00C4"));
        });
        const bool waiting = b.WaitsForTheFirst();
        db.conn.Commit();
        QVERIFY(b.Finish());
        QVERIFY2(waiting, "the other program's write did not wait for the first one's");
        QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
        QCOMPARE(other.outcome, PlaceOutcome::AlreadyPresent);
        QCOMPARE(other.cardNo, 2);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID = '00000000000000C4'")).toInt(), 1);
    }

    // Files of earlier versions: a card in several slots (in any of its
    // forms) is listed with all its slots.
    void cardsInSeveralSlots_data() { AddEngineRows(); }
    void cardsInSeveralSlots()
    {
        WORKING_DATABASE(db);
        AddFreeSlots(db, 6);
        ExecAsEarlierVersion(db.conn, {QStringLiteral("UPDATE CardData SET CardID = 'ab' WHERE CardNo = 2"),
                                       QStringLiteral("UPDATE CardData SET CardID = '12' WHERE CardNo = 3"),
                                       QStringLiteral("UPDATE CardData SET CardID = '00000000000000AB' WHERE CardNo = 5"),
                                       QStringLiteral("UPDATE CardData SET CardID = '0Ab', HolderNo = 'H', CardFlag = '1' WHERE CardNo = 6")});
        const QList<CardInSlots> several = CardsInSeveralSlots(db.conn);
        QCOMPARE(several.size(), 1);
        QCOMPARE(several[0].cardId, QStringLiteral("00000000000000AB"));
        QCOMPARE(several[0].cardNos, (QList<int>{2, 5, 6}));
    }

    // Files of earlier versions: holder numbers that differ only in letter
    // case are two holders. An edit or a delete acts on the one named, and a
    // view lists each slot once, under the holder of its number as written
    // (else the lowest).
    void holdersDifferingOnlyInCase_data() { AddEngineRows(); }
    void holdersDifferingOnlyInCase()
    {
        WORKING_DATABASE(db);
        AddFreeSlots(db, 3);
        db.Exec({QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
                                "('b7', 'Bea', '1', 1), ('B7', 'Ben', '1', 1), ('Cx', 'Cy', '1', 1), ('CX', 'Cyd', '1', 1)"),
                 QStringLiteral("UPDATE CardData SET CardID = 'A1', HolderNo = 'B7', CardFlag = '1' WHERE CardNo = 1"),
                 QStringLiteral("UPDATE CardData SET CardID = 'A2', HolderNo = 'b7', CardFlag = '1' WHERE CardNo = 2"),
                 QStringLiteral("UPDATE CardData SET CardID = 'A3', HolderNo = 'cx', CardFlag = '1' WHERE CardNo = 3")});
        QCOMPARE(StoredHolderNo(db.conn, QStringLiteral("B7")), std::optional<QString>(QStringLiteral("B7")));
        QCOMPARE(StoredHolderNo(db.conn, QStringLiteral("b7")), std::optional<QString>(QStringLiteral("b7")));
        const QString lowerCx = db.Value(QStringLiteral("SELECT MIN(HolderNo) FROM HolderData WHERE HolderNo IN ('Cx', 'CX')")).toString();
        const QString nameOfLowerCx = lowerCx == QLatin1String("CX") ? QStringLiteral("Cyd") : QStringLiteral("Cy");

        TDataSet view(&db.conn, "view");
        auto rows = [&view] {
            QStringList r;
            for (int row = 0; row < view.HeldRows(); ++row)
                r << view.Value(row, view.FieldIndex(QStringLiteral("CardNo"))).toString() + QLatin1Char('|')
                         + view.Value(row, view.FieldIndex(QStringLiteral("HolderName"))).toString();
            r.sort();
            return r;
        };
        const QStringList expected{QStringLiteral("1|Ben"), QStringLiteral("2|Bea"), QStringLiteral("3|") + nameOfLowerCx};
        OpenHolderCards(view);
        QCOMPARE(rows(), expected);
        OpenFilteredHolderCards(view, CardViewFilter::Department, QString());
        QCOMPARE(rows(), expected);
        OpenCardSlots(view, SlotList::Used);
        QCOMPARE(rows(), expected);
        // The holder panel's list of one holder's cards: that holder's own.
        const auto cardsOf = [&](const QString& holderNo) {
            OpenCardsOfHolder(view, holderNo);
            QStringList r;
            for (int row = 0; row < view.HeldRows(); ++row) r << view.Value(row, view.FieldIndex(QStringLiteral("CardNo"))).toString();
            return r.join(QLatin1Char(' '));
        };
        QCOMPARE(cardsOf(QStringLiteral("B7")), QStringLiteral("1"));
        QCOMPARE(cardsOf(QStringLiteral("b7")), QStringLiteral("2"));
        QCOMPARE(cardsOf(lowerCx), QStringLiteral("3"));
        const QString upperCx = lowerCx == QLatin1String("CX") ? QStringLiteral("Cx") : QStringLiteral("CX");
        QCOMPARE(cardsOf(upperCx), QString());
        // Delete Holder's check and Get Card's look at the templates: the one holder row named.
        QVERIFY(HolderHasCards(db.conn, QStringLiteral("B7")));
        QVERIFY(HolderHasCards(db.conn, QStringLiteral("b7")));
        QVERIFY(HolderHasCards(db.conn, lowerCx));
        QVERIFY(!HolderHasCards(db.conn, upperCx));
        db.Exec({QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID) VALUES (1, 'b7', ' a2')")});
        QVERIFY(CardUsedByOtherHoldersFingerprint(db.conn, QStringLiteral("A2"), QStringLiteral("B7")));
        QVERIFY(!CardUsedByOtherHoldersFingerprint(db.conn, QStringLiteral("00a2"), QStringLiteral("b7")));
        QVERIFY(!CardUsedByOtherHoldersFingerprint(db.conn, QStringLiteral("A1"), QStringLiteral("b7")));

        QCOMPARE(UpdateHolder(db.conn, {QStringLiteral("b7"), QStringLiteral("Bea Lee"), QStringLiteral("2")}), 1);
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderName FROM HolderData WHERE HolderNo = 'B7'")).toString(), QStringLiteral("Ben"));
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderName FROM HolderData WHERE HolderNo = 'b7'")).toString(), QStringLiteral("Bea Lee"));
        QCOMPARE(DeleteListedHolder(db.conn, QStringLiteral("B7")), 1);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM HolderData WHERE HolderNo IN ('b7', 'B7')")).toInt(), 1);
        QCOMPARE(db.Value(QStringLiteral("SELECT HolderName FROM HolderData WHERE HolderNo = 'b7'")).toString(), QStringLiteral("Bea Lee"));
    }

    // Returning a slot only while it still holds the card the view showed.
    void returnChecksTheSlot_data() { AddEngineRows(); }
    void returnChecksTheSlot()
    {
        WORKING_DATABASE(db);
        AddFreeSlots(db, 2);
        db.Exec({QStringLiteral("UPDATE CardData SET CardID = '12 34', HolderNo = 'H', CardFlag = '1' WHERE CardNo = 1")});
        QCOMPARE(ReturnCard(db.conn, 1, QStringLiteral("AB")), 0);
        QCOMPARE(SlotValue(db, QStringLiteral("CardFlag"), 1).toString(), QStringLiteral("1"));
        QCOMPARE(ReturnCard(db.conn, 1, QStringLiteral("12 34")), 1);
        QCOMPARE(SlotValue(db, QStringLiteral("CardFlag"), 1).toString(), QStringLiteral("0"));
        QCOMPARE(ReturnCard(db.conn, 9), 0);
    }
};

QTEST_GUILESS_MAIN(TestCardRepo)
#include "test_card_repo.moc"
