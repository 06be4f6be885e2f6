// The card-holder area on a full database: 10,000 card slots (5,000 of them
// assigned), 5,000 holders in 100 departments. Times opening the holder panel
// (btnAddClick), the holder-card view (btnCardViewClick), a department filter
// change, a holder search and Update All Cards over the 5,000 listed cards,
// on SQLite and, with a PostgreSQL server in the environment (DELK_PG_HOST,
// see .ci/postgres.sh), on the server. Targets on SQLite: each under 200 ms,
// the update of all cards under one second (medians of five runs); the
// server's times are printed for comparison. Exits non-zero when a target
// is missed.
#include "app/module.h"
#include "bench_common.h"
#include "db/repo/cards.h"
#include "db/dataset.h"
#include "support/working_db.h"
#include "support/panels.h"
#include "support/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

using namespace delk;

namespace {

constexpr int kRuns = 5;

void Fill(WorkingDatabase& db)
{
    std::vector<QVariantList> depts, holders;
    for (int d = 1; d <= 100; ++d) depts.push_back({QString::number(d), QStringLiteral("Department %1").arg(d)});
    for (int h = 1; h <= 5000; ++h)
        holders.push_back({QString::asprintf("%04d", h), QStringLiteral("Holder %1").arg(h), QString::number((h - 1) % 100 + 1), 1});
    TConnection& c = db.conn;
    InTransaction(c, [&] {
        InsertRows(c, QStringLiteral("DepartmentData"), {QStringLiteral("DepartmentNo"), QStringLiteral("DepartmentName")},
                   depts, false);
        InsertRows(c, QStringLiteral("HolderData"),
                   {QStringLiteral("HolderNo"), QStringLiteral("HolderName"), QStringLiteral("DepartmentNo"),
                    QStringLiteral("PunchCard")},
                   holders, false);
    });
    repo::FillMissingCardSlots(c);
    // Slot n holds a card of holder n for the first 5,000 slots.
    db.Exec({QStringLiteral("UPDATE CardData SET CardFlag = '1', CardStopUse = '0', CardID = '%1', HolderNo = %2 "
                            "WHERE CardNo <= 5000")
                 .arg(QStringLiteral("00000000DEADBEEF"),
                      c.engine() == Engine::PostgreSQL ? QStringLiteral("LPAD(CAST(CardNo AS TEXT), 4, '0')")
                                                       : QStringLiteral("SUBSTR('0000' || CardNo, -4, 4)"))});
}

double Time(const std::function<void()>& step)
{
    QElapsedTimer t;
    t.start();
    step();
    return double(t.nsecsElapsed()) / 1e6;
}

bench::Verdict verdict;

// Prints the runs; on SQLite checks the median against limitMs.
void Report(const QString& what, std::vector<double> ms, double limitMs = 0)
{
    std::sort(ms.begin(), ms.end());
    QTextStream(stdout) << QStringLiteral("%1: median %2 ms, min %3 ms, max %4 ms (%5 runs)\n")
                               .arg(what)
                               .arg(ms[ms.size() / 2], 0, 'f', 1)
                               .arg(ms.front(), 0, 'f', 1)
                               .arg(ms.back(), 0, 'f', 1)
                               .arg(ms.size());
    if (limitMs > 0) verdict.Check(qPrintable(what + QStringLiteral(", median")), ms[ms.size() / 2], limitMs, "ms");
}

void Measure(bool postgres, const QString& name)
{
    WindowFixture fx;
    fx.InstallLocalDatabase();
    TfrmModule* w = fx.Create();
    w->show();
    WorkingDatabase db(postgres);
    Fill(db);
    w->dbModule->adoConn->SetTarget(db.conn.Target());
    w->pnlAdd->pnlDeptAdd->RefillDepartmentLists();
    w->pnlAutoAddCard->btnAutoAddClick();
    auto button = [w](const char* n) { return w->findChild<QAbstractButton*>(QString::fromLatin1(n)); };

    std::vector<double> add, view, filter, search, updateAll;
    for (int i = 0; i < kRuns; ++i) {
        add.push_back(Time([&] { button("btnAdd")->click(); }));
        w->pnlAdd->edtKeyWord->setText(QStringLiteral("Holder 4321"));
        search.push_back(Time([&] { button("btnHolderSearch")->click(); }));
        view.push_back(Time([&] { button("btnCardView")->click(); }));
        filter.push_back(Time([&] { w->pnlCardView->cmbCardDept->setCurrentIndex(1 + (i * 37) % 100); }));
        w->pnlCardView->cmbCardDept->setCurrentIndex(0);   // all 5,000 cards listed
        fx.dialogs.boxes.clear();
        updateAll.push_back(Time([&] { button("btnUpdateAll")->click(); }));
        if (fx.dialogs.boxes.size() != 1 || w->pnlCardView->dbgShow->model()->rowCount() != 5000)
            QTextStream(stderr) << "unexpected state: " << fx.dialogs.Texts().join(QLatin1Char('|')) << '\n';
    }
    const double limit = postgres ? 0 : 200, updateLimit = postgres ? 0 : 1000;
    Report(name + QStringLiteral(", btnAddClick (holder panel)"), add, limit);
    Report(name + QStringLiteral(", btnCardViewClick"), view, limit);
    Report(name + QStringLiteral(", department filter change"), filter, limit);
    Report(name + QStringLiteral(", holder search"), search, limit);
    Report(name + QStringLiteral(", btnUpdateAllClick over 5000 cards"), updateAll, updateLimit);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::PrintLoad("at the start");
    Measure(false, QStringLiteral("SQLite"));
    if (PgAvailable()) Measure(true, QStringLiteral("PostgreSQL"));
    else QTextStream(stdout) << "PostgreSQL: skipped (DELK_PG_HOST is not set)\n";
    QTextStream(stdout).flush();
    return verdict.Finish("bench_holders");
}
