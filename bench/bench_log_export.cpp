// Database log export benchmark: 1,000,000 stored events (a tenth of them of
// known cards with holders) written to a CSV file through the window's
// Export Logs(.csv) button, every row by index, against the sqlite3 shell
// writing the same query to a file (run before and after the window, the
// faster run counts). Prints the times and their ratio to the limit of 1.5,
// the process's peak memory during the export against 80 MB, and the event
// probe's longest stretch without events against 100 ms; exits non-zero when
// any of them misses.
#include "app/module.h"
#include "bench_common.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/repo/io_log.h"
#include "event_probe.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <cstdio>

namespace {

// The process's peak resident memory since the last reset, in MB.
double PeakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Resets the peak to the memory in use now; false where the kernel does not allow it.
bool ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

qint64 CountLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    qint64 n = 0;
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(1 << 20);
        n += chunk.count('\n');
    }
    return n;
}

// The sqlite3 shell writing the export's query to a file; milliseconds, or -1.
double ShellExport(const QString& db, const QString& out)
{
    QProcess shell;
    shell.setStandardOutputFile(out);
    QElapsedTimer t;
    t.start();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), db, delk::repo::IoExportSql(delk::Engine::SQLite, false)});
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    bench::PrintLoad("at the start");

    WindowFixture fx;
    fx.InstallLocalDatabase();
    TfrmModule* w = fx.Create();
    w->show();
    TConnection& db = *w->dbModule->adoConn;
    const QString dbPath = fx.WorkDir() + QStringLiteral("/DELKDB.mdb");

    // 1000 holders on the first 1000 card slots; every tenth event is one of
    // their cards, the others unknown cards; three years of events.
    QElapsedTimer fill;
    fill.start();
    db.Execute(QStringLiteral("BEGIN"));
    db.Execute(QStringLiteral("UPDATE CardData SET CardID = printf('%016X', CardNo), HolderNo = printf('H%04d', CardNo) "
                              "WHERE CardNo <= 1000"));
    db.Execute(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                              "SELECT i + 1 FROM n WHERE i < 1000) SELECT printf('H%04d', i), printf('Holder %d', i) FROM n"));
    db.Execute(QStringLiteral(
                   "INSERT INTO IOData (DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, IOStatus, Shown) "
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "SELECT 1, '1', CASE WHEN i % 10 = 0 THEN i / 10 % 1000 + 1 END, "
                   "CASE WHEN i % 10 = 0 THEN printf('H%04d', i / 10 % 1000 + 1) ELSE printf('%016X', 4096 + i % 5000) END, "
                   "strftime('%Y/%m/%d ', '2016-01-01', '+' || (i / 900) || ' days'), "
                   "printf('%02d:%02d:%02d', i / 3600 % 24, i / 60 % 60, i % 60), printf('%04d', i % 20), 1 FROM n")
                   .arg(rows));
    db.Execute(QStringLiteral("COMMIT"));
    std::printf("%d events stored in %.1f s\n", rows, double(fill.elapsed()) / 1000.0);

    const QString shellOut = fx.WorkDir() + QStringLiteral("/shell.csv");
    const double shellBefore = ShellExport(dbPath, shellOut);

    w->findChild<QLineEdit*>(QStringLiteral("edLogGetIndexS"))->setText(QStringLiteral("1"));
    w->findChild<QLineEdit*>(QStringLiteral("edLogGetIndexE"))->setText(QStringLiteral("99999999"));
    const QString out = fx.WorkDir() + QStringLiteral("/DELKLOG.CSV");
    fx.dialogs.fileNames.enqueue(out);
    const bool peakReset = ResetPeak();
    const double peakBefore = PeakMb();
    EventProbe probe;
    probe.Start();
    QElapsedTimer t;
    t.start();
    w->findChild<QPushButton*>(QStringLiteral("brnSaveLog"))->click();
    const double windowMs = double(t.nsecsElapsed()) / 1e6;
    probe.Stop();
    const double peak = PeakMb();

    const double shellAfter = ShellExport(dbPath, shellOut);
    const double shellMs = shellBefore < 0 ? shellAfter : shellAfter < 0 ? shellBefore : std::min(shellBefore, shellAfter);
    const qint64 lines = CountLines(out);

    std::printf("window export: %lld lines in %.0f ms (%.2f us per row)\n", lines, windowMs, windowMs * 1000.0 / rows);
    std::printf("sqlite3 shell, same query to a file: %.0f ms (runs %.0f and %.0f ms)\n", shellMs, shellBefore, shellAfter);
    std::printf("time ratio %.2f (limit 1.5, ratio to the limit %.2f)\n", windowMs / shellMs, windowMs / shellMs / 1.5);
    std::printf("peak memory during the export %.0f MB (in use before it %.0f MB%s; limit 80 MB, ratio %.2f)\n", peak,
                peakBefore, peakReset ? "" : ", peak not reset: the whole run's", peak / 80.0);
    probe.Print("export");
    std::printf("figures:\n");
    bench::Verdict verdict;
    verdict.Require("the sqlite3 shell ran (the limit)", shellMs > 0);
    if (shellMs > 0) verdict.Check("export time over the sqlite3 shell's", windowMs / shellMs, 1.5, "x");
    verdict.Check("peak memory during the export", peak, 80, "MB");
    verdict.Check("longest stretch without events", probe.LongestMs(), 100, "ms");
    verdict.Require("every row exported, no box", lines == rows + 1 && fx.dialogs.boxes.isEmpty());
    return verdict.Finish("bench_log_export");
}
