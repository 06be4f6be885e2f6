// Log download benchmark: the window's log download from the device emulator
// (its own process) over a pseudo-terminal into the local database.
//   1. 10,000 events into an empty IOData;
//   2. 10 more events (the next download reads only those);
//   3. a second device's 65,535 events with 1,000,000 rows already stored,
//      the stored rows one second apart up to the last new event, so that
//      every new event's date and time is also a stored row's and the
//      duplicate lookup finds candidates as it does in real use.
// For the large downloads: the program's own CPU time per event (the process
// CPU clock: the emulator's does not count; limit 0.1 ms), the longest
// stretch without event handling (limit 100 ms), and how much the peak
// resident memory rose over the download: memory stays flat in the number of
// events (the 65,535-event download may rise at most MemorySlackMb more than
// the 10,000-event one). The pauses the download makes on purpose cost no
// CPU time.
// Arguments: [events of the first download] [events of the last] [rows stored].
#include "app/module.h"
#include "bench_common.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "event_probe.h"
#include "link/device_link.h"
#include "support/emulator.h"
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

constexpr double OwnLimitMs = 0.1;        // own CPU time per event
constexpr double StretchLimitMs = 100.0;
constexpr double MemorySlackMb = 8.0;

bench::Verdict verdict;

qlonglong Scalar(TfrmModule* w, const QString& sql)
{
    QSqlQuery q(w->dbModule->adoConn->Database());
    q.exec(sql);
    return q.next() ? q.value(0).toLongLong() : -1;
}

struct Figures {
    double cpuPerEventMs = 0;
    double memoryRiseMb = 0;
};

double longestStretchMs = 0;   // of every download

Figures Download(const char* what, TfrmModule* w, int events)
{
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
    const bench::CpuClock cpu;
    w->findChild<QPushButton*>(QStringLiteral("btnDownloadLog"))->click();
    const double cpuMs = cpu.Ms();
    const double wallMs = double(t.nsecsElapsed()) / 1e6;
    probe.Stop();
    const double rise = bench::StatusMb("VmHWM") - rssBefore;
    std::printf("%s: %d events, %.0f ms wall, %.0f ms CPU; resident memory %.1f MB before, peak %.1f MB above it\n",
                what, events, wallMs, cpuMs, rssBefore, rise);
    probe.Print(what);
    longestStretchMs = qMax(longestStretchMs, probe.LongestMs());
    return {cpuMs / events, rise};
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
    const int firstEvents = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int lastEvents = argc > 2 ? std::atoi(argv[2]) : 65535;
    const qlonglong storedRows = argc > 3 ? std::atoll(argv[3]) : 1000000;
    bench::PrintLoad("at the start");

    Emulator first, second;
    if (!first.Start() || first.PtyPath().isEmpty() || !second.Start() || second.PtyPath().isEmpty()) {
        std::fprintf(stderr, "emulator did not start with a pseudo-terminal\n");
        return 1;
    }
    WindowFixture fx;
    fx.InstallLocalDatabase();
    TfrmModule* w = fx.Create();
    w->show();
    if (!fx.OpenSerial(first.PtyPath())) {
        std::fprintf(stderr, "could not open %s\n", qPrintable(first.PtyPath()));
        return 1;
    }

    first.Control(QStringLiteral("log events %1").arg(firstEvents));
    const Figures a = Download("first download (empty IOData)", w, firstEvents);
    first.Control(QStringLiteral("log events 10"));
    Download("second download", w, 10);
    const qlonglong afterTwo = Scalar(w, QStringLiteral("SELECT COUNT(*) FROM IOData"));
    verdict.Require("the first two downloads stored every event", afterTwo == firstEvents + 10);

    // The second device: registered by its download with the next number.
    const int deviceNo = int(Scalar(w, QStringLiteral("SELECT MAX(DeviceNo) FROM DeviceUnit"))) + 1;
    QSqlQuery door(w->dbModule->adoConn->Database());
    door.exec(QStringLiteral("SELECT DoorNo FROM IOData LIMIT 1"));
    door.next();
    // Its events start where the emulator starts an empty log, one second apart.
    const QDateTime start(QDate(2018, 6, 25), QTime(8, 0, 0), Qt::UTC);
    FillStoredRows(w, deviceNo, door.value(0).toString(), storedRows, start.addSecs(lastEvents - 1));
    const qlonglong before = Scalar(w, QStringLiteral("SELECT COUNT(*) FROM IOData"));
    if (!fx.OpenSerial(second.PtyPath())) {
        std::fprintf(stderr, "could not open %s\n", qPrintable(second.PtyPath()));
        return 1;
    }
    second.Control(QStringLiteral("log events %1").arg(lastEvents));
    const QString label = QStringLiteral("download with %1 rows stored").arg(before);
    const Figures b = Download(qPrintable(label), w, lastEvents);
    const qlonglong after = Scalar(w, QStringLiteral("SELECT COUNT(*) FROM IOData"));
    const qlonglong candidates = Scalar(
        w, QStringLiteral("SELECT COUNT(*) FROM IOData s JOIN IOData n ON n.IODate = s.IODate AND n.IOTime = s.IOTime "
                          "AND n.DeviceNo = %1 AND s.DeviceNo = %1 AND s.CardNo IS NULL AND n.DataNo > s.DataNo "
                          "AND s.HolderNo LIKE '00000000A5%'").arg(deviceNo));
    std::printf("rows stored: %lld (expected %lld); new events with a stored row at their date and time: %lld\n", after,
                before + lastEvents, candidates);

    std::printf("figures:\n");
    verdict.Check("10,000-event download: own CPU per event", a.cpuPerEventMs, OwnLimitMs, "ms");
    verdict.Check("65,535-event download: own CPU per event", b.cpuPerEventMs, OwnLimitMs, "ms");
    verdict.Check("longest stretch without events (every download)", longestStretchMs, StretchLimitMs, "ms");
    verdict.Check("memory rise, 65,535 events less 10,000 events", b.memoryRiseMb - a.memoryRiseMb, MemorySlackMb, "MB");
    verdict.Require("the last download stored every event", after == before + lastEvents);
    verdict.Require("the stored rows shared dates and times with the new events", candidates >= lastEvents / 2);
    return verdict.Finish("bench_log_download");
}
