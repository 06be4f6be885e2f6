// The template upload through its button ("Upload Template to Devices") as
// the user runs it: the fingerprint panel's view of the rows to send, the
// reader cleared, every template written and marked as finished, then the
// card data sent. Against an emulated reader (its own process) over a
// pseudo-terminal, on a local database with 1,000 holders, each with a card,
// and 1,000, 3,000 and 10,000 templates among them (the largest may be given).
// At each size: the longest stretch the window went without handling events
// (limit 100 ms) and the peak memory the click added (the peak resident size
// over the resident size before it, freed memory handed back first). What
// the upload holds must not grow with the templates: the peak at the largest
// size at most 8 MB above the peak at 1,000. The reader's prescribed pauses
// are not waited; the card sending's are.
//
//   bench_template_upload [largest]    (default 10000)
#include "app/module.h"
#include "bench_common.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/fingerprints/finger_data_handlers.h"
#include "db/fingerprints/finger_data_panel.h"
#include "db/repo/cards.h"
#include "devices/reader/fingerprint_protocol.h"
#include "event_probe.h"
#include "link/device_link.h"
#include "support/emulator.h"
#include "support/finger_records.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <malloc.h>
#include <vector>

using namespace delk;

namespace {

constexpr int Holders = 1000;
constexpr double StretchLimitMs = 100;
constexpr double GrowthLimitMb = 8;

QString Uid(int holder) { return QStringLiteral("%1").arg(0xC0000 + holder, 16, 16, QLatin1Char('0')).toUpper(); }

// Holders 1..Holders in department 1, holder i with a card in slot i.
void AddHolders(TConnection& conn)
{
    InTransaction(conn, [&] {
        conn.Execute(QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('1', 'Stores')"));
        RepeatedStatement holder(conn, QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                                      "VALUES (?, ?, '1', 1)"));
        RepeatedStatement card(conn, QStringLiteral("UPDATE CardData SET CardID = ?, HolderNo = ?, CardFlag = '1' WHERE CardNo = ?"));
        for (int i = 1; i <= Holders; ++i) {
            holder.Run({QString::number(i), QStringLiteral("Holder %1").arg(i)});
            card.Run({Uid(i), QString::number(i), i});
        }
    });
}

// Templates 1..count, each selected, template n of holder (n - 1) % Holders + 1.
void SetTemplates(TConnection& conn, int count)
{
    InTransaction(conn, [&] {
        conn.Execute(QStringLiteral("DELETE FROM FingerDataV2"));
        RepeatedStatement insert(conn, QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, FingerTemplate, "
                                                      "DuressFinger, Selected, Finished) VALUES (?, ?, ?, ?, '0', 1, 0)"));
        for (int n = 1; n <= count; ++n) {
            const int holder = (n - 1) % Holders + 1;
            const QByteArray record = FingerRecord(quint32(n), Uid(holder).toLatin1().constData(), false);
            insert.Run({n, QString::number(holder), Uid(holder), QString::fromLatin1(record.mid(16).toHex().toUpper())});
        }
    });
}

struct Upload {
    double wallMs = 0, cpuMs = 0, peakMb = 0, longestMs = 0;
    int written = 0, readerHolds = 0, cardsHeld = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int largest = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    std::vector<int> sizes{1000, 3000};
    if (largest > 3000) sizes.push_back(largest);

    Emulator a;
    if (!a.Start()) return std::fprintf(stderr, "emulator did not start\n"), 1;
    WindowFixture fx;
    fx.InstallLocalDatabase();
    TfrmModule* w = fx.Create();
    w->show();
    TConnection& conn = *w->dbModule->adoConn;
    repo::FillMissingCardSlots(conn);
    AddHolders(conn);
    if (!fx.OpenSerial(a.PtyPath()) || !w->Link->ComOpen()) return std::fprintf(stderr, "pty did not open\n"), 1;

    TFingerDataPanel* panel = w->pnlFingerData;
    panel->handlers->pauses = {0, 0, 0, 0, 0, 0};
    panel->edtFingerTimer->setText(QStringLiteral("1000"));
    // The panel open, "All" chosen and the window drawn, as the user has them
    // who clicks the button.
    panel->btnFingerData->click();
    panel->cmbFingerDept->setCurrentIndex(0);
    QTest::qWaitForWindowExposed(w);
    QTest::qWait(200);

    bench::PrintLoad("at the start");
    bench::Verdict verdict;
    std::vector<Upload> results;
    for (const int count : sizes) {
        SetTemplates(conn, count);
        malloc_trim(0);
        bench::ResetPeakMemory();
        const double before = bench::StatusMb("VmRSS");
        EventProbe probe;
        // Where the upload was: the template it was writing, or the card sending after it.
        probe.SetLabel([&] { return "template " + QByteArray::number(panel->prbFingerCount->value()); });
        Upload u;
        QElapsedTimer t;
        probe.Start();
        t.start();
        const bench::CpuClock cpu;
        panel->btnDBtoDevice->click();
        u.cpuMs = cpu.Ms();
        u.wallMs = double(t.nsecsElapsed()) / 1e6;
        probe.Stop();
        u.peakMb = bench::StatusMb("VmHWM") - before;
        u.longestMs = probe.LongestMs();
        u.written = panel->handlers->lastResult.stored;
        u.readerHolds = a.Control(QStringLiteral("finger count")).mid(3).toInt();
        u.cardsHeld = a.Control(QStringLiteral("card count")).mid(3).toInt();
        std::printf("upload of %d templates (button, pty): %.0f ms wall, %.0f ms CPU, %d written, the reader holds %d "
                    "templates and %d cards; peak memory +%.1f MB\n",
                    count, u.wallMs, u.cpuMs, u.written, u.readerHolds, u.cardsHeld, u.peakMb);
        probe.Print("upload");
        for (const auto& box : fx.dialogs.boxes) std::printf("  box: %s\n", qPrintable(box.text));
        fx.dialogs.boxes.clear();
        results.push_back(u);
    }

    std::printf("figures:\n");
    for (size_t i = 0; i < sizes.size(); ++i) {
        const QByteArray what = QByteArray::number(sizes[i]) + " templates: ";
        verdict.Check((what + "longest stretch without events").constData(), results[i].longestMs, StretchLimitMs, "ms");
        verdict.Require((what + "every template written and every card sent").constData(),
                        results[i].written == sizes[i] && results[i].readerHolds == sizes[i] && results[i].cardsHeld == Holders);
    }
    verdict.Check((QByteArray::number(sizes.back()) + " templates: peak memory over that of 1000").constData(),
                  results.back().peakMb - results.front().peakMb, GrowthLimitMb, "MB");
    return verdict.Finish("bench_template_upload");
}
