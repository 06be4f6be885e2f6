/*
 * Downloads a device's log in three steps: plan the indexes, read them one by one, and store the
 * events in batches. What links one download to the next is the device's position: the last index
 * covered, the key of the event there and the indexes still to be read. PlanDownload turns it into
 * a reading list, and RunDownload moves its end forward only after the last batch is stored. The
 * position also travels as one line of text to and from the registry, so that it outlives the
 * program.
 */
#include "db/logs/log_download.h"

#include "app/module_texts.h"
#include "db/dataset.h"
#include "db/logs/log_lines.h"
#include "db/schema.h"
#include "platform/errors.h"
#include "platform/registry.h"

#include <QHostAddress>

#include <algorithm>

int LastLogTotal = 0;
int LastDownloadEnd = 0;

namespace delk {

QHash<int, DeviceLogPosition>& LogPositions()
{
    static QHash<int, DeviceLogPosition> positions;
    return positions;
}

void LogLinkOpened()
{
    // A new link may lead to another log. Clearing verified closes PlanDownload's nothing-new way
    // out, so an equal total alone no longer ends a download early.
    LastDownloadEnd = 0;
    for (DeviceLogPosition& p : LogPositions()) p.verified = false;
}

QString LogPositionText(const DeviceLogPosition& position)
{
    // The set has no order, and runs can only be found in sorted numbers. With end 120 and 3, 4,
    // 5, 9 missed, the text is 1;120;3-5,9; followed by the key.
    QList<quint32> missed(position.missed.cbegin(), position.missed.cend());
    std::sort(missed.begin(), missed.end());
    QStringList ranges;
    for (qsizetype i = 0; i < missed.size();) {
        qsizetype j = i;
        while (j + 1 < missed.size() && missed[j + 1] == missed[j] + 1) ++j;
        ranges << (i == j ? QString::number(missed[i]) : QStringLiteral("%1-%2").arg(missed[i]).arg(missed[j]));
        i = j + 1;
    }
    // The last two texts go in with one arg call, so a percent sign in the key is not taken for a
    // place marker.
    return QStringLiteral("1;%1;%2;%3").arg(position.end).arg(ranges.join(QLatin1Char(',')), position.endKey);
}

std::optional<DeviceLogPosition> ParseLogPosition(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    // The leading 1 marks the format; other text counts as no position at all.
    if (parts.size() != 4 || parts[0] != QLatin1String("1")) return std::nullopt;
    bool ok = false;
    DeviceLogPosition p;
    p.end = parts[1].toUInt(&ok);
    // The bound also limits the loop below, which puts each index of a range into the set.
    if (!ok || p.end > 0xFFFF) return std::nullopt;
    if (!parts[2].isEmpty()) {
        for (const QString& range : parts[2].split(QLatin1Char(','))) {
            const QStringList ends = range.split(QLatin1Char('-'));
            bool okFrom = false;
            const quint32 from = ends[0].toUInt(&okFrom);
            bool okTo = okFrom;
            const quint32 to = ends.size() == 2 ? ends[1].toUInt(&okTo) : from;
            // One bad range rejects the whole text: half a list would silently lose indexes still
            // to be read.
            if (ends.size() > 2 || !okFrom || !okTo || from < 1 || to < from || to > p.end) return std::nullopt;
            for (quint32 i = from; i <= to; ++i) p.missed.insert(i);
        }
    }
    p.endKey = parts[3];
    return p;
}

LogPositionPlace LogPositionPlaceOf(const QString& endpointKey, bool serial)
{
    const QString base = QStringLiteral("\\Software\\NARVO\\");
    if (serial) return {base + endpointKey, QStringLiteral("LogPosition")};
    // The last colon parts host and port, as an IPv6 address has colons of its own.
    const qsizetype colon = endpointKey.lastIndexOf(QLatin1Char(':'));
    QString host = endpointKey.left(colon);
    QHostAddress address;
    // Different spellings of one address get the same key; a host that is no address stays as
    // typed.
    if (address.setAddress(host)) host = address.toString();
    return {base + host, QStringLiteral("LogPosition") + endpointKey.mid(colon + 1)};
}

void SaveLogPosition(const LogPositionPlace& place, const DeviceLogPosition& position)
{
    // A failed write is passed over: the position in memory still serves this run.
    try {
        TRegistry reg;
        if (reg.OpenKey(place.key, true)) reg.WriteString(place.value, LogPositionText(position));
    } catch (const std::exception&) {
    }
}

std::optional<DeviceLogPosition> LoadLogPosition(const LogPositionPlace& place)
{
    try {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(place.key) || !reg.ValueExists(place.value)) return std::nullopt;
        return ParseLogPosition(reg.ReadString(place.value));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

QList<quint32> Range(quint32 from, quint32 to)
{
    QList<quint32> r;
    // The test i >= 1 ends the loop when i wraps to 0 after the largest quint32. A from above to
    // gives an empty list.
    for (quint32 i = from; i >= 1 && i <= to; ++i) r << i;
    return r;
}

} // namespace

DownloadPlan PlanDownload(const DeviceLogPosition* position, quint32 total)
{
    DownloadPlan plan;
    // A total below the stored end, say 20 after 500, means the old indexes no longer fit, so 1 to
    // 20 are read without a check.
    if (!position || total < position->end) {
        plan.indexes = Range(1, total);
        return plan;
    }
    // All three conditions count: an equal total may also belong to another log until the end
    // event has been compared.
    if (total == position->end && position->missed.isEmpty() && position->verified) {
        plan.nothingNew = true;
        return plan;
    }
    // Without a key there is nothing to compare, so check stays 0.
    if (position->end >= 1 && !position->endKey.isEmpty()) plan.check = position->end;
    for (quint32 i : position->missed)
        if (i <= total) plan.indexes << i;
    plan.indexes += Range(position->end + 1, total);
    // With end 100, index 7 missed and a total of 103, the list is 7, 101, 102, 103, and check is
    // 100.
    std::sort(plan.indexes.begin(), plan.indexes.end());
    plan.indexes.erase(std::unique(plan.indexes.begin(), plan.indexes.end()), plan.indexes.end());
    return plan;
}

DownloadReport RunDownload(TConnection& db, int deviceNo, const QString& doorNo, quint32 total,
                           DeviceLogPosition& position, const LogReader& read, const IndexShown& shown,
                           const std::function<bool()>& stop)
{
    DownloadReport report;
    report.doorNo = doorNo;
    bool doorKnown = !doorNo.isEmpty();
    DownloadPlan plan = PlanDownload(&position, total);

    QList<repo::IoEventRow> batch;
    quint32 batchFirst = 0;   // the index of the batch's first event
    repo::IoEventStore store(db);
    // False when the database failed: the download ends there.
    auto flush = [&] {
        // An empty batch is a success, so the loop may flush after each index without an event.
        if (batch.isEmpty()) return true;
        try {
            const repo::StoreCounts c = store.Store(batch);
            report.stored.added += c.added;
            report.stored.updated += c.updated;
        } catch (const DelkError& e) {
            report.databaseError = e.text();
            // Earlier batches are already stored, so the failure is placed at the first event of
            // this one.
            report.databaseStopAt = batchFirst;
            return false;
        }
        batch.clear();
        return true;
    };
    QList<DownloadReport::FailedIndex> silentRun;   // the indexes without a readable answer since the last one
    int empty = 0;   // indexes answered without an event since the last event or silence
    QSet<quint32> missed;
    // With an unchanged total the old key still holds. Otherwise it stays empty until index total
    // gives an event, and an empty key means no check next time.
    QString endKey = total == position.end ? position.endKey : QString();

    // One index: read, show, keep its event. False when the loop must end.
    auto take = [&](quint32 index, bool* answered, LogEvent* event) {
        ++report.roundTrips;
        const IndexReply reply = read(index);
        const std::optional<ControllerLogRecord>& rec = reply.record;
        if (shown) shown(index, rec ? &*rec : nullptr);
        *answered = rec.has_value();
        if (!rec) {
            missed.insert(index);
            silentRun.append({index, reply.unreadable});
            empty = 0;
            // The third failure in a row gives false. A failed check counts too, so two more right
            // after it end the loop.
            return silentRun.size() < SilentIndexLimit;
        }
        silentRun.clear();
        // A controller that answers every index without an event (its total
        // read wrong, say 65,535) ends after a long run of them.
        empty = rec->hasEntry ? 0 : empty + 1;
        if (empty >= EmptyRunLimit) {
            report.emptyStop = true;
            report.emptyFrom = index - EmptyRunLimit + 1;
            report.emptyTo = index;
            return false;
        }
        // This runs before the caller adds the event to the batch, so even the first row has its
        // door.
        if (!doorKnown) {
            report.doorNo = LogTexts(*rec).door;
            doorKnown = true;
        }
        if (rec->hasEntry) {
            ++report.records;
            *event = EventOf(*rec);
            if (index == total) endKey = event->Key();
        }
        // The event in this reply has already been handed over, so the planned loop still stores
        // it before it ends.
        if (rec->header.total == 0) {
            report.emptied = true;
            return false;
        }
        return true;
    };

    bool go = true;
    if (plan.check) {
        bool answered = false;
        LogEvent ev;
        // The check's event is only compared, not stored, though it counts in roundTrips and
        // records.
        go = take(plan.check, &answered, &ev);
        missed.remove(plan.check);   // a check that fails says nothing about the stored event
        if (answered && ev.Key() != position.endKey) {
            // Another log than the one stored: read it whole.
            plan.indexes = Range(1, total);
            position.missed.clear();
        }
    }
    for (qsizetype n = 0; go && n < plan.indexes.size(); ++n) {
        const quint32 index = plan.indexes[n];
        if (stop && stop()) {
            // Stopped by the user: the indexes not tried wait for the next download.
            report.userStop = true;
            report.stoppedAt = index;
            // Index n itself was not tried, so the rest starts with it; the events already in the
            // batch are stored after the loop.
            for (qsizetype rest = n; rest < plan.indexes.size(); ++rest) missed.insert(plan.indexes[rest]);
            break;
        }
        bool answered = false;
        LogEvent ev;
        go = take(index, &answered, &ev);
        bool storing = true;
        // An empty date is the sign that take filled in no event.
        if (!ev.date.isEmpty()) {
            if (batch.isEmpty()) batchFirst = index;
            batch.append({deviceNo, report.doorNo, ev.uid, ev.date, ev.time, ev.status});
            if (batch.size() >= StoreBatchSize) storing = flush();
        } else {
            storing = flush();   // the events read so far do not wait for a batch that may never fill
        }
        // The database failed: the position stays as it was, so that the
        // next download reads again what was not stored.
        if (!storing) return report;
        // With the other two causes excluded, only a silent run can have made go false.
        if (!go && !report.emptied && !report.emptyStop) {
            // Silent: the indexes not tried yet wait for the next download too.
            report.silentStop = true;
            report.silentRun = silentRun;
            // This starts at n + 1 because take has already put n among the missed.
            for (qsizetype rest = n + 1; rest < plan.indexes.size(); ++rest) missed.insert(plan.indexes[rest]);
        }
    }
    // The last batch is seldom full. It must be stored before the end moves, or a failure here
    // would lose its events for good.
    if (!flush()) return report;

    if (report.emptied) {
        position = DeviceLogPosition{};
        position.verified = true;
        position.dbOpening = db.Opening();
        return report;
    }
    // The end is the total even after a stop, as missed holds the rest. A first download of 1000
    // stopped before 401 leaves 401 to 1000, and a later total of 1005 gives 401 to 1005.
    position.end = total;
    position.missed = missed;
    position.endKey = endKey;
    position.verified = true;
    position.dbOpening = db.Opening();
    return report;
}

QString SilentStopText(const QList<DownloadReport::FailedIndex>& tried)
{
    QStringList each;
    for (const DownloadReport::FailedIndex& f : tried)
        each << ModuleText(f.unreadable ? RowLogIndexUnreadable : RowLogIndexSilent).arg(f.index);
    return ModuleText(RowLogSilentStop).arg(each.join(ModuleText(RowListSeparator)));
}

} // namespace delk

namespace delk {

QString DatabaseStopText(const DownloadReport& report)
{
    // The engine's text is appended rather than passed through arg, so percent signs in it stay as
    // they are.
    return ModuleText(RowLogDatabaseStop).arg(report.databaseStopAt).arg(report.stored.added) + QLatin1Char('\n')
           + report.databaseError;
}

} // namespace delk
