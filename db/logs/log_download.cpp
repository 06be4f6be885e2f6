#include "db/logs/log_download.h"

#include "db/logs/log_lines.h"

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
    LastDownloadEnd = 0;
    for (DeviceLogPosition& p : LogPositions()) p.verified = false;
}

namespace {

QList<quint32> Range(quint32 from, quint32 to)
{
    QList<quint32> r;
    for (quint32 i = from; i >= 1 && i <= to; ++i) r << i;
    return r;
}

} // namespace

DownloadPlan PlanDownload(const DeviceLogPosition* position, quint32 total)
{
    DownloadPlan plan;
    if (!position || total < position->end) {
        plan.indexes = Range(1, total);
        return plan;
    }
    if (total == position->end && position->missed.isEmpty() && position->verified) {
        plan.nothingNew = true;
        return plan;
    }
    if (position->end >= 1 && !position->endKey.isEmpty()) plan.check = position->end;
    for (quint32 i : position->missed)
        if (i <= total) plan.indexes << i;
    plan.indexes += Range(position->end + 1, total);
    std::sort(plan.indexes.begin(), plan.indexes.end());
    plan.indexes.erase(std::unique(plan.indexes.begin(), plan.indexes.end()), plan.indexes.end());
    return plan;
}

DownloadReport RunDownload(TConnection& db, int deviceNo, const QString& doorNo, quint32 total,
                           DeviceLogPosition& position, const LogReader& read, const IndexShown& shown)
{
    DownloadReport report;
    report.doorNo = doorNo;
    bool doorKnown = !doorNo.isEmpty();
    DownloadPlan plan = PlanDownload(&position, total);

    QList<repo::IoEventRow> batch;
    auto flush = [&] {
        const repo::StoreCounts c = repo::StoreIoEvents(db, batch);
        report.stored.added += c.added;
        report.stored.updated += c.updated;
        batch.clear();
    };
    QList<quint32> silentRun;   // the indexes without an answer since the last one that answered
    QSet<quint32> missed;
    QString endKey = total == position.end ? position.endKey : QString();

    // One index: read, show, keep its event. False when the loop must end.
    auto take = [&](quint32 index, bool* answered, LogEvent* event) {
        ++report.roundTrips;
        const std::optional<ControllerLogRecord> rec = read(index);
        if (shown) shown(index, rec ? &*rec : nullptr);
        *answered = rec.has_value();
        if (!rec) {
            missed.insert(index);
            silentRun << index;
            return silentRun.size() < SilentIndexLimit;
        }
        silentRun.clear();
        if (!doorKnown) {
            report.doorNo = LogTexts(*rec).door;
            doorKnown = true;
        }
        if (rec->hasEntry) {
            ++report.records;
            *event = EventOf(*rec);
            if (index == total) endKey = event->Key();
        }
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
        bool answered = false;
        LogEvent ev;
        go = take(index, &answered, &ev);
        if (!ev.date.isEmpty()) {
            batch.append({deviceNo, report.doorNo, ev.uid, ev.date, ev.time, ev.status});
            if (batch.size() >= StoreBatchSize) flush();
        }
        if (!go && !report.emptied) {
            // Silent: the indexes not tried yet wait for the next download too.
            report.silentStop = true;
            report.silentFrom = silentRun.first();
            report.silentTo = silentRun.last();
            for (qsizetype rest = n + 1; rest < plan.indexes.size(); ++rest) missed.insert(plan.indexes[rest]);
        }
    }
    flush();

    if (report.emptied) {
        position = DeviceLogPosition{};
        position.verified = true;
        return report;
    }
    position.end = total;
    position.missed = missed;
    position.endKey = endKey;
    position.verified = true;
    return report;
}

} // namespace delk
