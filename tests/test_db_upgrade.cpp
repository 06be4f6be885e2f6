// The start-up schema upgrade on real databases: a SQLite source (the
// template, or the local file in server mode) brought onto a SQLite target
// and onto a PostgreSQL target. Each case compares the target's tables,
// columns and rows after the run with what is expected.
#include "db/dataset.h"
#include "db/schema.h"
#include "db/upgrade.h"
#include "platform/errors.h"
#include "support/db_fixture.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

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
        rows.AddSQL(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t));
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

QTEST_MAIN(TestDbUpgrade)
#include "test_db_upgrade.moc"
