// Templates through the database: 3,000 template records from an emulated
// reader (its own process) into the working database (SQLite file) through
// the window's "Download Template into DB" over a pseudo-terminal, each on a
// card the database does not know (so every one takes a card slot and a new
// holder), with the event probe watching the window; then the same rows back
// out to the reader with the transfer function the upload button runs,
// through the window's link under the same whole-window guard. The figure
// per template is the program's own CPU time (the process CPU clock) beyond
// the raw exchange: the run's CPU time less that of the same number of bare
// exchanges of the same command under the same guard. Limit 0.1 ms per
// template each way; no stretch without events over 100 ms. The prescribed
// pauses between steps are counted, not waited.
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
#include <cstdio>

using namespace delk;

namespace {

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

    bench::PrintLoad("at the start");
    bench::Verdict verdict;
    EventProbe probe;
    QElapsedTimer t;
    probe.Start();
    t.start();
    const bench::CpuClock inCpu;
    panel->btnTemplateToDB->click();
    const double inCpuMs = inCpu.Ms();
    const qint64 totalNs = t.nsecsElapsed();
    probe.Stop();
    const FingerTransferResult in = handlers->lastResult;
    // The same exchanges bare, under the same guard.
    double bareInMs = 0;
    {
        LongTask busy(*w->Link, {w});
        const bench::CpuClock cpu;
        for (int n = 1; n <= count; ++n) w->SendCommand(CmdFingerTemplate, TemplateReadRequest(quint32(n)), 1000);
        bareInMs = cpu.Ms();
    }
    std::printf("reader -> database (window, pty) %d templates (%d stored, %d holders): handler %.0f ms wall, "
                "%.0f ms CPU; bare exchanges %.0f ms CPU (%.4f ms each); prescribed pauses %.0f ms (not waited)\n",
                count, in.stored, conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM HolderData")).toInt(), totalNs / 1e6,
                inCpuMs, bareInMs, bareInMs / count, double(count) * (prescribed.beforeRead + prescribed.afterStore));
    probe.Print("reader -> database");
    verdict.Check("reader -> database own CPU per template beyond the exchange", (inCpuMs - bareInMs) / count,
                  OwnLimitMs, "ms");
    verdict.Check("reader -> database longest stretch without events", probe.LongestMs(), StretchLimitMs, "ms");
    verdict.Require("reader -> database: every template stored", in.stored == count);

    // The rows back out to the reader, as the upload button sends them.
    TDataSet q(&conn, "adoTemp");
    repo::OpenTemplatesToSend(q, QStringLiteral("All"));
    const QList<TemplateToSend> rows = TemplatesFromQuery(q);
    FingerTransferResult out;
    EventProbe outProbe;
    double outCpuMs = 0;
    {
        LongTask busy(*w->Link, {w});
        outProbe.Start();
        t.restart();
        const bench::CpuClock cpu;
        out = CopyTemplatesToDevice(*w->Link, conn, rows, 1000, {});
        outCpuMs = cpu.Ms();
        outProbe.Stop();
    }
    const double outWallMs = double(t.nsecsElapsed()) / 1e6;
    double bareOutMs = 0;
    {
        LongTask busy(*w->Link, {w});
        std::vector<QByteArray> records;
        for (const TemplateToSend& r : rows) records.push_back(BuildTemplateRecord(r.entry).value_or(QByteArray()));
        const bench::CpuClock cpu;
        for (const QByteArray& r : records) w->SendCommand(CmdFingerTemplate, r, 1000);
        bareOutMs = cpu.Ms();
    }
    std::printf("database -> reader (window link, pty) %d templates: %.0f ms wall, %.0f ms CPU; bare exchanges %.0f ms "
                "CPU (%.4f ms each)\n",
                out.stored, outWallMs, outCpuMs, bareOutMs, bareOutMs / qMax(1, int(rows.size())));
    outProbe.Print("database -> reader");
    verdict.Check("database -> reader own CPU per template beyond the exchange",
                  (outCpuMs - bareOutMs) / qMax(1, int(rows.size())), OwnLimitMs, "ms");
    verdict.Check("database -> reader longest stretch without events", outProbe.LongestMs(), StretchLimitMs, "ms");
    verdict.Require("database -> reader: every template written", out.stored == count);
    return verdict.Finish("bench_fingerprint");
}
