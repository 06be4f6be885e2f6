#pragma once
// The log download's work without the window: which indexes to read, reading
// them through a given reader, and storing the events in IOData. The window's
// handler (btnDownloadLogClick) supplies the link, the device and the display.
#include "db/logs/log_state.h"
#include "db/repo/io_log.h"
#include "devices/controller/log_record.h"

#include <QList>
#include <functional>
#include <optional>

class TConnection;

namespace delk {

// Which indexes a download reads, given the device's position (none: not
// downloaded from since the start) and the total the controller reports.
// Whole: 1 to the total (first download, or the log shrank). Otherwise the
// indexes that failed before and those above the last end; check is the last
// end, read first to make sure the log is still the one stored (0: none).
struct DownloadPlan {
    bool nothingNew = false;
    quint32 check = 0;
    QList<quint32> indexes;
};
DownloadPlan PlanDownload(const DeviceLogPosition* position, quint32 total);

// What reading one index gave: the decoded reply, or nothing, either because
// the controller did not answer or because its answer was no log reply.
struct IndexReply {
    std::optional<ControllerLogRecord> record;
    bool unreadable = false;   // answered, but with a reply that cannot be read
};
using LogReader = std::function<IndexReply(quint32 index)>;
// Called after each index with its reply (null when none came).
using IndexShown = std::function<void(quint32 index, const ControllerLogRecord* reply)>;

// The loop ends after this many indexes in a row without a readable answer.
constexpr int SilentIndexLimit = 3;
// Events are stored in batches of this many.
constexpr int StoreBatchSize = 200;

struct DownloadReport {
    int roundTrips = 0;
    int records = 0;                 // replies that held a record
    repo::StoreCounts stored;
    bool silentStop = false;         // ended by SilentIndexLimit
    // The indexes tried last, in the order they were tried, that gave no
    // readable answer and so ended the loop.
    struct FailedIndex {
        quint32 index = 0;
        bool unreadable = false;
    };
    QList<FailedIndex> silentRun;
    bool emptied = false;            // a header reported a total of 0
    // EmptyRunLimit indexes in a row were answered without an event
    // (emptyFrom..emptyTo) and the loop ended there; the indexes after them
    // count as read, as the empty ones do.
    bool emptyStop = false;
    quint32 emptyFrom = 0, emptyTo = 0;
    // The user stopped the loop before stoppedAt; the indexes not tried wait
    // for the next download.
    bool userStop = false;
    quint32 stoppedAt = 0;
    // The database failed (the engine's text) while the events from index
    // databaseStopAt on were stored: the loop ended there, the events stored
    // before stay, and the position is left as it was, so that the next
    // download reads the rest again.
    QString databaseError;
    quint32 databaseStopAt = 0;
    QString doorNo;                  // the door the events were stored under
};

// Reads the planned indexes of the device's log and stores their events.
// doorNo: the device's door; empty, the door state of the first header read.
// The events are stored as they come: a batch when it is full, and whenever
// an index gives no event. stop, asked before each planned index, ends the
// loop when it says so. The position is brought up to date for the next
// download.
DownloadReport RunDownload(TConnection& db, int deviceNo, const QString& doorNo, quint32 total,
                           DeviceLogPosition& position, const LogReader& read, const IndexShown& shown = {},
                           const std::function<bool()>& stop = {});

// The warning for a download that stopped at silent indexes: it names each
// index tried and says which answered with an unreadable record.
QString SilentStopText(const QList<DownloadReport::FailedIndex>& tried);
// The warning for a download the database stopped: where, what was stored
// and the engine's text.
QString DatabaseStopText(const DownloadReport& report);

} // namespace delk
