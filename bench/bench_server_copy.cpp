// First start on a PostgreSQL server: the window's show steps copy the local
// file's tables to an empty server database. The local file holds 5,000
// holders, each with a card (so the card-slot listing the start shows joins
// them), and 1,000, 10,000 and 1,000,000 log rows (IOData; the largest may be
// given). The server's database compiles every statement it prices above 10
// (jit on, jit_above_cost 10): the start must not depend on that setting.
// The figure is the wall time of the whole first start per log row copied.
// Its limit, measured in the same run on the same server: psql's \copy of
// the same rows (from a file in COPY's text form) into the same table,
// followed by the same indexes (the table's key and the working indexes of
// IOData), per row; at the largest size the first start may take at most
// 1.5 times that (at the smaller ones the window's own start outweighs the
// rows and the ratio is printed only). An event probe says how long the
// window went without handling events through the copy, the index builds and
// the slot listing (limit 100 ms, at every size). The program's CPU time per
// row is printed for comparison.
//
// Needs a server (`source .ci/postgres.sh`) and psql; without a server it
// says so and skips. Usage: bench_server_copy [largest rows]
#include "app/module.h"
#include "bench_common.h"
#include "event_probe.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/dialect.h"
#include "db/pg_statement.h"
#include "db/schema.h"
#include "db/sql_exec.h"
#include "support/db_fixture.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <memory>

using namespace delk;

namespace {

constexpr double RatioLimit = 1.5;
constexpr double StretchLimitMs = 100;
constexpr int Holders = 5000;

const QStringList& LogColumns()
{
    static const QStringList columns = {QStringLiteral("DeviceNo"), QStringLiteral("DoorNo"),  QStringLiteral("CardNo"),
                                        QStringLiteral("HolderNo"), QStringLiteral("IODate"),  QStringLiteral("IOTime"),
                                        QStringLiteral("IOStatus"), QStringLiteral("Shown")};
    return columns;
}

// Log row i in COPY's text form, the same as the local file's (LogRowSql).
void AppendLogRow(QByteArray& out, int i)
{
    char line[128];
    const int n = std::snprintf(line, sizeof line, "%d\t1\t%d\t%d\t2026/%02d/%02d \t%02d:%02d:%02d\t0001\t1\n", i % 8 + 1,
                                i % 10000 + 1, i % 3000 + 1, i % 12 + 1, i % 28 + 1, i / 3600 % 24, i / 60 % 60, i % 60);
    out.append(line, n);
}

// The rows in SQL, for filling the local file quickly.
const char* LogRowSql = "INSERT INTO IOData (DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, IOStatus, Shown) "
                        "SELECT i % 8 + 1, '1', i % 10000 + 1, CAST(i % 3000 + 1 AS TEXT), "
                        "printf('2026/%02d/%02d ', i % 12 + 1, i % 28 + 1), "
                        "printf('%02d:%02d:%02d', i / 3600 % 24, i / 60 % 60, i % 60), '0001', 1 FROM n";

// The limit: psql's \copy of the rows into IOData as the program makes it
// on the server (its key included), then the working indexes of IOData.
// Returns microseconds per row, or a negative number when psql failed.
double PsqlCopyUsPerRow(int rows)
{
    PgDatabase pg;
    const ConnectionTarget target = pg.Target();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rows.txt"));
    {
        QByteArray text;
        text.reserve(qsizetype(rows) * 64);
        for (int i = 0; i < rows; ++i) AppendLogRow(text, i);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return -1;
    }
    QStringList statements;
    for (const TableDefinition& t : WorkingSchema())
        if (t.name == QLatin1String("IOData")) statements << CreateTableStatement(Engine::PostgreSQL, t.name, t.columns);
    const auto psql = [&](const QStringList& commands) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), target.password);
        p.setProcessEnvironment(env);
        QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                         QStringLiteral("-h"), target.host, QStringLiteral("-p"), QString::number(target.port),
                         QStringLiteral("-U"), target.user, QStringLiteral("-d"), target.database};
        for (const QString& c : commands) args << QStringLiteral("-c") << c;
        p.start(QStringLiteral("psql"), args);
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "psql: %s\n", p.readAllStandardError().constData());
            return false;
        }
        return true;
    };
    if (!psql(statements)) return -1;
    QStringList copy{QStringLiteral("\\copy iodata (%1) FROM '%2'").arg(LogColumns().join(QLatin1Char(',')), file)};
    for (const IndexDefinition& index : WorkingIndexes())
        if (index.table == QLatin1String("IOData")) copy << CreateIndexStatement(Engine::PostgreSQL, index);
    QElapsedTimer t;
    t.start();
    if (!psql(copy)) return -1;
    const double us = double(t.nsecsElapsed()) / 1e3 / rows;
    TConnection check("limit");
    check.SetTarget(target);
    const int stored = check.Scalar(QStringLiteral("SELECT COUNT(*) FROM IOData")).toInt();
    check.Close();
    if (stored != rows) std::fprintf(stderr, "psql stored %d of %d rows\n", stored, rows);
    return stored == rows ? us : -1;
}

struct FirstStart {
    double ms = 0;
    double cpuMs = 0;
    int copied = 0;
};

FirstStart TimeFirstStart(int rows, EventProbe& probe)
{
    PgDatabase pg;   // dropped after the window has closed its connection
    WindowFixture fx;
    fx.InstallLocalDatabase();
    const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    ExecOnFile(QDir(fx.WorkDir()).filePath(QStringLiteral("DELKDB.mdb")),
               {n.arg(rows - 1) + QLatin1String(LogRowSql),
                n.arg(Holders - 1) + QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                                    "SELECT CAST(i + 1 AS TEXT), 'Holder ' || (i + 1), CAST(i % 50 AS TEXT), 1 "
                                                    "FROM n"),
                n.arg(Holders - 1) + QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag, CardStopUse) "
                                                    "SELECT i + 1, printf('%016X', 786433 + i), CAST(i + 1 AS TEXT), '1', '0' "
                                                    "FROM n")});
    {
        TConnection admin("jit");
        admin.SetTarget(pg.Target());
        admin.Execute(QStringLiteral("ALTER DATABASE %1 SET jit = on").arg(pg.Name()));
        admin.Execute(QStringLiteral("ALTER DATABASE %1 SET jit_above_cost = 10").arg(pg.Name()));
        admin.Close();
    }
    SetServerAsDefault(pg.Name());

    FirstStart result;
    QElapsedTimer t;
    TfrmModule* w = nullptr;
    probe.SetLabel([&] {
        if (!w) return QByteArray("window being made");
        return (w->isVisible() ? QByteArray("shown: ") : QByteArray("showing: ")) + w->dbModule->labDB->text().toUtf8();
    });
    probe.Start();
    t.start();
    const bench::CpuClock cpu;
    w = fx.Create();
    w->show();
    result.cpuMs = cpu.Ms();
    result.ms = double(t.nsecsElapsed()) / 1e6;
    probe.Stop();
    for (const auto& box : fx.dialogs.boxes)
        if (!box.text.contains(QStringLiteral("DB Connection Test is OK.")))
            std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
    TConnection check("check");
    check.SetTarget(pg.Target());
    result.copied = check.Scalar(QStringLiteral("SELECT COUNT(*) FROM IOData")).toInt();
    check.Close();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!PgAvailable()) {
        std::printf("bench_server_copy: skipped, no PostgreSQL server (DELK_PG_HOST is not set; "
                    "run `source .ci/postgres.sh` first)\n");
        return 0;
    }
    const int largest = argc > 1 ? std::atoi(argv[1]) : 1000000;
    bench::PrintLoad("at the start");
    bench::Verdict verdict;
    try {
        for (const int rows : {1000, 10000, largest}) {
            const bool last = rows == largest;
            const double limit = PsqlCopyUsPerRow(rows);
            EventProbe probe;
            const FirstStart first = TimeFirstStart(rows, probe);
            const double perRow = first.ms * 1e3 / rows;
            std::printf("%d log rows, %d holders:\n", rows, Holders);
            std::printf("  limit: psql \\copy of %d rows and the same indexes: %.2f us per row\n", rows, limit);
            std::printf("  first start on PostgreSQL: %.0f ms wall, %.2f us per row (%.2f times psql's); program CPU %.0f "
                        "ms, %.2f us per row\n",
                        first.ms, perRow, limit > 0 ? perRow / limit : 0.0, first.cpuMs, first.cpuMs * 1e3 / rows);
            probe.Print("  first start");
            const QByteArray size = QByteArray::number(rows) + " rows: ";
            verdict.Require((size + "psql's copy ran (the limit)").constData(), limit > 0);
            if (last && limit > 0)
                verdict.Check((size + "first start per row, over psql's copy per row").constData(), perRow / limit, RatioLimit, "x");
            verdict.Check((size + "first start: longest stretch without events").constData(), probe.LongestMs(), StretchLimitMs,
                          "ms");
            verdict.Require((size + "every row copied").constData(), first.copied == rows);
        }
    } catch (const DelkError& e) {
        std::fprintf(stderr, "bench_server_copy: %s\n", qPrintable(e.text()));
        return 1;
    }
    return verdict.Finish("bench_server_copy");
}
