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
// each run between two blocks of the same exchanges bare, and the figure is
// the CPU time of all runs less that of the blocks around them (each run's
// own figure is printed too).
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

    double inCpuMs = 0, bareInMs = 0, longestIn = 0;
    double bareBefore = bareReads();
    bareInMs += bareBefore;
    bool allStored = true;
    FingerTransferResult in;
    for (int round = 1; round <= Rounds; ++round) {
        if (round > 1) emptyTables();
        EventProbe probe;
        QElapsedTimer t;
        probe.Start();
        t.start();
        const bench::CpuClock cpu;
        panel->btnTemplateToDB->click();
        const double runCpu = cpu.Ms();
        const qint64 totalNs = t.nsecsElapsed();
        probe.Stop();
        in = handlers->lastResult;
        allStored = allStored && in.stored == count;
        const double bareAfter = bareReads();
        inCpuMs += runCpu;
        bareInMs += bareAfter;
        longestIn = std::max(longestIn, probe.LongestMs());
        std::printf("reader -> database (window, pty) run %d, %d templates (%d stored, %d holders): handler %.0f ms wall, "
                    "%.0f ms CPU; bare exchanges before %.0f ms CPU, after %.0f ms CPU; own CPU per template %.4f ms\n",
                    round, count, in.stored, conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM HolderData")).toInt(),
                    totalNs / 1e6, runCpu, bareBefore, bareAfter, (runCpu - (bareBefore + bareAfter) / 2) / count);
        probe.Print("reader -> database");
        bareBefore = bareAfter;
    }
    // Every run lies between two blocks: the blocks at the ends count half.
    const double bareInPerRun = bareInMs / (Rounds + 1);
    std::printf("reader -> database %d runs: %.0f ms CPU; bare exchanges %.0f ms CPU in %d blocks (%.4f ms each); "
                "prescribed pauses %.0f ms per run (not waited)\n",
                Rounds, inCpuMs, bareInMs, Rounds + 1, bareInPerRun / count,
                double(count) * (prescribed.beforeRead + prescribed.afterStore));
    verdict.Check("reader -> database own CPU per template beyond the exchange",
                  (inCpuMs - Rounds * bareInPerRun) / (double(count) * Rounds), OwnLimitMs, "ms");
    verdict.Check("reader -> database longest stretch without events", longestIn, StretchLimitMs, "ms");
    verdict.Require("reader -> database: every template stored", allStored);

    // The rows back out to the reader, as the upload button sends them.
    TDataSet q(&conn, "adoTemp");
    repo::OpenTemplatesToSend(q, QStringLiteral("All"));
    const QList<TemplateToSend> rows = TemplatesFromQuery(q);
    const int sent = qMax(1, int(rows.size()));
    std::vector<QByteArray> records;
    for (const TemplateToSend& r : rows) records.push_back(BuildTemplateRecord(r.entry).value_or(QByteArray()));
    const auto bareWrites = [&] {
        LongTask busy(*w->Link, {w});
        const bench::CpuClock cpu;
        for (const QByteArray& r : records) w->SendCommand(CmdFingerTemplate, r, 1000);
        return cpu.Ms();
    };
    double outCpuMs = 0, bareOutMs = 0, longestOut = 0;
    bareBefore = bareWrites();
    bareOutMs += bareBefore;
    bool allWritten = true;
    for (int round = 1; round <= Rounds; ++round) {
        conn.Execute(QStringLiteral("UPDATE FingerDataV2 SET Finished = 0"));
        FingerTransferResult out;
        EventProbe outProbe;
        double runCpu = 0;
        QElapsedTimer t;
        {
            LongTask busy(*w->Link, {w});
            outProbe.Start();
            t.start();
            const bench::CpuClock cpu;
            out = CopyTemplatesToDevice(*w->Link, conn, rows, 1000, {});
            runCpu = cpu.Ms();
            outProbe.Stop();
        }
        const double outWallMs = double(t.nsecsElapsed()) / 1e6;
        allWritten = allWritten && out.stored == count;
        const double bareAfter = bareWrites();
        outCpuMs += runCpu;
        bareOutMs += bareAfter;
        longestOut = std::max(longestOut, outProbe.LongestMs());
        std::printf("database -> reader (window link, pty) run %d, %d templates: %.0f ms wall, %.0f ms CPU; bare exchanges "
                    "before %.0f ms CPU, after %.0f ms CPU; own CPU per template %.4f ms\n",
                    round, out.stored, outWallMs, runCpu, bareBefore, bareAfter, (runCpu - (bareBefore + bareAfter) / 2) / sent);
        outProbe.Print("database -> reader");
        bareBefore = bareAfter;
    }
    const double bareOutPerRun = bareOutMs / (Rounds + 1);
    std::printf("database -> reader %d runs: %.0f ms CPU; bare exchanges %.0f ms CPU in %d blocks (%.4f ms each)\n", Rounds,
                outCpuMs, bareOutMs, Rounds + 1, bareOutPerRun / sent);
    verdict.Check("database -> reader own CPU per template beyond the exchange",
                  (outCpuMs - Rounds * bareOutPerRun) / (double(sent) * Rounds), OwnLimitMs, "ms");
    verdict.Check("database -> reader longest stretch without events", longestOut, StretchLimitMs, "ms");
    verdict.Require("database -> reader: every template written", allWritten);
    return verdict.Finish("bench_fingerprint");
}
