// The start-up schema upgrade on real databases: a SQLite source (the
// template, or the local file in server mode) brought onto a SQLite target
// and onto a PostgreSQL target. Each case compares the target's tables,
// columns and rows after the run with what is expected.
#include "db/dataset.h"
#include "db/pg_statement.h"
#include "db/db_dates.h"
#include "db/schema.h"
#include "db/sql_exec.h"
#include "db/upgrade.h"
#include "app/module_texts.h"
#include "platform/errors.h"
#include "support/db_fixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace delk;

namespace {

QString KindText(const ColumnInfo& c)
{
    switch (c.kind) {
    case FieldKind::SmallInt: return QStringLiteral("smallint");
    case FieldKind::Integer: return QStringLiteral("int");
    case FieldKind::AutoNumber: return QStringLiteral("auto");
    case FieldKind::Float: return QStringLiteral("float");
    case FieldKind::DateTime: return QStringLiteral("datetime");
    case FieldKind::Memo: return QStringLiteral("memo");
    case FieldKind::Blob: return QStringLiteral("blob");
    case FieldKind::Boolean: return QStringLiteral("bool");
    case FieldKind::Text: return QStringLiteral("text(%1)").arg(c.size);
    case FieldKind::Other: break;
    }
    return QStringLiteral("other");
}

// "table(column kind, ...)" per table, then its rows ordered by the first
// column, values joined by "|"; names in lower case so that both engines
// give the same text.
QString Dump(TConnection& conn)
{
    QStringList tables = conn.TableNames();
    std::sort(tables.begin(), tables.end(), [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    QStringList lines;
    for (const QString& t : tables) {
        QStringList cols;
        for (const ColumnInfo& c : conn.Columns(t)) cols << c.name.toLower() + QLatin1Char(' ') + KindText(c);
        lines << t.toLower() + QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
        TDataSet rows(&conn, "rows");
        rows.AddSQL(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(t));
        rows.Open();
        for (int r = 0; r < rows.RecordCount(); ++r) {
            QStringList values;
            for (int f = 0; f < rows.FieldCount(); ++f)
                values << (rows.Value(r, f).isNull() ? QStringLiteral("NULL") : DisplayText(rows.Value(r, f)));
            lines << values.join(QLatin1Char('|'));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// A target database of either engine, empty at first.
class Target {
public:
    Target(bool postgres, const QString& dir)
    {
        if (postgres) {
            pg_ = std::make_unique<PgDatabase>();
            conn.SetTarget(pg_->Target());
        } else {
            conn.SetTarget(LocalFileTarget(dir + QStringLiteral("/target.db"), ConnectionTarget::FileAccess::Create));
        }
    }
    ~Target() { conn.Close(); }
    TConnection conn{"adoConn"};

private:
    std::unique_ptr<PgDatabase> pg_;
};

// A source file with one table "Big" of rows rows (Id key, Name, Stamp).
QString BigSource(const QString& dir, int rows)
{
    const QString path = dir + QStringLiteral("/source.db");
    ExecOnFile(path, {QStringLiteral("CREATE TABLE Big (Id INT, Name VARCHAR(20), Stamp DATETIME, PRIMARY KEY (Id))"),
                      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                     "INSERT INTO Big SELECT i, 'row ' || i, '2030-06-30 17:45:00' FROM n")
                          .arg(rows)},
               true);
    return path;
}

ConnectionTarget TargetFromEnv()
{
    const QString pg = qEnvironmentVariable("DELK_CHILD_PG_DATABASE");
    if (pg.isEmpty())
        return LocalFileTarget(qEnvironmentVariable("DELK_CHILD_TARGET"), ConnectionTarget::FileAccess::ReadWrite);
    return ServerTarget(PgAddress(), PgUser(), PgPassword(), pg, false);
}

// The child of killedBetweenCreatingAndFilling: runs the upgrade and is
// killed by the system once the new table has its first rows, before the
// copy is committed.
int RunKilledUpgrade()
{
    TConnection src("adcMain");
    src.SetTarget(LocalFileTarget(qEnvironmentVariable("DELK_CHILD_SOURCE"), ConnectionTarget::FileAccess::ReadOnly));
    TConnection target("adoConn");
    target.SetTarget(TargetFromEnv());
    UpgradeDatabase(src, target, nullptr, nullptr, [](const QString&, qint64 done, qint64) {
        if (done > 0) ::kill(::getpid(), SIGKILL);
    });
    return 3;   // not reached when the kill came
}

} // namespace

class TestDbUpgrade : public QObject {
    Q_OBJECT

    // Adds each case once per target engine.
    static void AddCase(const char* name, const QStringList& source, const QStringList& target, const QString& expected)
    {
        for (bool pg : {false, true})
            QTest::addRow("%s: %s", pg ? "postgres" : "sqlite", name) << pg << source << target << expected;
    }

private slots:
    void upgrade_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("target");
        QTest::addColumn<QString>("expected");
        const QString a = QStringLiteral("CREATE TABLE A (Id INT, N VARCHAR(10), PRIMARY KEY (Id))");
        AddCase("target with every table and column is not changed", {a},
                {QStringLiteral("CREATE TABLE A (Id INT, N VARCHAR(10), X VARCHAR(5), PRIMARY KEY (Id))"),
                 QStringLiteral("INSERT INTO A VALUES (1, 't', 'x')")},
                QStringLiteral("a(id int, n text(10), x text(5))\n1|t|x"));
        AddCase("columns added at the end, rows kept",
                {QStringLiteral("CREATE TABLE A (Id INT, N VARCHAR(10), E DATETIME, F FLOAT DEFAULT 0, PRIMARY KEY (Id))")},
                {QStringLiteral("CREATE TABLE A (Id INT, N VARCHAR(10), PRIMARY KEY (Id))"),
                 QStringLiteral("INSERT INTO A VALUES (1, 'keep')")},
                QStringLiteral("a(id int, n text(10), e datetime, f float)\n1|keep|NULL|0"));
        AddCase("every mapped kind can be added",
                {QStringLiteral("CREATE TABLE A (Id INT, M TEXT, S SMALLINT, Bo BOOLEAN, Bl BLOB, PRIMARY KEY (Id))")},
                {QStringLiteral("CREATE TABLE A (Id INT, PRIMARY KEY (Id))")},
                QStringLiteral("a(id int, m memo, s smallint, bo bool, bl blob)"));
        AddCase("an unmapped extra column adds no column to its table",
                {QStringLiteral("CREATE TABLE A (Id INT, G GUID, H INT, PRIMARY KEY (Id))")},
                {QStringLiteral("CREATE TABLE A (Id INT, PRIMARY KEY (Id))")}, QStringLiteral("a(id int)"));
        AddCase("columns match by position, not by name", {a},
                {QStringLiteral("CREATE TABLE A (Id INT, Other INT, PRIMARY KEY (Id))")},
                QStringLiteral("a(id int, other int)"));
        AddCase("a missing table comes with its rows, numbered by the target",
                {QStringLiteral("CREATE TABLE L (DataNo INTEGER, Msg VARCHAR(10), Stamp DATETIME, PRIMARY KEY (DataNo))"),
                 QStringLiteral("INSERT INTO L VALUES (100, 'a', '2030-06-30 17:45:00'), (200, 'b', NULL)")},
                {}, QStringLiteral("l(datano auto, msg text(10), stamp datetime)\n1|a|2030/06/30 17:45:00\n2|b|NULL"));
        AddCase("a table named in another letter case counts as present",
                {QStringLiteral("CREATE TABLE CardData (CardNo INT, CardID VARCHAR(16), PRIMARY KEY (CardNo))")},
                {QStringLiteral("CREATE TABLE carddata (cardno INT, PRIMARY KEY (cardno))"),
                 QStringLiteral("INSERT INTO carddata VALUES (7)")},
                QStringLiteral("carddata(cardno int, cardid text(16))\n7|NULL"));
        // Names that are reserved words are names in every statement the upgrade builds.
        AddCase("a table and columns named with reserved words come with their rows",
                {QStringLiteral("CREATE TABLE \"Order\" (\"Group\" INT, \"Select\" VARCHAR(10), PRIMARY KEY (\"Group\"))"),
                 QStringLiteral("INSERT INTO \"Order\" VALUES (1, 'one')")},
                {}, QStringLiteral("order(group int, select text(10))\n1|one"));
        AddCase("a column named with a reserved word is added",
                {QStringLiteral("CREATE TABLE \"Order\" (Id INT, \"Where\" VARCHAR(4), PRIMARY KEY (Id))")},
                {QStringLiteral("CREATE TABLE \"order\" (Id INT, PRIMARY KEY (Id))"),
                 QStringLiteral("INSERT INTO \"order\" VALUES (2)")},
                QStringLiteral("order(id int, where text(4))\n2|NULL"));
        AddCase("a table the target refuses does not stop the run",
                {QStringLiteral("CREATE TABLE B (G GUID, N INT, PRIMARY KEY (G))"),
                 QStringLiteral("CREATE TABLE C (Id INT, PRIMARY KEY (Id))"), QStringLiteral("INSERT INTO C VALUES (3)")},
                {}, QStringLiteral("c(id int)\n3"));
    }
    void upgrade()
    {
        QFETCH(bool, postgres);
        QFETCH(QStringList, source);
        QFETCH(QStringList, target);
        QFETCH(QString, expected);
        if (postgres) REQUIRE_PG();
        QTemporaryDir dir;
        const QString sourcePath = dir.filePath(QStringLiteral("source.db"));
        ExecOnFile(sourcePath, source.isEmpty() ? QStringList{QStringLiteral("SELECT 1")} : source, true);
        Target t(postgres, dir.path());
        for (const QString& s : target) t.conn.Execute(s);
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(sourcePath, ConnectionTarget::FileAccess::ReadOnly));

        QString why;
        QVERIFY2(UpgradeDatabase(src, t.conn, &why), qPrintable(why));
        QCOMPARE(Dump(t.conn), expected);
        // A second run finds nothing more to do.
        QVERIFY(UpgradeDatabase(src, t.conn));
        QCOMPARE(Dump(t.conn), expected);
    }

    void templateOntoEmptyTarget_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgres") << true;
    }
    void templateOntoEmptyTarget()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QTemporaryDir dir;
        // The local file of server mode: the template with some rows.
        const QString local = dir.filePath(QStringLiteral("DELKDB.mdb"));
        QVERIFY(QFile::copy(TemplatePath(), local));
        QFile::setPermissions(local, QFile::permissions(local) | QFileDevice::WriteOwner);
        ExecOnFile(local, {QStringLiteral("INSERT INTO DepartmentData VALUES ('1', 'Imported')"),
                           QStringLiteral("INSERT INTO IOData (DeviceNo, DoorNo, IODate, IOStatus) VALUES (1, '1', "
                                          "'2018/08/10 ', '0001')"),
                           QStringLiteral("INSERT INTO CardData (CardNo, CardID, CardFlag, EffectiveDate) VALUES "
                                          "(1, '0000000099B7B334', '1', '2017-01-01 00:00:00')")});
        Target t(postgres, dir.path());
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(local, ConnectionTarget::FileAccess::ReadOnly));
        QString why;
        QVERIFY2(UpgradeDatabase(src, t.conn, &why), qPrintable(why));
        QCOMPARE(t.conn.TableNames().size(), WorkingSchema().size());
        QCOMPARE(t.conn.Scalar(QStringLiteral("SELECT DepartmentName FROM DepartmentData")).toString(), QStringLiteral("Imported"));
        QCOMPARE(t.conn.Scalar(QStringLiteral("SELECT CardID FROM CardData WHERE CardNo = 1")).toString(),
                 QStringLiteral("0000000099B7B334"));
        // The copied event was numbered by the target; new events go on from there.
        t.conn.Execute(QStringLiteral("INSERT INTO IOData (DeviceNo, IOStatus) VALUES (2, '0002')"));
        QCOMPARE(t.conn.Scalar(QStringLiteral("SELECT DataNo FROM IOData WHERE DeviceNo = 2")).toInt(), 2);
        QCOMPARE(t.conn.Scalar(QStringLiteral("SELECT Shown FROM IOData WHERE DeviceNo = 2")).toInt(), 0);
        const QString once = Dump(t.conn);
        QVERIFY(UpgradeDatabase(src, t.conn));
        QCOMPARE(Dump(t.conn), once);
    }

    void plainIdentifier_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("letters, digits, underscore") << "Card_Data2" << true;
        QTest::newRow("leading underscore") << "_x" << true;
        QTest::newRow("trailing line break") << "CardData\n" << false;
        QTest::newRow("inner line break") << "Card\nData" << false;
        QTest::newRow("leading digit") << "2Card" << false;
        QTest::newRow("quote") << "Card\"Data" << false;
        QTest::newRow("empty") << "" << false;
    }
    void plainIdentifier()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(IsPlainIdentifier(name), plain);
    }

    void targetEngines_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgres") << true;
    }

    // A start killed after the table was created and given its first rows
    // leaves no table; the next start creates and fills it completely.
    void killedBetweenCreatingAndFilling_data() { targetEngines_data(); }
    void killedBetweenCreatingAndFilling()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QTemporaryDir dir;
        constexpr int rows = 2 * UpgradeBatchRows + 200;
        const QString source = BigSource(dir.path(), rows);
        Target t(postgres, dir.path());
        t.conn.Execute(QStringLiteral("CREATE TABLE Other (Id INT)"));
        t.conn.Close();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DELK_UPGRADE_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("DELK_CHILD_SOURCE"), source);
        if (postgres) env.insert(QStringLiteral("DELK_CHILD_PG_DATABASE"), t.conn.Target().database);
        else env.insert(QStringLiteral("DELK_CHILD_TARGET"), t.conn.Target().path);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QVERIFY2(!t.conn.TableNames().contains(QStringLiteral("big"), Qt::CaseInsensitive),
                 qPrintable(t.conn.TableNames().join(QLatin1Char(','))));
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(source, ConnectionTarget::FileAccess::ReadOnly));
        QList<qint64> seen;
        QString why;
        UpgradeReport report;
        QVERIFY2(UpgradeDatabase(src, t.conn, &why, &report,
                                 [&](const QString& table, qint64 done, qint64 total) {
                                     QCOMPARE(table.toLower(), QStringLiteral("big"));
                                     QCOMPARE(total, rows);
                                     seen << done;
                                 }),
                 qPrintable(why));
        QCOMPARE(seen, (QList<qint64>{0, UpgradeBatchRows, 2 * UpgradeBatchRows, rows}));
        QVERIFY(report.IsEmpty());
        QCOMPARE(t.conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM Big")).toInt(), rows);
        QCOMPARE(t.conn.Scalar(QStringLiteral("SELECT Name FROM Big WHERE Id = ?"), {rows}).toString(),
                 QStringLiteral("row %1").arg(rows));
    }

    // A copy that breaks off (here: the progress step raises) rolls the new
    // table back, and the run says why.
    void brokenCopyRollsBack_data() { targetEngines_data(); }
    void brokenCopyRollsBack()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QTemporaryDir dir;
        const QString source = BigSource(dir.path(), 600);
        Target t(postgres, dir.path());
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(source, ConnectionTarget::FileAccess::ReadOnly));
        QString why;
        QVERIFY(!UpgradeDatabase(src, t.conn, &why, nullptr, [](const QString&, qint64 done, qint64) {
            if (done > 0) throw DelkError(QStringLiteral("connection lost"));
        }));
        QCOMPARE(why, QStringLiteral("connection lost"));
        QVERIFY(t.conn.TableNames().isEmpty());
        QVERIFY(UpgradeDatabase(src, t.conn));
        QCOMPARE(t.conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM Big")).toInt(), 600);
    }

    // Rows go over in multi-row statements; one the target refuses (a name
    // too long for the server's column) takes only that row out of its
    // statement: the others of the same statement and of the next go in.
    void refusedRowInAFullBatch_data() { targetEngines_data(); }
    void refusedRowInAFullBatch()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QTemporaryDir dir;
        const QString source = BigSource(dir.path(), 1200);
        ExecOnFile(source, {QStringLiteral("UPDATE Big SET Name = printf('%030d', Id) WHERE Id IN (2, 777)")});
        Target t(postgres, dir.path());
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(source, ConnectionTarget::FileAccess::ReadOnly));
        UpgradeReport report;
        QString why;
        QVERIFY2(UpgradeDatabase(src, t.conn, &why, &report), qPrintable(why));
        QCOMPARE(report.tables.size(), 1);
        QCOMPARE(report.tables[0].refusedRows, 2);
        QCOMPARE(t.conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM Big")).toInt(), 1198);
        QCOMPARE(t.conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM Big WHERE Id IN (1, 3, 776, 778, 1200)")).toInt(), 5);
        QCOMPARE(t.conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM Big WHERE Id IN (2, 777)")).toInt(), 0);
    }

    // A source that stops answering in the middle of a table (here its file
    // is cut short after the first batch, beyond what the reader holds in
    // memory) must not pass for the end of the rows: the run fails, says
    // why, and leaves no table.
    void sourceBreaksOffMidTable_data() { targetEngines_data(); }
    void sourceBreaksOffMidTable()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.db"));
        // About 8 MB of rows, well beyond SQLite's page cache (2 MB).
        ExecOnFile(source,
                   {QStringLiteral("CREATE TABLE Big (Id INT, Name VARCHAR(200), PRIMARY KEY (Id))"),
                    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                                   "INSERT INTO Big SELECT i, printf('%0200d', i) FROM n")},
                   true);
        Target t(postgres, dir.path());
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(source, ConnectionTarget::FileAccess::ReadOnly));
        QString why;
        QList<qint64> seen;
        QVERIFY(!UpgradeDatabase(src, t.conn, &why, nullptr, [&](const QString&, qint64 done, qint64) {
            seen << done;
            if (done == UpgradeBatchRows) QVERIFY(QFile::resize(source, 64 * 1024));
        }));
        QCOMPARE(seen, (QList<qint64>{0, UpgradeBatchRows}));
        QVERIFY2(!why.isEmpty(), "no reason given");
        QVERIFY2(t.conn.TableNames().isEmpty(), qPrintable(t.conn.TableNames().join(QLatin1Char(','))));
    }

    // Rows the target refuses and unreadable dates are counted per table and
    // reported once; the rest goes in. The local file refuses what the server
    // refuses, except text in a number column, which SQLite keeps as text.
    void refusedRowsAreReported_data() { targetEngines_data(); }
    void refusedRowsAreReported()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.db"));
        ExecOnFile(source,
                   {QStringLiteral("CREATE TABLE H (No VARCHAR(8), Name VARCHAR(4), Punch INT, Since DATETIME, "
                                   "PRIMARY KEY (No))"),
                    QStringLiteral("INSERT INTO H VALUES ('1', 'Anna', 1, '2030-06-30 17:45:00'), "
                                   "('2', 'Bernadette', 1, NULL), ('3', 'Cy', 'many', NULL), (NULL, 'Dee', 1, NULL), "
                                   "('5', 'Eve', 1, 'soon'), ('6', 'Fay', 1, '2030/07/01 08:00')")},
                   true);
        Target t(postgres, dir.path());
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(source, ConnectionTarget::FileAccess::ReadOnly));
        UpgradeReport report;
        QString why;
        QVERIFY2(UpgradeDatabase(src, t.conn, &why, &report), qPrintable(why));
        QCOMPARE(report.tables.size(), 1);
        QCOMPARE(report.tables[0].name, QStringLiteral("H"));
        QCOMPARE(report.tables[0].refusedRows, postgres ? 3 : 2);
        QCOMPARE(report.tables[0].unreadableDates, 1);
        QVERIFY2(report.Text().contains(QStringLiteral("H: %1 row(s) not copied, 1 unreadable date(s) copied as not set")
                                            .arg(postgres ? 3 : 2)),
                 qPrintable(report.Text()));
        TDataSet rows(&t.conn, "rows");
        rows.AddSQL(QStringLiteral("SELECT No, Since FROM H ORDER BY No"));
        rows.Open();
        QStringList got;
        for (int r = 0; r < rows.RecordCount(); ++r)
            got << rows.Value(r, 0).toString() + QLatin1Char('=') + DbDateText(TField(rows.Value(r, 1)).AsDateTime());
        QCOMPARE(got.join(QLatin1Char(' ')), postgres ? QStringLiteral("1=2030-06-30 17:45:00 5= 6=2030-07-01 08:00:00")
                                                      : QStringLiteral("1=2030-06-30 17:45:00 3= 5= 6=2030-07-01 08:00:00"));
        // Nothing left the source.
        QCOMPARE(ValueOnFile(source, QStringLiteral("SELECT COUNT(*) FROM H")).toInt(), 6);
    }

    // A local file made by an earlier version (no rules) takes the server's
    // text lengths and non-empty keys after an upgrade.
    void localFileKeepsTheServersRules()
    {
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("DELKDB.mdb"));
        ExecOnFile(local, {QStringLiteral("CREATE TABLE HolderData (HolderNo VARCHAR(32), HolderName VARCHAR(64), "
                                          "DepartmentNo VARCHAR(16), PunchCard INT, PRIMARY KEY (HolderNo))"),
                           QStringLiteral("INSERT INTO HolderData VALUES ('%1', 'old', '1', 0)").arg(QString(40, QLatin1Char('7')))},
                   true);
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(TemplatePath(), ConnectionTarget::FileAccess::ReadOnly));
        TConnection conn("adoConn");
        conn.SetTarget(LocalFileTarget(local, ConnectionTarget::FileAccess::ReadWrite));
        QString why;
        QVERIFY2(UpgradeDatabase(src, conn, &why), qPrintable(why));
        const QString insert = QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName) VALUES (?, ?)");
        conn.Execute(insert, {QStringLiteral("1"), QString(64, QLatin1Char('n'))});
        QVERIFY_THROWS_EXCEPTION(DelkError, conn.Execute(insert, {QStringLiteral("2"), QString(65, QLatin1Char('n'))}));
        QVERIFY_THROWS_EXCEPTION(DelkError, conn.Execute(insert, {QVariant(), QStringLiteral("no key")}));
        QVERIFY_THROWS_EXCEPTION(DelkError, conn.Execute(QStringLiteral("UPDATE HolderData SET DepartmentNo = ?"),
                                                         {QString(17, QLatin1Char('d'))}));
        // Rows already there stay as they were.
        QCOMPARE(conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM HolderData")).toInt(), 2);
        // A second run replaces the rules rather than adding to them.
        QVERIFY(UpgradeDatabase(src, conn));
        QCOMPARE(conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = "
                                            "'HolderData'")).toInt(),
                 2);
    }

    // On the server a table created in quotes under mixed case is out of
    // reach of the program's statements: the run stops and says so, unless
    // the lower-case table the statements reach exists too.
    void quotedMixedCaseTableOnTheServer()
    {
        REQUIRE_PG();
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.db"));
        ExecOnFile(source, {QStringLiteral("CREATE TABLE CardData (CardNo INT, CardID VARCHAR(16), PRIMARY KEY (CardNo))")},
                   true);
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(source, ConnectionTarget::FileAccess::ReadOnly));
        Target t(true, dir.path());
        t.conn.Execute(QStringLiteral("CREATE TABLE \"CardData\" (CardNo INT)"));
        QString why;
        QVERIFY(!UpgradeDatabase(src, t.conn, &why));
        QVERIFY2(why.contains(QStringLiteral("\"CardData\"")) && why.contains(QStringLiteral("carddata")), qPrintable(why));

        t.conn.Execute(QStringLiteral("CREATE TABLE carddata (cardno INT)"));
        QVERIFY2(UpgradeDatabase(src, t.conn, &why), qPrintable(why));
        QCOMPARE(t.conn.Columns(QStringLiteral("carddata")).size(), 2);
        QCOMPARE(t.conn.Columns(QStringLiteral("CardData")).size(), 1);
    }

    // A working database made before the program had its indexes gets them
    // at the next start, and loses the ones the program retired. A table whose columns the program does not know
    // (matched by position, never renamed) keeps its data without the
    // index, and the report says so; the run goes on.
    void missingIndexesAreCreated_data() { targetEngines_data(); }
    void missingIndexesAreCreated()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QTemporaryDir dir;
        Target t(postgres, dir.path());
        for (const TableDefinition& table : WorkingSchema())
            if (table.name != QLatin1String("HolderData"))
                t.conn.Execute(CreateTableStatement(t.conn.engine(), table.name, table.columns));
        t.conn.Execute(QStringLiteral("CREATE TABLE HolderData (No VARCHAR(32), Name VARCHAR(64), Dept VARCHAR(16), "
                                      "Punch INT, PRIMARY KEY (No))"));
        const QString indexes = postgres ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = "
                                                          "current_schema() AND indexname LIKE 'delk!_ix!_%' ESCAPE '!'")
                                         : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                          "name LIKE 'delk!_ix!_%' ESCAPE '!'");
        const auto names = [&] {
            QStringList got;
            QSqlQuery q(t.conn.Database());
            ExecSql(q, indexes);
            while (q.next()) got << q.value(0).toString();
            got.sort();
            return got;
        };
        QCOMPARE(names(), QStringList());
        // An index that no lookup uses any more goes.
        for (const QString& retired : RetiredIndexNames())
            t.conn.Execute(QStringLiteral("CREATE INDEX %1 ON IOData (DeviceNo, IOTime)").arg(retired));
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(TemplatePath(), ConnectionTarget::FileAccess::ReadOnly));
        QString why;
        UpgradeReport report;
        // Each index build is a step of its own in the progress.
        QStringList steps;
        QVERIFY2(UpgradeDatabase(src, t.conn, &why, &report,
                                 [&](const QString& step, qint64, qint64) {
                                     if (step.contains(QStringLiteral("(delk_ix_"))) steps << step;
                                 }),
                 qPrintable(why));
        QStringList expected, expectedSteps;
        for (const IndexDefinition& i : WorkingIndexes()) {
            expectedSteps << QStringLiteral("%1 (%2)").arg(i.table, i.name);
            if (i.table != QLatin1String("HolderData")) expected << i.name;
        }
        expected.sort();
        QCOMPARE(names(), expected);
        QCOMPARE(steps, expectedSteps);
        QCOMPARE(report.notes.size(), 2);
        QVERIFY2(report.notes[0].startsWith(QStringLiteral("HolderData: the index delk_ix_holderdata_holderno was not created")),
                 qPrintable(report.notes[0]));
        QVERIFY2(report.notes[1].startsWith(QStringLiteral("HolderData: the index delk_ix_holderdata_departmentno was not created")),
                 qPrintable(report.notes[1]));
        // A second run finds every index there.
        QVERIFY(UpgradeDatabase(src, t.conn));
        QCOMPARE(names(), expected);
    }

    // A database of an earlier version (CardData without its last column,
    // no one-slot rule) holding a card in several slots, in several forms:
    // the upgrade goes through without a word, the file keeps every slot,
    // and from then on the database refuses a new second slot for any card.
    // Once the card is back in one slot, the next start puts that slot under
    // the rule again.
    void earlierVersionWithACardInSeveralSlots_data() { targetEngines_data(); }
    void earlierVersionWithACardInSeveralSlots()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        QTemporaryDir dir;
        Target t(postgres, dir.path());
        for (const TableDefinition& table : WorkingSchema()) {
            QList<ColumnInfo> columns = table.columns;
            if (table.name == QLatin1String("CardData")) columns.removeLast();   // SharedCardID
            t.conn.Execute(CreateTableStatement(t.conn.engine(), table.name, columns));
        }
        t.conn.Execute(QStringLiteral("INSERT INTO CardData (CardNo, CardID, CardFlag) VALUES (3, 'ab', '0'), (9, '00AB', '0'), "
                                      "(12, ' ab ', '0'), (4, 'C1', '0'), (5, '0000000000000000', '0'), (6, '0', '0'), "
                                      "(7, '0000000000000000', '0')"));
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(TemplatePath(), ConnectionTarget::FileAccess::ReadOnly));
        QString why;
        UpgradeReport report;
        QVERIFY2(UpgradeDatabase(src, t.conn, &why, &report), qPrintable(why));
        QVERIFY2(report.IsEmpty(), qPrintable(report.Text()));
        const auto shared = [&] {
            QStringList marks;
            QSqlQuery q(t.conn.Database());
            ExecSql(q, QStringLiteral("SELECT CardNo, SharedCardID FROM CardData WHERE SharedCardID IS NOT NULL ORDER BY CardNo"));
            while (q.next()) marks << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
            return marks;
        };
        QCOMPARE(shared(), (QStringList{QStringLiteral("9=00AB"), QStringLiteral("12= ab ")}));
        QCOMPARE(t.conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE UPPER(TRIM(CardID)) IN ('AB', '00AB')")).toInt(), 3);
        // A new second slot is refused, for this card and any other; free
        // slots stay free slots.
        for (const char* id : {"00000000000000AB", "c1", "0C1 "})
            QVERIFY_THROWS_EXCEPTION(DelkError, t.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = ? WHERE CardNo = 5"),
                                                               {QLatin1String(id)}));
        t.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = '00000000000000D1' WHERE CardNo = 5"));
        t.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = '00' WHERE CardNo = 7"));
        // The card leaves its lowest slots; the next start puts the slot
        // left under the rule, and nothing else changes.
        t.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = '0000000000000000' WHERE CardNo IN (3, 9)"));
        QVERIFY2(UpgradeDatabase(src, t.conn, &why), qPrintable(why));
        QCOMPARE(shared(), QStringList());
        QVERIFY_THROWS_EXCEPTION(DelkError, t.conn.Execute(QStringLiteral("UPDATE CardData SET CardID = 'AB' WHERE CardNo = 3")));
    }

    // While the server works on a statement, the waiting thread handles its
    // events (the window repaints); an error still raises with the server's
    // message.
    void serverWaitHandlesEvents()
    {
        REQUIRE_PG();
        QTemporaryDir dir;
        Target t(true, dir.path());
        int ticks = 0, timerTicks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++timerTicks; });
        timer.start(10);
        {
            const ServerWaitTicks wait([&] {
                ++ticks;
                QCoreApplication::processEvents();
            });
            PgExecute(t.conn.Database(), QStringLiteral("SELECT pg_sleep(0.3)"));
            QVERIFY_THROWS_EXCEPTION(DelkError, PgExecute(t.conn.Database(), QStringLiteral("SELECT no_such_column")));
        }
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY2(timerTicks >= 10, qPrintable(QString::number(timerTicks)));
        // Without the ticks the wait blocks as before, and the connection is usable.
        PgExecute(t.conn.Database(), QStringLiteral("SELECT 1"));
    }

    // A table made again on the server draws a notice; none reaches stderr.
    void serverNoticesStayOffStderr()
    {
        REQUIRE_PG();
        QTemporaryDir dir;
        Target t(true, dir.path());
        const QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS delk_notice_probe (n integer)");
        PgExecute(t.conn.Database(), sql);
        QTemporaryFile err;
        QVERIFY(err.open());
        std::fflush(stderr);
        const int saved = dup(2);
        dup2(err.handle(), 2);
        PgExecute(t.conn.Database(), sql);
        t.conn.Execute(sql);
        std::fflush(stderr);
        dup2(saved, 2);
        ::close(saved);
        err.seek(0);
        const QByteArray printed = err.readAll();
        QVERIFY2(printed.isEmpty(), printed.constData());
    }

    // Two programs making their first start on one server at the same moment:
    // the second (here on a thread of its own) waits while the first changes
    // the schema, then finds every table, column and index it made. Neither
    // reports anything, and every row arrives once.
    void firstStartsMeetOnOneServer()
    {
        REQUIRE_PG();
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("DELKDB.mdb"));
        QVERIFY(QFile::copy(TemplatePath(), source));
        QFile(source).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ExecOnFile(source, {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                                           "INSERT INTO CardData (CardNo, CardID) SELECT i, '0000000000000000' FROM n")});
        PgDatabase db;
        TConnection watch("watch");
        watch.SetTarget(db.Target());
        // Sessions of the database that wait on a lock.
        const auto waiting = [&] {
            return watch.Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                               "AND wait_event_type = 'Lock'"))
                .toInt();
        };
        struct Outcome {
            bool done = false;
            QString why;
            UpgradeReport report;
        } first, second;
        std::thread other;
        const auto run = [&](Outcome& out, const char* sourceName, const char* targetName, const UpgradeProgress& progress) {
            TConnection src(sourceName);
            src.SetTarget(LocalFileTarget(source, ConnectionTarget::FileAccess::ReadOnly));
            TConnection target(targetName);
            target.SetTarget(db.Target());
            out.done = UpgradeDatabase(src, target, &out.why, &out.report, progress);
            target.Close();
            src.Close();
        };
        // The first program, at its first table, lets the second start and
        // goes on once the second waits.
        run(first, "adcMainFirst", "adoConnFirst", [&](const QString&, qint64, qint64) {
            if (other.joinable()) return;
            other = std::thread([&] { run(second, "adcMainSecond", "adoConnSecond", {}); });
            QVERIFY(QTest::qWaitFor([&] { return waiting() > 0; }, 30000));
        });
        other.join();
        QVERIFY2(first.done, qPrintable(first.why));
        QVERIFY2(second.done, qPrintable(second.why));
        QVERIFY2(first.report.IsEmpty(), qPrintable(first.report.Text()));
        QVERIFY2(second.report.IsEmpty(), qPrintable(second.report.Text()));
        QCOMPARE(watch.Scalar(QStringLiteral("SELECT COUNT(*) FROM carddata")).toInt(), 12000);
        QCOMPARE(watch.TableNames().size(), WorkingSchema().size());
        watch.Close();
    }

    // An event handled while the server builds an index may run a statement
    // on the same connection, which takes the build's result: the wait says
    // so instead of giving an empty reason, and the upgrade counts the index
    // as made when the server has it.
    void resultTakenDuringTheWait()
    {
        REQUIRE_PG();
        QTemporaryDir dir;
        Target t(true, dir.path());
        for (const TableDefinition& table : WorkingSchema())
            t.conn.Execute(CreateTableStatement(t.conn.engine(), table.name, table.columns));
        // Another session holds IOData against changes (reads go on), so the
        // first index build waits.
        TConnection blocker("blocker");
        blocker.SetTarget(t.conn.Target());
        blocker.Execute(QStringLiteral("BEGIN"));
        blocker.Execute(QStringLiteral("LOCK TABLE iodata IN EXCLUSIVE MODE"));
        // Once a statement of the upgrade waits for the lock, the lock goes and
        // a statement on the upgrade's connection takes the result.
        bool taken = false;
        const ServerWaitTicks wait([&] {
            if (taken || blocker.Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                       "current_database() AND wait_event_type = 'Lock'"))
                                 .toInt()
                             == 0)
                return;
            taken = true;
            blocker.Execute(QStringLiteral("COMMIT"));
            QSqlQuery q(t.conn.Database());
            QVERIFY(q.exec(QStringLiteral("SELECT 1")));
        });
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(TemplatePath(), ConnectionTarget::FileAccess::ReadOnly));
        QString why;
        UpgradeReport report;
        QVERIFY2(UpgradeDatabase(src, t.conn, &why, &report), qPrintable(why));
        QVERIFY(taken);
        QVERIFY2(report.IsEmpty(), qPrintable(report.Text()));
        // The wait itself names what happened.
        taken = false;
        blocker.Execute(QStringLiteral("BEGIN"));
        blocker.Execute(QStringLiteral("LOCK TABLE iodata IN EXCLUSIVE MODE"));
        try {
            PgExecute(t.conn.Database(), QStringLiteral("CREATE INDEX delk_probe ON iodata (DoorNo)"));
            QFAIL("the taken result passed for success");
        } catch (const DelkError& e) {
            QCOMPARE(e.text(), ModuleText(RowServerResultTaken));
        }
        blocker.Close();
    }

    void unreadableSourceStopsTheRun()
    {
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("NVSource.mdb"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Standard Jet DB, not a SQLite file");
        f.close();
        Target t(false, dir.path());
        TConnection src("adcMain");
        src.SetTarget(LocalFileTarget(bad, ConnectionTarget::FileAccess::ReadOnly));
        QString why;
        QVERIFY(!UpgradeDatabase(src, t.conn, &why));
        QVERIFY2(why.contains(QStringLiteral("not a SQLite database")), qPrintable(why));
        // And a target without a database.
        TConnection none("none");
        none.Clear();
        QVERIFY(!UpgradeDatabase(src, none, &why));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("DELK_UPGRADE_CHILD")) return RunKilledUpgrade();
    TestDbUpgrade test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_db_upgrade.moc"
