// The per-table data access functions on both engines: the local file and
// the test server.
#include "db/dataset.h"
#include "db/repo/cards.h"
#include "db/repo/departments.h"
#include "db/repo/devices.h"
#include "db/repo/fingerprints.h"
#include "db/repo/holders.h"
#include "db/query_support.h"
#include "db/repo/io_log.h"
#include "db/schema.h"
#include "db/sql_exec.h"
#include "platform/errors.h"
#include "support/working_db.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include "db/repo/repo_common.h"
#include <QSqlField>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>
#include <functional>

using namespace delk;

namespace {

// The rows of an open query, fields joined by "|", rows by "\n".
QString Rows(TDataSet& q, const QStringList& fields)
{
    QStringList lines;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList values;
        for (const QString& f : fields) values << q.FieldByName(f).AsString();
        lines << values.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n'));
}

int Count(WorkingDatabase& db, const QString& where, const QVariantList& params = {})
{
    return db.Value(QStringLiteral("SELECT COUNT(*) FROM ") + where, params).toInt();
}

repo::DeviceRegistration Device(const char* endpoint, const char* name, int id, const char* serial)
{
    return {QString::fromUtf8(endpoint), QString::fromUtf8(name), id, QString::fromLatin1(serial)};
}

struct Statement {
    QString sql;
    QVariantList params;
};

// The statements fn runs, as ExecSql sees them.
QList<Statement> StatementsOf(const std::function<void()>& fn)
{
    QList<Statement> seen;
    const SqlObserver before = SetSqlObserver([&](const QString& sql, const QVariantList& params) { seen.append({sql, params}); });
    try {
        fn();
    } catch (...) {
        SetSqlObserver(before);
        throw;
    }
    SetSqlObserver(before);
    return seen;
}

// The engine's plan of a statement, one line per step. The server cannot
// prepare an EXPLAIN: its values go in as literals, in the driver's quoting.
QString PlanOf(TConnection& conn, const Statement& s)
{
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QStringList lines;
    if (conn.engine() == Engine::SQLite) {
        ExecSql(q, QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.params);
        while (q.next()) lines << q.value(3).toString();
        return lines.join(QLatin1Char('\n'));
    }
    QString sql;
    qsizetype next = 0;
    for (const QChar c : s.sql) {
        if (c != QLatin1Char('?')) {
            sql += c;
            continue;
        }
        const QVariant& v = s.params.at(next++);
        QSqlField field(QString(), v.metaType());
        field.setValue(v);
        sql += db.driver()->formatValue(field);
    }
    ExecSql(q, QStringLiteral("EXPLAIN ") + sql);
    while (q.next()) lines << q.value(0).toString();
    return lines.join(QLatin1Char('\n'));
}

// SQLite: the tables a statement reads whole in its main loop; a second one
// is read whole again for each row of the first.
int TopLevelScans(TConnection& conn, const Statement& s)
{
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q, QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.params);
    int scans = 0;
    while (q.next())
        if (q.value(1).toInt() == 0 && q.value(3).toString().startsWith(QLatin1String("SCAN "))) ++scans;
    return scans;
}

// A working database of a size where a full scan costs: 10,000 card slots,
// half with cards and a quarter with holders, 2,500 holders in 500
// departments, 500 ports with a device each, 2,500 templates and 20,000 events of 4 devices.
void FillForPlans(WorkingDatabase& db)
{
    const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    repo::FillMissingCardSlots(db.conn);
    db.Exec({QStringLiteral("UPDATE CardData SET CardID = '0000A' || CAST(CardNo + 10000 AS VARCHAR(8)) || 'ABCDE' "
                            "WHERE CardNo <= 5000"),
             QStringLiteral("UPDATE CardData SET HolderNo = CAST(CardNo AS VARCHAR(8)), CardFlag = '1' WHERE CardNo <= 2500"),
             n.arg(2500) + QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                          "SELECT CAST(i AS VARCHAR(8)), 'Holder ' || CAST(i AS VARCHAR(8)), "
                                          "CAST(i % 500 AS VARCHAR(8)), 1 FROM n"),
             n.arg(500) + QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) "
                                         "SELECT CAST(i AS VARCHAR(8)), 'Dept' FROM n"),
             n.arg(500) + QStringLiteral("INSERT INTO DevicePort (DevicePortNo, DevicePortName, DevicePortValue, "
                                         "DevicePortTypeNo) SELECT i, 'p', '10.0.' || CAST(i AS VARCHAR(8)) || '.1:5001', "
                                         "'3' FROM n"),
             n.arg(500) + QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DevicePortNo) SELECT i, 'd', i FROM n"),
             n.arg(2500) + QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, Selected, Finished) "
                                          "SELECT i, CAST(i AS VARCHAR(8)), '0000A' || CAST(i + 10000 AS VARCHAR(8)) || "
                                          "'ABCDE', 0, 0 FROM n"),
             n.arg(20000) + QStringLiteral("INSERT INTO IOData (DeviceNo, DoorNo, HolderNo, IODate, IOTime, IOStatus, "
                                           "Shown) SELECT i % 4 + 1, '1', CAST(i % 2500 AS VARCHAR(8)), '2026/12/17 ', "
                                           "CAST(i AS VARCHAR(8)), '0001', 1 FROM n")});
    if (db.conn.engine() == Engine::PostgreSQL)
        db.Exec({QStringLiteral("ANALYZE CardData, HolderData, DepartmentData, DevicePort, DeviceUnit, FingerDataV2, IOData")});
}

// Program B's own check, in its thread: a mismatch raises, and the test
// reports it with B's errors.
void Expect(bool holds, const char* what)
{
    if (!holds) throw DelkError(QString::fromLatin1(what));
}

// A place where the program adds a row under a key it chose from what it
// read (the next number, a number no row has, a free slot). first: what
// program A has written, not yet committed, inside its open transaction, as
// the program itself writes it there; second: the same kind of addition by
// program B, which must wait for A and then take a key of its own (or find
// A's row) without an error; check: what the database holds afterwards.
struct NewKeySite {
    const char* name;
    std::function<void(TConnection&)> first;
    std::function<void(TConnection&)> second;
    std::function<void(WorkingDatabase&)> check;
};

const std::vector<NewKeySite>& NewKeySites()
{
    static const std::vector<NewKeySite> sites = {
        {"RegisterDevice",
         [](TConnection& a) {
             const int port = repo::NextKey(a, QStringLiteral("DevicePort"), QStringLiteral("DevicePortNo"));
             repo::AddPort(a, port, QStringLiteral("10.0.0.1:5001"));
             const int device = repo::NextKey(a, QStringLiteral("DeviceUnit"), QStringLiteral("DeviceNo"));
             repo::AddDevice(a, device, QStringLiteral("A"), 1, QStringLiteral("1"), port);
             repo::AddDoor(a, repo::NextKey(a, QStringLiteral("DoorUnit"), QStringLiteral("DoorNo")), device, QStringLiteral("A"));
         },
         [](TConnection& b) { repo::RegisterDevice(b, Device("10.0.0.2:5001", "B", 2, "2")); },
         [](WorkingDatabase& db) {
             QCOMPARE(Count(db, QStringLiteral("DevicePort")), 2);
             QCOMPARE(Count(db, QStringLiteral("DeviceUnit WHERE DeviceNo = 2 AND DeviceName = 'B' AND DevicePortNo = 2")), 1);
             QCOMPARE(Count(db, QStringLiteral("DoorUnit WHERE DoorNo = 2 AND DeviceNo = 2")), 1);
         }},
        {"RegisterForDownload",
         [](TConnection& a) {
             repo::AddPort(a, repo::NextKey(a, QStringLiteral("DevicePort"), QStringLiteral("DevicePortNo")), QStringLiteral("p1"));
             repo::AddDevice(a, repo::NextKey(a, QStringLiteral("DeviceUnit"), QStringLiteral("DeviceNo")), QStringLiteral("A"), 1,
                             QStringLiteral("1"), 1);
         },
         [](TConnection& b) { Expect(repo::RegisterForDownload(b, Device("p2", "B", 2, "2")).deviceNo == 2, "device 2"); },
         [](WorkingDatabase& db) { QCOMPARE(Count(db, QStringLiteral("DeviceUnit WHERE DeviceNo = 2 AND DevicePortNo = 2")), 1); }},
        {"the same endpoint twice",
         [](TConnection& a) {
             const int port = repo::NextKey(a, QStringLiteral("DevicePort"), QStringLiteral("DevicePortNo"));
             repo::AddPort(a, port, QStringLiteral("10.0.0.1:5001"));
             repo::AddDevice(a, repo::NextKey(a, QStringLiteral("DeviceUnit"), QStringLiteral("DeviceNo")), QStringLiteral("A"), 1,
                             QStringLiteral("1"), port);
         },
         [](TConnection& b) {
             Expect(repo::RegisterForDownload(b, Device("10.0.0.1:5001", "B", 2, "2")).deviceNo == 1, "the device of program A");
         },
         [](WorkingDatabase& db) {
             QCOMPARE(Count(db, QStringLiteral("DevicePort")), 1);
             QCOMPARE(Count(db, QStringLiteral("DeviceUnit WHERE DeviceName = 'B'")), 1);
         }},
        {"AddDepartment",
         [](TConnection& a) {
             repo::LockForNewRows(a, {QStringLiteral("DepartmentData")});
             a.Execute(QStringLiteral("INSERT INTO DepartmentData VALUES ('1', 'A')"));
         },
         [](TConnection& b) { Expect(repo::AddDepartment(b, QStringLiteral("B")) == QLatin1String("2"), "department 2"); },
         [](WorkingDatabase& db) { QCOMPARE(Count(db, QStringLiteral("DepartmentData WHERE DepartmentNo = '2' AND DepartmentName = 'B'")), 1); }},
        {"InsertHolder",
         [](TConnection& a) {
             repo::LockForNewRows(a, {QStringLiteral("HolderData")});
             a.Execute(QStringLiteral("INSERT INTO HolderData VALUES ('0005', 'A', '1', 1)"));
         },
         [](TConnection& b) {
             Expect(!repo::InsertHolder(b, {QStringLiteral("0005"), QStringLiteral("B"), QStringLiteral("1")}), "a holder refused");
         },
         [](WorkingDatabase& db) { QCOMPARE(Count(db, QStringLiteral("HolderData WHERE HolderNo = '0005' AND HolderName = 'A'")), 1); }},
        {"AdoptCardForTemplate",
         [](TConnection& a) {
             repo::LockForNewRows(a, {QStringLiteral("CardData"), QStringLiteral("HolderData"), QStringLiteral("DepartmentData")});
             a.Execute(QStringLiteral("UPDATE CardData SET CardID = '00000000000000A1', HolderNo = '1', CardFlag = '1' WHERE CardNo = 1"));
             a.Execute(QStringLiteral("INSERT INTO HolderData VALUES ('1', 'A', '1', 1)"));
         },
         [](TConnection& b) {
             Expect(repo::AdoptCardForTemplate(b, QStringLiteral("00000000000000B2")) == std::optional<QString>(QStringLiteral("2")),
                    "holder 2");
         },
         [](WorkingDatabase& db) {
             QCOMPARE(Count(db, QStringLiteral("CardData WHERE CardNo = 1 AND CardID = '00000000000000A1' AND HolderNo = '1'")), 1);
             QCOMPARE(Count(db, QStringLiteral("CardData WHERE CardNo = 2 AND CardID = '00000000000000B2' AND HolderNo = '2'")), 1);
         }},
    };
    return sites;
}

} // namespace

class TestRepo : public QObject {
    Q_OBJECT
private slots:
    void registerDevice_data() { AddEngineRows(); }
    void registerDevice()
    {
        WORKING_DATABASE(db);
        QCOMPARE(repo::RegisterDevice(db.conn, Device("Gate.Local:5001", "Door A", 7, "0000ABCD")), 1);
        QCOMPARE(Count(db, QStringLiteral("DevicePort WHERE DevicePortNo = 1 AND DevicePortName = 'Gate.Local:5001' AND "
                                          "DevicePortValue = 'Gate.Local:5001' AND DevicePortTypeNo = '3'")),
                 1);
        QCOMPARE(Count(db, QStringLiteral("DeviceUnit WHERE DeviceNo = 1 AND DeviceName = 'Door A' AND DeviceID = 7 AND "
                                          "DeviceSERIAL = '0000ABCD' AND DevicePortNo = 1 AND DeviceEnabled = 1 AND "
                                          "DeviceTypeNo = 1 AND DeviceModeNo = 1")),
                 1);
        QCOMPARE(Count(db, QStringLiteral("DoorUnit WHERE DoorNo = 1 AND DeviceNo = 1 AND DoorChannel = 1 AND "
                                          "Description = 'Door A' AND DoorName = 'Door A' AND AttendanceSelect = 1")),
                 1);

        // The same endpoint in other letters: renamed and re-numbered, serial kept, nothing added.
        QCOMPARE(repo::RegisterDevice(db.conn, Device("GATE.LOCAL:5001", "Door B", 8, "FFFF0000")), 1);
        QCOMPARE(Count(db, QStringLiteral("DevicePort")), 1);
        QCOMPARE(Count(db, QStringLiteral("DeviceUnit WHERE DeviceName = 'Door B' AND DeviceID = 8 AND "
                                          "DeviceSERIAL = '0000ABCD'")),
                 1);
        QCOMPARE(Count(db, QStringLiteral("DoorUnit WHERE DoorName = 'Door B'")), 1);
        QCOMPARE(repo::FindDeviceNameByEndpoint(db.conn, QStringLiteral("gate.LOCAL:5001")), QStringLiteral("Door B"));

        // A device row on another port under a higher number: a new device goes above it.
        db.Exec({QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DevicePortNo) VALUES (5, 'Old', 99)")});
        // Text that looks like SQL or a pattern is only ever a value.
        const char* odd = "10.0.0.1:5001' OR '1'='1";
        QCOMPARE(repo::RegisterDevice(db.conn, Device(odd, "O'Brien's door", 1, "1")), 6);
        QCOMPARE(repo::FindDeviceNameByEndpoint(db.conn, QString::fromUtf8(odd)), QStringLiteral("O'Brien's door"));
        QCOMPARE(Count(db, QStringLiteral("DoorUnit WHERE DoorNo = 2 AND DeviceNo = 6")), 1);
        QCOMPARE(repo::FindDeviceNameByEndpoint(db.conn, QStringLiteral("10.0.0.1:5001")), std::nullopt);
        QCOMPARE(repo::FindDeviceNameByEndpoint(db.conn, QStringLiteral("Gate.Local:500_")), std::nullopt);
    }

    // Every place that adds a row under a key it chose from what it read,
    // while another program adds the same kind of row (two connections on a
    // shared local file, and on the server): the second waits for the first
    // and then takes a key of its own, or finds the first one's row; no
    // duplicate-key error, nothing written over.
    void newKeysWhileAnotherProgramAdds_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<int>("site");
        for (int i = 0; i < int(NewKeySites().size()); ++i) {
            QTest::newRow(qPrintable(QStringLiteral("sqlite: ") + QLatin1String(NewKeySites()[size_t(i)].name))) << false << i;
            QTest::newRow(qPrintable(QStringLiteral("postgres: ") + QLatin1String(NewKeySites()[size_t(i)].name))) << true << i;
        }
    }
    void newKeysWhileAnotherProgramAdds()
    {
        QFETCH(bool, postgres);
        QFETCH(int, site);
        if (postgres) REQUIRE_PG();
        const NewKeySite& s = NewKeySites()[size_t(site)];
        WorkingDatabase db(postgres);
        repo::FillMissingCardSlots(db.conn);
        db.conn.BeginTransaction();
        s.first(db.conn);
        SecondProgram b(db, s.second);
        const bool waiting = b.WaitsForTheFirst();
        db.conn.Commit();
        QVERIFY(b.Finish());
        QVERIFY2(waiting, "program B did not wait for program A");
        QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
        s.check(db);
    }

    void registrationFailureWritesNothing_data() { AddEngineRows(); }
    void registrationFailureWritesNothing()
    {
        WORKING_DATABASE(db);
        // The door step fails: neither the port nor the device stays.
        db.Exec({QStringLiteral("DROP TABLE DoorUnit")});
        QVERIFY_THROWS_EXCEPTION(DelkError, repo::RegisterDevice(db.conn, Device("h:1", "D", 1, "1")));
        QCOMPARE(Count(db, QStringLiteral("DevicePort")), 0);
        QCOMPARE(Count(db, QStringLiteral("DeviceUnit")), 0);
    }

    void cardSlots_data() { AddEngineRows(); }
    void cardSlots()
    {
        WORKING_DATABASE(db);
        // Numbers out of range count as rows but fill no slot.
        db.Exec({QStringLiteral("INSERT INTO CardData (CardNo, CardID, CardFlag) VALUES (5, '00000000000000AB', '1'), "
                                "(10001, '00000000000000CD', '0')")});
        QCOMPARE(repo::FillMissingCardSlots(db.conn), CardSlotCount - 1);
        QCOMPARE(repo::CountCardSlots(db.conn), CardSlotCount + 1);
        QCOMPARE(Count(db, QStringLiteral("CardData WHERE CardNo = 5 AND CardID = '00000000000000AB'")), 1);
        QCOMPARE(Count(db, QStringLiteral("CardData WHERE CardID = ? AND CardFlag = '0' AND HolderNo IS NULL AND "
                                          "EffectiveDate IS NULL"),
                       {QString::fromLatin1(EmptyCardID)}),
                 CardSlotCount - 1);
        QCOMPARE(repo::FillMissingCardSlots(db.conn), 0);
    }

    void cardFlags_data() { AddEngineRows(); }
    void cardFlags()
    {
        WORKING_DATABASE(db);
        db.Exec({QStringLiteral("INSERT INTO CardData (CardNo, CardID, CardFlag, CardStopUse) VALUES "
                                "(1, 'A1', '1', ''), (2, 'A2', '1', '0'), (3, 'A3', NULL, '0'), (4, 'A4', '1', NULL)")});
        repo::RepairCardFlags(db.conn);
        TDataSet q(&db.conn, "q");
        q.AddSQL(QStringLiteral("SELECT CardNo, CardFlag FROM CardData ORDER BY CardNo"));
        q.Open();
        QCOMPARE(Rows(q, {QStringLiteral("CardNo"), QStringLiteral("CardFlag")}), QStringLiteral("1|0\n2|1\n3|0\n4|1"));
    }

    void cardViews_data() { AddEngineRows(); }
    void cardViews()
    {
        WORKING_DATABASE(db);
        db.Exec({QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES ('0002', 'Bo', '1'), "
                                "('0001', 'Ann', '1')"),
                 QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag) VALUES (1, 'C1', '0002', '1'), "
                                "(2, 'C2', NULL, '0'), (3, 'C3', '0001', '1'), (4, 'C4', '0002', '1'), "
                                "(5, 'C5', 'gone', '1')")});
        TDataSet q(&db.conn, "q");
        repo::OpenCardSlots(q);
        QCOMPARE(Rows(q, {QStringLiteral("CardNo"), QStringLiteral("CardID"), QStringLiteral("HolderNo"),
                          QStringLiteral("HolderName")}),
                 QStringLiteral("1|C1|0002|Bo\n2|C2||\n3|C3|0001|Ann\n4|C4|0002|Bo\n5|C5||"));
        repo::OpenHolderCards(q);
        QCOMPARE(Rows(q, {QStringLiteral("CardNo"), QStringLiteral("HolderNo"), QStringLiteral("HolderName")}),
                 QStringLiteral("3|0001|Ann\n1|0002|Bo\n4|0002|Bo"));
        repo::OpenCardsOfHolder(q, QStringLiteral("0002"));
        QCOMPARE(Rows(q, {QStringLiteral("CardNo"), QStringLiteral("CardID")}), QStringLiteral("1|C1\n4|C4"));
        repo::OpenCardsOfHolder(q, QStringLiteral("0002' OR '1'='1"));
        QVERIFY(q.IsEmpty());
    }

    // Each lookup by a text key compared without letter case, and the log
    // download's search for stored events, is served by its index on both
    // engines at real sizes (the local file from the template, the server
    // from the start-up upgrade): the statements the functions run are
    // explained as they were run.
    void lookupsUseTheirIndexes_data() { AddEngineRows(); }
    void lookupsUseTheirIndexes()
    {
        WORKING_DATABASE(db);
        FillForPlans(db);
        // Without a full scan to fall back on, the server shows whether an
        // index can serve the comparison at all, whatever the table's size.
        if (db.conn.engine() == Engine::PostgreSQL) db.Exec({QStringLiteral("SET enable_seqscan = off")});
        TConnection& c = db.conn;
        TDataSet q(&c, "q");
        const QString card = QStringLiteral("0000a10007abcde");   // stored in upper case
        const repo::IoEventRow event{2, QStringLiteral("1"), QStringLiteral("0000A10007ABCDE"), QStringLiteral("2026/12/17 "),
                               QStringLiteral("17"), QStringLiteral("0001")};
        const struct {
            const char* name;
            std::function<void()> run;
            QStringList indexes;
        } lookups[] = {
            {"StoreIoEvents", [&] { repo::StoreIoEvents(c, {event}); },
             {QStringLiteral("delk_ix_carddata_cardid_trim"), QStringLiteral("delk_ix_iodata_date_time")}},
            {"MarkIoEventsShown", [&] { repo::MarkIoEventsShown(c, 3); }, {QStringLiteral("delk_ix_iodata_device_shown_time")}},
            {"IoMonitorSql", [&] { RunQuery(&q, repo::IoMonitorSql(c.engine()), {3}); },
             {QStringLiteral("delk_ix_iodata_device_shown_time")}},
            {"FindCard", [&] { repo::FindCard(c, card); }, {QStringLiteral("delk_ix_carddata_cardid_trim")}},
            {"HolderOfCard", [&] { repo::HolderOfCard(c, card); }, {QStringLiteral("delk_ix_carddata_cardid_trim")}},
            {"CardUsedByFingerprint", [&] { repo::CardUsedByFingerprint(c, card); },
             {QStringLiteral("delk_ix_fingerdatav2_cardid_trim")}},
            {"OpenCardsOfHolder", [&] { repo::OpenCardsOfHolder(q, QStringLiteral("7")); },
             {QStringLiteral("delk_ix_carddata_holderno")}},
            {"HolderHasCards", [&] { repo::HolderHasCards(c, QStringLiteral("7")); },
             {QStringLiteral("delk_ix_carddata_holderno")}},
            {"OpenFilteredHolderCards by holder",
             [&] { repo::OpenFilteredHolderCards(q, repo::CardViewFilter::Holder, QStringLiteral("7")); },
             {QStringLiteral("delk_ix_carddata_holderno")}},
            {"HolderExists", [&] { repo::HolderExists(c, QStringLiteral("7")); },
             {QStringLiteral("delk_ix_holderdata_holderno")}},
            {"UpdateHolder", [&] { repo::UpdateHolder(c, {QStringLiteral("7"), QStringLiteral("N"), QStringLiteral("1")}); },
             {QStringLiteral("delk_ix_holderdata_holderno")}},
            {"DeleteListedHolder", [&] { repo::DeleteListedHolder(c, QStringLiteral("nobody")); },
             {QStringLiteral("delk_ix_holderdata_holderno")}},
            {"OpenFingerView by holder", [&] { repo::OpenFingerView(q, repo::FingerViewFilter::Holder, QStringLiteral("7")); },
             {QStringLiteral("delk_ix_holderdata_holderno"), QStringLiteral("delk_ix_fingerdatav2_holderno_nocase")}},
            {"DepartmentInUse", [&] { repo::DepartmentInUse(c, QStringLiteral("7")); },
             {QStringLiteral("delk_ix_holderdata_departmentno")}},
            {"OpenFingerView by department",
             [&] { repo::OpenFingerView(q, repo::FingerViewFilter::Department, QStringLiteral("7")); },
             {QStringLiteral("delk_ix_holderdata_departmentno"), QStringLiteral("delk_ix_fingerdatav2_holderno_nocase")}},
            {"DeleteDepartment", [&] { repo::DeleteDepartment(c, QStringLiteral("nothing")); },
             {QStringLiteral("delk_ix_departmentdata_departmentno")}},
            {"FindPortByEndpoint", [&] { repo::FindPortByEndpoint(c, QStringLiteral(" 10.0.7.1:5001")); },
             {QStringLiteral("delk_ix_deviceport_value")}},
            {"FindDeviceByEndpoint", [&] { repo::FindDeviceByEndpoint(c, QStringLiteral("10.0.7.1:5001")); },
             {QStringLiteral("delk_ix_deviceport_value"), QStringLiteral("delk_ix_deviceunit_portno")}},
        };
        QStringList missing;
        for (const auto& lookup : lookups) {
            QStringList plans;
            for (const Statement& s : StatementsOf(lookup.run))
                if (!s.sql.trimmed().startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive)) plans << PlanOf(c, s);
            const QString all = plans.join(QStringLiteral("\n---\n"));
            for (const QString& index : lookup.indexes)
                if (!all.contains(index))
                    missing << QStringLiteral("%1 does not use %2:\n%3").arg(QLatin1String(lookup.name), index, all);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n\n"))));

        // A page of the I/O monitor comes in the index's order: the engine
        // does not sort every event not shown yet to give its first rows.
        TDataSet monitor(&c, "monitor");
        monitor.SetPageRows(repo::IoMonitorPageRows);
        const QList<Statement> page = StatementsOf([&] { RunQuery(&monitor, repo::IoMonitorSql(c.engine()), {3}); });
        QCOMPARE(page.size(), 1);
        const QString plan = PlanOf(c, page[0]);
        QVERIFY2(!plan.contains(QStringLiteral("TEMP B-TREE FOR ORDER BY")) && !plan.contains(QStringLiteral("Sort")),
                 qPrintable(plan));
    }

    // The slot listings join each slot to its holder once for the whole
    // list: no search of the holders per slot in their plans (the server's
    // SubPlan, SQLite's correlated subquery or a table read whole for each
    // slot), which on the server priced the
    // listing above the cost where it compiles a statement before running it.
    // The program's server sessions do not compile statements at all.
    void slotListingsJoinHoldersOnce_data() { AddEngineRows(); }
    void slotListingsJoinHoldersOnce()
    {
        WORKING_DATABASE(db);
        FillForPlans(db);
        TConnection& c = db.conn;
        TDataSet q(&c, "q");
        const struct {
            const char* name;
            std::function<void()> run;
        } listings[] = {
            {"OpenCardSlots All", [&] { repo::OpenCardSlots(q, repo::SlotList::All); }},
            {"OpenCardSlots Unused", [&] { repo::OpenCardSlots(q, repo::SlotList::Unused); }},
            {"OpenCardSlots Used", [&] { repo::OpenCardSlots(q, repo::SlotList::Used); }},
            {"OpenHolderCards", [&] { repo::OpenHolderCards(q); }},
            {"OpenFilteredHolderCards", [&] { repo::OpenFilteredHolderCards(q, repo::CardViewFilter::Department, {}); }},
            {"OpenCardsOfHolder", [&] { repo::OpenCardsOfHolder(q, QStringLiteral("7")); }},
        };
        // The server's default cost above which it compiles a statement.
        constexpr double JitAboveCost = 100000;
        QStringList slow;
        for (const auto& listing : listings) {
            for (const Statement& s : StatementsOf(listing.run)) {
                const QString plan = PlanOf(c, s);
                if (plan.contains(QStringLiteral("SubPlan")) || plan.contains(QStringLiteral("CORRELATED"))
                    || (c.engine() == Engine::SQLite && TopLevelScans(c, s) > 1))
                    slow << QStringLiteral("%1 searches per row:\n%2").arg(QLatin1String(listing.name), plan);
                static const QRegularExpression cost(QStringLiteral(R"(cost=[0-9.]+\.\.([0-9.]+))"));
                const QRegularExpressionMatch m = cost.match(plan);
                if (c.engine() == Engine::PostgreSQL && (!m.hasMatch() || m.captured(1).toDouble() >= JitAboveCost))
                    slow << QStringLiteral("%1 is priced high:\n%2").arg(QLatin1String(listing.name), plan);
            }
        }
        QVERIFY2(slow.isEmpty(), qPrintable(slow.join(QStringLiteral("\n\n"))));
        if (c.engine() == Engine::PostgreSQL) QCOMPARE(c.Scalar(QStringLiteral("SHOW jit")).toString(), QStringLiteral("off"));
    }

    // The slot listings give each slot the holder the earlier join gave it
    // (the holder of its number as written, else the lowest of the numbers
    // equal without letter case), set against that join as the model over
    // case pairs, empty numbers and numbers no holder has.
    void slotListingsKeepTheirHolders_data() { AddEngineRows(); }
    void slotListingsKeepTheirHolders()
    {
        WORKING_DATABASE(db);
        db.Exec({QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES ('b7', 'small b', '1'), "
                                "('B7', 'big B', '1'), ('a1', 'small a', '2'), ('A1', 'big A', '2'), "
                                "('c3', 'only c', '3'), ('Dd', 'mixed', '3'), ('dD', 'mixed too', '3'), ('', 'empty', '3')"),
                 QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag) VALUES (1, 'C1', 'b7', '1'), "
                                "(2, 'C2', 'B7', '1'), (3, 'C3', 'a1', '1'), (4, 'C4', 'A1', '1'), (5, 'C5', 'C3', '1'), "
                                "(6, 'C6', 'DD', '1'), (7, 'C7', 'dd', '0'), (8, 'C8', 'gone', '1'), (9, 'C9', NULL, '0'), "
                                "(10, 'C10', '', '0'), (11, 'C11', 'b7 ', '1'), (12, 'C12', 'c3', '1')")});
        const Engine engine = db.conn.engine();
        const QString same = ColumnsEqualNoCase(engine, QStringLiteral("CardData.HolderNo"), QStringLiteral("HolderData.HolderNo"));
        const QString other = ColumnsEqualNoCase(engine, QStringLiteral("Other.HolderNo"), QStringLiteral("CardData.HolderNo"));
        const QString model =
            QStringLiteral("SELECT CardData.CardNo, HolderData.HolderNo, HolderData.HolderName FROM CardData %1 JOIN HolderData "
                           "ON %2 AND NOT EXISTS (SELECT 1 FROM HolderData Other WHERE %3 AND Other.HolderNo <> "
                           "HolderData.HolderNo AND HolderData.HolderNo <> CardData.HolderNo AND (Other.HolderNo = "
                           "CardData.HolderNo OR Other.HolderNo < HolderData.HolderNo)) %4 ORDER BY CardData.CardNo");
        TDataSet q(&db.conn, "q"), expected(&db.conn, "expected");
        // A listing's slots in slot order, with the holder's name where the
        // listing shows one (the names differ; some listings show the card's
        // number, not the holder's).
        const auto rowsOf = [](TDataSet& d, bool named) {
            QStringList rows = Rows(d, named ? QStringList{QStringLiteral("CardNo"), QStringLiteral("HolderName")}
                                             : QStringList{QStringLiteral("CardNo")})
                                   .split(QLatin1Char('\n'));
            std::stable_sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) {
                return a.section(QLatin1Char('|'), 0, 0).toInt() < b.section(QLatin1Char('|'), 0, 0).toInt();
            });
            return rows.join(QLatin1Char('\n'));
        };
        const struct {
            const char* name;
            std::function<void()> run;
            QString kind, where;
        } listings[] = {
            {"slots", [&] { repo::OpenCardSlots(q); }, QStringLiteral("LEFT"), {}},
            {"used slots", [&] { repo::OpenCardSlots(q, repo::SlotList::Used); }, QStringLiteral("LEFT"),
             QStringLiteral("WHERE CardData.CardFlag = '1'")},
            {"holder cards", [&] { repo::OpenHolderCards(q); }, QStringLiteral("INNER"), {}},
            {"cards of a1", [&] { repo::OpenCardsOfHolder(q, QStringLiteral("a1")); }, QStringLiteral("INNER"),
             QStringLiteral("WHERE TRIM(HolderData.HolderNo) = 'a1'")},
            {"cards of A1", [&] { repo::OpenCardsOfHolder(q, QStringLiteral("A1")); }, QStringLiteral("INNER"),
             QStringLiteral("WHERE TRIM(HolderData.HolderNo) = 'A1'")},
        };
        for (const auto& listing : listings) {
            listing.run();
            RunQuery(&expected, model.arg(listing.kind, same, other, listing.where));
            const bool named = q.FieldIndex(QStringLiteral("HolderName")) >= 0;
            const QString got = rowsOf(q, named), want = rowsOf(expected, named);
            QVERIFY2(got == want, qPrintable(QStringLiteral("%1:\n%2\nexpected\n%3").arg(QLatin1String(listing.name), got, want)));
        }
    }

    void departments_data() { AddEngineRows(); }
    void departments()
    {
        WORKING_DATABASE(db);
        QVERIFY(repo::ListDepartments(db.conn).isEmpty());
        db.Exec({QStringLiteral("INSERT INTO DepartmentData VALUES ('2', ' Two '), ('10', 'Ten')")});
        QStringList got;
        for (const repo::Department& d : repo::ListDepartments(db.conn)) got << d.no + QLatin1Char('=') + d.name;
        // Ordered as text, values as stored.
        QCOMPARE(got, (QStringList{QStringLiteral("10=Ten"), QStringLiteral("2= Two ")}));
    }
};

QTEST_MAIN(TestRepo)
#include "test_repo.moc"
