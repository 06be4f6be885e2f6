// First start on a PostgreSQL server: the window's show steps copy the local
// file's tables to an empty server database. The local file holds 1,000,000
// log rows (IOData); the figure is the time of the whole first start divided
// by the rows copied (target: at most 12 µs per row); the copy goes by COPY
// in pieces, and the indexes are made after it. The limit it compares with
// is measured in the same run on the same server: the same rows, ready in
// memory, put in with 500-row multi-row INSERTs of bound values, prepared
// once, in one transaction (and, for comparison, the same through QtSql's
// own binding). Also prints how long the window went without handling
// events.
//
// Needs a server (`source .ci/postgres.sh`); without one it says so and
// skips. Usage: bench_server_copy [rows]
#include "app/module.h"
#include "event_probe.h"
#include "db/dataset.h"
#include "db/dialect.h"
#include "db/pg_statement.h"
#include "db/schema.h"
#include "db/sql_exec.h"
#include "support/db_fixture.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <memory>

using namespace delk;

namespace {

constexpr double TargetUsPerRow = 12.0;
constexpr int LimitRowsPerInsert = 500;

const QStringList& LogColumns()
{
    static const QStringList columns = {QStringLiteral("DeviceNo"), QStringLiteral("DoorNo"),  QStringLiteral("CardNo"),
                                        QStringLiteral("HolderNo"), QStringLiteral("IODate"),  QStringLiteral("IOTime"),
                                        QStringLiteral("IOStatus"), QStringLiteral("Shown")};
    return columns;
}

// The values of log row i, the same in the local file and in the limit run.
QVariantList LogRow(int i)
{
    return {i % 8 + 1,
            QStringLiteral("1"),
            i % 10000 + 1,
            QString::number(i % 3000 + 1),
            QStringLiteral("2026/%1/%2 ").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
            QStringLiteral("%1:%2:%3")
                .arg(i / 3600 % 24, 2, 10, QLatin1Char('0'))
                .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                .arg(i % 60, 2, 10, QLatin1Char('0')),
            QStringLiteral("0001"),
            1};
}

// The same rows in SQL, for filling the local file quickly.
const char* LogRowSql = "INSERT INTO IOData (DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, IOStatus, Shown) "
                        "SELECT i % 8 + 1, '1', i % 10000 + 1, CAST(i % 3000 + 1 AS TEXT), "
                        "printf('2026/%02d/%02d ', i % 12 + 1, i % 28 + 1), "
                        "printf('%02d:%02d:%02d', i / 3600 % 24, i / 60 % 60, i % 60), '0001', 1 FROM n";

// An empty IOData table on a new server database.
struct EmptyLogTable {
    EmptyLogTable()
    {
        conn.SetTarget(pg.Target());
        for (const TableDefinition& t : WorkingSchema())
            if (t.name == QLatin1String("IOData")) conn.Execute(CreateTableStatement(Engine::PostgreSQL, t.name, t.columns));
    }
    ~EmptyLogTable() { conn.Close(); }
    int Rows() { return conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM IOData")).toInt(); }
    PgDatabase pg;
    TConnection conn{"limit"};
};

QString InsertSql(int rows)
{
    const QString one = QLatin1Char('(') + QStringList(LogColumns().size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                        QLatin1Char(')');
    return QStringLiteral("INSERT INTO IOData (%1) VALUES ").arg(LogColumns().join(QLatin1Char(','))) +
           QStringList(rows, one).join(QLatin1Char(','));
}

// The limit: the rows, ready in memory, in multi-row INSERTs with bound
// values, the statement prepared once, all in one transaction. With
// viaQtSql the values go through QtSql's own binding (for comparison: the
// server parses them as literal text), else through libpq as the copy does.
double BulkInsertUsPerRow(int rows, bool viaQtSql)
{
    EmptyLogTable table;
    std::vector<QVariant> values;
    values.reserve(size_t(rows) * size_t(LogColumns().size()));
    for (int i = 0; i < rows; ++i)
        for (const QVariant& v : LogRow(i)) values.push_back(v);
    const size_t per = size_t(LimitRowsPerInsert) * size_t(LogColumns().size());

    QElapsedTimer t;
    t.start();
    QSqlDatabase db = table.conn.Database();
    table.conn.BeginTransaction();
    if (viaQtSql) {
        QSqlQuery full(db);
        if (!full.prepare(InsertSql(LimitRowsPerInsert))) throw DelkError(SqlErrorText(full.lastError()));
        for (size_t from = 0; from < values.size(); from += per) {
            const size_t to = std::min(values.size(), from + per);
            QSqlQuery tail(db);
            QSqlQuery& q = to - from == per ? full : tail;
            if (to - from != per && !q.prepare(InsertSql(int((to - from) / size_t(LogColumns().size())))))
                throw DelkError(SqlErrorText(q.lastError()));
            for (size_t i = from; i < to; ++i) q.bindValue(int(i - from), values[i]);
            if (!q.exec()) throw DelkError(SqlErrorText(q.lastError()));
        }
    } else {
        PgStatement full(db, InsertSql(LimitRowsPerInsert));
        std::vector<QVariant> batch;
        for (size_t from = 0; from < values.size(); from += per) {
            const size_t to = std::min(values.size(), from + per);
            batch.assign(values.begin() + qsizetype(from), values.begin() + qsizetype(to));
            if (to - from == per) full.Exec(batch);
            else PgStatement(db, InsertSql(int((to - from) / size_t(LogColumns().size())))).Exec(batch);
        }
    }
    table.conn.Commit();
    const double us = double(t.nsecsElapsed()) / 1e3 / rows;
    if (table.Rows() != rows) std::fprintf(stderr, "bulk insert stored %d of %d rows\n", table.Rows(), rows);
    return us;
}

struct FirstStart {
    double ms = 0;
    int copied = 0;
};

FirstStart TimeFirstStart(int rows, EventProbe& probe)
{
    PgDatabase pg;   // dropped after the window has closed its connection
    WindowFixture fx;
    fx.InstallLocalDatabase();
    ExecOnFile(QDir(fx.WorkDir()).filePath(QStringLiteral("DELKDB.mdb")),
               {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(rows - 1) +
                QLatin1String(LogRowSql)});
    SetServerAsDefault(pg.Name());

    FirstStart result;
    QElapsedTimer t;
    probe.Start();
    t.start();
    TfrmModule* w = fx.Create();
    w->show();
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
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    try {
        const double limit = BulkInsertUsPerRow(rows, false);
        const double qtsql = BulkInsertUsPerRow(rows, true);
        EventProbe probe;
        const FirstStart first = TimeFirstStart(rows, probe);
        const double perRow = first.ms * 1e3 / rows;
        std::printf("limit: %d rows in %d-row INSERTs of bound values, one transaction: %.2f us per row\n", rows,
                    LimitRowsPerInsert, limit);
        std::printf("  the same through QtSql's binding (values sent as literal text): %.2f us per row\n", qtsql);
        std::printf("first start on PostgreSQL, %d log rows: %.0f ms, %.2f us per row (target %.0f us, ratio %.2f; "
                    "%.2f x the limit)\n",
                    rows, first.ms, perRow, TargetUsPerRow, perRow / TargetUsPerRow, perRow / limit);
        probe.Print("first start");
        if (first.copied != rows) {
            std::fprintf(stderr, "copied %d of %d rows\n", first.copied, rows);
            return 1;
        }
    } catch (const DelkError& e) {
        std::fprintf(stderr, "bench_server_copy: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
