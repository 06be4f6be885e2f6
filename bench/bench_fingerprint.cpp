// Templates through the database: template records from an emulated reader
// (its own process) into the working database (SQLite file) through the
// window's "Download Template into DB" over a pseudo-terminal, each on a card
// the database does not know (so every one takes a card slot and a new
// holder), with the event probe watching the window; then the same rows back
// out to the reader with the transfer function the upload button runs,
// through the window's link under the same whole-window guard. Each way at
// 1,000, 3,000 and 10,000 templates (10,000: every card slot taken). The
// figure per template is the program's whole CPU time (the process CPU
// clock) against a minimal client (bench/minimal_client.h) that sends the
// same requests again to the same emulator just after the run: limit twice
// the client's CPU time per template. No stretch without events over 100 ms.
// The prescribed pauses between steps are counted, not waited.
//
//   bench_fingerprint [largest template count]    (default 10000)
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
#include "minimal_client.h"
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
    const int largest = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    Emulator a;
    if (!a.Start()) return std::fprintf(stderr, "emulator did not start\n"), 1;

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

    for (const int count : {qMin(1000, largest), qMin(3000, largest), largest}) {
        // The reader holds the templates again: the upload before cleared it.
        Fill(a, count);
        emptyTables();
        panel->edtFend->setText(QString::number(count));
        const QByteArray in = "reader -> database, " + QByteArray::number(count) + " templates";
        EventProbe probe;
        QElapsedTimer t;
        double runCpu = 0;
        std::vector<QByteArray> frames;
        {
            bench::ExchangeRecorder recorder(*w->Link);
            probe.Start();
            t.start();
            const bench::CpuClock cpu;
            panel->btnTemplateToDB->click();
            runCpu = cpu.Ms();
            probe.Stop();
            frames = std::move(recorder.frames);
        }
        std::printf("%s (window, pty): %d stored, %d holders; handler %.0f ms wall, %.0f ms CPU; prescribed pauses "
                    "%.0f ms (not waited)\n",
                    in.constData(), handlers->lastResult.stored,
                    conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM HolderData")).toInt(), t.nsecsElapsed() / 1e6, runCpu,
                    double(count) * (prescribed.beforeRead + prescribed.afterStore));
        probe.Print("reader -> database");
        const bool allStored = handlers->lastResult.stored == count;
        int answered = 0;
        double clientMs = bench::ReplayOnClient(fx, a, false, frames, &answered);
        bench::CheckAgainstClient(verdict, in, count, runCpu, clientMs, answered, int(frames.size()));
        verdict.Check((in + ": longest stretch without events").constData(), probe.LongestMs(), StretchLimitMs, "ms");
        verdict.Require((in + ": every template stored").constData(), allStored);

        // The rows back out to the reader, as the upload button sends them.
        TemplatesToSend rows(conn, QStringLiteral("All"));
        const QByteArray out = "database -> reader, " + QByteArray::number(count) + " templates";
        EventProbe outProbe;
        FingerTransferResult result;
        {
            bench::ExchangeRecorder recorder(*w->Link);
            LongTask busy(*w->Link, {w});
            outProbe.Start();
            t.start();
            const bench::CpuClock cpu;
            result = CopyTemplatesToDevice(*w->Link, conn, rows, 1000, {});
            runCpu = cpu.Ms();
            outProbe.Stop();
            frames = std::move(recorder.frames);
        }
        std::printf("%s (window link, pty): %d written, %.0f ms wall, %.0f ms CPU\n", out.constData(), result.stored,
                    t.nsecsElapsed() / 1e6, runCpu);
        outProbe.Print("database -> reader");
        clientMs = bench::ReplayOnClient(fx, a, false, frames, &answered);
        bench::CheckAgainstClient(verdict, out, count, runCpu, clientMs, answered, int(frames.size()));
        verdict.Check((out + ": longest stretch without events").constData(), outProbe.LongestMs(), StretchLimitMs, "ms");
        verdict.Require((out + ": every template written").constData(), result.stored == count);
    }
    return verdict.Finish("bench_fingerprint");
}
