// The data-access layer on real SQLite files: running queries with
// parameters, navigation, locating rows, the list-entry key, refusing files
// that are not SQLite databases, row inserts that leave refused rows out, and
// grids that follow their query.
#include "db/data_source.h"
#include "db/db_dates.h"
#include "db/query_support.h"
#include "db/forward_rows.h"
#include "db/write_ahead_log.h"
#include "platform/errors.h"
#include "support/db_fixture.h"
#include "support/sync_watch.h"
#include "support/working_db.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace delk;

namespace {

QByteArray FileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestDbQuery : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;

    // A file with four rows of four text keys.
    void MakeKeysFile()
    {
        path_ = dir_.filePath(QStringLiteral("keys.db"));
        QFile::remove(path_);
        ExecOnFile(path_,
                   {QStringLiteral("CREATE TABLE K (No INT, A VARCHAR(10), B VARCHAR(10), C VARCHAR(10), D VARCHAR(10))"),
                    QStringLiteral("INSERT INTO K VALUES (1, 'x', 'y', 'z', 'w'), (2, 'Alpha', 'b', 'c', 'd'), "
                                   "(3, 'alpha', 'b', 'c', 'e'), (4, 'o''k', 'b', 'c', 'd')")},
                   true);
    }

    std::unique_ptr<TConnection> conn_;
    std::unique_ptr<TDataSet> query_;

private slots:
    void init()
    {
        MakeKeysFile();
        conn_ = std::make_unique<TConnection>("conn");
        conn_->SetTarget(LocalFileTarget(path_, ConnectionTarget::FileAccess::ReadWrite));
        query_ = std::make_unique<TDataSet>(conn_.get(), "adoTest");
    }
    void cleanup()
    {
        query_.reset();
        conn_.reset();
    }

    void textBeforeSeparator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("key and name") << "12 : Sales" << "12";
        QTest::newRow("no separator: unchanged, not trimmed") << " 12 " << " 12 ";
        QTest::newRow("blank before the key") << " 5: Five" << "5";
        QTest::newRow("all entry") << "All : All Users" << "All";
        QTest::newRow("first separator") << "a:b:c" << "a";
        QTest::newRow("control characters trimmed") << "\t7\r : x" << "7";
        QTest::newRow("empty key") << " : name" << "";
    }
    void textBeforeSeparator()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(TextBeforeSeparator(text, QStringLiteral(":")), key);
    }

    void locate_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("foundNo");   // 0: not found
        QTest::newRow("text ignores case") << "text" << QStringList{"ALPHA"} << 2;
        QTest::newRow("text whole value only") << "text" << QStringList{"alp"} << 0;
        QTest::newRow("text with a quote") << "text" << QStringList{"O'K"} << 4;
        QTest::newRow("integer") << "integer" << QStringList{"3"} << 3;
        QTest::newRow("integer missing") << "integer" << QStringList{"9"} << 0;
        QTest::newRow("four keys exact") << "four" << QStringList{"alpha", "b", "c", "e"} << 3;
        QTest::newRow("four keys, case counts") << "four" << QStringList{"ALPHA", "b", "c", "e"} << 0;
        QTest::newRow("four keys, three match") << "four" << QStringList{"Alpha", "b", "c", "x"} << 0;
    }
    void locate()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, values);
        QFETCH(int, foundNo);
        RunQuery(query_.get(), QStringLiteral("SELECT * FROM K ORDER BY No"));
        query_->Last();
        bool found = false;
        if (how == QLatin1String("text")) found = LocateText(query_.get(), QStringLiteral("A"), values[0]);
        else if (how == QLatin1String("integer")) found = LocateNoCase(query_.get(), QStringLiteral("No"), values[0].toInt());
        else
            found = LocateFourKeys(query_.get(), QStringLiteral("A"), values[0], QStringLiteral("B"), values[1],
                                   QStringLiteral("C"), values[2], QStringLiteral("D"), values[3]);
        QCOMPARE(found, foundNo != 0);
        // Not found: the current row stays (the last).
        QCOMPARE(query_->FieldByName(QStringLiteral("No")).AsInteger(), found ? foundNo : 4);
    }

    void parametersStayValues()
    {
        // A value with quotes is bound, never spliced into the statement.
        RunQuery(query_.get(), QStringLiteral("SELECT No FROM K WHERE A = ?"), {QStringLiteral("x' OR '1'='1")});
        QVERIFY(query_->IsEmpty());
        RunQuery(query_.get(), QStringLiteral("SELECT No FROM K WHERE A = ?"), {QStringLiteral("o'k")});
        QCOMPARE(query_->RecordCount(), 1);
        QCOMPARE(query_->FieldByName(QStringLiteral("no")).AsInteger(), 4);   // names ignore case
    }

    void navigation()
    {
        RunQuery(query_.get(), QStringLiteral("SELECT No FROM K ORDER BY No"));
        QVERIFY(!query_->Eof());
        int seen = 0;
        for (query_->First(); !query_->Eof(); query_->Next()) ++seen;
        QCOMPARE(seen, 4);
        QCOMPARE(query_->RecNo(), 3);   // Next at the last row stays there
        query_->First();
        query_->Prior();
        QVERIFY(query_->Bof());
        QCOMPARE(query_->RecNo(), 0);

        RunQuery(query_.get(), QStringLiteral("SELECT No, A FROM K WHERE No > 10"));
        QVERIFY(query_->IsEmpty());
        QVERIFY(query_->Eof());
        QVERIFY(query_->FieldByName(QStringLiteral("A")).IsNull());
    }

    void errorsCarryTheDriversText()
    {
        QVERIFY_THROWS_EXCEPTION(DelkError, RunQuery(query_.get(), QStringLiteral("SELECT * FROM NoSuchTable")));
        try {
            RunQuery(query_.get(), QStringLiteral("SELECT * FROM NoSuchTable"));
        } catch (const DelkError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("no such table")), qPrintable(e.text()));
        }
        // A closed query refuses to be read.
        query_->Close();
        QVERIFY_THROWS_EXCEPTION(DelkError, query_->FieldByName(QStringLiteral("No")));
        QVERIFY_THROWS_EXCEPTION(DelkError, query_->Next());
        // A connection without a database says so.
        TConnection none("none");
        none.Clear(QStringLiteral("nothing here."));
        TDataSet q(&none, "q");
        try {
            RunQuery(&q, QStringLiteral("SELECT 1"));
            QFAIL("no error");
        } catch (const DelkError& e) {
            QCOMPARE(e.text(), QStringLiteral("No database is open: nothing here."));
        }
    }

    // Forward rows give each value as QtSql's value() does, and as text as its
    // toString() does, on both engines: NULL, whole numbers, fractions (SQLite
    // writes 1e20 as "1.0e+20" where QtSql writes "1e+20"), text beyond ASCII,
    // blanks and quotes kept; a bound parameter; a failing statement raises.
    void forwardRowsReadAsQtSqlDoes_data() { AddEngineRows(); }
    void forwardRowsReadAsQtSqlDoes()
    {
        WORKING_DATABASE(db);
        db.Exec({"INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', '张三', ' a,\"b\" ', 10)",
                 "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H2', NULL, '', -3)",
                 "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'x', 'y', NULL)"});
        const QString sql = QStringLiteral("SELECT HolderNo, HolderName, DepartmentNo, PunchCard, PunchCard * 1e19, "
                                           "PunchCard / 4.0, PunchCard * 0.1 FROM HolderData WHERE HolderNo > ? ORDER BY HolderNo");
        const QVariantList params{QStringLiteral("H0")};
        QSqlQuery q(db.conn.Database());
        QVERIFY(q.prepare(sql));
        q.addBindValue(params[0]);
        QVERIFY(q.exec());
        ForwardRows rows(db.conn.Database(), sql, params);
        int count = 0;
        while (q.next()) {
            QVERIFY(rows.Next());
            ++count;
            for (int i = 0; i < 7; ++i) {
                const QVariant v = q.value(i);
                const QVariant mine = rows.Value(i);
                QCOMPARE(mine.metaType(), v.metaType());
                QCOMPARE(mine.isNull(), v.isNull());
                QCOMPARE(mine, v);
                QCOMPARE(rows.Text(i).toByteArray(), v.isNull() ? QByteArray() : v.toString().toUtf8());
            }
        }
        QCOMPARE(count, 3);
        QVERIFY(!rows.Next());
        QVERIFY_THROWS_EXCEPTION(DelkError, ForwardRows(db.conn.Database(), QStringLiteral("SELECT * FROM NoSuchTable")));
    }

    // A grid without titles of its own shows the field names: the columns
    // keep the schema's spelling on both engines (the server gives unquoted
    // names in lower case); other names stay as the engine gives them.
    void fieldNamesKeepTheSchemasSpelling_data() { AddEngineRows(); }
    void fieldNamesKeepTheSchemasSpelling()
    {
        WORKING_DATABASE(db);
        TDataSet q(&db.conn, "q");
        RunQuery(&q, QStringLiteral("SELECT CardData.CardNo, CardData.EffectiveDate, ExpireDate, COUNT(*) AS n FROM CardData "
                                    "GROUP BY CardData.CardNo, CardData.EffectiveDate, ExpireDate"));
        QCOMPARE(q.FieldName(0), QStringLiteral("CardNo"));
        QCOMPARE(q.FieldName(1), QStringLiteral("EffectiveDate"));
        QCOMPARE(q.FieldName(2), QStringLiteral("ExpireDate"));
        QCOMPARE(q.FieldName(3), QStringLiteral("n"));
        QCOMPARE(q.FieldIndex(QStringLiteral("expiredate")), 2);
    }

    // Inserted rows read back as they went in, on both engines (the server
    // takes them by COPY, whose text form escapes these): tab, line breaks,
    // backslashes, a text that reads "\N", an empty text apart from NULL,
    // text beyond ASCII. One row per call: a piece the server refuses goes in
    // again row by row, which would hide a fault of the escaping.
    void insertedRowsKeepEveryCharacter_data() { AddEngineRows(); }
    void insertedRowsKeepEveryCharacter()
    {
        WORKING_DATABASE(db);
        const QStringList names{QStringLiteral("a\tb"), QStringLiteral("line\nbreak\r"), QStringLiteral("back\\slash"),
                                QStringLiteral("\\N"), QString(""), QString::fromUtf8("张三 ü")};
        const QStringList columns{QStringLiteral("HolderNo"), QStringLiteral("HolderName"), QStringLiteral("DepartmentNo"),
                                  QStringLiteral("PunchCard")};
        InTransaction(db.conn, [&] {
            for (int i = 0; i < names.size(); ++i)
                QCOMPARE(InsertRows(db.conn, QStringLiteral("HolderData"), columns,
                                    {{QStringLiteral("H%1").arg(i), names[i], QVariant(), i - 2}}, false),
                         1);
            QCOMPARE(InsertRows(db.conn, QStringLiteral("HolderData"), columns,
                                {{QStringLiteral("H9"), QVariant(QMetaType::fromType<QString>()), QStringLiteral("D"), 7}}, false),
                     1);
        });
        for (int i = 0; i < names.size(); ++i) {
            const QVariantList params{QStringLiteral("H%1").arg(i)};
            QCOMPARE(db.Value(QStringLiteral("SELECT HolderName FROM HolderData WHERE HolderNo = ?"), params).toString(), names[i]);
            QVERIFY(!db.Value(QStringLiteral("SELECT HolderName FROM HolderData WHERE HolderNo = ?"), params).isNull());
            QVERIFY(db.Value(QStringLiteral("SELECT DepartmentNo FROM HolderData WHERE HolderNo = ?"), params).isNull());
            QCOMPARE(db.Value(QStringLiteral("SELECT PunchCard FROM HolderData WHERE HolderNo = ?"), params).toInt(), i - 2);
        }
        QVERIFY(db.Value(QStringLiteral("SELECT HolderName FROM HolderData WHERE HolderNo = 'H9'")).isNull());
    }

    void filesThatAreNotSqliteAreLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray access(4096, '\0');
        access.replace(4, 15, "Standard Jet DB");
        QTest::newRow("Access file") << access;
        QTest::newRow("text") << QByteArray("NO,UID\r\n1,0000000099B7B334\r\n");
    }
    void filesThatAreNotSqliteAreLeftAlone()
    {
        QFETCH(QByteArray, content);
        const QString path = dir_.filePath(QStringLiteral("DELKDB.mdb"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        const QByteArray before = FileHash(path);
        TConnection conn("local");
        conn.SetTarget(LocalFileTarget(path, ConnectionTarget::FileAccess::ReadWrite));
        try {
            conn.Execute(QStringLiteral("CREATE TABLE X (A INT)"));
            QFAIL("opened");
        } catch (const DelkError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("not a SQLite database")), qPrintable(e.text()));
        }
        QCOMPARE(FileHash(path), before);
        QFile::remove(path);
    }

    void missingFileIsNotCreated()
    {
        const QString path = dir_.filePath(QStringLiteral("missing.mdb"));
        for (auto access : {ConnectionTarget::FileAccess::ReadOnly, ConnectionTarget::FileAccess::ReadWrite}) {
            TConnection conn("local");
            conn.SetTarget(LocalFileTarget(path, access));
            QVERIFY_THROWS_EXCEPTION(DelkError, conn.Open());
            QVERIFY(!QFile::exists(path));
        }
    }

    void readOnlySourceRefusesWrites()
    {
        TConnection ro("ro");
        ro.SetTarget(LocalFileTarget(path_, ConnectionTarget::FileAccess::ReadOnly));
        QCOMPARE(ro.Scalar(QStringLiteral("SELECT COUNT(*) FROM K")).toInt(), 4);
        QVERIFY_THROWS_EXCEPTION(DelkError, ro.Execute(QStringLiteral("DELETE FROM K")));
    }

    void insertRowsLeavesOutRefusedRows()
    {
        conn_->Execute(QStringLiteral("CREATE TABLE P (Id INT PRIMARY KEY, T VARCHAR(10))"));
        std::vector<QVariantList> rows;
        for (int i = 1; i <= 700; ++i) rows.push_back({i == 350 ? 1 : i, QStringLiteral("r%1").arg(i)});
        int inserted = 0;
        InTransaction(*conn_, [&] { inserted = InsertRows(*conn_, QStringLiteral("P"), {QStringLiteral("Id"), QStringLiteral("T")}, rows, true); });
        QCOMPARE(inserted, 699);   // the duplicate key 1 is left out
        QCOMPARE(conn_->Scalar(QStringLiteral("SELECT COUNT(*) FROM P")).toInt(), 699);
        QCOMPARE(conn_->Scalar(QStringLiteral("SELECT T FROM P WHERE Id = 1")).toString(), QStringLiteral("r1"));
        // Without skipping, the refused row fails the whole call.
        QVERIFY_THROWS_EXCEPTION(DelkError, InTransaction(*conn_, [&] {
                                     InsertRows(*conn_, QStringLiteral("P"), {QStringLiteral("Id"), QStringLiteral("T")},
                                                {{1000, QStringLiteral("a")}, {1, QStringLiteral("b")}}, false);
                                 }));
        QCOMPARE(conn_->Scalar(QStringLiteral("SELECT COUNT(*) FROM P WHERE Id = 1000")).toInt(), 0);
    }

    // A refused row in any piece of a long insert is left out alone, on both
    // engines: on the server the rows go by COPY in pieces of 5,000, each
    // tried again row by row when refused.
    void insertRowsLeaveOutARefusedRowInAnyPiece_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<int>("refused");   // the row (from 1) that repeats key 1
        for (const bool pg : {false, true}) {
            const char* engine = pg ? "postgres" : "sqlite";
            QTest::addRow("%s: first piece", engine) << pg << 350;
            QTest::addRow("%s: second piece", engine) << pg << 7000;
            QTest::addRow("%s: last row of the last piece", engine) << pg << 12000;
        }
    }
    void insertRowsLeaveOutARefusedRowInAnyPiece()
    {
        QFETCH(bool, postgres);
        QFETCH(int, refused);
        if (postgres) REQUIRE_PG();
        WorkingDatabase db(postgres);
        db.Exec({QStringLiteral("CREATE TABLE P (Id INT PRIMARY KEY, T VARCHAR(10))")});
        constexpr int count = 12000;
        std::vector<QVariantList> rows;
        for (int i = 1; i <= count; ++i) rows.push_back({i == refused ? 1 : i, QStringLiteral("r%1").arg(i)});
        int inserted = 0;
        InTransaction(db.conn, [&] { inserted = InsertRows(db.conn, QStringLiteral("P"), {QStringLiteral("Id"), QStringLiteral("T")}, rows, true); });
        QCOMPARE(inserted, count - 1);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM P")).toInt(), count - 1);
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM P WHERE Id = ?"), {refused}).toInt(), 0);
        QCOMPARE(db.Value(QStringLiteral("SELECT T FROM P WHERE Id = 1")).toString(), QStringLiteral("r1"));
        QCOMPARE(db.Value(QStringLiteral("SELECT SUM(Id) FROM P")).toLongLong(), qint64(count) * (count + 1) / 2 - refused);
    }

    void gridFollowsQueryAndBack()
    {
        QTableView grid;
        TDataSource source(query_.get(), {QStringLiteral("No"), QStringLiteral("A")});
        source.Bind(&grid);
        source.setHeaderData(0, Qt::Horizontal, QStringLiteral("Number"));
        RunQuery(query_.get(), QStringLiteral("SELECT A, No FROM K ORDER BY No"));
        QCOMPARE(source.rowCount(), 4);
        QCOMPARE(source.columnCount(), 2);
        QCOMPARE(source.data(source.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("2"));
        QCOMPARE(source.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Number"));
        QCOMPARE(grid.currentIndex().row(), 0);
        query_->Next();
        QCOMPARE(grid.currentIndex().row(), 1);
        grid.setCurrentIndex(source.index(3, 1));
        QCOMPARE(query_->RecNo(), 3);
        QCOMPARE(query_->FieldByName(QStringLiteral("A")).AsString(), QStringLiteral("o'k"));
        query_->Close();
        QCOMPARE(source.rowCount(), 0);
    }

    void datesReadAndShown()
    {
        conn_->Execute(QStringLiteral("CREATE TABLE D (Id INT, E DATETIME)"));
        conn_->Execute(QStringLiteral("INSERT INTO D VALUES (1, ?), (2, NULL), (3, '1899-12-30 00:00:00')"),
                       {QDateTime(QDate(2030, 6, 30), QTime(17, 45))});
        RunQuery(query_.get(), QStringLiteral("SELECT E FROM D ORDER BY Id"));
        QCOMPARE(query_->FieldByName(QStringLiteral("E")).AsDateTime(), WallClock(QDate(2030, 6, 30), QTime(17, 45)));
        QCOMPARE(DisplayText(query_->Value(0, 0)), QStringLiteral("2030/06/30 17:45:00"));
        query_->Next();
        QVERIFY(!query_->FieldByName(QStringLiteral("E")).AsDateTime().isValid());
        query_->Next();
        QVERIFY(!query_->FieldByName(QStringLiteral("E")).AsDateTime().isValid());   // the zero date is "not set"
    }

    // A file of one table of numbered rows of 4 KiB each.
    QString RowsFile(const char* name)
    {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        QFile::remove(path);
        ExecOnFile(path, {QStringLiteral("CREATE TABLE R (No INT PRIMARY KEY, Data BLOB)")}, true);
        return path;
    }
    static void AddRows(TConnection& c, int rows, int every)
    {
        BatchedTransaction batch(c, every);
        QSqlQuery q(c.Database());
        q.prepare(QStringLiteral("INSERT INTO R VALUES (?, ?)"));
        for (int i = 1; i <= rows; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, QByteArray(4096, char(i)));
            if (!q.exec()) throw DelkError(q.lastError().text());
            batch.Step();
        }
    }

    // The local file keeps a write-ahead log: a commit waits for no disk on
    // the thread that commits (twenty commits made at least forty syncs
    // there), the log's checkpoints (here over 8 MB of rows, several of
    // them) are synced on a thread of their own, only the log's header is
    // synced where it starts over after one, and a closed file is one file
    // again with every row in it.
    void commitsWaitForNoDisk()
    {
        SyncWatch::Install();
        const QString path = RowsFile("wal.db");
        {
            TConnection c("walConn");
            c.SetTarget(LocalFileTarget(path, ConnectionTarget::FileAccess::ReadWrite));
            QCOMPARE(c.Scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
            SyncWatch::Reset();
            AddRows(c, 2000, 100);
            QVERIFY2(SyncWatch::WindowSyncs() <= 2000 / WalCheckpointer::CheckpointPages + 1,
                     qPrintable(QString::number(SyncWatch::WindowSyncs())));
            c.Close();
        }
        QVERIFY(SyncWatch::OtherSyncs() > 0);
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        QCOMPARE(ValueOnFile(path, QStringLiteral("SELECT COUNT(*) FROM R")).toInt(), 2000);
    }

    // A program killed at any moment leaves what it committed in the file,
    // whole, and nothing of the batch it had open.
    void killedProgramKeepsWhatItCommitted()
    {
        const QString path = RowsFile("killed.db");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            try {
                TConnection c("killedConn");
                c.SetTarget(LocalFileTarget(path, ConnectionTarget::FileAccess::ReadWrite));
                BatchedTransaction batch(c, 100);
                QSqlQuery q(c.Database());
                q.prepare(QStringLiteral("INSERT INTO R VALUES (?, ?)"));
                for (int i = 1; i <= 250; ++i) {
                    q.bindValue(0, i);
                    q.bindValue(1, QByteArray(4096, char(i)));
                    if (!q.exec()) ::_exit(3);
                    batch.Step();
                }
                ::kill(::getpid(), SIGKILL);
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
        QCOMPARE(ValueOnFile(path, QStringLiteral("SELECT COUNT(*) FROM R")).toInt(), 200);
        QCOMPARE(ValueOnFile(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
};

QTEST_MAIN(TestDbQuery)
#include "test_db_query.moc"
