#include "db/repo/io_log.h"

#include "db/cards/card_rules.h"
#include "db/dataset.h"
#include "db/query_support.h"
#include "db/schema.h"
#include "db/sql_exec.h"

#include <QSqlQuery>
#include <QSet>
#include <QSqlRecord>
#include <algorithm>
#include <map>

namespace delk::repo {

namespace {

// Markers per statement, well below every engine's limit.
constexpr int ParamsPerStatement = 400;
// Dates and times of day per lookup of stored events: one statement of this
// size serves the whole download.
constexpr int TimesPerLookup = 25;
constexpr int DatesPerLookup = 2;

QString Markers(int n)
{
    QStringList m;
    m.reserve(n);
    for (int i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
}

// Runs a query for each slice of values (the values bound after the fixed
// ones), calling row for every result row.
template <class RowFn>
void SelectInSlices(TConnection& db, const QString& sqlWithList, const QVariantList& fixed, const QStringList& values,
                    RowFn row)
{
    for (qsizetype at = 0; at < values.size(); at += ParamsPerStatement) {
        const QStringList slice = values.mid(at, ParamsPerStatement);
        QVariantList params = fixed;
        for (const QString& v : slice) params << v;
        QSqlQuery q(db.Database());
        q.setForwardOnly(true);
        ExecSql(q, sqlWithList.arg(Markers(int(slice.size()))), params);
        while (q.next()) row(q);
    }
}

QString Text(const QSqlQuery& q, int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); }

struct StoredEvent {
    qlonglong dataNo = 0;
    QVariant cardNo;
    QVariant holderNo;
    QVariant cardId;   // the event's own UID; NULL in rows stored before it was kept
};

// A UID of sixteen "0" digits is no card (a push-button exit, say): it is the
// free slots' marker and belongs to no slot.
bool NoCardUid(const QString& uid) { return CardIdKey(uid) == QLatin1String(EmptyCardID); }

QVariant NullInt() { return QVariant(QMetaType::fromType<int>()); }

// Whether a stored row keeps the UID of its event (rows stored before the UID
// was kept have none).
bool KeepsUid(const StoredEvent& s) { return !s.cardId.isNull() && !TrimBlanks(s.cardId.toString()).isEmpty(); }

QString HolderOf(const StoredEvent& s) { return s.holderNo.isNull() ? QString() : TrimBlanks(s.holderNo.toString()); }

// Whether a stored event of the same device, date and time is the event of
// this UID. A row that keeps its UID is compared by it alone, whatever slot
// the card holds now or held then. A row stored before the UID was kept is
// the event when its slot holds the card now or its HolderNo is the UID (the
// card was in no slot), and, for the UID of no card, when it names no holder
// (such events were stored under a free slot).
bool SameEvent(const StoredEvent& s, const QString& uid, const QList<CardSlotRef>& cardSlots)
{
    if (KeepsUid(s)) return CardIdKey(TrimBlanks(s.cardId.toString())).compare(CardIdKey(uid), Qt::CaseInsensitive) == 0;
    const QString holder = HolderOf(s);
    for (const CardSlotRef& slot : cardSlots)
        if (!s.cardNo.isNull() && slot.cardNo == s.cardNo.toInt()) return true;
    if (holder.compare(uid, Qt::CaseInsensitive) == 0) return true;
    return NoCardUid(uid) && holder.isEmpty();
}

// Whether one of the slots holding a card now belongs to the row's holder.
bool HolderHoldsCard(const StoredEvent& s, const QList<CardSlotRef>& cardSlots)
{
    const QString holder = HolderOf(s);
    for (const CardSlotRef& slot : cardSlots)
        if (TrimBlanks(slot.holderNo).compare(holder, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A row stored before the UID was kept whose card has left its slot: it was
// stored under a slot and a holder, and that slot now holds no card, or a card
// of another holder (the card was returned, or moved to another holder, and
// the slot perhaps given again). Such a row is the event of a card of that
// second that no row holds otherwise. A slot that still holds a card of the
// row's holder keeps the row for that card.
bool LeftItsSlot(const StoredEvent& s, const QHash<int, CardSlotRef>& slotsNow)
{
    if (KeepsUid(s) || s.cardNo.isNull()) return false;
    const QString holder = HolderOf(s);
    if (holder.isEmpty()) return false;
    const auto now = slotsNow.constFind(s.cardNo.toInt());
    if (now == slotsNow.constEnd()) return true;
    return now->holderNo.isEmpty() || TrimBlanks(now->holderNo).compare(holder, Qt::CaseInsensitive) != 0;
}

// The holder of each of these card slots now: empty for a free slot (its card
// id denotes zero); a slot the table lacks is absent.
QHash<int, CardSlotRef> SlotsNow(TConnection& db, const QList<int>& cardNos)
{
    QHash<int, CardSlotRef> held;
    for (qsizetype at = 0; at < cardNos.size(); at += ParamsPerStatement) {
        const QList<int> slice = cardNos.mid(at, ParamsPerStatement);
        QVariantList params;
        for (int n : slice) params << n;
        QSqlQuery q(db.Database());
        q.setForwardOnly(true);
        ExecSql(q,
                QStringLiteral("SELECT CardNo, CardID, HolderNo FROM CardData WHERE CardNo IN (%1)")
                    .arg(Markers(int(slice.size()))),
                params);
        while (q.next()) {
            const QString id = TrimBlanks(Text(q, 1));
            const bool free = id.isEmpty() || IsZeroCardId(id);
            held.insert(q.value(0).toInt(), {q.value(0).toInt(), free ? QString() : Text(q, 2)});
        }
    }
    return held;
}

} // namespace

QHash<QString, QList<CardSlotRef>> CardSlotsByUid(TConnection& db, const QStringList& uids)
{
    // A slot may hold its card id in an older form (other letter case, fewer
    // leading zeros): every form of each UID is asked for.
    QStringList wanted;
    for (const QString& u : uids) {
        if (NoCardUid(u)) continue;
        for (const QString& form : CardIdForms(TrimBlanks(u))) {
            const QString k = form.toUpper();
            if (!wanted.contains(k)) wanted << k;
        }
    }
    QHash<QString, QList<CardSlotRef>> cardSlots;
    SelectInSlices(db,
                   QStringLiteral("SELECT CardNo, CardID, HolderNo FROM CardData WHERE UPPER(TRIM(CardID)) IN (%1) "
                                  "ORDER BY CardNo"),
                   {}, wanted, [&](QSqlQuery& q) {
                       if (NoCardUid(Text(q, 1))) return;
                       cardSlots[CardIdKey(TrimBlanks(Text(q, 1))).toUpper()].append({q.value(0).toInt(), Text(q, 2)});
                   });
    return cardSlots;
}

StoreCounts StoreIoEvents(TConnection& db, const QList<IoEventRow>& events) { return IoEventStore(db).Store(events); }

static std::unique_ptr<RowInserter> NewInserter(TConnection& db)
{
    return std::make_unique<RowInserter>(db, QStringLiteral("IOData"),
                                         QStringList{QStringLiteral("DeviceNo"), QStringLiteral("DoorNo"),
                                                     QStringLiteral("CardNo"), QStringLiteral("HolderNo"),
                                                     QStringLiteral("IODate"), QStringLiteral("IOTime"),
                                                     QStringLiteral("IOStatus"), QStringLiteral("CardID")},
                                         false);
}

IoEventStore::IoEventStore(TConnection& db)
    : db_(db),
      storedAt_(std::make_unique<RepeatedStatement>(
          db, QStringLiteral("SELECT DataNo, CardNo, HolderNo, IODate, IOTime, DeviceNo, CardID FROM IOData "
                             "WHERE IODate IN (%1) AND IOTime IN (%2) ORDER BY DataNo")
                  .arg(Markers(DatesPerLookup), Markers(TimesPerLookup)))),
      update_(std::make_unique<RepeatedStatement>(
          db, QStringLiteral("UPDATE IOData SET DeviceNo = ?, DoorNo = ?, CardNo = ?, HolderNo = ?, IODate = ?, "
                             "IOTime = ?, IOStatus = ?, CardID = ? WHERE DataNo = ?"))),
      insert_(NewInserter(db))
{
}

IoEventStore::~IoEventStore() = default;

// Two programs that download the same controller at once must not both find
// an event missing and both add it: before it looks for the stored events, a
// batch takes the database's lock for its devices, held until its transaction
// ends, so the other program's batch waits and then finds this one's events.
// On the server an advisory lock per device (the lowest number first, so two
// batches never wait on each other); in the local file the write lock, taken
// by a write that changes nothing (SQLite takes it at the first write of a
// transaction; another connection waits for it up to its busy time-out).
template <class PendingList>
static void TakeDeviceTurns(TConnection& db, const PendingList& pending)
{
    if (db.engine() != Engine::PostgreSQL) {
        db.Execute(QStringLiteral("UPDATE IOData SET DeviceNo = DeviceNo WHERE 1 = 0"));
        return;
    }
    QList<int> devices;
    for (const auto& p : pending)
        if (!devices.contains(p.row.deviceNo)) devices << p.row.deviceNo;
    std::sort(devices.begin(), devices.end());
    for (int device : devices)
        db.Scalar(QStringLiteral("SELECT pg_advisory_xact_lock(%1, ?)").arg(IoEventLockClass), {device});
}

StoreCounts IoEventStore::Store(const QList<IoEventRow>& events)
{
    TConnection& db = db_;
    StoreCounts counts;
    if (events.isEmpty()) return counts;

    // One event per device, date, time and card: the later record wins.
    struct Pending {
        IoEventRow row;
        QVariant cardNo;
        QString holderNo;
        QList<CardSlotRef> cardSlots;
    };
    std::map<std::tuple<int, QString, QString, QString>, int> seen;
    QList<Pending> pending;
    QStringList uids;
    for (const IoEventRow& e : events) {
        const QString uid = TrimBlanks(e.uid).toUpper();
        const auto key = std::make_tuple(e.deviceNo, TrimBlanks(e.date), TrimBlanks(e.time), uid);
        auto it = seen.find(key);
        if (it != seen.end()) {
            pending[it->second].row = e;
            continue;
        }
        seen.emplace(key, int(pending.size()));
        pending.append({e, QVariant(), QString(), {}});
        if (!uids.contains(uid)) uids << uid;
    }

    // A batch that fails leaves no count behind: the next one starts afresh.
    struct Recount {
        IoEventStore* store;
        bool done = false;
        ~Recount()
        {
            if (done) return;
            store->insert_ = NewInserter(store->db_);
            store->inserted_ = 0;
        }
    } recount{this};
    InTransaction(db, [&] {
        TakeDeviceTurns(db, pending);
        const QHash<QString, QList<CardSlotRef>> cardSlots = CardSlotsByUid(db, uids);
        for (Pending& p : pending) {
            const QList<CardSlotRef> found = cardSlots.value(TrimBlanks(p.row.uid).toUpper());
            if (found.isEmpty()) {
                p.cardNo = NullInt();
                p.holderNo = TrimBlanks(p.row.uid).toUpper();
            } else {
                p.cardNo = found.first().cardNo;
                // A slot without a holder gives an empty text, not NULL.
                p.holderNo = found.first().holderNo.isNull() ? QStringLiteral("") : found.first().holderNo;
                p.cardSlots = found;
            }
        }

        // The stored events at the same dates and times, of any device (the
        // devices sort them out below), a date as the download writes it
        // ("yyyy/MM/dd ") or without its trailing blank.
        QStringList dates, times;
        for (const Pending& p : pending) {
            const QString date = TrimBlanks(p.row.date);
            for (const QString& form : {date, date + QLatin1Char(' ')})
                if (!dates.contains(form)) dates << form;
            if (!times.contains(p.row.time)) times << p.row.time;
        }
        QHash<QString, QList<StoredEvent>> stored;   // "device|date|time" -> events
        auto storedKey = [](int device, const QString& date, const QString& time) {
            return QString::number(device) + QLatin1Char('|') + TrimBlanks(date) + QLatin1Char('|') + TrimBlanks(time);
        };
        // A short slice is filled up with NULL, which matches nothing: the
        // statement keeps its one length.
        auto slice = [](QVariantList& params, const QStringList& values, qsizetype at, int length) {
            for (qsizetype i = at; i < at + length; ++i)
                params << (i < values.size() ? QVariant(values[i]) : QVariant(QMetaType::fromType<QString>()));
        };
        for (qsizetype dateAt = 0; dateAt < dates.size(); dateAt += DatesPerLookup)
            for (qsizetype timeAt = 0; timeAt < times.size(); timeAt += TimesPerLookup) {
                QVariantList params;
                slice(params, dates, dateAt, DatesPerLookup);
                slice(params, times, timeAt, TimesPerLookup);
                QSqlQuery& q = storedAt_->Run(params);
                while (q.next())
                    stored[storedKey(q.value(5).toInt(), Text(q, 3), Text(q, 4))].append(
                        {q.value(0).toLongLong(), q.value(1), q.value(2), q.value(6)});
                // The server's connection is free again for the inserter's COPY.
                q.finish();
            }

        // Each stored row is the event of one record at most. First the rows
        // that keep the record's UID, then those that hold its slot or holder,
        // then, for the records still without a row, the rows of earlier
        // versions whose card has left its slot.
        QSet<qlonglong> claimed;
        std::vector<const StoredEvent*> matches(size_t(pending.size()), nullptr);
        const auto candidatesOf = [&](const Pending& p) {
            return stored.constFind(storedKey(p.row.deviceNo, p.row.date, p.row.time));
        };
        const auto claim = [&](qsizetype i, const auto& fits) {
            const auto found = candidatesOf(pending[i]);
            if (found == stored.constEnd()) return;
            for (const StoredEvent& s : *found) {
                if (claimed.contains(s.dataNo) || !fits(s)) continue;
                matches[size_t(i)] = &s;
                claimed.insert(s.dataNo);
                return;
            }
        };
        for (qsizetype i = 0; i < pending.size(); ++i) {
            const QString uid = TrimBlanks(pending[i].row.uid).toUpper();
            claim(i, [&](const StoredEvent& s) { return KeepsUid(s) && SameEvent(s, uid, {}); });
        }
        for (qsizetype i = 0; i < pending.size(); ++i) {
            if (matches[size_t(i)]) continue;
            const QString uid = TrimBlanks(pending[i].row.uid).toUpper();
            claim(i, [&](const StoredEvent& s) { return !KeepsUid(s) && SameEvent(s, uid, pending[i].cardSlots); });
        }
        QList<int> slotsAsked;
        for (qsizetype i = 0; i < pending.size(); ++i) {
            if (matches[size_t(i)] || NoCardUid(pending[i].row.uid)) continue;
            const auto found = candidatesOf(pending[i]);
            if (found == stored.constEnd()) continue;
            for (const StoredEvent& s : *found)
                if (!KeepsUid(s) && !s.cardNo.isNull() && !claimed.contains(s.dataNo) && !slotsAsked.contains(s.cardNo.toInt()))
                    slotsAsked << s.cardNo.toInt();
        }
        if (!slotsAsked.isEmpty()) {
            // A row of the holder whose slots hold the card now comes first.
            const QHash<int, CardSlotRef> slotsNow = SlotsNow(db, slotsAsked);
            for (const bool sameHolder : {true, false})
                for (qsizetype i = 0; i < pending.size(); ++i) {
                    if (matches[size_t(i)] || NoCardUid(pending[i].row.uid)) continue;
                    claim(i, [&](const StoredEvent& s) {
                        return LeftItsSlot(s, slotsNow) && (!sameHolder || HolderHoldsCard(s, pending[i].cardSlots));
                    });
                }
        }

        std::vector<QVariantList> inserts;
        for (qsizetype i = 0; i < pending.size(); ++i) {
            const Pending& p = pending[i];
            const QString uid = TrimBlanks(p.row.uid).toUpper();
            const StoredEvent* match = matches[size_t(i)];
            const QString cardId = CardIdKey(uid);
            if (!match) {
                inserts.push_back({p.row.deviceNo, p.row.doorNo, p.cardNo, p.holderNo, p.row.date, p.row.time,
                                   p.row.status, cardId});
                continue;
            }
            // A stored event keeps the card and holder it was stored with; one
            // stored while its card was in no slot takes the card's slot now.
            const bool credited = !match->cardNo.isNull();
            update_
                ->Run({p.row.deviceNo, p.row.doorNo, credited ? match->cardNo : p.cardNo,
                       credited ? match->holderNo : QVariant(p.holderNo), p.row.date, p.row.time, p.row.status, cardId,
                       match->dataNo})
                .finish();
            ++counts.updated;
        }
        insert_->Add(inserts);
        const int inserted = insert_->Finish();
        counts.added = inserted - inserted_;
        inserted_ = inserted;
    });
    recount.done = true;
    return counts;
}

bool IoEventStored(TConnection& db, int deviceNo, const QString& date, const QString& time)
{
    return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM IOData WHERE DeviceNo = ? AND IOTime = ? AND IODate = ?"),
                     {deviceNo, time, date})
               .toInt()
           > 0;
}

void MarkIoEventsShown(TConnection& db, int deviceNo)
{
    // Only the events not shown yet are written, found through the index on
    // DeviceNo and Shown (each term of the OR can use it).
    db.Execute(QStringLiteral("UPDATE IOData SET Shown = 1 WHERE DeviceNo = ? AND (Shown IS NULL OR Shown < 1 OR Shown > 1)"),
               {deviceNo});
}

QString IoMonitorSql(Engine engine)
{
    return QStringLiteral(
               "SELECT IOData.DeviceNo, DeviceUnit.DeviceName,IOData.DoorNo,IOData.CardNo,IOData.HolderNo,HolderData.HolderName,"
               "IOData.IODate,IOData.IOTime,IOData.IOStatus,IOData.DataNo,IOData.Shown FROM (IOData LEFT JOIN HolderData ON ")
           + ColumnsEqualNoCase(engine, QStringLiteral("IOData.HolderNo"), QStringLiteral("HolderData.HolderNo"))
           + QStringLiteral(") INNER JOIN DeviceUnit ON IOData.DeviceNo = DeviceUnit.DeviceNo WHERE "
                            "IOData.DeviceNo = ? AND IOData.Shown=0 ORDER BY IOData.IODate DESC,IOData.IOTime DESC,IOData.DataNo DESC");
}

// The export's rows are IOData's own: the joined card and holder add columns, not rows.
static QString IoExportWhere(bool byDate)
{
    return byDate ? QStringLiteral("WHERE TRIM(IOData.IODate) BETWEEN ? AND ? ") : QString();
}

int CountIoExportRows(TConnection& db, bool byDate, const QVariantList& params)
{
    return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM IOData ") + IoExportWhere(byDate), params).toInt();
}

// The UID column is the event's own card id, as read from the controller;
// only a row stored before it was kept (NULL) takes the card id its slot holds
// now, the one thing such a row can give.
QString IoExportSql(Engine engine, bool byDate)
{
    return QStringLiteral(
               "SELECT IOData.DeviceNo,IOData.DoorNo,IOData.CardNo,COALESCE(IOData.CardID,CardData.CardID),IOData.HolderNo,"
               "HolderData.HolderName,"
               "IOData.IODate,IOData.IOTime,IOData.IOStatus FROM ((IOData LEFT JOIN HolderData ON ")
           + ColumnsEqualNoCase(engine, QStringLiteral("IOData.HolderNo"), QStringLiteral("HolderData.HolderNo"))
           + QStringLiteral(") LEFT JOIN CardData ON IOData.CardNo = CardData.CardNo ) ")
           + IoExportWhere(byDate)
           + QStringLiteral("ORDER BY IOData.IODate DESC,IOData.IOTime DESC,IOData.DataNo DESC");
}

QVariantList IoExportDateParams(const QDate& from, const QDate& to)
{
    return {from.toString(QStringLiteral("yyyy/MM/dd")), to.toString(QStringLiteral("yyyy/MM/dd"))};
}

} // namespace delk::repo
