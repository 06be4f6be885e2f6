// The access log's plain text work and the download plan: status words, the
// lines of the export files (CSV quoting is one table in test_card_csv),
// index and month ranges, and which indexes a download reads.
#include "db/logs/log_download.h"
#include "db/logs/log_lines.h"

#include <QtTest>

using namespace delk;

using Indexes = QList<quint32>;
// Lets QVariant hold the list type, which addColumn and QFETCH need in order to carry a whole list
// of indexes in one cell of the plans_data table.
Q_DECLARE_METATYPE(Indexes)

class TestLogLines : public QObject {
    Q_OBJECT

private slots:
    // Qt runs a function ending in _data first, then the test of the same name once for each row.
    // A status without a word is no error here: 0003, 001A and the empty text all give an empty
    // string.
    void statusWords_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("word");
        QTest::newRow("0001") << "0001" << "Entry";
        QTest::newRow("0002") << "0002" << "Exit";
        QTest::newRow("0011 read as eleven") << "0011" << "Disable Card";
        QTest::newRow("0012") << "0012" << "Invalid Card";
        QTest::newRow("0013") << "0013" << "Invalid Door";
        QTest::newRow("0014") << "0014" << "Invalid TimeZone";
        QTest::newRow("0015") << "0015" << "ReEntry";
        QTest::newRow("0019") << "0019" << "Invalid Date Range";
        QTest::newRow("0003 has no word") << "0003" << "";
        QTest::newRow("hexadecimal letter") << "001A" << "";
        QTest::newRow("empty") << "" << "";
    }
    void statusWords()
    {
        QFETCH(QString, status);
        QFETCH(QString, word);
        QCOMPARE(StatusWord(status), word);
    }

    // The device export's body rule: a body equal to the last one written is left out.
    void deviceLines()
    {
        // One object serves all the calls below, since it carries the last written body from line
        // to line. The order of the comparisons is therefore part of the test.
        DeviceLogLines lines;
        const QStringList none{"", "", "", "", ""};
        const QStringList a{"2018/06/25 13:45:10", "01E407115B3AC1F2", "1", "2", "0011"};
        const QStringList b{"2018/06/25 13:45:11", "01E407115B3AC1F2", "1", "2", "0001"};
        // Five empty fields still make a body, four commas after the one behind the index. The
        // first line is written in full, so a fresh object must not treat an empty body as a
        // repeat.
        QCOMPARE(lines.Line(1, none), QStringLiteral("1,,,,,"));
        QCOMPARE(lines.Line(2, none), QStringLiteral("2,"));
        QCOMPARE(lines.Line(7, a), QStringLiteral("7,2018/06/25 13:45:10,01E407115B3AC1F2,1,2,0011"));
        // The index takes no part in the comparison: 7 and 8 differ, yet the equal body leaves
        // only "8,".
        QCOMPARE(lines.Line(8, a), QStringLiteral("8,"));
        QCOMPARE(lines.Line(9, b), QStringLiteral("9,2018/06/25 13:45:11,01E407115B3AC1F2,1,2,0001"));
        // Only the body directly before counts. This one was written at index 7, but index 9 came
        // between, so it appears in full again.
        QCOMPARE(lines.Line(10, a), QStringLiteral("10,2018/06/25 13:45:10,01E407115B3AC1F2,1,2,0011"));
    }

    void databaseLines()
    {
        // Date and time are joined by an underscore into one column, so the seven fields give six
        // columns behind the index. The blank that ends the date must go before the joining, or it
        // would stand before the underscore.
        DatabaseLogRow known{"2018/06/25 ", "13:45:10", "12", "01E407115B3AC1F2", "0012", "1", "0011"};
        QCOMPARE(DatabaseLogLine(1, known), QStringLiteral("1,2018/06/25_13:45:10,12,01E407115B3AC1F2,0012,1,0011"));
        // An unknown card: no CardNo, its UID from HolderNo; blanks around date and time trimmed.
        DatabaseLogRow unknown{" 2018/06/25 ", " 13:45:10 ", "", "", "00000000ABCD0001", "0001", "0012"};
        QCOMPARE(DatabaseLogLine(30, unknown),
                 QStringLiteral("30,2018/06/25_13:45:10,,00000000ABCD0001,00000000ABCD0001,0001,0012"));
        // The third field is filled here, so it is the empty fourth field alone that brings in the
        // fifth as a substitute. Its comma then forces quotes on both copies.
        DatabaseLogRow odd{"2018/06/25 ", "13:45:10", "3", "", "H,1", "2", "0001"};
        QCOMPARE(DatabaseLogLine(2, odd), QStringLiteral("2,2018/06/25_13:45:10,3,\"H,1\",\"H,1\",2,0001"));
        // Control characters trimmed like blanks; a quote in DATE/TIME quotes the joined field; text beyond ASCII.
        DatabaseLogRow quoted{"\t2018/06/25\r", "13:45\"10", "", "", QString::fromUtf8("张,三"), "1", "0001"};
        // The largest 32-bit index must print unsigned; as a signed number it would read -1. The
        // quote inside the time is doubled within the quoted field.
        QCOMPARE(DatabaseLogLine(4294967295u, quoted),
                 QString::fromUtf8("4294967295,\"2018/06/25_13:45\"\"10\",,\"张,三\",\"张,三\",1,0001"));
    }

    void indexRanges_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<uint>("from");
        QTest::addColumn<uint>("to");
        QTest::newRow("1 to 100") << "1" << "100" << true << 1u << 100u;
        QTest::newRow("one index") << "5" << "5" << true << 5u << 5u;
        QTest::newRow("blanks around") << " 2 " << "8 " << true << 2u << 8u;
        // 4294967295 is 2^32 - 1 and still taken; the last row is one higher and must be refused,
        // not wrapped to 0. Refused rows carry 0 in from and to only to fill the columns.
        QTest::newRow("largest index") << "1" << "4294967295" << true << 1u << 4294967295u;
        QTest::newRow("end before start") << "9" << "3" << false << 0u << 0u;
        QTest::newRow("negative start") << "-1" << "3" << false << 0u << 0u;
        QTest::newRow("negative end") << "1" << "-3" << false << 0u << 0u;
        QTest::newRow("zero") << "0" << "3" << false << 0u << 0u;
        QTest::newRow("not a number") << "1" << "ten" << false << 0u << 0u;
        QTest::newRow("empty") << "" << "10" << false << 0u << 0u;
        QTest::newRow("beyond 32 bits") << "1" << "4294967296" << false << 0u << 0u;
    }
    void indexRanges()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, taken);
        const std::optional<IndexRange> r = ParseIndexRange(start, end);
        QCOMPARE(r.has_value(), taken);
        // A refused range has no value to dereference, so the bounds are compared only for the
        // rows that are taken.
        if (!taken) return;
        QFETCH(uint, from);
        QFETCH(uint, to);
        QCOMPARE(r->start, from);
        QCOMPARE(r->end, to);
    }

    // Both ends of the range belong to the month. December checks that finding the last day does
    // not stumble over the change of year.
    void monthRanges_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("last");
        QTest::newRow("February of a leap year") << 2020 << 2 << QDate(2020, 2, 29);
        QTest::newRow("February") << 2018 << 2 << QDate(2018, 2, 28);
        QTest::newRow("April") << 2018 << 4 << QDate(2018, 4, 30);
        QTest::newRow("December") << 2018 << 12 << QDate(2018, 12, 31);
    }
    void monthRanges()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, last);
        const auto [first, end] = MonthRange(year, month);
        QCOMPARE(first, QDate(year, month, 1));
        QCOMPARE(end, last);
    }

    void eventTexts()
    {
        ControllerLogRecord rec;
        rec.hasEntry = true;
        rec.entry.year = 2018;
        rec.entry.month = 6;
        rec.entry.day = 25;
        rec.entry.hour = 7;
        rec.entry.minute = 5;
        rec.entry.second = 9;
        // The bytes are stored lowest first and the text prints them in reverse: F2 opens the
        // array and ends the string, while 01 closes the array and begins it.
        const quint8 uid[8] = {0xF2, 0xC1, 0x3A, 0x5B, 0x11, 0x07, 0xE4, 0x01};
        std::copy(uid, uid + 8, rec.entry.uid);
        // The status becomes four hexadecimal digits, so 0x0011 gives "0011"; printed as decimal
        // it would be "0017".
        rec.entry.status = 0x0011;
        const LogEvent e = EventOf(rec);
        // The blank at the end belongs to the date text. The single-digit hour, minute and second
        // below show the padding with zeros.
        QCOMPARE(e.date, QStringLiteral("2018/06/25 "));
        QCOMPARE(e.time, QStringLiteral("07:05:09"));
        QCOMPARE(e.uid, QStringLiteral("01E407115B3AC1F2"));
        QCOMPARE(e.status, QStringLiteral("0011"));
    }

    // Which indexes a download reads, by the device's position and the reported total.
    void plans_data()
    {
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<uint>("end");
        QTest::addColumn<Indexes>("missed");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<uint>("total");
        QTest::addColumn<bool>("nothingNew");
        QTest::addColumn<uint>("check");
        QTest::addColumn<Indexes>("indexes");
        QTest::newRow("first download") << false << 0u << Indexes{} << false << 5u << false << 0u << Indexes{1, 2, 3, 4, 5};
        // An empty list of indexes does not imply nothingNew: here there is nothing to read, yet
        // the flag stays false.
        QTest::newRow("empty log") << false << 0u << Indexes{} << false << 0u << false << 0u << Indexes{};
        QTest::newRow("same total") << true << 5u << Indexes{} << true << 5u << true << 0u << Indexes{};
        // With the position not verified, an equal total is not enough: index 5, the stored end,
        // has to be checked although no index is to be read.
        QTest::newRow("same total after a new link") << true << 5u << Indexes{} << false << 5u << false << 5u << Indexes{};
        QTest::newRow("growth") << true << 5u << Indexes{} << true << 7u << false << 5u << Indexes{6, 7};
        QTest::newRow("growth with a silent index") << true << 5u << Indexes{3} << true << 7u << false << 5u
                                                    << Indexes{3, 6, 7};
        // A missed index keeps the plan alive even when the total is unchanged and the position
        // verified, so 3 is read again after the check of 5.
        QTest::newRow("same total, silent index again") << true << 5u << Indexes{3} << true << 5u << false << 5u
                                                        << Indexes{3};
        // A total below the stored end makes the position useless: its missed index 2 gets no
        // special place, nothing is checked, and reading restarts at 1.
        QTest::newRow("shrank") << true << 7u << Indexes{2} << true << 3u << false << 0u << Indexes{1, 2, 3};
        QTest::newRow("cleared") << true << 7u << Indexes{} << true << 0u << false << 0u << Indexes{};
    }
    void plans()
    {
        QFETCH(bool, hasPosition);
        QFETCH(uint, end);
        QFETCH(Indexes, missed);
        QFETCH(bool, verified);
        QFETCH(uint, total);
        QFETCH(bool, nothingNew);
        QFETCH(uint, check);
        QFETCH(Indexes, indexes);
        DeviceLogPosition p;
        p.end = end;
        // The set has no order, while the plan's list is compared in order, so PlanDownload must
        // return the indexes ascending, as in 3, 6, 7.
        p.missed = QSet<quint32>(missed.begin(), missed.end());
        p.verified = verified;
        p.endKey = end ? QStringLiteral("stored event") : QString();
        const DownloadPlan plan = PlanDownload(hasPosition ? &p : nullptr, total);
        QCOMPARE(plan.nothingNew, nothingNew);
        QCOMPARE(plan.check, check);
        QCOMPARE(plan.indexes, indexes);
    }

    // A position as the settings keep it: written, read back the same; a text
    // this program did not write reads as nothing.
    void positionTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Four parts are separated by semicolons: version, end, missed indexes and the key of the
        // end event. The list 3,5-7,65535 stands for 3, 5, 6, 7 and 65535, the last being also the
        // highest end accepted.
        QTest::newRow("missed indexes as ranges") << "1;65535;3,5-7,65535;2018/06/25 |08:00:01|00013CA500000011|0001|1|1" << true;
        QTest::newRow("nothing missed") << "1;20;;2018/06/25 |08:00:01|00013CA500000011|0001|1|1" << true;
        QTest::newRow("empty log") << "1;0;;" << true;
        QTest::newRow("another version") << "2;20;;key" << false;
        QTest::newRow("end above a 16-bit total") << "1;65536;;key" << false;
        QTest::newRow("missed above the end") << "1;20;21;key" << false;
        QTest::newRow("range backwards") << "1;20;7-5;key" << false;
        QTest::newRow("index 0") << "1;20;0-3;key" << false;
        QTest::newRow("not a number") << "1;20;x;key" << false;
        // An empty missed list must keep its separator, as in "1;20;;"; without it there are only
        // three parts and the text is refused.
        QTest::newRow("three parts") << "1;20;key" << false;
        QTest::newRow("negative end") << "1;-1;;key" << false;
    }
    void positionTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<DeviceLogPosition> p = ParseLogPosition(text);
        QCOMPARE(p.has_value(), valid);
        // Comparing with the original text also fixes the written form: missed indexes ascending,
        // with the run 5, 6, 7 folded into 5-7.
        if (valid) QCOMPARE(LogPositionText(*p), text);
    }

    void positionPlaces()
    {
        // With the flag false the address is split at the colon: the host ends the key and the
        // port ends the value name. Two ports on one host thus share a key without overwriting
        // each other's position.
        const LogPositionPlace tcp = LogPositionPlaceOf(QStringLiteral("192.168.1.10:5000"), false);
        QCOMPARE(tcp.key, QStringLiteral("\\Software\\NARVO\\192.168.1.10"));
        QCOMPARE(tcp.value, QStringLiteral("LogPosition5000"));
        QCOMPARE(LogPositionPlaceOf(QStringLiteral("door.local:4001"), false).key, QStringLiteral("\\Software\\NARVO\\door.local"));
        // With the flag true the whole name goes into the key, slashes included, and the value
        // name gets no suffix.
        const LogPositionPlace serial = LogPositionPlaceOf(QStringLiteral("/dev/ttyUSB0"), true);
        QCOMPARE(serial.key, QStringLiteral("\\Software\\NARVO\\/dev/ttyUSB0"));
        QCOMPARE(serial.value, QStringLiteral("LogPosition"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLogLines)
#include "test_log_lines.moc"
