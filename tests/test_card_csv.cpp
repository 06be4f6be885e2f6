// The card CSV file's lines and quoting, the writer's temporary file, and the
// number ranges of the card import and export.
#include "db/cards/card_rules.h"
#include "db/export/card_csv.h"
#include "db/export/csv.h"
#include "app/module_texts.h"
#include "support/card_records.h"
#include "support/file_size_limit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>

using namespace delk;

namespace {

// Runs as Qt Test tables: a slot ending in _data supplies rows, and the slot of the same name
// without that ending runs once for each. Card tests turn a test card into raw record bytes,
// decode them into a CardRecordView and compare the CSV text made from it, character by character.
// Writer tests work in a fresh temporary folder and judge the result by the bytes and file names
// on disk. Range and card id tests give typed text straight to the checking functions.
// LanguageIndex is shared by the whole program, so the test that changes it sets it back to 0.
CardRecordView Decoded(const TestCard& c)
{
    const QByteArray bytes = c.Bytes();
    CardRecordView v;
    if (!DecodeCardRecord(reinterpret_cast<const quint8*>(bytes.constData()), int(bytes.size()), &v)) return {};
    return v;
}

// A file that can't be opened gives a marker text instead of empty bytes, so a missing file can't
// pass for an empty one in a comparison.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestCardCsv : public QObject {
    Q_OBJECT
private slots:
    // One table for the quoting of every CSV file the program writes (card
    // file, log exports), through the text path and the byte path.
    void fieldQuoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "Guest" << "Guest";
        QTest::newRow("digits") << "0012" << "0012";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks kept") << " a b " << " a b ";
        QTest::newRow("blank inside") << "Door A" << "Door A";
        QTest::newRow("comma") << "Lee, B" << "\"Lee, B\"";
        QTest::newRow("comma without blank") << "A,1" << "\"A,1\"";
        // The inner quote is doubled first, then the whole field is wrapped: the 6 characters of
        // the text become 9, one for the doubling and two for the outer quotes.
        QTest::newRow("quote") << "5\" tag" << "\"5\"\" tag\"";
        QTest::newRow("quotes around a word") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
        // A carriage return calls for quotes even without a line feed, and goes into the field
        // unchanged.
        QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
        QTest::newRow("non-latin") << QString::fromUtf8("张三") << QString::fromUtf8("张三");
    }
    void fieldQuoting()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(CsvField(text), field);
        // The byte path the log export takes, after what is already in the line.
        QByteArray line("x,");
        // The line already holds "x,", so the append must keep what is there and add no separator
        // of its own.
        AppendCsvField(line, text.toUtf8());
        QCOMPARE(line, "x," + field.toUtf8());
        // The expected answer comes from the row itself: quoting adds at least the two outer
        // quotes, so field and text differ exactly when quotes were needed.
        QCOMPARE(CsvNeedsQuotes(text.toUtf8()), field != text);
    }

    void recordLines_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("line");
        // The example line of the card file, ending in the empty FLOOR column.
        QTest::newRow("guest") << GuestCard().Bytes()
                               << "1,01E407115B3AC1F2,,2017/01/01 00:00,2047/01/01 23:59,001,11,FF,00:00,23:59,"
                                  "00:00,00:00,00:00,00:00,Guest,";
        // A full 16-character name stops at its field; the floor follows.
        QTest::newRow("floor, quoted name")
            << FloorCard().Bytes()
            << "2,0000000000ABCDEF,12345,2020/02/29 08:00,2030/12/31 18:30,ABC,11,7F,08:30,17:45,00:00,00:00,00:00,"
               "00:00,\"Smith, \"\"Jo\"\" Anne\",0102030405060708090A0B0C0D0E0F10";
        // STATUS is 91 here and 11 in the other two rows, so a line that lost or fixed the upper
        // digit would fail only on this row.
        QTest::newRow("status byte whole") << PlainCard(4).Bytes()
                                           << "4,1122334455667788,,2024/05/06 07:08,2025/06/07 09:10,001,91,FF,"
                                              "00:00,23:59,12:00,13:00,00:00,00:00,Plain,";
    }
    void recordLines()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, line);
        CardRecordView v;
        QVERIFY(DecodeCardRecord(reinterpret_cast<const quint8*>(record.constData()), int(record.size()), &v));
        QCOMPARE(CardCsvLine(v), line);
    }

    void holderLine()
    {
        // The card part equals the guest row of recordLines. The holder's number keeps its leading
        // zeros, and the name is quoted like any other field.
        QCOMPARE(CardCsvHolderLine(QStringLiteral("0002"), QStringLiteral("Lee, B"), Decoded(GuestCard())),
                 QStringLiteral("0002,\"Lee, B\",1,01E407115B3AC1F2,,2017/01/01 00:00,2047/01/01 23:59,001,11,FF,"
                                "00:00,23:59,00:00,00:00,00:00,00:00,Guest,"));
        // The two holder columns stand before the sixteen card columns, in the order holderLine's
        // fields take above.
        QCOMPARE(CardCsvHeader(true), QStringLiteral("HOLDERNO,HOLDERNAME,NO,UID,PIN,VALID_START,VALID_END,ACCESS,"
                                                     "STATUS,WEEK,TS1,TE1,TS2,TE2,TS3,TE3,TEXT,FLOOR"));
    }

    void writerReplacesOnlyOnCommit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CARD.CSV"));
        {
            // The inner block closes the file, which flushes its bytes to disk before a writer
            // uses the same path.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old\r\n");
        }
        {
            // This writer goes out of scope without Commit, so its destructor has to drop the
            // header line and leave the old file as it was.
            CsvFileWriter abandoned(path);
            QVERIFY(abandoned.Open());
            abandoned.WriteLine(CardCsvHeader(false));
        }
        QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("CARD.CSV")});

        CsvFileWriter writer(path);
        QVERIFY(writer.Open());
        writer.WriteFields({QStringLiteral("a"), QStringLiteral("b,c")});
        writer.WriteLine(QString::fromUtf8("张"));
        QVERIFY(writer.Commit());
        // The bytes are compared, not the text: UTF-8 with no byte order mark, and CR LF after
        // every line, the last one included.
        QCOMPARE(ReadAll(path), QByteArray("a,\"b,c\"\r\n") + QString::fromUtf8("张").toUtf8() + "\r\n");

        // The folder "missing" does not exist, so the failure must already show at Open, before
        // any line is written.
        CsvFileWriter nowhere(dir.filePath(QStringLiteral("missing/CARD.CSV")));
        QVERIFY(!nowhere.Open());
    }

    // A disk that takes only part of the file: the write that falls short is
    // noticed, the commit fails, nothing appears under the chosen name (a file
    // there stays as it was), no temporary file is left, and the reason is the
    // system's in the user's language.
    void writerOnAFullDisk_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("oldFile");
        QTest::newRow("8 KB free, cut mid-line") << 8192 << 300 << false;
        QTest::newRow("nothing free, a file kept") << 0 << 10 << true;
        // The limit is 1572864 bytes and the 40000 lines need 1988894, so the first 1 MB fits and
        // the rest crosses the limit.
        QTest::newRow("the second 1 MB piece falls short") << (1536 << 10) << 40000 << true;
    }
    void writerOnAFullDisk()
    {
        QFETCH(int, limit);
        QFETCH(int, lines);
        QFETCH(bool, oldFile);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DELKLOG.CSV"));
        if (oldFile) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old\r\n");
        }
        // The writer is declared outside the block below because its failure state and error text
        // are read after the limit object is gone.
        CsvFileWriter writer(path);
        bool committed = true;
        {
            // The limit starts only after the old file has been written; with a limit of 0 that
            // setup write would fail too.
            const FileSizeLimit full{rlim_t(limit)};
            QVERIFY(full.Ok());
            // Open must succeed even with a limit of 0, since creating an empty file writes no
            // bytes.
            QVERIFY(writer.Open());
            for (int i = 1; i <= lines; ++i)
                writer.WriteFields({QString::number(i), QStringLiteral("0000000000ABCDEF"), QStringLiteral("2018/06/25 08:00:00"), QStringLiteral("Entry")});
            // The loop does not look at single writes, so a failure in any of them has to be
            // remembered until Commit reports it.
            committed = writer.Commit();
        }
        QVERIFY(!committed);
        QVERIFY(writer.Failed());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), oldFile ? QStringList{QStringLiteral("DELKLOG.CSV")} : QStringList{});
        if (oldFile) QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
        for (int language = 0; language < 3; ++language) {
            LanguageIndex = quint32(language);
            // The text is asked for again in each language after one single failure, so it must
            // follow the current LanguageIndex. EFBIG is the system's error for a write beyond the
            // file size limit.
            QCOMPARE(writer.ErrorText(), ModuleText(RowFileTooLarge).arg(QString::fromLocal8Bit(std::strerror(EFBIG))));
        }
        LanguageIndex = 0;
    }

    void ranges_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint64>("count");
        QTest::newRow("default") << "1" << "100" << true << quint64(100);
        QTest::newRow("one number") << "3" << "3" << true << quint64(1);
        // Both ends count: 9 - 7 + 1 = 3.
        QTest::newRow("blanks around") << " 7 " << "9 " << true << quint64(3);
        QTest::newRow("zero") << "0" << "0" << true << quint64(1);
        QTest::newRow("top of 32 bits") << "4294967295" << "4294967295" << true << quint64(1);
        // 4294967295 - 0 + 1 is 2^32, one more than 32 bits can hold; a 32-bit count would wrap to
        // 0.
        QTest::newRow("every 32-bit number") << "0" << "4294967295" << true << (quint64(1) << 32);
        // Reversed ends are refused, not swapped.
        QTest::newRow("end before start") << "5" << "3" << false << quint64(0);
        QTest::newRow("negative first") << "-1" << "3" << false << quint64(0);
        QTest::newRow("negative last") << "1" << "-3" << false << quint64(0);
        QTest::newRow("plus sign") << "+1" << "3" << false << quint64(0);
        QTest::newRow("not a number") << "a" << "3" << false << quint64(0);
        QTest::newRow("empty") << "" << "3" << false << quint64(0);
        QTest::newRow("fraction") << "1.5" << "3" << false << quint64(0);
        QTest::newRow("beyond 32 bits") << "1" << "4294967296" << false << quint64(0);
    }
    void ranges()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(bool, ok);
        QFETCH(quint64, count);
        const CardRange r = ParseCardRange(first, last);
        QCOMPARE(r.ok(), ok);
        // The count is compared for refused ranges as well, where it must be 0.
        QCOMPARE(r.Count(), count);
        // Only the start of the message is fixed; the words after it may vary with the cause.
        if (!ok) QVERIFY2(r.error.startsWith(QStringLiteral("Invalid card range")), qPrintable(r.error));
    }

    void cardIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("16 digits") << "01E407115B3AC1F2" << true;
        // Fewer than 16 digits are accepted, and so are lower-case letters; 17 digits are too many
        // even when all are valid.
        QTest::newRow("short, lower case") << "1a2b" << true;
        QTest::newRow("17 digits") << "01E407115B3AC1F20" << false;
        QTest::newRow("bad digit") << "12G4" << false;
        QTest::newRow("blank inside") << "12 4" << false;
        QTest::newRow("empty") << "" << false;
    }
    void cardIds()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(IsCardIdText(text), ok);
    }
};

// No window is needed, so the test runs on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(TestCardCsv)
#include "test_card_csv.moc"
