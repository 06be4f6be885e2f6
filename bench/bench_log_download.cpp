// Log download benchmark: the first download of a 10,000-event controller log
// from the emulator over the pseudo-terminal into the local database, then a
// second download after 10 new events. For each: the total time, the round
// trips, the time spent in the link (from request to reply, measured around
// every command), the prescribed pauses, and what is left per event: the
// program's own work, database included.
#include "app/module.h"
#include "db/dataset.h"
#include "db/logs/log_state.h"
#include "link/device_link.h"
#include "support/emulator.h"
#include "support/panels.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlQuery>
#include <cstdio>

namespace {

// The pauses the download makes on purpose: 100 ms before the total is read,
// 1000 ms after it, 100 ms at the end.
constexpr double PausesMs = 1200.0;

struct LinkClock {
    QElapsedTimer t;
    qint64 ns = 0;
};

int Requests(Emulator& emu) { return emu.Control(QStringLiteral("requests")).mid(3).toInt(); }

void Run(const char* what, TfrmModule* w, Emulator& emu, LinkClock& clock, int events)
{
    const int requests = Requests(emu);
    clock.ns = 0;
    QElapsedTimer t;
    t.start();
    w->findChild<QPushButton*>(QStringLiteral("btnDownloadLog"))->click();
    const double totalMs = double(t.nsecsElapsed()) / 1e6;
    const double linkMs = double(clock.ns) / 1e6;
    const int trips = Requests(emu) - requests;
    const double ownMs = totalMs - linkMs - PausesMs;
    std::printf("%s: %d events, %d round trips, total %.0f ms, link %.0f ms (%.3f ms per round trip), pauses %.0f ms,\n"
                "  own work %.0f ms = %.3f ms per event\n",
                what, events, trips, totalMs, linkMs, linkMs / qMax(trips, 1), PausesMs, ownMs, ownMs / events);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int events = argc > 1 ? std::atoi(argv[1]) : 10000;

    Emulator emu;
    if (!emu.Start() || emu.PtyPath().isEmpty()) {
        std::fprintf(stderr, "emulator did not start with a pseudo-terminal\n");
        return 1;
    }
    WindowFixture fx;
    fx.InstallLocalDatabase();
    TfrmModule* w = fx.Create();
    w->show();
    if (!fx.OpenSerial(emu.PtyPath())) {
        std::fprintf(stderr, "could not open %s\n", qPrintable(emu.PtyPath()));
        return 1;
    }

    // Time every command from its start to its end, around the window's own display.
    LinkClock clock;
    delk::LinkView& view = w->Link->view;
    auto started = view.waitStarted;
    auto ended = view.waitEnded;
    view.waitStarted = [&clock, started](int ms) {
        clock.t.start();
        if (started) started(ms);
    };
    view.waitEnded = [&clock, ended](int ms) {
        if (ended) ended(ms);
        clock.ns += clock.t.nsecsElapsed();
    };

    emu.Control(QStringLiteral("log events %1").arg(events));
    Run("first download", w, emu, clock, events);
    emu.Control(QStringLiteral("log events 10"));
    Run("second download", w, emu, clock, 10);

    QSqlQuery q(w->dbModule->adoConn->Database());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM IOData"));
    q.next();
    std::printf("rows stored: %d (expected %d)\n", q.value(0).toInt(), events + 10);
    return q.value(0).toInt() == events + 10 ? 0 : 1;
}
