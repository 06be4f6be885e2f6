// Card transfer benchmark against the device emulator (its own process):
// sending the assigned cards over loopback TCP and over a pseudo-terminal and
// importing cards over the pseudo-terminal, at 1,000, 3,000 and 10,000 cards
// (10,000 is the most: the database has 10,000 card slots), and exporting
// 10,000 to CSV. Each figure is the program's whole CPU time per card (the
// process CPU clock; the emulator's does not count), set against a minimal
// client (bench/minimal_client.h) that sends the same requests again with
// the same pauses to the same emulator, just after the run: limit twice the
// client's CPU time per card (the export is printed for comparison). An event
// probe says how long the window went without handling events (limit 100 ms).
// Arguments: [largest card count].
#include "app/module.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/panels/card_view_panel.h"
#include "link/device_link.h"
#include "bench_common.h"
#include "minimal_client.h"
#include "event_probe.h"
#include "support/card_records.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

namespace {

constexpr double StretchLimitMs = 100;

bench::Verdict verdict;

void Click(TfrmModule* w, const char* name) { w->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
void Set(TfrmModule* w, const char* name, const QString& text) { w->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text); }

// A handler run: its CPU time, its wall time and the event probe.
struct Run {
    double cpuMs = 0;
    double wallMs = 0;
    EventProbe probe;
};

void RunHandler(TfrmModule* w, const char* button, Run& run, std::vector<QByteArray>* frames)
{
    bench::ExchangeRecorder recorder(*w->Link);
    run.probe.Start();
    QElapsedTimer t;
    t.start();
    const bench::CpuClock cpu;
    Click(w, button);
    run.cpuMs = cpu.Ms();
    run.wallMs = double(t.nsecsElapsed()) / 1e6;
    run.probe.Stop();
    *frames = std::move(recorder.frames);
}

// The run against the minimal client.
void Report(WindowFixture& fx, Emulator& emu, bool tcp, const char* what, int cards, const Run& run,
            const std::vector<QByteArray>& frames, bool target)
{
    int answered = 0;
    const double clientMs = bench::ReplayOnClient(fx, emu, tcp, frames, &answered);
    const QByteArray label = QByteArray(what) + ", " + QByteArray::number(cards) + " cards";
    std::printf("%s: handler %.0f ms wall, %.0f ms CPU\n", label.constData(), run.wallMs, run.cpuMs);
    run.probe.Print(what);
    if (target) {
        bench::CheckAgainstClient(verdict, label, cards, run.cpuMs, clientMs, answered, int(frames.size()));
        verdict.Check((label + ": longest stretch without events").constData(), run.probe.LongestMs(), StretchLimitMs,
                      "ms");
    } else {
        std::printf("  %-58s %10.4f ms per card, client %.4f ms (no target)\n", label.constData(), run.cpuMs / cards,
                    clientMs / cards);
    }
}

void FillDevice(Emulator& emu, int count)
{
    for (int n = 1; n <= count; ++n) {
        TestCard c = PlainCard(quint32(n));
        c.uid[0] = char(n), c.uid[1] = char(n >> 8);
        emu.Control(QStringLiteral("card put %1 ").arg(n) + c.Hex());
    }
}

// The first `cards` slots assigned to one holder, the others free.
void AssignCards(TfrmModule* w, int cards)
{
    w->dbModule->adoConn->Execute(
        QStringLiteral("UPDATE CardData SET CardID = '0000000000000000', HolderNo = '', CardFlag = '0'"));
    w->dbModule->adoConn->Execute(QStringLiteral("UPDATE CardData SET CardID = printf('%016X', CardNo), HolderNo = '0001', "
                                                 "CardFlag = '1', CardStopUse = '0' WHERE CardNo <= ?"),
                                  {cards});
}

void SendAll(WindowFixture& fx, Emulator& emu, bool tcp, int cards)
{
    TfrmModule* w = fx.Window();
    AssignCards(w, cards);
    w->findChild<QCheckBox*>(QStringLiteral("chkClearFirst"))->setChecked(false);
    w->pnlCardView->btnHolderCardClick();
    emu.Control(QStringLiteral("card clear"));
    Run run;
    std::vector<QByteArray> frames;
    RunHandler(w, "btnSendCardData", run, &frames);
    const int sent = emu.Control(QStringLiteral("card count")).mid(3).toInt();
    emu.Control(QStringLiteral("card clear"));
    const QByteArray what = QByteArray("send all (") + (tcp ? "TCP" : "pty") + ")";
    Report(fx, emu, tcp, what.constData(), cards, run, frames, true);
    verdict.Require((what + ", " + QByteArray::number(cards) + " cards: every card reached the device").constData(),
                    sent == cards);
}

void Import(WindowFixture& fx, Emulator& emu, int cards)
{
    TfrmModule* w = fx.Window();
    Set(w, "edtCS", QStringLiteral("1"));
    Set(w, "edtCE", QString::number(cards));
    w->dbModule->adoConn->Execute(
        QStringLiteral("UPDATE CardData SET CardID = '0000000000000000', HolderNo = '', CardFlag = '0'"));
    Run run;
    std::vector<QByteArray> frames;
    RunHandler(w, "btnImportCard", run, &frames);
    const int stored =
        w->dbModule->adoConn->Scalar(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID <> '0000000000000000'")).toInt();
    Report(fx, emu, false, "import (pty)", cards, run, frames, true);
    verdict.Require(("import (pty), " + QByteArray::number(cards) + " cards: every card stored").constData(),
                    stored == cards);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int largest = argc > 1 ? std::atoi(argv[1]) : 10000;
    bench::PrintLoad("at the start");

    Emulator emu;
    if (!emu.Start()) {
        std::fprintf(stderr, "emulator did not start\n");
        return 1;
    }
    WindowFixture fx;
    fx.InstallLocalDatabase();
    TfrmModule* w = fx.Create();
    w->show();

    // The holder of the assigned cards.
    w->dbModule->adoConn->Execute(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                                 "VALUES ('0001', 'Bench', '1', 1)"));
    const QList<int> sizes = {qMin(1000, largest), qMin(3000, largest), largest};

    if (!fx.ConnectTcp(emu.TcpPort())) {
        std::fprintf(stderr, "TCP link did not open\n");
        return 1;
    }
    for (int cards : sizes) SendAll(fx, emu, true, cards);
    // The fixture closes the TCP link first and makes sure the serial port is the one open.
    if (!fx.OpenSerial(emu.PtyPath())) {
        std::fprintf(stderr, "pseudo-terminal did not open\n");
        return 1;
    }
    for (int cards : sizes) SendAll(fx, emu, false, cards);

    // Import into free slots, over the pseudo-terminal.
    emu.Control(QStringLiteral("card clear"));
    FillDevice(emu, largest);
    for (int cards : sizes) Import(fx, emu, cards);

    // Export to CSV over the pseudo-terminal.
    Set(w, "edCardNoS", QStringLiteral("1"));
    Set(w, "edCardNoE", QString::number(largest));
    fx.dialogs.fileNames.enqueue(fx.WorkDir() + QStringLiteral("/CARD.CSV"));
    Run exported;
    std::vector<QByteArray> frames;
    RunHandler(w, "btnExportCard", exported, &frames);
    Report(fx, emu, false, "export to CSV (pty)", largest, exported, frames, false);
    return verdict.Finish("bench_cards");
}
