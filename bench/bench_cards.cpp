// Card transfer benchmark against the device emulator: sending 1,000 cards
// over loopback TCP and over a pseudo-terminal, importing 10,000 cards and
// exporting 10,000 to CSV over the pseudo-terminal. Each figure is the
// program's own time per card: the handler's whole time less the same number
// of bare exchanges of the same command (the link's round trips) and the
// pauses the handler keeps on purpose (500 ms before sending). The import
// runs three times; the median of its own work is compared with its limit of
// 0.1 ms per card, and an event probe says how long the window went without
// handling events meanwhile.
// Arguments: [import count] [export count].
#include "app/long_task.h"
#include "app/module.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/panels/card_view_panel.h"
#include "link/device_link.h"
#include "event_probe.h"
#include "support/card_records.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double SendPauseMs = 500;
constexpr double ImportLimitMs = 0.1;   // own work per imported card

double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void Click(TfrmModule* w, const char* name) { w->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
void Set(TfrmModule* w, const char* name, const QString& text) { w->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text); }

QByteArray Selector(quint32 n)
{
    QByteArray s(8, '\0');
    s[0] = 1;
    s[1] = char(n >> 24), s[2] = char(n >> 16), s[3] = char(n >> 8), s[4] = char(n);
    return s;
}

// count bare exchanges of the command each handler sends once per card, under
// the same long-task guard the handlers hold (a command outside it also pays
// for locking and unlocking the window each time).
double BareMs(TfrmModule* w, quint16 command, int count, const std::function<QByteArray(int)>& request)
{
    LongTask busy(*w->Link, {w});
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= count; ++i) w->SendCommand(command, request(i));
    return Ms(t);
}

double Report(const char* what, int cards, double handlerMs, double bareMs, double pauseMs)
{
    const double own = (handlerMs - bareMs - pauseMs) / cards;
    std::printf("%-24s %6d cards: handler %9.1f ms, bare exchanges %9.1f ms, pauses %6.0f ms -> own work %.3f ms per card\n",
                what, cards, handlerMs, bareMs, pauseMs, own);
    return own;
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
    emu.Control(QStringLiteral("card clear"));
    QElapsedTimer t;
    t.start();
    Click(w, "btnSendCardData");
    const double handler = Ms(t);
    emu.Control(QStringLiteral("card clear"));
    // A write of the same size; the UID differs per card.
    QByteArray request(96, '\0');
    request[0] = 1;
    request[48] = 0x11;
    const double bare = BareMs(w, 0x8051, cards, [&](int i) {
        QByteArray r = request;
        r[12] = char(i), r[13] = char(i >> 8), r[14] = 0x5A;
        return r;
    });
    Report(qPrintable(QStringLiteral("send all (%1)").arg(QLatin1String(link))), cards, handler, bare, SendPauseMs);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int sendCount = 1000;
    const int importCount = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int exportCount = argc > 2 ? std::atoi(argv[2]) : 10000;

    Emulator emu;
    if (!emu.Start()) {
        std::fprintf(stderr, "emulator did not start\n");
        return 1;
    }
    WindowFixture fx;
    fx.InstallLocalDatabase();
    TfrmModule* w = fx.Create();
    w->show();

    // 1,000 assigned cards in the holder-card view.
    w->dbModule->adoConn->Execute(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                       "VALUES ('0001', 'Bench', '1', 1)"));
    w->dbModule->adoConn->Execute(QStringLiteral("UPDATE CardData SET CardID = printf('%016X', CardNo), HolderNo = '0001', "
                                       "CardFlag = '1', CardStopUse = '0' WHERE CardNo <= ?"),
                        {sendCount});

    if (!fx.ConnectTcp(emu.TcpPort())) {
        std::fprintf(stderr, "TCP link did not open\n");
        return 1;
    }
    SendAll(fx, emu, "TCP", sendCount);
    // The fixture closes the TCP link first and makes sure the serial port is the one open.
    if (!fx.OpenSerial(emu.PtyPath())) {
        std::fprintf(stderr, "pseudo-terminal did not open\n");
        return 1;
    }
    SendAll(fx, emu, "pty", sendCount);

    // Import into free slots, over the pseudo-terminal, with the event probe.
    // The bare exchanges are timed just before and just after each import and
    // averaged: the round trips of the pseudo-terminal drift by a third from
    // one run to the next, and bracketing the import cancels the drift. The
    // import runs three times into emptied slots; the median is its figure.
    emu.Control(QStringLiteral("card clear"));
    FillDevice(emu, importCount);
    Set(w, "edtCS", QStringLiteral("1"));
    Set(w, "edtCE", QString::number(importCount));
    const auto bare = [&] { return BareMs(w, 0x8052, importCount, [](int i) { return Selector(quint32(i)); }); };
    std::vector<double> owns;
    for (int round = 1; round <= 3; ++round) {
        w->dbModule->adoConn->Execute(
            QStringLiteral("UPDATE CardData SET CardID = '0000000000000000', HolderNo = '', CardFlag = '0'"));
        const double bareBefore = bare();
        EventProbe probe;
        probe.Start();
        QElapsedTimer t;
        t.start();
        Click(w, "btnImportCard");
        const double import = Ms(t);
        probe.Stop();
        const double bareAfter = bare();
        std::printf("%-24s round %d: bare exchanges before %.1f ms, after %.1f ms\n", "import (pty)", round,
                    bareBefore, bareAfter);
        owns.push_back(Report("import (pty)", importCount, import, (bareBefore + bareAfter) / 2, 0));
        probe.Print("import (pty)");
    }
    std::sort(owns.begin(), owns.end());
    const double own = owns[1];
    std::printf("%-24s own work %.3f ms per card (median of %.3f, %.3f, %.3f), limit %.3f ms, ratio %.2f\n",
                "import (pty)", own, owns[0], owns[1], owns[2], ImportLimitMs, own / ImportLimitMs);
    const int stored = w->dbModule->adoConn->Scalar(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID <> '0000000000000000'")).toInt();
    if (stored != qMin(importCount, 10000)) std::printf("  (only %d cards stored)\n", stored);

    // Export to CSV over the pseudo-terminal.
    emu.Control(QStringLiteral("card clear"));
    FillDevice(emu, exportCount);
    Set(w, "edCardNoS", QStringLiteral("1"));
    Set(w, "edCardNoE", QString::number(exportCount));
    fx.dialogs.fileNames.enqueue(fx.WorkDir() + QStringLiteral("/CARD.CSV"));
    QElapsedTimer t;
    t.start();
    Click(w, "btnExportCard");
    const double exportMs = Ms(t);
    const double exportBare = BareMs(w, 0x8052, exportCount, [](int i) { return Selector(quint32(i)); });
    Report("export to CSV (pty)", exportCount, exportMs, exportBare, 0);
    return 0;
}
