// The card actions' SQL on both engines: a SQLite file made from the
// template and a database on the run's PostgreSQL server.
#include "db/dataset.h"
#include "db/db_dates.h"
#include "db/repo/cards.h"
#include "db/repo/fingerprints.h"
#include "db/repo/holders.h"
#include "db/schema.h"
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
        AssignCard(db.conn, 1, QStringLiteral("A12"), start, end);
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
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 1).toString(), QStringLiteral("ab12"));
        QVERIFY(DeleteFreeCard(db.conn, QStringLiteral("AB12")));
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 1).toString(), QString::fromLatin1(EmptyCardID));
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
        QCOMPARE(SlotValue(db, QStringLiteral("CardID"), 3).toString(), QStringLiteral("D3"));

        db.conn.Execute(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, CardID) VALUES (1, 'D3')"));
        DeleteAllFingerTemplates(db.conn);
        QCOMPARE(db.conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCardRepo)
#include "test_card_repo.moc"
