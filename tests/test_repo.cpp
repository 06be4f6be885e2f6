// The per-table data access functions on both engines: the local file and
// the test server.
#include "db/dataset.h"
#include "db/repo/cards.h"
#include "db/repo/departments.h"
#include "db/repo/devices.h"
#include "db/schema.h"
#include "platform/errors.h"
#include "support/working_db.h"

#include <QtTest>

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
