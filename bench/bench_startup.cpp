// Starts of the window on its database, and the card-slot listing it shows,
// at three sizes: 1,000 holders and 1,000 log rows; 5,000 holders and 10,000
// log rows; 5,000 holders and the largest number of log rows (1,000,000
// unless given). The 10,000 card slots are there at every size (the first
// start creates those the holders' cards do not fill); each holder has a
// card, so the listing joins them all. On the local file (SQLite) and, with a
// PostgreSQL server in the environment (DELK_PG_HOST, see .ci/postgres.sh),
// on the server as the default database, whose database is set to compile
// statements before running them at a low cost (jit on, jit_above_cost 10):
// the window's figures must not depend on the server's JIT setting.
//
// At each size and engine: the first start (on the server it copies the
// local file's tables), three more starts, and three clicks each of the slot
// list's All, Unused and Used. Targets: no stretch over 100 ms without the
// window handling events in any start or listing (event probe), and the
// median start on the local file under one second. Exits non-zero when a
// target is missed.
//
//   bench_startup [largest log rows]    (default 1000000)
#include "app/module.h"
#include "bench_common.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/panels/auto_add_panel.h"
#include "event_probe.h"
#include "support/db_fixture.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace delk;

namespace {

constexpr int Runs = 3;
constexpr double StartLimitMs = 1000;
constexpr double StretchLimitMs = 100;

bench::Verdict verdict;

struct Size {
    int holders = 0, logRows = 0;
    QByteArray Name() const { return QByteArray::number(holders) + " holders, " + QByteArray::number(logRows) + " log rows"; }
};

// The local file's holders, their cards (holder i in slot i) and log rows.
void FillLocalFile(const WindowFixture& fx, const Size& size)
{
    const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    ExecOnFile(QDir(fx.WorkDir()).filePath(QStringLiteral("DELKDB.mdb")),
               {n.arg(size.holders) + QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                                     "SELECT CAST(i AS TEXT), 'Holder ' || i, CAST(i % 50 AS TEXT), 1 FROM n"),
                n.arg(size.holders) + QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag, CardStopUse) "
                                                     "SELECT i, printf('%016X', 786432 + i), CAST(i AS TEXT), '1', '0' FROM n"),
                n.arg(size.logRows) + QStringLiteral(
                    "INSERT INTO IOData (DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, IOStatus, Shown) "
                    "SELECT i % 8 + 1, '1', i % 10000 + 1, CAST(i % 3000 + 1 AS TEXT), printf('2026/%02d/%02d ', i % 12 + 1, "
                    "i % 28 + 1), printf('%02d:%02d:%02d', i / 3600 % 24, i / 60 % 60, i % 60), '0001', 1 FROM n")});
}

struct Timed {
    double ms = 0, longestMs = 0;
};

// Runs step with the event probe watching; label says what it is.
Timed Watch(const char* label, const std::function<void()>& step, std::function<QByteArray()> state = {})
{
    EventProbe probe;
    probe.SetLabel([label, state] { return state ? QByteArray(label) + ": " + state() : QByteArray(label); });
    QElapsedTimer t;
    probe.Start();
    t.start();
    step();
    Timed r{double(t.nsecsElapsed()) / 1e6, 0};
    probe.Stop();
    r.longestMs = probe.LongestMs();
    if (probe.Over100() > 0) probe.Print(label);
    return r;
}

Timed Start(WindowFixture& fx)
{
    fx.DestroyWindow();   // the last window's end is no part of the start
    TfrmModule* w = nullptr;
    const Timed r = Watch("start", [&] { (w = fx.Create())->show(); }, [&] {
        if (!w) return QByteArray("window being made");
        return (w->isVisible() ? QByteArray("shown: ") : QByteArray("showing: ")) + w->dbModule->labDB->text().toUtf8();
    });
    const QString db = fx.Window()->dbModule->labDB->text();
    if (db.isEmpty() || db == QStringLiteral("DB Not Ready")) std::fprintf(stderr, "database not ready: %s\n", qPrintable(db));
    for (const auto& box : fx.dialogs.boxes)
        if (!box.text.contains(QStringLiteral("DB Connection Test is OK.")))
            std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
    fx.dialogs.boxes.clear();
    return r;
}

// Prints min / median / max of the runs; returns the median and, in *longest,
// the longest stretch of them all.
double Report(const QByteArray& what, std::vector<Timed> runs, double* longest)
{
    std::sort(runs.begin(), runs.end(), [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
    double l = 0;
    for (const Timed& r : runs) l = std::max(l, r.longestMs);
    std::printf("%-78s median %7.1f ms, min %7.1f, max %7.1f (%zu runs); longest stretch %5.0f ms\n", what.constData(),
                runs[runs.size() / 2].ms, runs.front().ms, runs.back().ms, runs.size(), l);
    if (longest) *longest = std::max(*longest, l);
    return runs[runs.size() / 2].ms;
}

// One engine at one size: the window's starts and its slot listings.
void Measure(const QByteArray& engine, const Size& size, WindowFixture& fx, bool local)
{
    const QByteArray name = engine + ", " + size.Name();
    double longest = 0;
    Report(name + ": first start", {Start(fx)}, &longest);
    std::vector<Timed> starts;
    for (int i = 0; i < Runs; ++i) starts.push_back(Start(fx));
    const double median = Report(name + ": start", starts, &longest);
    const struct {
        const char* what;
        QPushButton* TAutoAddPanel::*button;
    } lists[] = {{"All", &TAutoAddPanel::btnAllCardData},
                 {"Unused", &TAutoAddPanel::btnUnusedCard},
                 {"Used", &TAutoAddPanel::btnUsedCard}};
    TAutoAddPanel* panel = fx.Window()->pnlAutoAddCard;
    panel->btnAutoAdd->click();   // the slot list's panel, as the user opens it
    for (const auto& list : lists) {
        std::vector<Timed> clicks;
        for (int i = 0; i < Runs; ++i) clicks.push_back(Watch(list.what, [&] { (panel->*list.button)->click(); }));
        Report(name + ": slot list " + list.what, clicks, &longest);
    }
    if (local) verdict.Check((name + ": start, median").constData(), median, StartLimitMs, "ms");
    verdict.Check((name + ": longest stretch, starts and listings").constData(), longest, StretchLimitMs, "ms");
}

// Sets the server's database to compile every statement it prices above 10.
void CompileEagerly(const PgDatabase& pg)
{
    TConnection admin("jit");
    admin.SetTarget(pg.Target());
    admin.Execute(QStringLiteral("ALTER DATABASE %1 SET jit = on").arg(pg.Name()));
    admin.Execute(QStringLiteral("ALTER DATABASE %1 SET jit_above_cost = 10").arg(pg.Name()));
    static bool told = false;
    if (!told) {
        std::printf("server JIT available: %s\n",
                    admin.Scalar(QStringLiteral("SELECT pg_jit_available()")).toBool() ? "yes" : "no");
        told = true;
    }
    admin.Close();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int largest = argc > 1 ? std::atoi(argv[1]) : 1000000;
    bench::PrintLoad("at the start");
    const std::vector<Size> sizes{{1000, 1000}, {5000, 10000}, {5000, largest}};
    try {
        for (const Size& size : sizes) {
            {
                WindowFixture fx;
                fx.InstallLocalDatabase();
                FillLocalFile(fx, size);
                Measure("SQLite", size, fx, true);
            }
            if (!PgAvailable()) continue;
            PgDatabase pg;   // dropped after the window has closed its connection
            CompileEagerly(pg);
            WindowFixture fx;
            fx.InstallLocalDatabase();
            FillLocalFile(fx, size);
            SetServerAsDefault(pg.Name());
            Measure("PostgreSQL (jit on, jit_above_cost 10)", size, fx, false);
        }
    } catch (const DelkError& e) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(e.text()));
        return 1;
    }
    if (!PgAvailable()) std::printf("PostgreSQL: skipped (DELK_PG_HOST is not set)\n");
    return verdict.Finish("bench_startup");
}
