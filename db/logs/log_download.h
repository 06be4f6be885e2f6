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

// Reads one index; nothing when the controller gave no log reply.
using LogReader = std::function<std::optional<ControllerLogRecord>(quint32 index)>;
// Called after each index with its reply (null when none came).
using IndexShown = std::function<void(quint32 index, const ControllerLogRecord* reply)>;

// The loop ends after this many indexes in a row without an answer.
constexpr int SilentIndexLimit = 3;
// Events are stored in batches of this many.
constexpr int StoreBatchSize = 200;

struct DownloadReport {
    int roundTrips = 0;
    int records = 0;                 // replies that held a record
    repo::StoreCounts stored;
    bool silentStop = false;         // ended by SilentIndexLimit
    quint32 silentFrom = 0, silentTo = 0;   // the indexes that did not answer at the end
    bool emptied = false;            // a header reported a total of 0
    QString doorNo;                  // the door the events were stored under
};

// Reads the planned indexes of the device's log and stores their events.
// doorNo: the device's door; empty, the door state of the first header read.
// The position is brought up to date for the next download.
DownloadReport RunDownload(TConnection& db, int deviceNo, const QString& doorNo, quint32 total,
                           DeviceLogPosition& position, const LogReader& read, const IndexShown& shown = {});

} // namespace delk
