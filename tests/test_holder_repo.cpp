// The rules of the card-holder area (holder numbers, department numbers and
// entries, column sorting) and the SQL of holders, departments and card slots,
// run on a SQLite file and on the PostgreSQL server of the test run.
#include "db/card_holder_rules.h"
#include "db/dataset.h"
#include "db/db_dates.h"
#include "db/repo/cards.h"
#include "db/repo/departments.h"
#include "db/repo/holders.h"
#include "platform/errors.h"
#include "support/working_db.h"

#include <QtTest>

using namespace delk;
using namespace delk::repo;

namespace {

// Opens a query with open and lists one field of its rows.
template <class Open>
QStringList Column(TConnection& conn, Open&& open, const char* field)
{
    // The callback puts its SQL into ds and opens it, so one helper serves functions passed by
    // name as well as lambdas with extra arguments. Rows are read by index and turned into text,
    // so a number column compares with "1".
    TDataSet ds(&conn, "probe");
    open(ds);
    QStringList values;
    for (int r = 0; r < ds.HeldRows(); ++r) values << TField(ds.Value(r, ds.FieldIndex(QString::fromLatin1(field)))).AsString();
    return values;
}

// Holders 0001 (dept 1), a12 (dept 2), 0003 (not listed, dept 1) and four
// slots: 1 and 2 assigned to 0001 and a12, 3 and 4 free with the empty id.
const QStringList kHolders = {
    QStringLiteral("INSERT INTO DepartmentData VALUES ('1', 'Sales'), ('2', 'Stores')"),
    QStringLiteral("INSERT INTO HolderData VALUES ('0001', 'Ann Lee', '1', 1), ('a12', 'Bob_Stone', '2', 1), "
                   "('0003', 'Cy 100%', '1', 0)"),
    QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag, CardStopUse) VALUES "
                   "(1, '00000000000000A1', '0001', '1', '0'), (2, '00000000000000A2', 'a12', '1', '0'), "
                   "(3, '0000000000000000', '', '0', '0'), (4, '0000000000000000', NULL, '0', NULL)"),
};

// fromWhere is raw SQL placed after FROM: a table name, with or without a WHERE clause.
int Count(WorkingDatabase& db, const QString& fromWhere)
{
    return db.Value(QStringLiteral("SELECT COUNT(*) FROM ") + fromWhere).toInt();
}

// Rows for each engine in a table with further columns: add(prefix, postgres).
template <class Add>
void ForBothEngines(Add&& add)
{
    // The prefix goes into the row names, so a failed row tells its engine and the names of the
    // two passes differ.
    add("sqlite: ", false);
    add("postgres: ", true);
}

} // namespace

// Qt calls each test once per row of its _data function. The tests that need SQL build their
// database inside the body, so no rows pass from one run to the next.
class TestHolderRepo : public QObject {
    Q_OBJECT
private slots:
    void storedHolderNo_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("alphanumeric");
        QTest::addColumn<QString>("stored");   // empty: refused as not a whole number
        // Padding is to at least four digits: "12" becomes "0012", while "12345" below is already
        // longer and stays as it is.
        QTest::newRow("short number padded") << "12" << false << "0012";
        QTest::newRow("blanks trimmed") << "  7 " << false << "0007";
        QTest::newRow("five digits kept") << "12345" << false << "12345";
        QTest::newRow("letters kept as typed") << " a12 " << true << "a12";
        QTest::newRow("lower case is a letter") << "b7" << true << "b7";
        QTest::newRow("not a whole number") << "12-3" << false << "";
        QTest::newRow("decimal point") << "1.5" << false << "";
        // U+5F20 is a letter to Unicode but not a Latin one. The text therefore takes the path of
        // plain numbers and is refused there, unlike "b7".
        QTest::newRow("non-Latin letters are no letters") << "\u5f20" << false << "";
    }
    void storedHolderNo()
    {
        QFETCH(QString, typed);
        QFETCH(bool, alphanumeric);
        QFETCH(QString, stored);
        QCOMPARE(IsAlphanumericHolderNo(typed), alphanumeric);
        // An empty expected value stands for the exception. It has to be a DelkError; another
        // exception type fails the test.
        if (stored.isEmpty()) QVERIFY_THROWS_EXCEPTION(DelkError, StoredHolderNo(typed));
        else QCOMPARE(StoredHolderNo(typed), stored);
    }

    void proposal_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("proposal");   // empty: none
        QTest::newRow("no holders") << QStringList() << "";
        // As text "9999" would be the greatest and lead to 10000, which is taken. As numbers the
        // greatest is 10000, so the proposal is 10001.
        QTest::newRow("numeric order, not text order") << QStringList{"9999", "10000", "0005"} << "10001";
        QTest::newRow("letters and odd numbers ignored") << QStringList{"0005", "B002", "12-3"} << "0006";
        QTest::newRow("only alphanumeric") << QStringList{"B002"} << "";
    }
    void proposal()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, proposal);
        // A missing proposal is folded into an empty string, which is how the rows write "none".
        QCOMPARE(ProposedHolderNo(existing).value_or(QString()), proposal);
    }

    void departmentRules()
    {
        QCOMPARE(NextDepartmentNo({}), QStringLiteral("1"));
        // The greatest whole number counts, here 10, and gives 11. Text order would pick "2" or
        // "Imported" instead, and a name that is no number must not disturb the result.
        QCOMPARE(NextDepartmentNo({"1", "10", "2", "Imported"}), QStringLiteral("11"));
        QCOMPARE(DepartmentEntry(QStringLiteral(" 3 "), QStringLiteral("Sales\t")), QStringLiteral("3 : Sales"));
        // The key is the part before the separator. Without a separator, as in " 5" below, the
        // whole text is the key, with its blanks removed.
        QCOMPARE(EntryKey(QStringLiteral("12 : Sales")), QStringLiteral("12"));
        QCOMPARE(EntryKey(QStringLiteral(" 5")), QStringLiteral("5"));
        QCOMPARE(EntryKey(QStringLiteral("All : All Users")), QStringLiteral("All"));
    }

    void sortToggle()
    {
        QCOMPARE(NextSortText(QString(), QStringLiteral("CardNo")), QStringLiteral("CardNo DESC"));
        // The direction flips even when the column changes: after a descending CardNo, the first
        // click on CardID sorts ascending.
        QCOMPARE(NextSortText(QStringLiteral("CardNo DESC"), QStringLiteral("CardID")), QStringLiteral("CardID"));
        QCOMPARE(NextSortText(QStringLiteral("CardID"), QStringLiteral("CardID")), QStringLiteral("CardID DESC"));
    }

    void holders_data() { AddEngineRows(); }
    void holders()
    {
        WORKING_DATABASE(db);
        db.Exec(kHolders);
        TConnection& c = db.conn;
        // Numbers are found whatever their letter case.
        QVERIFY(HolderExists(c, QStringLiteral("A12")));
        QVERIFY(!HolderExists(c, QStringLiteral("0002")));
        // Holder 0003 has PunchCard 0 and is left out. The order by number is part of the check.
        QCOMPARE(Column(c, OpenListedHolders, "HolderNo"), (QStringList{"0001", "a12"}));
        // The record carries number, name and department; InsertHolder itself sets PunchCard to 1,
        // which makes the holder a listed one.
        InsertHolder(c, {QStringLiteral("0004"), QStringLiteral("Dee"), QStringLiteral("2")});
        QCOMPARE(Count(db, QStringLiteral("HolderData WHERE HolderNo = '0004' AND PunchCard = 1 AND DepartmentNo = '2'")), 1);
        // The result is the number of rows written. The update also raises PunchCard from 0 to 1,
        // so 0003 becomes listed, and the delete further down relies on that.
        QCOMPARE(UpdateHolder(c, {QStringLiteral("0003"), QStringLiteral("Cy"), QStringLiteral("2")}), 1);
        QCOMPARE(Count(db, QStringLiteral("HolderData WHERE HolderNo = '0003' AND PunchCard = 1 AND HolderName = 'Cy'")), 1);
        // An unknown number changes nothing and reports 0; no holder is inserted in its place.
        QCOMPARE(UpdateHolder(c, {QStringLiteral("0099"), QStringLiteral("Nobody"), QStringLiteral("1")}), 0);
        // Any slot naming the holder counts, whatever its flag.
        db.Exec({QStringLiteral("UPDATE CardData SET CardFlag = '0' WHERE CardNo = 2")});
        QVERIFY(HolderHasCards(c, QStringLiteral("A12")));
        QVERIFY(!HolderHasCards(c, QStringLiteral("0004")));
        db.Exec({QStringLiteral("UPDATE HolderData SET PunchCard = 0 WHERE HolderNo = '0004'")});
        // Deleting is limited to listed holders. 0004 was just set to PunchCard 0, so no row
        // matches, while 0003, listed since its update, goes. Of four holders three remain.
        QCOMPARE(DeleteListedHolder(c, QStringLiteral("0004")), 0);
        QCOMPARE(DeleteListedHolder(c, QStringLiteral("0003")), 1);
        QCOMPARE(Count(db, QStringLiteral("HolderData")), 3);
    }

    void holderSearch_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("found");
        ForBothEngines([](const char* name, bool e) {
            const QByteArray n(name);
            QTest::newRow(n + "part of a name, any case") << e << "LEE" << "0001";
            QTest::newRow(n + "empty key matches all") << e << "" << "0001";
            QTest::newRow(n + "underscore is a wildcard") << e << "b_s" << "a12";
            // No name holds an n followed by a percent sign, so a match proves the wildcard. "Ann
            // Lee" and "Bob_Stone" both fit n%e, and the result is the one number 0001.
            QTest::newRow(n + "percent is a wildcard") << e << "n%e" << "0001";
            QTest::newRow(n + "quote is a character") << e << "O'Hara" << "";
            // The key is a backslash and a percent sign. If the backslash escaped the percent, "Cy
            // 100%" would match and 0003 would be found. Taken as a character it matches no name.
            QTest::newRow(n + "backslash is a character") << e << "\\%" << "";
            // 0003 has PunchCard 0, so the search must not filter on that column as the holder
            // list does.
            QTest::newRow(n + "unlisted holders are found") << e << "100" << "0003";
        });
    }
    void holderSearch()
    {
        QFETCH(QString, key);
        QFETCH(QString, found);
        WORKING_DATABASE(db);
        db.Exec(kHolders);
        QCOMPARE(FindHolderByName(db.conn, key), found);
    }

    void departments_data() { holders_data(); }
    void departments()
    {
        WORKING_DATABASE(db);
        TConnection& c = db.conn;
        QCOMPARE(AddDepartment(c, QStringLiteral("First")), QStringLiteral("1"));
        db.Exec({QStringLiteral("INSERT INTO DepartmentData VALUES ('10', 'Ten'), ('2', 'Two')")});
        // The table now holds 1, 10 and 2. The greatest as a number is 10, so the new department
        // gets 11.
        QCOMPARE(AddDepartment(c, QStringLiteral("Next")), QStringLiteral("11"));
        QStringList order;
        for (const Department& d : ListDepartments(c)) order << d.no;
        // The list is ordered as text, which puts 10 and 11 before 2, although new numbers are
        // worked out numerically.
        QCOMPARE(order, (QStringList{"1", "10", "11", "2"}));
        db.Exec({QStringLiteral("INSERT INTO HolderData VALUES ('0001', 'Ann', '11', 1)")});
        QVERIFY(DepartmentInUse(c, QStringLiteral("11")));
        QVERIFY(!DepartmentInUse(c, QStringLiteral("10")));
        QCOMPARE(DeleteDepartment(c, QStringLiteral("99")), 0);
        QCOMPARE(DeleteDepartment(c, QStringLiteral("10")), 1);
        // The greatest number freed is taken again.
        db.Exec({QStringLiteral("UPDATE HolderData SET DepartmentNo = '2'")});
        QCOMPARE(DeleteDepartment(c, QStringLiteral("11")), 1);
        // With 10 and 11 gone, 1 and 2 are left, so the next number is 3.
        QCOMPARE(AddDepartment(c, QStringLiteral("Again")), QStringLiteral("3"));
    }

    void cardViews_data() { holders_data(); }
    void cardViews()
    {
        WORKING_DATABASE(db);
        db.Exec(kHolders);
        TConnection& c = db.conn;
        // The returned lambda runs later, inside Column, when by and key of this call are gone. It
        // must hold copies, so capturing by reference would break it.
        auto filtered = [](CardViewFilter by, const char* key) {
            return [=](TDataSet& q) { OpenFilteredHolderCards(q, by, QString::fromLatin1(key)); };
        };
        // An empty key means no filter. Slots 3 and 4 name no holder and so do not appear in this
        // view.
        QCOMPARE(Column(c, filtered(CardViewFilter::Department, ""), "DepartmentNo"), (QStringList{"1", "2"}));
        QCOMPARE(Column(c, filtered(CardViewFilter::Department, "2"), "CardNo"), QStringList{"2"});
        QCOMPARE(Column(c, filtered(CardViewFilter::Holder, "A12"), "CardNo"), QStringList{"2"});
        QCOMPARE(Column(c, [](TDataSet& q) { OpenCardsOfHolder(q, QStringLiteral("a12")); }, "CardNo"), QStringList{"2"});
        // Slot 3 has an empty holder number and slot 4 a NULL one, with CardStopUse NULL too. Both
        // forms have to count as unused.
        QCOMPARE(Column(c, [](TDataSet& q) { OpenCardSlots(q, SlotList::Unused); }, "CardNo"), (QStringList{"3", "4"}));
        QCOMPARE(Column(c, [](TDataSet& q) { OpenCardSlots(q, SlotList::Used); }, "HolderName"),
                 (QStringList{"Ann Lee", "Bob_Stone"}));
        QCOMPARE(Column(c, OpenFreeCards, "CardNo"), (QStringList{"3", "4"}));
    }

    // The validity goes to the slot chosen by number, and reads back as the
    // wall-clock time written, on both engines.
    void validityOfOneSlot_data() { holders_data(); }
    void validityOfOneSlot()
    {
        WORKING_DATABASE(db);
        db.Exec(kHolders);
        const QDateTime start = WallClock(QDate(2024, 2, 29), QTime(8, 30));
        const QDateTime end = WallClock(QDate(2030, 6, 30), QTime(17, 45));
        QVERIFY(SetSlotValidity(db.conn, 4, start, end));
        QVERIFY(!SetSlotValidity(db.conn, 10001, start, end));
        // Slots 3 and 4 share the empty card id. A count of 1 shows that the write went by slot
        // number and left slot 3 alone.
        QCOMPARE(Count(db, QStringLiteral("CardData WHERE ExpireDate IS NOT NULL")), 1);
        TDataSet ds(&db.conn, "probe");
        ds.AddSQL(QStringLiteral("SELECT EffectiveDate, ExpireDate FROM CardData WHERE CardNo = 4"));
        ds.Open();
        QCOMPARE(ds.FieldByName(QStringLiteral("EffectiveDate")).AsDateTime(), start);
        QCOMPARE(ds.FieldByName(QStringLiteral("ExpireDate")).AsDateTime(), end);
    }

    void validityOfListedSlots_data() { holders_data(); }
    void validityOfListedSlots()
    {
        WORKING_DATABASE(db);
        db.Exec(kHolders);
        TConnection& c = db.conn;
        const bool pg = c.engine() == Engine::PostgreSQL;
        const QDateTime start = WallClock(QDate(2025, 1, 1), QTime(0, 0));
        const QDateTime end = WallClock(QDate(2026, 1, 1), QTime(23, 59));
        // Only the listed cards: those of department 1.
        TDataSet view(&c, "view");
        OpenFilteredHolderCards(view, CardViewFilter::Department, QStringLiteral("1"));
        // The view's own SQL and parameters decide which slots are written. Department 1 has
        // holders 0001 and 0003, but only 0001 has a slot, hence 1.
        QCOMPARE(SetListedValidity(c, view.SQL(), view.Params(), start, end), 1);
        QCOMPARE(Count(db, QStringLiteral("CardData WHERE ExpireDate IS NOT NULL")), 1);
        QCOMPARE(Count(db, QStringLiteral("CardData WHERE CardNo = 1 AND ExpireDate IS NOT NULL")), 1);

        // A refused write leaves every slot as it was.
        db.Exec({QStringLiteral("INSERT INTO CardData (CardNo, CardID, CardFlag) SELECT n, 'B' || n, '0' FROM (%1) s")
                     .arg(pg ? QStringLiteral("SELECT generate_series(5, 1500) AS n")
                                                  : QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 5 UNION ALL SELECT n + 1 "
                                                                   "FROM r WHERE n < 1500) SELECT n FROM r"))});
        // PostgreSQL needs a separate function for a trigger, SQLite takes the body inline. Both
        // refuse slot 1400, late in the run, so that earlier slots can already have been written
        // and must be rolled back.
        if (pg)
            db.Exec({QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                                    "LANGUAGE plpgsql"),
                     QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON CardData FOR EACH ROW WHEN (NEW.CardNo = 1400) "
                                    "EXECUTE FUNCTION refuse()")});
        else
            db.Exec({QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON CardData WHEN NEW.CardNo = 1400 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        QVERIFY_THROWS_EXCEPTION(DelkError, SetValidityOfSlotsWithCards(c, start.addYears(1), end.addYears(1)));
        QCOMPARE(Count(db, QStringLiteral("CardData WHERE ExpireDate IS NOT NULL")), 1);
        // PostgreSQL refuses further statements in a failed transaction until it is rolled back,
        // so this query also shows that the rollback took place.
        QCOMPARE(Count(db, QStringLiteral("HolderData")), 3);   // the connection still works
        db.Exec({QStringLiteral("DROP TRIGGER refuse%1").arg(pg ? QStringLiteral(" ON CardData") : QString())});
        // Slots 5 to 1500 are 1496 cards, and slots 1 and 2 make 1498. Slots 3 and 4 have the
        // empty card id and are passed over, whereas CardFlag '0' does not exclude a slot.
        QCOMPARE(SetValidityOfSlotsWithCards(c, start, end), 1498);
    }
};

// No widgets are used, so the test runs without a GUI application. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestHolderRepo)
#include "test_holder_repo.moc"
