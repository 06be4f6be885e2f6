// Log download benchmark: the first download of a 10,000-event controller log
// from the emulator over the pseudo-terminal into the local database, then a
// second download after 10 new events, then a download of 10,000 new events
// with 1,000,000 rows already stored in IOData. For each: the total time, the
// round trips, the time spent in the link (from request to reply, measured
// around every command), the prescribed pauses, and what is left per event:
// the program's own work, database included. An event probe says how long
// the window went without handling events during each large download.
// Limits: own work per event on the empty table 0.15 ms; with 1,000,000 rows
// stored at most 1.2 times the empty table's figure; no stretch of more than
// 100 ms without handling events.
// Arguments: [events per download] [rows stored before the last download].
#include "app/module.h"
#include "db/dataset.h"
#include "db/logs/log_state.h"
#include "event_probe.h"
#include "link/device_link.h"
#include "support/emulator.h"
#include "support/panels.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>

namespace {

// The pauses the download makes on purpose: 100 ms before the total is read,
// 1000 ms after it, 100 ms at the end.
constexpr double PausesMs = 1200.0;
constexpr double EmptyLimitMs = 0.15;   // own work per event, empty IOData
constexpr double StoredRatioLimit = 1.2;   // the same with the rows stored, against the empty figure
constexpr double StretchLimitMs = 100.0;

struct LinkClock {
    QElapsedTimer t;
    qint64 ns = 0;
};

int Requests(Emulator& emu) { return emu.Control(QStringLiteral("requests")).mid(3).toInt(); }

qlonglong Scalar(TfrmModule* w, const QString& sql)
{
    QSqlQuery q(w->dbModule->adoConn->Database());
    q.exec(sql);
    return q.next() ? q.value(0).toLongLong() : -1;
}

struct Figures {
    double perEventMs = 0;
    double longestStretchMs = 0;
};

Figures Run(const char* what, TfrmModule* w, Emulator& emu, LinkClock& clock, int events)
{
    const int requests = Requests(emu);
    clock.ns = 0;
    EventProbe probe;
    probe.Start();
    QElapsedTimer t;
    t.start();
    w->findChild<QPushButton*>(QStringLiteral("btnDownloadLog"))->click();
    const double totalMs = double(t.nsecsElapsed()) / 1e6;
    probe.Stop();
    const double linkMs = double(clock.ns) / 1e6;
    const int trips = Requests(emu) - requests;
    const double ownMs = totalMs - linkMs - PausesMs;
    std::printf("%s: %d events, %d round trips, total %.0f ms, link %.0f ms (%.3f ms per round trip), pauses %.0f ms,\n"
                "  own work %.0f ms = %.3f ms per event\n",
                what, events, trips, totalMs, linkMs, linkMs / qMax(trips, 1), PausesMs, ownMs, ownMs / events);
    probe.Print(what);
    return {ownMs / events, probe.LongestMs()};
}

// Older events of the device in IOData up to `rows` rows, in one transaction
// of bound inserts: one every 31 seconds backwards from the day before the
// emulator's log starts, so every time of day comes up again and again. All
// the stored events count as shown (the I/O monitor then lists the new ones,
// as after the first download). Returns the time per row in microseconds.
double FillStoredRows(TfrmModule* w, int deviceNo, const QString& doorNo, qlonglong rows)
{
    QSqlDatabase db = w->dbModule->adoConn->Database();
    const qlonglong have = Scalar(w, QStringLiteral("SELECT COUNT(*) FROM IOData"));
    QElapsedTimer t;
    t.start();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO IOData (DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, IOStatus, Shown) "
                             "VALUES (?, ?, NULL, ?, ?, ?, '0001', 1)"));
    QDateTime when(QDate(2018, 6, 24), QTime(23, 59, 59), Qt::UTC);
    qlonglong added = 0;
    for (qlonglong n = have; n < rows; ++n, ++added, when = when.addSecs(-31)) {
        q.bindValue(0, deviceNo);
        q.bindValue(1, doorNo);
        q.bindValue(2, QStringLiteral("00000000A5%1").arg(n % 4096, 6, 16, QLatin1Char('0')).toUpper());
        q.bindValue(3, when.toString(QStringLiteral("yyyy/MM/dd ")));
        q.bindValue(4, when.toString(QStringLiteral("HH:mm:ss")));
        if (!q.exec()) {
            std::fprintf(stderr, "filling IOData failed\n");
            std::exit(1);
        }
    }
    db.commit();
    const double perRowUs = added ? double(t.nsecsElapsed()) / 1e3 / double(added) : 0;
    std::printf("filled IOData with %lld rows in one transaction of bound inserts: %.2f us per row\n", added, perRowUs);
    QSqlQuery(db).exec(QStringLiteral("UPDATE IOData SET Shown = 1"));
    return perRowUs;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int events = argc > 1 ? std::atoi(argv[1]) : 10000;
    const qlonglong storedRows = argc > 2 ? std::atoll(argv[2]) : 1000000;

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
    const Figures empty = Run("first download (empty IOData)", w, emu, clock, events);
    std::printf("  own work per event %.3f ms, limit %.2f ms, ratio %.2f\n", empty.perEventMs, EmptyLimitMs,
                empty.perEventMs / EmptyLimitMs);
    emu.Control(QStringLiteral("log events 10"));
    Run("second download", w, emu, clock, 10);
    const qlonglong afterTwo = Scalar(w, QStringLiteral("SELECT COUNT(*) FROM IOData"));
    if (afterTwo != events + 10) {
        std::printf("rows stored: %lld (expected %d)\n", afterTwo, events + 10);
        return 1;
    }

    // The same download with the rows of a long history already stored.
    const int deviceNo = int(Scalar(w, QStringLiteral("SELECT MIN(DeviceNo) FROM IOData")));
    QSqlQuery door(w->dbModule->adoConn->Database());
    door.exec(QStringLiteral("SELECT DoorNo FROM IOData LIMIT 1"));
    door.next();
    FillStoredRows(w, deviceNo, door.value(0).toString(), storedRows);
    const qlonglong before = Scalar(w, QStringLiteral("SELECT COUNT(*) FROM IOData"));
    emu.Control(QStringLiteral("log events %1").arg(events));
    const QString label = QStringLiteral("download with %1 rows stored").arg(before);
    const Figures stored = Run(qPrintable(label), w, emu, clock, events);
    std::printf("  own work per event %.3f ms = %.2f times the empty table's, limit %.1f, ratio %.2f\n",
                stored.perEventMs, stored.perEventMs / empty.perEventMs, StoredRatioLimit,
                stored.perEventMs / empty.perEventMs / StoredRatioLimit);
    const double longest = qMax(empty.longestStretchMs, stored.longestStretchMs);
    std::printf("longest stretch without events %.0f ms, limit %.0f ms, ratio %.2f\n", longest, StretchLimitMs,
                longest / StretchLimitMs);

    const qlonglong after = Scalar(w, QStringLiteral("SELECT COUNT(*) FROM IOData"));
    std::printf("rows stored: %lld (expected %lld)\n", after, before + events);
    return after == before + events ? 0 : 1;
}
