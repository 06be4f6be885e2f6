// Date-times in the working database: the one written form, the forms that
// are still read, and the wall clock kept on a real SQLite file and on the
// test server whatever the zones of the computer and of the server session.
// CI runs this program again with the zone set east and west of UTC.
#include "db/dataset.h"
#include "db/db_dates.h"
#include "support/db_fixture.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>
#include <memory>

using namespace delk;

// Table-driven Qt tests that push date-times through the conversion helpers and then through real
// databases. Qt Test runs each `_data` slot first and calls the slot of the same name once per
// row, so column names and types must match the QFETCH lines. The first two pairs need no
// database: one turns stored variants into a value and a status, the other turns values into text
// and bound parameters. The last pair joins both directions by inserting, reading back and
// comparing on an engine picked per row. This declaration lets the tables carry DbDateStatus in a
// column.
Q_DECLARE_METATYPE(delk::DbDateStatus)

class TestDbDates : public QObject {
    Q_OBJECT

private slots:
    // The wallClock column is empty wherever the status is not Valid, so these rows also check
    // that no date comes back with NotSet or Unreadable.
    void read_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<DbDateStatus>("status");
        QTest::addColumn<QString>("wallClock");
        const QString e = QStringLiteral("2030-06-30 17:45:00");
        QTest::newRow("own form") << QVariant(e) << DbDateStatus::Valid << e;
        QTest::newRow("milliseconds") << QVariant(QStringLiteral("2030-06-30 17:45:00.250")) << DbDateStatus::Valid << e;
        QTest::newRow("iso with T") << QVariant(QStringLiteral("2030-06-30T17:45:00.000")) << DbDateStatus::Valid << e;
        QTest::newRow("validity text") << QVariant(QStringLiteral("2030/06/30 17:45")) << DbDateStatus::Valid << e;
        QTest::newRow("date only") << QVariant(QStringLiteral("2030-06-30")) << DbDateStatus::Valid
                                   << QStringLiteral("2030-06-30 00:00:00");
        // The Z is accepted but not applied: 17:45Z reads as 17:45 and is not shifted to local
        // time. The QDateTime marked UTC below follows the same rule.
        QTest::newRow("zone suffix of an earlier version") << QVariant(QStringLiteral("2030-06-30T17:45:00.000Z"))
                                                       << DbDateStatus::Valid << e;
        QTest::newRow("blanks around") << QVariant(QStringLiteral(" 2030-06-30 17:45:00 ")) << DbDateStatus::Valid << e;
        QTest::newRow("local QDateTime") << QVariant(QDateTime(QDate(2030, 6, 30), QTime(17, 45))) << DbDateStatus::Valid << e;
        QTest::newRow("QDateTime the driver marks UTC")
            << QVariant(QDateTime(QDate(2030, 6, 30), QTime(17, 45), Qt::UTC)) << DbDateStatus::Valid << e;
        QTest::newRow("QDate") << QVariant(QDate(2030, 6, 30)) << DbDateStatus::Valid << QStringLiteral("2030-06-30 00:00:00");
        QTest::newRow("NULL") << QVariant() << DbDateStatus::NotSet << QString();
        QTest::newRow("empty text") << QVariant(QStringLiteral("  ")) << DbDateStatus::NotSet << QString();
        // Day zero of the OLE date format counts as no date, just like NULL or blank text.
        QTest::newRow("zero date") << QVariant(QStringLiteral("1899-12-30 00:00:00")) << DbDateStatus::NotSet << QString();
        // An impossible day is rejected, not rolled over into March.
        QTest::newRow("no such day") << QVariant(QStringLiteral("2030-02-31 10:00:00")) << DbDateStatus::Unreadable << QString();
        QTest::newRow("not a date") << QVariant(QStringLiteral("next Tuesday")) << DbDateStatus::Unreadable << QString();
    }
    void read()
    {
        QFETCH(QVariant, stored);
        QFETCH(DbDateStatus, status);
        QFETCH(QString, wallClock);
        // Starts as Valid, so the NotSet and Unreadable rows pass only if ReadDbDate really writes
        // the status.
        DbDateStatus got = DbDateStatus::Valid;
        const QDateTime dt = ReadDbDate(stored, &got);
        QCOMPARE(got, status);
        QCOMPARE(DbDateText(dt), wallClock);
    }

    // The text written is the value's own fields, never moved through a zone,
    // including a wall clock that does not exist in the computer's zone.
    void writtenForm_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        // Fractions of a second are cut, not rounded: 5.900 s is written as 05.
        QTest::newRow("local") << QDateTime(QDate(2030, 6, 30), QTime(17, 45, 5, 900)) << "2030-06-30 17:45:05";
        QTest::newRow("naive") << WallClock(QDate(2030, 6, 30), QTime(17, 45)) << "2030-06-30 17:45:00";
        // 17:45 in Tokyo is 08:45 UTC, yet 17:45 is what must be written.
        QTest::newRow("other zone") << QDateTime(QDate(2030, 6, 30), QTime(17, 45), QTimeZone(QByteArray("Asia/Tokyo")))
                                    << "2030-06-30 17:45:00";
        QTest::newRow("spring-forward hour in Los Angeles") << WallClock(QDate(2030, 3, 10), QTime(2, 30))
                                                            << "2030-03-10 02:30:00";
        QTest::newRow("invalid") << QDateTime() << "";
    }
    void writtenForm()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        QCOMPARE(DbDateText(value), text);
        // A value without text must give an invalid QVariant, which is bound as NULL; an empty
        // string would not do.
        QCOMPARE(DbParam(value).isValid(), !text.isEmpty());
        if (!text.isEmpty()) QCOMPARE(DbParam(value).toString(), text);
    }

    // Written with a bound QDateTime (local or naive) and read back on each
    // engine: the stored value is the wall clock, comparisons with a bound
    // date are by time, and the server session's own zone changes nothing.
    void wallClockOnEachEngine_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgres") << true;
    }
    void wallClockOnEachEngine()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QTemporaryDir dir;
        // Locals are destroyed in reverse order, so the connection goes before the PostgreSQL
        // database object and the temporary directory it depends on.
        std::unique_ptr<PgDatabase> pg;
        TConnection conn("adoConn");
        if (postgres) {
            pg = std::make_unique<PgDatabase>();
            conn.SetTarget(pg->Target());
            // A session zone far from the computer's and from UTC.
            conn.Execute(QStringLiteral("SET TIME ZONE 'Pacific/Auckland'"));
        } else {
            conn.SetTarget(LocalFileTarget(dir.filePath(QStringLiteral("d.db")), ConnectionTarget::FileAccess::Create));
        }
        const Engine engine = postgres ? Engine::PostgreSQL : Engine::SQLite;
        conn.Execute(CreateTableStatement(engine, QStringLiteral("D"),
                                          {{QStringLiteral("Id"), FieldKind::Integer, 0},
                                           {QStringLiteral("E"), FieldKind::DateTime, 0}}));
        // Row 1 is a local time, row 2 a naive one, row 3 the hour skipped in Los Angeles, and row
        // 4 an invalid date that must arrive as NULL.
        conn.Execute(QStringLiteral("INSERT INTO D (Id, E) VALUES (1, ?), (2, ?), (3, ?), (4, ?)"),
                     {QDateTime(QDate(2030, 6, 30), QTime(17, 45)), WallClock(QDate(2030, 7, 1), QTime(8, 0)),
                      WallClock(QDate(2030, 3, 10), QTime(2, 30)), QDateTime()});

        // On PostgreSQL the server formats the value itself, so this check does not depend on how
        // the driver converts dates.
        const QString asText = postgres ? QStringLiteral("SELECT to_char(E, 'YYYY-MM-DD HH24:MI:SS') FROM D WHERE Id = ?")
                                        : QStringLiteral("SELECT E FROM D WHERE Id = ?");
        QCOMPARE(conn.Scalar(asText, {1}).toString(), QStringLiteral("2030-06-30 17:45:00"));
        QCOMPARE(conn.Scalar(asText, {3}).toString(), QStringLiteral("2030-03-10 02:30:00"));
        QVERIFY(conn.Scalar(QStringLiteral("SELECT E FROM D WHERE Id = 4")).isNull());

        TDataSet q(&conn, "q");
        // NULLs are left out because the engines place them differently: in descending order
        // PostgreSQL puts them first and SQLite last. The order is then Id 2, 1, 3.
        q.AddSQL(QStringLiteral("SELECT Id, E FROM D WHERE E IS NOT NULL ORDER BY E DESC"));
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("Id")).AsInteger(), 2);
        QCOMPARE(q.FieldByName(QStringLiteral("E")).AsDateTime(), WallClock(QDate(2030, 7, 1), QTime(8, 0)));
        q.Next();
        QCOMPARE(q.FieldByName(QStringLiteral("E")).AsDateTime(), WallClock(QDate(2030, 6, 30), QTime(17, 45)));
        // Indexes count from zero: second record, column E. Display text uses slashes, unlike the
        // stored form.
        QCOMPARE(DisplayText(q.Value(1, 1)), QStringLiteral("2030/06/30 17:45:00"));

        const QString later = QStringLiteral("SELECT COUNT(*) FROM D WHERE E > ?");
        // 17:44 lies before rows 1 and 2, giving 2. Row 3 is in March, and the NULL in row 4 never
        // satisfies a comparison.
        QCOMPARE(conn.Scalar(later, {QDateTime(QDate(2030, 6, 30), QTime(17, 44))}).toInt(), 2);
        // The bound equals row 1 exactly, so the strict comparison leaves only row 2.
        QCOMPARE(conn.Scalar(later, {WallClock(QDate(2030, 6, 30), QTime(17, 45))}).toInt(), 1);
        // A bare date stands for its midnight, so row 2 at 08:00 that day still counts as later.
        QCOMPARE(conn.Scalar(later, {QDate(2030, 7, 1)}).toInt(), 1);
    }
};

QTEST_MAIN(TestDbDates)
#include "test_db_dates.moc"
