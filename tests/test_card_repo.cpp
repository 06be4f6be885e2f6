// The card actions' SQL on both engines: a SQLite file made from the
// template and a database on the run's PostgreSQL server.
#include "db/dataset.h"
#include "db/db_dates.h"
#include "db/repo/cards.h"
#include "db/repo/fingerprints.h"
#include "db/repo/holders.h"
#include "db/schema.h"
#include "support/db_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace delk;
using namespace delk::repo;

namespace {

// A working database with free slots 1..slotCount on the engine a test row names.
class Db {
public:
    void Open(const QString& engine, int slotCount)
    {
        if (engine == QLatin1String("postgresql")) {
            pg_ = std::make_unique<PgDatabase>();
            conn.SetTarget(pg_->Target());
            for (const TableDefinition& t : WorkingSchema())
                conn.Execute(CreateTableStatement(Engine::PostgreSQL, t.name, t.columns));
        } else {
            const QString path = dir_.filePath(QStringLiteral("DELKDB.mdb"));
            QFile::copy(TemplatePath(), path);
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
            conn.SetTarget(LocalFileTarget(path, ConnectionTarget::FileAccess::ReadWrite));
        }
        for (int n = 1; n <= slotCount; ++n)
            conn.Execute(QStringLiteral("INSERT INTO CardData (CardNo, CardID, CardFlag) VALUES (?, ?, '0')"),
                         {n, QString::fromLatin1(EmptyCardID)});
    }
    ~Db() { conn.Close(); }
    QVariant Value(const QString& column, int slot)
    {
        return conn.Scalar(QStringLiteral("SELECT %1 FROM CardData WHERE CardNo = ?").arg(column), {slot});
    }

    TConnection conn{"repoTest"};

private:
    QTemporaryDir dir_;
    std::unique_ptr<PgDatabase> pg_;
};

void EngineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

#define OPEN_DB(db, slotCount)                                  \
    QFETCH(QString, engine);                                    \
    if (engine == QLatin1String("postgresql")) REQUIRE_PG();    \
    Db db;                                                      \
    db.Open(engine, slotCount)

} // namespace

class TestCardRepo : public QObject {
    Q_OBJECT
private slots:
    void assignAndReturn_data() { EngineRows(); }
    void assignAndReturn()
    {
        OPEN_DB(db, 3);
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
        QCOMPARE(db.Value(QStringLiteral("CardFlag"), 1).toString(), QStringLiteral("1"));
        QCOMPARE(db.Value(QStringLiteral("CardStopUse"), 1).toString(), QStringLiteral("0"));
        QCOMPARE(TField(db.Value(QStringLiteral("EffectiveDate"), 1)).AsDateTime(), start);
        QCOMPARE(TField(db.Value(QStringLiteral("ExpireDate"), 1)).AsDateTime(), end);
        // An assigned card is not deleted from its slot.
        QVERIFY(!DeleteFreeCard(db.conn, QStringLiteral("ab12")));

        db.conn.Execute(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID) VALUES (4, 'A12', 'AB12')"));
        QVERIFY(CardUsedByFingerprint(db.conn, QStringLiteral("ab12")));
        QVERIFY(!CardUsedByFingerprint(db.conn, QStringLiteral("ab13")));

        ReturnCard(db.conn, 1);
        QCOMPARE(db.Value(QStringLiteral("CardFlag"), 1).toString(), QStringLiteral("0"));
        QCOMPARE(db.Value(QStringLiteral("HolderNo"), 1).toString(), QString());
        QVERIFY(db.Value(QStringLiteral("EffectiveDate"), 1).isNull());
        QVERIFY(db.Value(QStringLiteral("ExpireDate"), 1).isNull());
        QCOMPARE(db.Value(QStringLiteral("CardID"), 1).toString(), QStringLiteral("ab12"));
        QVERIFY(DeleteFreeCard(db.conn, QStringLiteral("AB12")));
        QCOMPARE(db.Value(QStringLiteral("CardID"), 1).toString(), QString::fromLatin1(EmptyCardID));
    }

    // The placer of an import remembers the table; a slot another client took
    // meanwhile must not be written over.
    void placerFollowsTheTable_data() { EngineRows(); }
    void placerFollowsTheTable()
    {
        OPEN_DB(db, 4);
        db.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = 'C2', HolderNo = 'X', CardFlag = '1' WHERE CardNo = 2"));
        CardPlacer placer(db.conn);
        QCOMPARE(placer.Place(QStringLiteral("c2")).outcome, PlaceOutcome::AlreadyPresent);
        QCOMPARE(placer.Place(QStringLiteral("D1")).cardNo, 1);
        db.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = 'OTHER' WHERE CardNo = 3"));
        const PlaceResult d4 = placer.Place(QStringLiteral("D4"));
        QCOMPARE(d4.outcome, PlaceOutcome::Added);
        QCOMPARE(d4.cardNo, 4);
        QCOMPARE(db.Value(QStringLiteral("CardID"), 3).toString(), QStringLiteral("OTHER"));
        QCOMPARE(placer.Place(QStringLiteral("d1")).cardNo, 1);
        QCOMPARE(placer.Place(QStringLiteral("D5")).outcome, PlaceOutcome::NoFreeSlot);
    }

    void placingAndClearing_data() { EngineRows(); }
    void placingAndClearing()
    {
        OPEN_DB(db, 3);
        db.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = 'C1', HolderNo = 'X', CardFlag = '1' WHERE CardNo = 2"));
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("D1")).cardNo, 1);
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("D3")).cardNo, 3);
        QCOMPARE(PlaceCard(db.conn, QStringLiteral("D4")).outcome, PlaceOutcome::NoFreeSlot);

        // Slot 3 was never used (stop-use unset, flag "0"): it keeps its card.
        db.conn.Execute(QStringLiteral("UPDATE CardData SET CardStopUse = '0' WHERE CardNo = 1"));
        ClearAllCards(db.conn);
        QCOMPARE(db.Value(QStringLiteral("CardID"), 1).toString(), QString::fromLatin1(EmptyCardID));
        QCOMPARE(db.Value(QStringLiteral("CardID"), 2).toString(), QString::fromLatin1(EmptyCardID));
        QCOMPARE(db.Value(QStringLiteral("HolderNo"), 2).toString(), QString());
        QCOMPARE(db.Value(QStringLiteral("CardFlag"), 2).toString(), QStringLiteral("0"));
        QCOMPARE(db.Value(QStringLiteral("CardID"), 3).toString(), QStringLiteral("D3"));

        db.conn.Execute(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, CardID) VALUES (1, 'D3')"));
        DeleteAllFingerTemplates(db.conn);
        QCOMPARE(db.conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCardRepo)
#include "test_card_repo.moc"
