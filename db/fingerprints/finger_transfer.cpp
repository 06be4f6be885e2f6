#include "db/fingerprints/finger_transfer.h"

#include "db/dataset.h"
#include "db/query_support.h"
#include "db/repo/fingerprints.h"
#include "link/device_link.h"
#include "platform/errors.h"

#include <QElapsedTimer>

namespace delk {

namespace {

class Transfer {
public:
    Transfer(DeviceLink& link, const FingerTransferHooks& hooks, FingerTransferResult& r)
        : link_(link), hooks_(hooks), r_(r) {}

    bool Send(quint16 command, const QByteArray& data, int waitMs, int expectLength)
    {
        QElapsedTimer t;
        t.start();
        const bool ok = link_.SendCommand(command, data, waitMs) == 1;
        r_.linkNs += t.nsecsElapsed();
        return ok && (expectLength < 0 || link_.ReplyDataLength == expectLength);
    }
    void Pause(int ms)
    {
        r_.pauseMs += ms;
        if (hooks_.pause) hooks_.pause(ms);
    }
    void Progress(int p) const { if (hooks_.progress) hooks_.progress(p); }
    void RowDone(int n) const { if (hooks_.rowDone) hooks_.rowDone(n); }

    DeviceLink& link_;
    const FingerTransferHooks& hooks_;
    FingerTransferResult& r_;
};

// The rows of a transfer are written in batches, one transaction each: a
// commit per template would cost more than everything else the program does
// for it. A run that stops half way keeps what it committed.
constexpr int BatchRows = 50;

} // namespace

FingerReady CheckFingerReady(DeviceLink& link)
{
    if (link.SendCommand(CmdFinger, FingerReadyRequest()) != 1 || link.ReplyDataLength != FingerRequestSize)
        return FingerReady::NoAnswer;
    return link.ReplyData[7] != 0 ? FingerReady::Ready : FingerReady::NotReady;
}

namespace {

// Counts a row stored in the batch; when a commit the batch makes is
// refused, the rows stored since the last commit count as failed.
void Stored(FingerTransferResult& r, BatchedTransaction& batch, int& pending)
{
    ++r.stored;
    ++pending;
    try {
        if (batch.Step()) pending = 0;
    } catch (const DelkError&) {
        r.stored -= pending;
        r.failed += pending;
        pending = 0;
    }
}

void Finish(FingerTransferResult& r, BatchedTransaction& batch, int pending)
{
    try {
        batch.Finish();
    } catch (const DelkError&) {
        r.stored -= pending;
        r.failed += pending;
    }
}

} // namespace

FingerTransferResult CopyTemplatesToDatabase(DeviceLink& link, TConnection& conn, int first, int last, int waitMs,
                                             const FingerTransferHooks& hooks, const FingerPauses& pauses)
{
    FingerTransferResult r;
    Transfer t(link, hooks, r);
    r.range = last >= first ? last - first + 1 : 0;
    BatchedTransaction batch(conn, BatchRows);
    int pending = 0;
    for (int n = first; n <= last; ++n) {
        t.Progress(n);
        t.Pause(pauses.beforeRead);
        if (!t.Send(CmdFingerTemplate, TemplateReadRequest(quint32(n)), waitMs, -1)) continue;
        std::optional<TemplateEntry> e = DecodeTemplateRecord(link.ReplyData, link.ReplyDataLength);
        if (!e) continue;
        e->finger = quint32(n);
        ++r.read;
        if (hooks.recordRead) hooks.recordRead(*e);
        if (e->sfm) {
            ++r.failed;
            continue;
        }
        const repo::FileResult filed = repo::FileReaderTemplate(conn, {n, QString(), e->uid, e->templateText, e->duress});
        if (filed != repo::FileResult::Stored) {
            ++r.failed;
            if (filed == repo::FileResult::NoSlot) ++r.noSlot;
            continue;
        }
        Stored(r, batch, pending);
        t.RowDone(n);
        t.Pause(pauses.afterStore);
    }
    Finish(r, batch, pending);
    return r;
}

QList<TemplateToSend> TemplatesFromQuery(TDataSet& query)
{
    QList<TemplateToSend> rows;
    if (!query.Active()) return rows;
    const int fNo = query.FieldIndex(QStringLiteral("FingerNo")), fCard = query.FieldIndex(QStringLiteral("CardID"));
    const int fDuress = query.FieldIndex(QStringLiteral("DuressFinger"));
    const int fTempl = query.FieldIndex(QStringLiteral("FingerTemplate"));
    for (int i = 0; i < query.HeldRows(); ++i) {
        TemplateToSend t;
        t.entry.finger = quint32(query.Value(i, fNo).toInt());
        t.entry.uid = TrimBlanks(query.Value(i, fCard).toString());
        t.entry.duress = query.Value(i, fDuress).toString() == QLatin1String("1");
        t.entry.templateText = query.Value(i, fTempl).toString();
        t.uidValid = UidBytes(t.entry.uid).has_value();
        rows.append(t);
    }
    return rows;
}

FingerTransferResult CopyTemplatesToDevice(DeviceLink& link, TConnection& conn, const QList<TemplateToSend>& rows,
                                           int waitMs, const FingerTransferHooks& hooks, const FingerPauses& pauses)
{
    FingerTransferResult r;
    Transfer t(link, hooks, r);
    r.range = int(rows.size());
    BatchedTransaction batch(conn, BatchRows);
    t.Send(CmdFinger, FingerDeleteAllRequest(), 0, -1);
    t.Pause(pauses.afterClear);
    t.Pause(pauses.beforeWrites);
    for (int i = 0; i < rows.size(); ++i) {
        t.Progress(i + 1);
        const std::optional<QByteArray> record = rows[i].uidValid ? BuildTemplateRecord(rows[i].entry) : std::nullopt;
        if (record && t.Send(CmdFingerTemplate, *record, waitMs, TemplateWriteReplySize)) {
            ++r.stored;
            repo::MarkFingerFinished(conn, int(rows[i].entry.finger));
            batch.Step();
            t.RowDone(int(rows[i].entry.finger));
        } else {
            ++r.failed;
        }
        t.Pause(pauses.afterWrite);
    }
    batch.Finish();
    return r;
}

QString TemplatesToDatabaseText(const FingerTransferResult& r)
{
    QString s = QStringLiteral("Templates read: %1 of %2, stored: %3, failed: %4")
                    .arg(r.read).arg(r.range).arg(r.stored).arg(r.failed);
    if (r.noSlot > 0) s += QStringLiteral(" (no free card slot: %1)").arg(r.noSlot);
    return s + QLatin1Char('.');
}

QString TemplatesToDeviceText(const FingerTransferResult& r)
{
    return QStringLiteral("Templates written: %1 of %2, failed: %3.").arg(r.stored).arg(r.range).arg(r.failed);
}

} // namespace delk
