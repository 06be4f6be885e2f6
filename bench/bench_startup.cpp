// Start-up time of the window on its database: from constructing and showing
// the window to the end of its show steps, (a) on the first start, which
// creates the 10,000 card slots, and (b) on a start whose database already
// holds them. With a PostgreSQL server in the environment (DELK_PG_HOST, see
// .ci/postgres.sh) it also times the server as the default database. Targets:
// both SQLite figures under one second (medians of five runs); the others are
// printed for comparison. Exits non-zero when a target is missed.
#include "app/module.h"
#include "bench_common.h"
#include "db/dataset.h"
#include "db/query_support.h"
#include "support/db_fixture.h"
#include "support/panels.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 5;

double TimeStart(WindowFixture& fx)
{
    QElapsedTimer t;
    t.start();
    TfrmModule* w = fx.Create();
    w->show();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!fx.dialogs.boxes.isEmpty() && !fx.dialogs.boxes.last().text.contains(QStringLiteral("DB Connection Test is OK.")))
        QTextStream(stderr) << "unexpected message: " << fx.dialogs.boxes.last().text << '\n';
    if (w->dbModule->labDB->text().isEmpty() || w->dbModule->labDB->text() == QStringLiteral("DB Not Ready"))
        QTextStream(stderr) << "database not ready: " << w->dbModule->labDB->text() << '\n';
    return ms;
}

bench::Verdict verdict;

// Prints the runs; checks the median against limitMs when one is given.
void Report(const char* what, std::vector<double> ms, double limitMs = 0)
{
    std::sort(ms.begin(), ms.end());
    QTextStream(stdout) << QStringLiteral("%1: median %2 ms, min %3 ms, max %4 ms (%5 runs)\n")
                               .arg(QString::fromLatin1(what))
                               .arg(ms[ms.size() / 2], 0, 'f', 1)
                               .arg(ms.front(), 0, 'f', 1)
                               .arg(ms.back(), 0, 'f', 1)
                               .arg(ms.size());
    if (limitMs > 0) verdict.Check((QByteArray(what) + ", median").constData(), ms[ms.size() / 2], limitMs, "ms");
}

// One fresh folder per run: setup prepares it, then the first start and a
// second start (slots present) are timed.
void Measure(const char* first, const char* second, const std::function<void(WindowFixture&)>& setup, double limitMs = 0)
{
    std::vector<double> firstMs, secondMs;
    for (int i = 0; i < kRuns; ++i) {
        WindowFixture fx;
        setup(fx);
        firstMs.push_back(TimeStart(fx));
        secondMs.push_back(TimeStart(fx));
    }
    Report(first, firstMs, limitMs);
    Report(second, secondMs, limitMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::PrintLoad("at the start");

    Measure("SQLite, first start (creates 10000 card slots)", "SQLite, start with 10000 card slots",
            [](WindowFixture& fx) { fx.InstallLocalDatabase(); }, 1000);

    {
        // Listing the 10,000 slots with their holders.
        WindowFixture fx;
        fx.InstallLocalDatabase();
        fx.Create()->show();
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i) {
            QElapsedTimer t;
            t.start();
            fx.Window()->pnlAutoAddCard->btnAutoAddClick();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        Report("SQLite, listing the 10000 slots (btnAutoAddClick)", ms);
    }

    if (PgAvailable()) {
        std::vector<std::unique_ptr<PgDatabase>> databases;
        Measure("PostgreSQL default, first start (copies the local file's tables, creates 10000 slots)",
                "PostgreSQL default, start with 10000 card slots", [&databases](WindowFixture& fx) {
                    databases.push_back(std::make_unique<PgDatabase>());
                    fx.InstallLocalDatabase();
                    SetServerAsDefault(databases.back()->Name());
                });
    } else {
        QTextStream(stdout) << "PostgreSQL: skipped (DELK_PG_HOST is not set)\n";
    }
    QTextStream(stdout).flush();
    return verdict.Finish("bench_startup");
}
