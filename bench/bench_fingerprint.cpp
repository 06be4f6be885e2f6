// Templates through the database: 3,000 template records from one emulated
// reader into a working database (SQLite file) and back out to a second
// reader, over pseudo-terminals. Reports the time per template beyond the
// link's exchanges (the prescribed pauses between steps are counted, not
// waited).
#include "db/fingerprints/finger_transfer.h"
#include "db/repo/cards.h"
#include "db/repo/fingerprints.h"
#include "db/dataset.h"
#include "link/device_link.h"
#include "support/emulator.h"
#include "support/working_db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace delk;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 3000;
    Emulator a, b;
    if (!a.Start() || !b.Start()) return std::fprintf(stderr, "emulator did not start\n"), 1;
    // Each template on its own card, so every one gets a slot and a holder.
    for (int n = 1; n <= count; ++n) {
        TemplateEntry e;
        e.finger = quint32(n);
        e.uid = QStringLiteral("%1").arg(0xB0000 + n, 16, 16, QLatin1Char('0')).toUpper();
        e.templateText = QString(1008, QLatin1Char('A'));
        a.Control(QStringLiteral("finger put %1 %2").arg(n).arg(QString::fromLatin1(BuildTemplateRecord(e)->toHex())));
    }

    WorkingDatabase db(false);
    repo::FillMissingCardSlots(db.conn);
    DeviceLink la, lb;
    if (!la.OpenSerial(a.PtyPath(), QStringLiteral("115200,N,8,1")) || !lb.OpenSerial(b.PtyPath(), QStringLiteral("115200,N,8,1")))
        return std::fprintf(stderr, "pty did not open\n"), 1;

    const auto report = [count](const char* what, qint64 totalNs, const FingerTransferResult& r) {
        const double own = double(totalNs - r.linkNs) / count / 1e6;
        std::printf("%-18s %d templates: total %.0f ms, link %.0f ms (%.3f ms each), prescribed pauses %lld ms "
                    "(not waited), our own work %.3f ms per template\n",
                    what, r.stored, totalNs / 1e6, r.linkNs / 1e6, r.linkNs / 1e6 / count, (long long)r.pauseMs, own);
        return own;
    };
    QElapsedTimer t;
    t.start();
    const FingerTransferResult in = CopyTemplatesToDatabase(la, db.conn, 1, count, 1000, {});
    const double ownIn = report("reader -> database", t.nsecsElapsed(), in);

    TDataSet q(&db.conn, "adoTemp");
    t.restart();
    repo::OpenTemplatesToSend(q, QStringLiteral("All"));
    const QList<TemplateToSend> rows = TemplatesFromQuery(q);
    const FingerTransferResult out = CopyTemplatesToDevice(lb, db.conn, rows, 1000, {});
    const double ownOut = report("database -> reader", t.nsecsElapsed(), out);
    std::printf("round trip: %.3f ms of our own work per template (target < 2 ms)\n", ownIn + ownOut);
    return in.stored == count && out.stored == count ? 0 : 1;
}
