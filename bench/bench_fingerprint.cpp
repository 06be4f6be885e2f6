// Templates through the database: 3,000 template records from an emulated
// reader (its own process) into the working database (SQLite file) through
// the window's "Download Template into DB" over a pseudo-terminal, each on a
// card the database does not know (so every one takes a card slot and a new
// holder), with the event probe watching the window; then the same rows back
// out to the reader with the transfer function the upload button runs,
// through the window's link under the same whole-window guard. The figure
// per template is the program's own CPU time (the process CPU clock) beyond
// the raw exchange: the runs' CPU time less that of the same number of bare
// exchanges of the same command under the same guard. Limit 0.1 ms per
// template each way; no stretch without events over 100 ms. The prescribed
// pauses between steps are counted, not waited.
//
// A bare exchange's CPU time moves with the machine's load (how often the
// wait for the reply sleeps and wakes), by as much as the program's own work
// when other programs run: measured once, apart from the run, the difference
// is noise. So each direction runs three times into the same emptied tables,
// each run between two blocks of the same exchanges bare, and each run is set
// against the mean of the two blocks around it (bench::CpuBeyondBare; each
// run's own figure is printed too).
//
//   bench_fingerprint [templates]    (default 3000)
#include "app/long_task.h"
#include "app/module.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "devices/reader/fingerprint_group.h"
#include "db/fingerprints/finger_data_handlers.h"
#include "db/fingerprints/finger_data_panel.h"
#include "db/fingerprints/finger_transfer.h"
#include "db/repo/cards.h"
#include "db/repo/fingerprints.h"
#include "bench_common.h"
#include "event_probe.h"
#include "link/device_link.h"
#include "support/emulator.h"
#include "support/finger_records.h"
#include "support/window_fixture.h"
#include "support/working_db.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace delk;

namespace {

constexpr int Rounds = 3;
constexpr double OwnLimitMs = 0.1;
constexpr double StretchLimitMs = 100;

QString Uid(int n) { return QStringLiteral("%1").arg(0xB0000 + n, 16, 16, QLatin1Char('0')).toUpper(); }

void Fill(Emulator& emu, int count)
{
    for (int n = 1; n <= count; ++n)
        emu.Control(QStringLiteral("finger put %1 %2")
                        .arg(n)
                        .arg(QString::fromLatin1(FingerRecord(quint32(n), Uid(n).toLatin1().constData(), false).toHex())));
}

// Prints a run's bare blocks and its own CPU time per template.
std::function<void(int, double, double, double)> PrintRun(const char* what, int templates)
{
    return [what, templates](int round, double runMs, double before, double after) {
        std::printf("%s run %d: bare exchanges before %.0f ms CPU, after %.0f ms CPU; own CPU per template %.4f ms\n", what,
                    round, before, after, (runMs - (before + after) / 2) / templates);
    };
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 3000;
    Emulator a;
    if (!a.Start()) return std::fprintf(stderr, "emulator did not start\n"), 1;
    Fill(a, count);

    WindowFixture fx;
    fx.InstallLocalDatabase();
    TfrmModule* w = fx.Create();
    w->show();
    TConnection& conn = *w->dbModule->adoConn;
    repo::FillMissingCardSlots(conn);
    if (!fx.OpenSerial(a.PtyPath()) || !w->Link->ComOpen()) return std::fprintf(stderr, "pty did not open\n"), 1;

    TFingerDataPanel* panel = w->pnlFingerData;
    TFingerDataHandlers* handlers = panel->handlers;
    const FingerPauses prescribed;
    handlers->pauses = {0, 0, 0, 0, 0, 0};
    panel->edtFstart->setText(QStringLiteral("1"));
    panel->edtFend->setText(QString::number(count));
    panel->edtFingerTimer->setText(QStringLiteral("1000"));
    // The panel open and the window drawn, as the user has them who clicks
    // the button: the window's first painting is no part of the download.
    panel->btnFingerData->click();
    QTest::qWaitForWindowExposed(w);
    QTest::qWait(200);

    bench::PrintLoad("at the start");
    bench::Verdict verdict;
    // The tables as they are before the first run: every run starts from them.
    conn.Execute(QStringLiteral("CREATE TABLE bench_cards AS SELECT * FROM CardData"));
    const auto emptyTables = [&] {
        conn.Execute(QStringLiteral("DELETE FROM FingerDataV2"));
        conn.Execute(QStringLiteral("DELETE FROM HolderData"));
        conn.Execute(QStringLiteral("DELETE FROM DepartmentData"));
        conn.Execute(QStringLiteral("DELETE FROM CardData"));
        conn.Execute(QStringLiteral("INSERT INTO CardData SELECT * FROM bench_cards"));
    };
    const bool departmentsBefore = conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM DepartmentData")).toInt() == 0;
    if (!departmentsBefore) return std::fprintf(stderr, "the working database holds departments\n"), 1;
    // One block of the download's exchanges, bare, under the same guard.
    const auto bareReads = [&] {
        LongTask busy(*w->Link, {w});
        const bench::CpuClock cpu;
        for (int n = 1; n <= count; ++n) w->SendCommand(CmdFingerTemplate, TemplateReadRequest(quint32(n)), 1000);
        return cpu.Ms();
    };

    double longestIn = 0;
    bool allStored = true;
    const double beyondIn = bench::CpuBeyondBare(
        Rounds,
        [&](int round) {
            if (round > 1) emptyTables();
            EventProbe probe;
            QElapsedTimer t;
            probe.Start();
            t.start();
            const bench::CpuClock cpu;
            panel->btnTemplateToDB->click();
            const double runCpu = cpu.Ms();
            std::printf("reader -> database (window, pty) run %d, %d templates (%d stored, %d holders): handler %.0f ms "
                        "wall, %.0f ms CPU\n",
                        round, count, handlers->lastResult.stored,
                        conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM HolderData")).toInt(), t.nsecsElapsed() / 1e6,
                        runCpu);
            probe.Stop();
            probe.Print("reader -> database");
            allStored = allStored && handlers->lastResult.stored == count;
            longestIn = std::max(longestIn, probe.LongestMs());
            return runCpu;
        },
        bareReads, PrintRun("reader -> database", count));
    std::printf("reader -> database: prescribed pauses %.0f ms per run (not waited)\n",
                double(count) * (prescribed.beforeRead + prescribed.afterStore));
    verdict.Check("reader -> database own CPU per template beyond the exchange", beyondIn / (double(count) * Rounds),
                  OwnLimitMs, "ms");
    verdict.Check("reader -> database longest stretch without events", longestIn, StretchLimitMs, "ms");
    verdict.Require("reader -> database: every template stored", allStored);

    // The rows back out to the reader, as the upload button sends them.
    TemplatesToSend rows(conn, QStringLiteral("All"));
    const int sent = qMax(1, rows.Count());
    std::vector<QByteArray> records;
    for (int i = 0; i < rows.Count(); ++i) records.push_back(BuildTemplateRecord(rows.At(i).entry).value_or(QByteArray()));
    const auto bareWrites = [&] {
        LongTask busy(*w->Link, {w});
        const bench::CpuClock cpu;
        for (const QByteArray& r : records) w->SendCommand(CmdFingerTemplate, r, 1000);
        return cpu.Ms();
    };
    double longestOut = 0;
    bool allWritten = true;
    const double beyondOut = bench::CpuBeyondBare(
        Rounds,
        [&](int round) {
            conn.Execute(QStringLiteral("UPDATE FingerDataV2 SET Finished = 0"));
            EventProbe probe;
            FingerTransferResult out;
            double runCpu = 0;
            QElapsedTimer t;
            {
                LongTask busy(*w->Link, {w});
                probe.Start();
                t.start();
                const bench::CpuClock cpu;
                out = CopyTemplatesToDevice(*w->Link, conn, rows, 1000, {});
                runCpu = cpu.Ms();
                probe.Stop();
            }
            std::printf("database -> reader (window link, pty) run %d, %d templates: %.0f ms wall, %.0f ms CPU\n", round,
                        out.stored, t.nsecsElapsed() / 1e6, runCpu);
            probe.Print("database -> reader");
            allWritten = allWritten && out.stored == count;
            longestOut = std::max(longestOut, probe.LongestMs());
            return runCpu;
        },
        bareWrites, PrintRun("database -> reader", sent));
    verdict.Check("database -> reader own CPU per template beyond the exchange", beyondOut / (double(sent) * Rounds),
                  OwnLimitMs, "ms");
    verdict.Check("database -> reader longest stretch without events", longestOut, StretchLimitMs, "ms");
    verdict.Require("database -> reader: every template written", allWritten);
    return verdict.Finish("bench_fingerprint");
}
