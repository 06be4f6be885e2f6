// Card transfer benchmark against the device emulator (its own process):
// sending 10,000 cards over loopback TCP and over a pseudo-terminal,
// importing 10,000 cards and exporting 10,000 to CSV over the
// pseudo-terminal. Each figure is the program's own CPU time per card (the
// process CPU clock; the emulator's does not count) beyond the raw exchange:
// the handler's CPU time less that of the same number of bare exchanges of
// the same command under the same whole-window guard, measured just before
// and just after the run and averaged (a bare exchange's CPU time moves with
// the machine by as much as the program's own work). Limit 0.1 ms per card
// for the send and the import (the export is printed for comparison); an
// event probe says how long the window went without handling events
// (limit 100 ms).
// Arguments: [card count].
#include "app/long_task.h"
#include "app/module.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/panels/card_view_panel.h"
#include "link/device_link.h"
#include "bench_common.h"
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

constexpr double OwnLimitMs = 0.1;       // own CPU time per card beyond the raw exchange
constexpr double StretchLimitMs = 100;

bench::Verdict verdict;

void Click(TfrmModule* w, const char* name) { w->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
void Set(TfrmModule* w, const char* name, const QString& text) { w->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text); }

QByteArray Selector(quint32 n)
{
    QByteArray s(8, '\0');
    s[0] = 1;
    s[1] = char(n >> 24), s[2] = char(n >> 16), s[3] = char(n >> 8), s[4] = char(n);
    return s;
}

// The CPU time of count bare exchanges of the command each handler sends
// once per card, under the whole-window guard the handlers hold.
double BareCpuMs(TfrmModule* w, quint16 command, int count, const std::function<QByteArray(int)>& request)
{
    LongTask busy(*w->Link, {w});
    const bench::CpuClock cpu;
    for (int i = 1; i <= count; ++i) w->SendCommand(command, request(i));
    return cpu.Ms();
}

// A handler run: its CPU time, its wall time and the event probe.
struct Run {
    double cpuMs = 0;
    double wallMs = 0;
    EventProbe probe;
};

void RunHandler(TfrmModule* w, const char* button, Run& run)
{
    run.probe.Start();
    QElapsedTimer t;
    t.start();
    const bench::CpuClock cpu;
    Click(w, button);
    run.cpuMs = cpu.Ms();
    run.wallMs = double(t.nsecsElapsed()) / 1e6;
    run.probe.Stop();
}

// bareBefore, bareAfter: the bare blocks just before and just after the run.
void Report(const char* what, int cards, const Run& run, double bareBefore, double bareAfter, bool target)
{
    const double bareCpuMs = (bareBefore + bareAfter) / 2;
    const double own = (run.cpuMs - bareCpuMs) / cards;
    std::printf("%s, %d cards: handler %.0f ms wall, %.0f ms CPU; bare exchanges before %.0f, after %.0f ms CPU "
                "(%.4f ms each)\n",
                what, cards, run.wallMs, run.cpuMs, bareBefore, bareAfter, bareCpuMs / cards);
    run.probe.Print(what);
    const QByteArray label = QByteArray(what) + " own CPU per card beyond the exchange";
    if (target) {
        verdict.Check(label.constData(), own, OwnLimitMs, "ms");
        verdict.Check((QByteArray(what) + " longest stretch without events").constData(), run.probe.LongestMs(),
                      StretchLimitMs, "ms");
    } else {
        std::printf("  %-58s %10.3f ms (no target)\n", label.constData(), own);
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

void SendAll(WindowFixture& fx, Emulator& emu, const char* link, int cards)
{
    TfrmModule* w = fx.Window();
    w->findChild<QCheckBox*>(QStringLiteral("chkClearFirst"))->setChecked(false);
    w->pnlCardView->btnHolderCardClick();
    // A write of the same size; the UID differs per card.
    QByteArray request(96, '\0');
    request[0] = 1;
    request[48] = 0x11;
    const auto bareWrites = [&] {
        emu.Control(QStringLiteral("card clear"));
        const double ms = BareCpuMs(w, 0x8051, cards, [&](int i) {
            QByteArray r = request;
            r[12] = char(i), r[13] = char(i >> 8), r[14] = 0x5A;
            return r;
        });
        emu.Control(QStringLiteral("card clear"));
        return ms;
    };
    const double bareBefore = bareWrites();
    Run run;
    RunHandler(w, "btnSendCardData", run);
    const int sent = emu.Control(QStringLiteral("card count")).mid(3).toInt();
    const double bareAfter = bareWrites();
    const QByteArray what = "send all (" + QByteArray(link) + ")";
    Report(what.constData(), cards, run, bareBefore, bareAfter, true);
    verdict.Require((what + ": every card reached the device").constData(), sent == cards);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cards = argc > 1 ? std::atoi(argv[1]) : 10000;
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

    // The assigned cards in the holder-card view.
    w->dbModule->adoConn->Execute(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                       "VALUES ('0001', 'Bench', '1', 1)"));
    w->dbModule->adoConn->Execute(QStringLiteral("UPDATE CardData SET CardID = printf('%016X', CardNo), HolderNo = '0001', "
                                       "CardFlag = '1', CardStopUse = '0' WHERE CardNo <= ?"),
                        {cards});

    if (!fx.ConnectTcp(emu.TcpPort())) {
        std::fprintf(stderr, "TCP link did not open\n");
        return 1;
    }
    SendAll(fx, emu, "TCP", cards);
    // The fixture closes the TCP link first and makes sure the serial port is the one open.
    if (!fx.OpenSerial(emu.PtyPath())) {
        std::fprintf(stderr, "pseudo-terminal did not open\n");
        return 1;
    }
    SendAll(fx, emu, "pty", cards);

    // Import into free slots, over the pseudo-terminal.
    emu.Control(QStringLiteral("card clear"));
    FillDevice(emu, cards);
    Set(w, "edtCS", QStringLiteral("1"));
    Set(w, "edtCE", QString::number(cards));
    w->dbModule->adoConn->Execute(
        QStringLiteral("UPDATE CardData SET CardID = '0000000000000000', HolderNo = '', CardFlag = '0'"));
    const auto bareReads = [&] { return BareCpuMs(w, 0x8052, cards, [](int i) { return Selector(quint32(i)); }); };
    const double importBareBefore = bareReads();
    Run import;
    RunHandler(w, "btnImportCard", import);
    const double importBareAfter = bareReads();
    Report("import (pty)", cards, import, importBareBefore, importBareAfter, true);
    const int stored = w->dbModule->adoConn->Scalar(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID <> '0000000000000000'")).toInt();
    verdict.Require("import (pty): every card stored", stored == cards);

    // Export to CSV over the pseudo-terminal.
    Set(w, "edCardNoS", QStringLiteral("1"));
    Set(w, "edCardNoE", QString::number(cards));
    fx.dialogs.fileNames.enqueue(fx.WorkDir() + QStringLiteral("/CARD.CSV"));
    Run exported;
    RunHandler(w, "btnExportCard", exported);
    const double exportBareAfter = bareReads();
    Report("export to CSV (pty)", cards, exported, importBareAfter, exportBareAfter, false);
    return verdict.Finish("bench_cards");
}
