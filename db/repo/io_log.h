#pragma once
// The access log (IOData): events downloaded from the controllers, numbered
// by the database, with the device, door, card, holder, date, time and
// status. Storing downloaded events without duplicates, marking a device's
// events as shown, and the statements the I/O monitor and the log exports
// read. Values are always bound as parameters; no function knows a widget.
// Errors raise DelkError.
#include "db/dialect.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class TConnection;

namespace delk {
class RepeatedStatement;
class RowInserter;
}

namespace delk::repo {

// One downloaded event as it is to be stored.
struct IoEventRow {
    int deviceNo = 0;
    QString doorNo;
    QString uid;        // the card UID, sixteen upper-case digits
    QString date;       // "yyyy/MM/dd "
    QString time;       // "hh:mm:ss"
    QString status;     // "%04X"
};

// The card slots holding each UID, keyed by its stored form (CardIdKey), in
// CardNo order; letter case, leading zeros and surrounding blanks of CardID
// are ignored. UIDs in no slot are absent.
struct CardSlotRef {
    int cardNo = 0;
    QString holderNo;
};
QHash<QString, QList<CardSlotRef>> CardSlotsByUid(TConnection& db, const QStringList& uids);

// The class of the server's advisory locks (pg_advisory_xact_lock(class,
// device)) under which a batch of events of a device is stored.
inline constexpr int IoEventLockClass = 0x444C4B49;   // "DLKI"

struct StoreCounts {
    int added = 0;
    int updated = 0;
};

// Stores events of one or more devices in one transaction, each with its own
// UID in CardID. An event is the same as a stored one of its device when the
// time matches, the date matches as written ("yyyy/MM/dd ") or without its
// trailing blank, and the stored CardID is its UID; a row stored before CardID
// was kept (NULL) is the same event when its CardNo is the card's slot (any
// slot holding its UID) or its HolderNo is the UID, or, for the UID of no
// card, when it names no holder; failing those, when it was stored under a
// slot and a holder and that slot now holds no card or one of another holder
// (the card was returned or moved since), a row of a holder whose slots hold
// the card now first. Each stored row is the event of one record at most,
// rows that keep the UID claimed first. The same event is written over (the later
// record's door and status), never added again; it keeps the card and holder
// it was stored with, unless it was stored with no card and its card is in a
// slot now. Events of one batch that are the same as each other are stored
// once, the later one winning. Two programs storing the same events at once
// take turns per device (a lock of the database held until the batch's
// transaction ends), so no event is stored twice. The card of an event is the first slot holding
// its UID: CardNo and its HolderNo; for a UID in no slot, and for the UID of
// sixteen "0" digits (no card: the free slots' marker), CardNo is NULL and
// HolderNo is the UID.
StoreCounts StoreIoEvents(TConnection& db, const QList<IoEventRow>& events);

// StoreIoEvents for a run of batches (a log download): its statements are
// prepared once for the whole run instead of again for every batch.
class IoEventStore {
public:
    explicit IoEventStore(TConnection& db);
    ~IoEventStore();
    IoEventStore(const IoEventStore&) = delete;
    IoEventStore& operator=(const IoEventStore&) = delete;

    // Stores one batch in one transaction, as StoreIoEvents does.
    StoreCounts Store(const QList<IoEventRow>& events);

private:
    TConnection& db_;
    std::unique_ptr<RepeatedStatement> storedAt_;   // the stored events at lists of dates and times
    std::unique_ptr<RepeatedStatement> update_;     // writes a stored event over
    std::unique_ptr<RowInserter> insert_;           // adds new events
    int inserted_ = 0;                              // what insert_ has added so far
};

// Whether the device has an event stored at that date ("yyyy/MM/dd ") and time.
bool IoEventStored(TConnection& db, int deviceNo, const QString& date, const QString& time);

// Marks every event of the device as shown.
void MarkIoEventsShown(TConnection& db, int deviceNo);

// The I/O monitor's rows: the device's events not yet shown, newest first
// (one parameter: the device number). Holder numbers are joined without
// regard to letter case. Events of the same second come newest stored
// first, so that pages of IoMonitorPageRows rows follow on without a gap.
QString IoMonitorSql(Engine engine);
constexpr int IoMonitorPageRows = 200;

// The database log export's rows, newest first: every event, or (two date
// parameters, "yyyy/MM/dd", both days included) those of a date range. Columns
// DeviceNo, DoorNo, CardNo, CardID, HolderNo, HolderName, IODate, IOTime, IOStatus;
// CardID is the event's own card id, whatever its slot holds now (for a row
// stored before the id was kept, the card id the slot holds now).
QString IoExportSql(Engine engine, bool byDate);
// How many rows that statement gives, with the same parameters.
int CountIoExportRows(TConnection& db, bool byDate, const QVariantList& params);
QVariantList IoExportDateParams(const QDate& from, const QDate& to);

} // namespace delk::repo
