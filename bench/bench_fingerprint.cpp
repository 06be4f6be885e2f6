// Templates through the database: 3,000 template records from an emulated
// reader into the working database (SQLite file) through the window's
// "Download Template into DB" over a pseudo-terminal, each on a card the
// database does not know (so every one takes a card slot and a new holder),
// with the event probe watching the window; then the same rows out to a
// second reader with the transfer function. The figure per template is the
// program's own work: the handler's whole time less the time its device
// exchanges took (the link's wire time, which the emulator paces at the line's
// speed, and the window's event handling during each wait). For comparison
// the same number of bare exchanges of the same command is timed through the
// window's link under the same long-task guard. The prescribed pauses between
// steps are counted, not waited.
//
//   bench_fingerprint [templates]    (default 3000; limit 1 ms per template)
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

constexpr double LimitMsPerTemplate = 1.0;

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
    Emulator a, b;
    if (!a.Start() || !b.Start()) return std::fprintf(stderr, "emulator did not start\n"), 1;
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

    EventProbe probe;
    QElapsedTimer t;
    probe.Start();
    t.start();
    panel->btnTemplateToDB->click();
    const qint64 totalNs = t.nsecsElapsed();
    probe.Stop();
    const FingerTransferResult in = handlers->lastResult;
    // The same exchanges bare, under the same long-task guard: the link's own
    // time with what it shows in the window.
    double bareMs = 0;
    {
        LongTask busy(*w->Link, {panel, w->gbFingerprint});
        t.restart();
        for (int n = 1; n <= count; ++n) w->SendCommand(CmdFingerTemplate, TemplateReadRequest(quint32(n)), 1000);
        bareMs = double(t.nsecsElapsed()) / 1e6;
    }
    const double ownIn = double(totalNs - in.linkNs) / 1e6 / count;
    std::printf("reader -> database (window, pty) %d templates (%d stored, %d new holders): handler %.0f ms, "
                "bare exchanges %.0f ms (%.3f ms each; inside the handler %.0f ms), prescribed pauses %.0f ms (not waited)\n",
                count, in.stored, conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM HolderData")).toInt(), totalNs / 1e6,
                bareMs, bareMs / count, in.linkNs / 1e6, double(count) * (prescribed.beforeRead + prescribed.afterStore));
    std::printf("reader -> database own work %.3f ms per template (limit %.1f ms, ratio %.2f)\n", ownIn,
                LimitMsPerTemplate, ownIn / LimitMsPerTemplate);
    probe.Print("reader -> database");

    // The rows back out to a second reader, without the window.
    DeviceLink lb;
    if (!lb.OpenSerial(b.PtyPath(), QStringLiteral("115200,N,8,1"))) return std::fprintf(stderr, "pty did not open\n"), 1;
    TDataSet q(&conn, "adoTemp");
    t.restart();
    repo::OpenTemplatesToSend(q, QStringLiteral("All"));
    const QList<TemplateToSend> rows = TemplatesFromQuery(q);
    const FingerTransferResult out = CopyTemplatesToDevice(lb, conn, rows, 1000, {});
    const qint64 outNs = t.nsecsElapsed();
    std::printf("database -> reader (pty) %d templates: total %.0f ms, exchanges %.0f ms, own work %.3f ms per template\n",
                out.stored, outNs / 1e6, out.linkNs / 1e6, double(outNs - out.linkNs) / count / 1e6);
    return in.stored == count && out.stored == count ? 0 : 1;
}
