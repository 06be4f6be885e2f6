#include "db/fingerprints/finger_transfer.h"

#include "app/module_texts.h"
#include "db/dataset.h"
#include "db/query_support.h"
#include "db/repo/fingerprints.h"
#include "db/schema.h"
#include "link/device_link.h"
#include "platform/errors.h"

#include <QElapsedTimer>
#include <utility>
#include <QHash>
#include <algorithm>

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
    bool Stop() const { return hooks_.stop && hooks_.stop(); }

    DeviceLink& link_;
    const FingerTransferHooks& hooks_;
    FingerTransferResult& r_;
};

// The rows of a transfer are written in batches, one transaction each: a
// commit per template would cost more than everything else the program does
// for it. A run that stops half way keeps what it committed.
constexpr int BatchRows = 200;

} // namespace

namespace {

// Rows counted since the last commit: they count as done only once their
// batch is committed. A batch the database refuses to commit moves them to
// the loss the caller names.
struct PendingRows {
    BatchedTransaction& batch;
    int rows = 0;
    QString error;   // the database's words for the last commit it refused
    bool systemFailure = false;   // that refusal was the system's (a full disk), not a row's

    // Counts one row; true when its batch ended with it: committed, or
    // refused at commit, in which case *lost has grown by the rows of the
    // batch, this one included.
    bool Step(int* lost)
    {
        ++rows;
        try {
            if (!batch.Step()) return false;
        } catch (const DelkError& e) {
            *lost += rows;
            error = e.text();
            systemFailure = dynamic_cast<const DatabaseSystemError*>(&e) != nullptr;
        }
        rows = 0;
        return true;
    }
    void Finish(int* lost)
    {
        try {
            batch.Finish();
        } catch (const DelkError& e) {
            *lost += rows;
            error = e.text();
            systemFailure = dynamic_cast<const DatabaseSystemError*>(&e) != nullptr;
        }
        rows = 0;
    }
};

} // namespace

FingerRange ParseFingerRange(const QString& firstText, const QString& lastText)
{
    FingerRange r;
    const auto number = [](const QString& text, int* out) {
        const QString t = text.trimmed();
        if (t.isEmpty()) return false;
        for (QChar c : t)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        if (!ok || v < 1 || v > FingerNumberLast) return false;
        *out = int(v);
        return true;
    };
    r.ok = number(firstText, &r.first) && number(lastText, &r.last);
    return r;
}

FingerTransferResult CopyTemplatesToDatabase(DeviceLink& link, TConnection& conn, int first, int last, int waitMs,
                                             const FingerTransferHooks& hooks, const FingerPauses& pauses)
{
    FingerTransferResult r;
    Transfer t(link, hooks, r);
    r.range = last >= first ? last - first + 1 : 0;
    BatchedTransaction batch(conn, BatchRows);
    PendingRows pending{batch, 0, {}, false};
    repo::TemplateFiler filer(conn);
    int lost = 0;   // stored rows whose batch the database refused to commit
    int lastStored = 0;   // the finger number last counted as stored
    int silent = 0, empty = 0;
    for (int n = first; n <= last; ++n) {
        if (t.Stop()) {
            r.userStop = true;
            r.stoppedAt = n;
            r.notTried = last - n + 1;
            break;
        }
        t.Progress(n);
        t.Pause(pauses.beforeRead);
        const bool answered = t.Send(CmdFingerTemplate, TemplateReadRequest(quint32(n)), waitMs, -1);
        if (!link.ReplyArrived) {
            ++r.noAnswer;
            empty = 0;
            if (++silent == 1) r.silentFrom = n;
            if (silent >= SilentNumberLimit) {
                r.silentStop = true;
                r.silentTo = n;
                r.notTried = last - n;
                break;
            }
            continue;
        }
        silent = 0;
        std::optional<TemplateEntry> e;
        if (answered) e = DecodeTemplateRecord(link.ReplyData, link.ReplyDataLength);
        if (!e && answered) {
            // A record of a size no template has: counted and named.
            if (r.unreadableRecords.size() < FingerTransferResult::ListedUnreadable)
                r.unreadableRecords.append({n, int(link.ReplyDataLength)});
            ++r.unreadable;
        }
        if (!e) {
            // Answered without a record: a reader that answers every number
            // so would keep a wide range going for months.
            if (++empty < EmptyRunLimit) continue;
            r.emptyStop = true;
            r.emptyFrom = n - EmptyRunLimit + 1;
            r.emptyTo = n;
            r.notTried = last - n;
            break;
        }
        empty = 0;
        e->finger = quint32(n);
        ++r.read;
        if (hooks.recordRead) hooks.recordRead(*e);
        if (e->sfm) {
            ++r.sfm;   // shown, never stored
            continue;
        }
        repo::FileResult filed = repo::FileResult::Refused;
        try {
            filed = filer.File({n, QString(), e->uid, e->templateText, e->duress});
        } catch (const DelkError& error) {
            // The database itself failed (not one refused template, as a full
            // disk does): what is committed stays, and the run ends here.
            ++r.failed;
            r.databaseError = error.text();
            r.databaseStopAt = n;
            r.notTried = last - n;
            break;
        }
        if (filed == repo::FileResult::NoSlot || filed == repo::FileResult::Refused) {
            ++r.failed;
            if (filed == repo::FileResult::NoSlot) ++r.noSlot;
            continue;
        }
        ++r.stored;
        lastStored = n;
        if (filed == repo::FileResult::StoredWithoutCard) ++r.noCard;
        const int lostBefore = lost;
        if (pending.Step(&lost)) {
            if (lost != lostBefore && pending.systemFailure) {
                // The system would not keep the batch (a full disk): every
                // later batch would fare alike, so the run ends here, as the
                // log download does, with the database's own words.
                r.databaseError = pending.error;
                r.databaseStopAt = n;
                r.notTried = last - n;
                break;
            }
            if (lost != lostBefore) filer.Reload();   // the batch's slots and holders are gone with it
            else filer.Committed();
        }
        t.RowDone(n);
        t.Pause(pauses.afterStore);
    }
    pending.Finish(&lost);
    r.stored -= lost;
    r.failed += lost;
    // The last commit refused by the system: the last template counted
    // fails with it.
    if (r.databaseError.isEmpty() && pending.systemFailure) {
        r.databaseError = pending.error;
        r.databaseStopAt = lastStored;
    }
    return r;
}

TemplatesToSend::TemplatesToSend(TConnection& conn, const QString& departmentKey)
    : TemplatesToSend(conn, repo::FingerNumbersToSend(conn, departmentKey))
{
}

TemplatesToSend::TemplatesToSend(TConnection& conn, std::vector<int> fingerNos) : conn_(&conn), numbers_(std::move(fingerNos)) {}

TemplatesToSend::TemplatesToSend(QList<TemplateToSend> rows) : page_(std::move(rows)) {}

const TemplateToSend& TemplatesToSend::At(int i)
{
    if (!conn_ || (i >= pageStart_ && i < pageStart_ + int(page_.size()))) return page_[i - pageStart_];
    const int end = std::min(int(numbers_.size()), i + PageRows);
    const std::vector<int> numbers(numbers_.begin() + i, numbers_.begin() + end);
    QHash<int, repo::FingerTemplateRow> read;
    for (repo::FingerTemplateRow& row : repo::ReadFingerTemplates(*conn_, numbers)) read.insert(row.fingerNo, std::move(row));
    page_.clear();
    pageStart_ = i;
    for (const int n : numbers) {
        TemplateToSend t;
        t.entry.finger = quint32(n);
        const auto found = read.constFind(n);
        if (found == read.constEnd()) {
            t.uidValid = false;   // deleted since the upload began
        } else {
            t.entry.uid = TrimBlanks(found->cardId);
            t.entry.duress = found->duress;
            t.entry.templateText = found->templateText;
            t.uidValid = UidBytes(t.entry.uid).has_value();
        }
        page_.append(std::move(t));
    }
    return page_[0];
}

FingerTransferResult CopyTemplatesToDevice(DeviceLink& link, TConnection& conn, TemplatesToSend& rows,
                                           int waitMs, const FingerTransferHooks& hooks, const FingerPauses& pauses)
{
    FingerTransferResult r;
    Transfer t(link, hooks, r);
    r.range = rows.Count();
    BatchedTransaction batch(conn, BatchRows);
    PendingRows pending{batch, 0, {}, false};
    r.cleared = t.Send(CmdFinger, FingerDeleteAllRequest(), 0, -1);
    t.Pause(pauses.afterClear);
    t.Pause(pauses.beforeWrites);
    int silent = 0;
    for (int i = 0; i < rows.Count(); ++i) {
        if (t.Stop()) {
            r.userStop = true;
            r.stoppedAt = i + 1;
            r.notTried = rows.Count() - i;
            break;
        }
        t.Progress(i + 1);
        const TemplateToSend& row = rows.At(i);
        const std::optional<QByteArray> record = row.uidValid ? BuildTemplateRecord(row.entry) : std::nullopt;
        const bool accepted = record && t.Send(CmdFingerTemplate, *record, waitMs, TemplateWriteReplySize);
        // Three rows in a row without any reply end the writing.
        if (record && !link.ReplyArrived) {
            if (++silent == 1) r.silentFrom = i + 1;
            if (silent >= SilentNumberLimit) {
                ++r.failed;
                ++r.noAnswer;
                r.silentStop = true;
                r.silentTo = i + 1;
                r.notTried = rows.Count() - i - 1;
                break;
            }
        } else if (record) {
            silent = 0;
        }
        if (accepted) {
            ++r.stored;
            // The reader holds the record whatever becomes of its mark.
            const int finger = int(row.entry.finger);
            if (InSavepoint(conn, [&] { repo::MarkFingerFinished(conn, finger); })) {
                pending.Step(&r.unmarked);
                t.RowDone(finger);
            } else {
                ++r.unmarked;
            }
        } else {
            ++r.failed;
            if (record && !link.ReplyArrived) ++r.noAnswer;
        }
        t.Pause(pauses.afterWrite);
    }
    pending.Finish(&r.unmarked);
    return r;
}

namespace {

// Sentences of a report: the language's own spacing between them.
QString Sentences(const QStringList& parts) { return parts.join(LanguageIndex == 0 ? QStringLiteral(" ") : QString()); }

} // namespace

QString TemplatesToDatabaseText(const FingerTransferResult& r)
{
    QStringList s{ModuleText(RowTemplatesToDbSummary).arg(r.read).arg(r.range).arg(r.stored).arg(r.failed)};
    if (r.noSlot > 0) s << ModuleText(RowTemplatesNoSlot).arg(r.noSlot);
    if (r.noCard > 0) s << ModuleText(RowTemplatesWithoutCard).arg(r.noCard);
    if (r.sfm > 0) s << ModuleText(RowTemplatesSfmNotStored).arg(r.sfm);
    if (r.noAnswer > 0) s << ModuleText(RowFingerNoAnswer).arg(r.noAnswer);
    if (r.unreadable > 0) {
        QStringList named;
        for (const FingerTransferResult::Unreadable& u : r.unreadableRecords)
            named << ModuleText(RowTemplateUnreadableOne).arg(u.finger).arg(u.bytes);
        if (r.unreadable > r.unreadableRecords.size()) named << QStringLiteral("...");
        s << ModuleText(RowTemplatesUnreadable).arg(r.unreadable).arg(named.join(ModuleText(RowListSeparator)));
    }
    // Where the run stopped, and the numbers after it.
    int next = 0;
    if (r.silentStop) {
        s << ModuleText(RowFingerSilentStop).arg(r.silentFrom).arg(r.silentTo);
        next = r.silentTo + 1;
    } else if (r.emptyStop) {
        s << ModuleText(RowFingerEmptyStop).arg(r.emptyFrom).arg(r.emptyTo);
        next = r.emptyTo + 1;
    } else if (r.userStop) {
        s << ModuleText(RowStoppedByUser);
        next = r.stoppedAt;
    } else if (!r.databaseError.isEmpty()) {
        s << ModuleText(RowTemplatesDatabaseStop).arg(r.databaseStopAt);
        next = r.databaseStopAt + 1;
    }
    if (r.Stopped() && r.notTried > 0) s << ModuleText(RowFingerNotTried).arg(next).arg(next + r.notTried - 1);
    // The engine's own words last, on a line of their own.
    if (!r.databaseError.isEmpty()) return Sentences(s) + QLatin1Char('\n') + r.databaseError;
    return Sentences(s);
}

QString TemplatesToDeviceText(const FingerTransferResult& r)
{
    QStringList s{ModuleText(RowTemplatesToDeviceSummary).arg(r.stored).arg(r.range).arg(r.failed)};
    if (r.noAnswer > 0) s << ModuleText(RowFingerNoAnswer).arg(r.noAnswer);
    if (r.unmarked > 0) s << ModuleText(RowTemplatesUnmarked).arg(r.unmarked);
    if (r.silentStop) s << ModuleText(RowTemplatesSilentStop).arg(r.silentFrom).arg(r.silentTo).arg(r.range);
    if (r.userStop) s << ModuleText(RowStoppedByUser);
    const int next = r.range - r.notTried + 1;
    if (r.Stopped() && r.notTried > 0) s << ModuleText(RowTemplatesNotWritten).arg(next).arg(r.range).arg(r.range);
    if (r.Stopped() && r.cleared) s << ModuleText(RowReaderWasCleared);
    // The upload's handler sends the card data only after a run that did not stop.
    if (r.Stopped()) s << ModuleText(RowCardDataNotSent);
    return Sentences(s);
}

} // namespace delk
