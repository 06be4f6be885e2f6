// The numbers the program and the device emulator both take from one header
// (command codes, record sizes, request heads) and the fixed texts the
// program writes into the database, its files and its requests, each pinned
// to its literal value. Both sides move together when such a constant
// changes, so only a literal here notices.
#include "db/logs/log_lines.h"
#include "db/db_dates.h"
#include "db/repo/devices.h"
#include "db/repo/fingerprints.h"
#include "db/schema.h"
#include "devices/controller/card_record.h"
#include "devices/controller/controller_protocol.h"
#include "devices/controller/log_record.h"
#include "devices/controller/touch_sensor.h"
#include "devices/reader/fingerprint_protocol.h"
#include "devices/reader/uhf_codec.h"
#include "link/command_codes.h"
#include "link/search_address.h"

#include <QtTest>

using namespace delk;

// Qt Test pairs a slot with the slot of the same name plus _data: the _data slot fills a table,
// and the plain slot then runs once for each row. The numbers and the texts have separate tables
// because their columns hold different types. A constant added to the headers is not covered until
// it gets a row here, with its value typed out and not taken from another constant.
class TestWireConstants : public QObject {
    Q_OBJECT

private slots:
    // Runs before numbers(). The column names and types must match the QFETCH lines there, since
    // they are looked up by name while the test runs and the compiler cannot check them.
    void numbers_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("literal");
        // Taking qint64 lets constants of different integer types share one column, and codes from
        // 0x8000 up stay positive: 0x8051 is held as 32849. The row name is what a failure report
        // shows, so it repeats the name of the constant.
        const auto row = [](const char* name, qint64 value, qint64 literal) {
            QTest::newRow(name) << value << literal;
        };
        // Command codes.
        row("CmdIdentify", CmdIdentify, 0x0001);
        row("CmdDeviceId", CmdDeviceId, 0x0002);
        row("CmdVersion", CmdVersion, 0x0003);
        row("CmdDeviceAction", CmdDeviceAction, 0x000F);
        row("CmdMemory", CmdMemory, 0x001F);
        row("CmdClock", CmdClock, 0x0501);
        row("CmdSensorBlock", CmdSensorBlock, 0x0205);
        row("CmdReaderSerial", CmdReaderSerial, 0x0004);
        row("CmdReaderCommDelay", CmdReaderCommDelay, 0x0005);
        row("CmdReaderScan", CmdReaderScan, 0x0031);
        row("CmdReaderEngineer", CmdReaderEngineer, 0x0032);
        row("CmdReaderAutoMode", CmdReaderAutoMode, 0x0110);
        row("CmdReaderInterface", CmdReaderInterface, 0x0202);
        row("CmdReaderCardMode", CmdReaderCardMode, 0x0203);
        row("CmdReaderMessageMode", CmdReaderMessageMode, 0x0204);
        row("CmdWiegandMode", CmdWiegandMode, 0x0210);
        row("CmdWiegandIds", CmdWiegandIds, 0x0211);
        row("CmdKeypad", CmdKeypad, 0x0301);
        row("CmdPinError", CmdPinError, 0x0522);
        row("CmdDiDoNoNc", CmdDiDoNoNc, 0x1002);
        row("CmdReaderParameter", CmdReaderParameter, 0x0502);
        row("CmdDisplayText", CmdDisplayText, 0x0511);
        row("CmdDisplayLine", CmdDisplayLine, 0x0512);
        row("CmdMaster", CmdMaster, 0x0521);
        row("CmdUhfIdBlock", CmdUhfIdBlock, 0x0221);
        row("CmdUhfModule", CmdUhfModule, 0x0222);
        row("CmdEncryptType", CmdEncryptType, 0x0011);
        row("CmdEncryptKeys", CmdEncryptKeys, 0x0012);
        row("CmdDevicePin", CmdDevicePin, 0x003F);
        row("CmdIso14443Activate", CmdIso14443Activate, 0x0431);
        row("CmdIso14443Pass", CmdIso14443Pass, 0x0432);
        row("CmdIso14443Uid", CmdIso14443Uid, 0x0433);
        row("CmdDesfireSelect", CmdDesfireSelect, 0x0436);
        row("CmdDesfirePass", CmdDesfirePass, 0x0437);
        row("CmdMifareIdSector", CmdMifareIdSector, 0x0401);
        row("CmdMifareKey", CmdMifareKey, 0x0402);
        row("CmdMifareRead", CmdMifareRead, 0x0403);
        row("CmdMifareWrite", CmdMifareWrite, 0x0404);
        row("CmdIso15693Read", CmdIso15693Read, 0x0411);
        row("CmdIso15693Write", CmdIso15693Write, 0x0412);
        row("CmdCardPoll", CmdCardPoll, 0x0101);
        row("CmdReaderMessage", CmdReaderMessage, 0x0201);
        row("CmdDoState", CmdDoState, 0x1001);
        row("CmdDoStateAi", CmdDoStateAi, 0x1005);
        row("CmdCardWrite", CmdCardWrite, 0x8051);
        row("CmdCardRead", CmdCardRead, 0x8052);
        row("CmdCardDelete", CmdCardDelete, 0x8053);
        row("CmdCardAutoAdd", CmdCardAutoAdd, 0x8057);
        row("CmdLogRead", CmdLogRead, 0x8061);
        row("CmdFinger", CmdFinger, 0x0601);
        row("CmdFingerFacility", CmdFingerFacility, 0x0602);
        row("CmdFingerTemplate", CmdFingerTemplate, 0x0611);

        // Controller card and log records.
        row("CardRecordSize", CardRecordSize, 88);
        // CardStore::Put() in the emulator takes a record of exactly 88, 104 or 136 bytes, while
        // its write command takes only the first two, so these sizes decide which requests are
        // accepted.
        row("CardRecordFloorSize", CardRecordFloorSize, 104);
        row("CardRecordLongSize", CardRecordLongSize, 136);
        // The emulator finds the record size by subtracting this head from the request length: 96
        // bytes leave a record of 88.
        row("CardWriteHeadSize", CardWriteHeadSize, 8);
        row("CardSelectorSize", CardSelectorSize, 8);
        // The emulator's delete command tells a delete by UID from a delete by number by length,
        // 16 bytes against 8, so the two selector sizes must stay different.
        row("CardUidSelectorSize", CardUidSelectorSize, 16);
        row("CardVerdictReplySize", CardVerdictReplySize, 8);
        row("LogRequestSize", LogRequestSize, 8);
        row("LogHeaderSize", LogHeaderSize, 24);
        row("LogRecordSize", LogRecordSize, 24);
        row("LogSubGetByIndex", LogSubGetByIndex, 3);
        row("TouchSensorBlockSize", TouchSensorBlockSize, 16);

        // Fingerprint commands and the template record.
        row("FingerOp::ReadyCheck", qint64(FingerOp::ReadyCheck), 0);
        // The operations are cast by hand, so each row pins the number behind the name; inserting
        // an operation in the middle of the enumeration would shift the later ones and fail here.
        row("FingerOp::Enrol", qint64(FingerOp::Enrol), 1);
        row("FingerOp::DeleteOne", qint64(FingerOp::DeleteOne), 2);
        row("FingerOp::LinkUid", qint64(FingerOp::LinkUid), 3);
        row("FingerOp::ReadUid", qint64(FingerOp::ReadUid), 4);
        row("FingerOp::DeleteAll", qint64(FingerOp::DeleteAll), 5);
        // These rows call a function instead of reading a constant, so they pin which reply size
        // belongs to which operation: 16 bytes for Enrol, LinkUid and ReadUid, 8 for the other
        // three.
        row("reply size of ReadyCheck", FingerReplySize(FingerOp::ReadyCheck), 8);
        row("reply size of Enrol", FingerReplySize(FingerOp::Enrol), 16);
        row("reply size of DeleteOne", FingerReplySize(FingerOp::DeleteOne), 8);
        row("reply size of LinkUid", FingerReplySize(FingerOp::LinkUid), 16);
        row("reply size of ReadUid", FingerReplySize(FingerOp::ReadUid), 16);
        row("reply size of DeleteAll", FingerReplySize(FingerOp::DeleteAll), 8);
        row("FingerRequestSize", FingerRequestSize, 8);
        row("FingerLinkRequestSize", FingerLinkRequestSize, 16);
        row("FingerFacilitySize", FingerFacilitySize, 16);
        row("FingerNormal", FingerNormal, 1);
        row("FingerDuress", FingerDuress, 2);
        row("FingerMax", FingerMax, 3000);
        row("TemplateHeadSize", TemplateHeadSize, 16);
        row("TemplateRecordSize", TemplateRecordSize, 520);
        row("TemplateRecordSfmSize", TemplateRecordSfmSize, 400);
        row("TemplateReadRequestSize", TemplateReadRequestSize, 8);
        row("TemplateWriteReplySize", TemplateWriteReplySize, 8);

        // The device search.
        row("SearchDevicePort", SearchDevicePort, 988);
    }

    // A mismatch ends only the current row, and the remaining rows still run. If CmdClock became
    // 0x0502, its row alone would fail, reporting 1282 against 1281.
    void numbers()
    {
        QFETCH(qint64, value);
        QFETCH(qint64, literal);
        QCOMPARE(value, literal);
    }

    // The guard of the clear-all request: the controller clears only on these bytes.
    void clearAllGuard() { QCOMPARE(ClearAllCardsGuard, (std::array<quint8, 2>{0x55, 0xAA})); }

    // Fixed texts the program writes: into the database, the export files and requests.
    void texts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("literal");
        // Both sides become QString, so the characters are compared and not the addresses of two
        // char arrays.
        const auto row = [](const char* name, const char* value, const char* literal) {
            QTest::newRow(name) << QString::fromUtf8(value) << QString::fromUtf8(literal);
        };
        // Case matters in a Qt date format: MM is the month and mm the minutes, and HH without an
        // AM/PM mark counts hours from 0 to 23.
        row("DbDateFormat", DbDateFormat, "yyyy-MM-dd HH:mm:ss");
        row("EmptyCardID", EmptyCardID, "0000000000000000");
        // The port types are pinned as text, not as numbers, so they belong in this table.
        row("PortTypeTcp", repo::PortTypeTcp, "3");
        row("PortTypeSerial", repo::PortTypeSerial, "1");
        row("ImportDepartmentNo", repo::ImportDepartmentNo, "1");
        row("ImportDepartmentName", repo::ImportDepartmentName, "DELK Dept.(Imported)");
        row("ImportHolderPrefix", repo::ImportHolderPrefix, "Import-");
        // The order of the column names and the commas without blanks are part of the pinned text,
        // so moving a column fails the row.
        row("DeviceLogHeader", DeviceLogHeader, "INDEX,DATE/TIME,UID,ID,CH,STATUS");
        row("DatabaseLogHeader", DatabaseLogHeader, "INDEX,DATE/TIME,CardNo,UID,HolderNo,DoorNo,STATUS");
        row("UhfGetPowerText", reader::UhfGetPowerText, "N0,00");
        row("UhfGetRegionText", reader::UhfGetRegionText, "N4,00");
    }

    // The comparison is exact, including case and blanks, so even a trailing space in a constant
    // fails.
    void texts()
    {
        QFETCH(QString, value);
        QFETCH(QString, literal);
        QCOMPARE(value, literal);
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWireConstants)
#include "test_wire_constants.moc"
