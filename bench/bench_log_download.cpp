// Log download benchmark: the window's log download from the device emulator
// (its own process) over a pseudo-terminal into the local database, at three
// sizes, each from a device of its own:
//   1. 1,000 events into an empty IOData;
//   2. 10,000 events (then 10 more: the next download reads only those);
//   3. a third device's 65,535 events (the most a log holds) with 1,000,000
//      rows already stored, the stored rows one second apart up to the last
//      new event, so that every new event's date and time is also a stored
//      row's and the duplicate lookup finds candidates as it does in real use.
// For each: the program's whole CPU time per event (the process CPU clock:
// the emulator's does not count) against a minimal client
// (bench/minimal_client.h) that sends the same requests again to the same
// emulator just after the download (limit twice the client's CPU time per
// event), the longest stretch without event handling (limit 100 ms), and how
// much the peak resident memory rose over the download: memory stays flat in
// the number of events (the 65,535-event download may rise at most
// MemorySlackMb more than the 10,000-event one). The pauses the download
// makes on purpose cost no CPU time. The disk is slow: every sync of the
// database takes SlowSyncMs more (tests/support/sync_watch.h), as on a disk
// busy with other work, and no download may ask for one on the window's
// thread.
// Arguments: [events of the first download] [of the second] [of the last] [rows stored].
#include "app/module.h"
#include "bench_common.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "event_probe.h"
#include "minimal_client.h"
#include "link/device_link.h"
#include "support/emulator.h"
#include "support/sync_watch.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <cstdio>

namespace {

constexpr double StretchLimitMs = 100.0;
constexpr double MemorySlackMb = 8.0;
constexpr int SlowSyncMs = 250;

bench::Verdict verdict;

qlonglong Scalar(TfrmModule* w, const QString& sql)
{
    QSqlQuery q(w->dbModule->adoConn->Database());
    q.exec(sql);
    return q.next() ? q.value(0).toLongLong() : -1;
}

struct Figures {
    double memoryRiseMb = 0;
};

double longestStretchMs = 0;   // of every download

// A download, then the same requests from the minimal client.
Figures Download(const char* what, WindowFixture& fx, Emulator& emu, int events, bool target = true)
{
    TfrmModule* w = fx.Window();
    const double rssBefore = bench::StatusMb("VmRSS");
    bench::ResetPeakMemory();
    EventProbe probe;
    // The long stretches are printed with what the window showed at their
    // start and end: the index read last, whether the download still holds
    // the window, and the monitor's rows.
    const auto* bar = w->findChild<QProgressBar*>(QStringLiteral("prgLog"));
    const auto* index = w->findChild<QLineEdit*>(QStringLiteral("edLogGetIndex"));
    const auto* grid = w->findChild<QTableView*>(QStringLiteral("dbgIOMonitor"));
    probe.SetLabel([=] {
        return QStringLiteral("index %1 of %2, %3, monitor %4 rows")
            .arg(index->text())
            .arg(bar->maximum())
            .arg(w->isEnabled() ? QStringLiteral("window free") : QStringLiteral("window held"))
            .arg(grid->model() ? grid->model()->rowCount() : 0)
            .toUtf8();
    });
    probe.Start();
    QElapsedTimer t;
    t.start();
    bench::ExchangeRecorder recorder(*w->Link);
    SyncWatch::Reset();
    const bench::CpuClock cpu;
    w->findChild<QPushButton*>(QStringLiteral("btnDownloadLog"))->click();
    const double cpuMs = cpu.Ms();
    const double wallMs = double(t.nsecsElapsed()) / 1e6;
    probe.Stop();
    const double rise = bench::StatusMb("VmHWM") - rssBefore;
    const int windowSyncs = SyncWatch::WindowSyncs();
    std::printf("%s: syncs of the database on the window's thread %d, on others %d (each %d ms)\n", what, windowSyncs,
                SyncWatch::OtherSyncs(), SlowSyncMs);
    verdict.Require((QByteArray(what) + ": no sync of the database on the window's thread").constData(), windowSyncs == 0);
    std::printf("%s: %d events, %.0f ms wall, %.0f ms CPU; resident memory %.1f MB before, peak %.1f MB above it\n",
                what, events, wallMs, cpuMs, rssBefore, rise);
    probe.Print(what);
    longestStretchMs = qMax(longestStretchMs, probe.LongestMs());
    const std::vector<QByteArray> frames = std::move(recorder.frames);
    int answered = 0;
    const double clientMs = bench::ReplayOnClient(fx, emu, false, frames, &answered);
    if (target)
        bench::CheckAgainstClient(verdict, QByteArray(what), events, cpuMs, clientMs, answered, int(frames.size()));
    return {rise};
}

// Stored events of device deviceNo up to `rows` rows in IOData, one second
// apart backwards from `last`, of cards in no slot (CardNo NULL, the UID as
// holder number and card id) that no new event has: each is a candidate of the duplicate lookup for
// a new event at its date and time, and none is its duplicate.
void FillStoredRows(TfrmModule* w, int deviceNo, const QString& doorNo, qlonglong rows, const QDateTime& last)
{
    QSqlDatabase db = w->dbModule->adoConn->Database();
    const qlonglong have = Scalar(w, QStringLiteral("SELECT COUNT(*) FROM IOData"));
    QElapsedTimer t;
    t.start();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO IOData (DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, IOStatus, Shown, "
                             "CardID) VALUES (?, ?, NULL, ?, ?, ?, '0001', 1, ?)"));
    QDateTime when = last;
    qlonglong added = 0;
    for (qlonglong n = have; n < rows; ++n, ++added, when = when.addSecs(-1)) {
        q.bindValue(0, deviceNo);
        q.bindValue(1, doorNo);
        const QString uid = QStringLiteral("00000000A5%1").arg(n % 4096, 6, 16, QLatin1Char('0')).toUpper();
        q.bindValue(2, uid);
        q.bindValue(5, uid);
        q.bindValue(3, when.toString(QStringLiteral("yyyy/MM/dd ")));
        q.bindValue(4, when.toString(QStringLiteral("HH:mm:ss")));
        if (!q.exec()) {
            std::fprintf(stderr, "filling IOData failed\n");
            std::exit(1);
        }
    }
    db.commit();
    std::printf("stored %lld rows of device %d (one second apart up to %s) in %.1f s\n", added, deviceNo,
                qPrintable(last.toString(Qt::ISODate)), double(t.elapsed()) / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int smallEvents = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int firstEvents = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int lastEvents = argc > 3 ? std::atoi(argv[3]) : 65535;
    const qlonglong storedRows = argc > 4 ? std::atoll(argv[4]) : 1000000;
    bench::PrintLoad("at the start");
    SyncWatch::Install();
    SyncWatch::SetDelayMs(SlowSyncMs);

    Emulator small, first, second;
    if (!small.Start() || small.PtyPath().isEmpty() || !first.Start() || first.PtyPath().isEmpty() || !second.Start() ||
        second.PtyPath().isEmpty()) {
        std::fprintf(stderr, "emulator did not start with a pseudo-terminal\n");
        return 1;
    }
    WindowFixture fx;
    fx.InstallLocalDatabase();
    TfrmModule* w = fx.Create();
    w->show();
    const auto open = [&](Emulator& emu) {
        if (fx.OpenSerial(emu.PtyPath())) return;
        std::fprintf(stderr, "could not open %s\n", qPrintable(emu.PtyPath()));
        std::exit(1);
    };

    open(small);
    small.Control(QStringLiteral("log events %1").arg(smallEvents));
    Download("1,000-event download (empty IOData)", fx, small, smallEvents);
    open(first);
    first.Control(QStringLiteral("log events %1").arg(firstEvents));
    const Figures a = Download("10,000-event download", fx, first, firstEvents);
    first.Control(QStringLiteral("log events 10"));
    Download("10 more events", fx, first, 10, false);
    const qlonglong afterThree = Scalar(w, QStringLiteral("SELECT COUNT(*) FROM IOData"));
    verdict.Require("the first three downloads stored every event", afterThree == smallEvents + firstEvents + 10);

    // The third device: registered by its download with the next number.
    const int deviceNo = int(Scalar(w, QStringLiteral("SELECT MAX(DeviceNo) FROM DeviceUnit"))) + 1;
    QSqlQuery door(w->dbModule->adoConn->Database());
    door.exec(QStringLiteral("SELECT DoorNo FROM IOData LIMIT 1"));
    door.next();
    // Its events start where the emulator starts an empty log, one second apart.
    const QDateTime start(QDate(2018, 6, 25), QTime(8, 0, 0), Qt::UTC);
    FillStoredRows(w, deviceNo, door.value(0).toString(), storedRows, start.addSecs(lastEvents - 1));
    const qlonglong before = Scalar(w, QStringLiteral("SELECT COUNT(*) FROM IOData"));
    open(second);
    second.Control(QStringLiteral("log events %1").arg(lastEvents));
    const QString label = QStringLiteral("65,535-event download with %1 rows stored").arg(before);
    const Figures b = Download(qPrintable(label), fx, second, lastEvents);
    const qlonglong after = Scalar(w, QStringLiteral("SELECT COUNT(*) FROM IOData"));
    const qlonglong candidates = Scalar(
        w, QStringLiteral("SELECT COUNT(*) FROM IOData s JOIN IOData n ON n.IODate = s.IODate AND n.IOTime = s.IOTime "
                          "AND n.DeviceNo = %1 AND s.DeviceNo = %1 AND s.CardNo IS NULL AND n.DataNo > s.DataNo "
                          "AND s.HolderNo LIKE '00000000A5%'").arg(deviceNo));
    std::printf("rows stored: %lld (expected %lld); new events with a stored row at their date and time: %lld\n", after,
                before + lastEvents, candidates);

    std::printf("figures:\n");
    verdict.Check("longest stretch without events (every download)", longestStretchMs, StretchLimitMs, "ms");
    verdict.Check("memory rise, 65,535 events less 10,000 events", b.memoryRiseMb - a.memoryRiseMb, MemorySlackMb, "MB");
    verdict.Require("the last download stored every event", after == before + lastEvents);
    verdict.Require("the stored rows shared dates and times with the new events", candidates >= lastEvents / 2);
    return verdict.Finish("bench_log_download");
}
