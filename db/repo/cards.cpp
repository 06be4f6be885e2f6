#include "db/repo/cards.h"
#include "app/module_texts.h"

#include "db/cards/card_rules.h"
#include "db/dataset.h"
#include "db/db_dates.h"
#include "db/dialect.h"
#include "db/query_support.h"
#include "db/repo/holders.h"
#include "db/repo/repo_common.h"
#include "db/schema.h"
#include "db/sql_exec.h"
#include "db/write_statement.h"
#include "platform/errors.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <vector>

namespace delk::repo {

namespace {

// The card slots with the holder each belongs to, as the FROM clause of a
// query ("CardData <kind> JOIN HolderData"). Holder numbers are joined
// without regard to letter case, as they are compared everywhere. A file of
// an earlier version may hold numbers that differ only in letter case ("b7",
// "B7"): the card belongs to the holder of its own number as written, else to
// the lowest of them, so that a view lists each slot once. The choice comes
// from two joins the engine makes once for the whole list (the holder numbers
// as written, and the lowest of each letter-case group, found by its
// letter-case key so that SQLite indexes it for the join), not from a search
// of the holders for every slot: on the server that search priced the slot
// list high enough to be compiled before it ran, a freeze of the window at
// every start.
QString CardsWithHolders(Engine engine, const QString& kind)
{
    return QStringLiteral(
               " CardData LEFT JOIN (SELECT DISTINCT HolderNo FROM HolderData) ExactHolder ON ExactHolder.HolderNo = CardData.HolderNo"
               " LEFT JOIN (SELECT %1 AS NoCaseNo, MIN(HolderNo) AS HolderNo FROM HolderData GROUP BY %1) LowestHolder"
               " ON LowestHolder.NoCaseNo = %2"
               " %3 JOIN HolderData ON %4 AND HolderData.HolderNo = COALESCE(ExactHolder.HolderNo, LowestHolder.HolderNo)")
        .arg(NoCaseKey(engine, QStringLiteral("HolderNo")), NoCaseKey(engine, QStringLiteral("CardData.HolderNo")), kind,
             ColumnsEqualNoCase(engine, QStringLiteral("HolderData.HolderNo"), QStringLiteral("CardData.HolderNo")));
}

// The assigned cards with their holders.
QString HolderCardsSql(Engine engine, bool withDepartment)
{
    return QStringLiteral("SELECT CardData.CardNo,CardData.CardID,CardData.HolderNo,HolderData.HolderName,"
                          "CardData.EffectiveDate, CardData.ExpireDate")
           + (withDepartment ? QStringLiteral(", HolderData.DepartmentNo") : QString())
           + QStringLiteral(" FROM") + CardsWithHolders(engine, QStringLiteral("INNER"));
}
const QString kHolderCardsOrder = QStringLiteral(" ORDER BY CardData.HolderNo,CardData.CardNo");

QString Key(const QString& cardId) { return CardIdKey(cardId).toUpper(); }

// Few enough markers per statement for every SQLite build (999).
constexpr size_t kNumbersPerStatement = 500;

} // namespace

int CountCardSlots(TConnection& conn)
{
    return conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM CardData")).toInt();
}

int FillMissingCardSlots(TConnection& conn)
{
    if (CountCardSlots(conn) >= CardSlotCount) return 0;
    std::vector<bool> present(size_t(CardSlotCount) + 1, false);
    {
        QSqlDatabase db = conn.Database();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        ExecSql(q, QStringLiteral("SELECT CardNo FROM CardData"));
        while (q.next()) {
            bool ok = false;
            const int n = q.value(0).toInt(&ok);
            if (ok && n >= 1 && n <= CardSlotCount) present[size_t(n)] = true;
        }
    }
    std::vector<QVariantList> rows;
    const QString empty = QString::fromLatin1(EmptyCardID);
    for (int n = 1; n <= CardSlotCount; ++n)
        if (!present[size_t(n)]) rows.push_back({n, empty, QStringLiteral("0")});
    if (rows.empty()) return 0;
    InTransaction(conn, [&] {
        InsertRows(conn, QStringLiteral("CardData"), {QStringLiteral("CardNo"), QStringLiteral("CardID"), QStringLiteral("CardFlag")},
                   rows, false);
    });
    return int(rows.size());
}

void RepairCardFlags(TConnection& conn)
{
    conn.Execute(QStringLiteral(" UPDATE CardData SET CardFlag = '0' WHERE ( CardStopUse = '' OR CardFlag IS NULL ) "));
}

void OpenCardSlots(TDataSet& query, SlotList which)
{
    QString where;
    if (which == SlotList::Unused) where = QStringLiteral(" WHERE CardData.CardFlag = '0'");
    else if (which == SlotList::Used) where = QStringLiteral(" WHERE CardData.CardFlag = '1'");
    RunQuery(&query, QStringLiteral(" SELECT CardData.CardNo, CardData.CardID,CardData.CardFlag,HolderData.HolderNo,"
                                    "HolderData.HolderName,CardData.EffectiveDate,CardData.ExpireDate  FROM") +
                         CardsWithHolders(query.Connection()->engine(), QStringLiteral("LEFT")) + where + QStringLiteral(" ORDER BY CardData.CardNo"));
}

void OpenFreeCards(TDataSet& query)
{
    RunQuery(&query, QStringLiteral(" SELECT * FROM CardData WHERE CardFlag = '0' ORDER BY CardNo"));
}

void OpenHolderCards(TDataSet& query)
{
    RunQuery(&query, HolderCardsSql(query.Connection()->engine(), false) + kHolderCardsOrder);
}

void OpenFilteredHolderCards(TDataSet& query, CardViewFilter by, const QString& key)
{
    if (key.isEmpty()) {
        RunQuery(&query, HolderCardsSql(query.Connection()->engine(), true) + kHolderCardsOrder);
        return;
    }
    const Engine engine = query.Connection()->engine();
    if (by == CardViewFilter::Department) {
        RunQuery(&query,
                 HolderCardsSql(engine, true) + QStringLiteral(" WHERE ")
                     + TextEqualsNoCase(engine, QStringLiteral("HolderData.DepartmentNo")) + kHolderCardsOrder,
                 {key});
        return;
    }
    // The cards of the one holder row of that number (StoredHolderNo: "b7"
    // and "B7" are two holders): found through the card's holder number (its
    // index), then kept when the join gives them to that very row.
    const QString holder = StoredHolderNo(*query.Connection(), key).value_or(key).trimmed();
    RunQuery(&query,
             HolderCardsSql(engine, true) + QStringLiteral(" WHERE ") + TextEqualsNoCase(engine, QStringLiteral("CardData.HolderNo"))
                 + QStringLiteral(" AND TRIM(HolderData.HolderNo) = ?") + kHolderCardsOrder,
             {holder, holder});
}

QStringList HolderCardIds(TConnection& conn)
{
    QStringList ids;
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q, HolderCardsSql(conn.engine(), false));
    while (q.next()) ids << q.value(1).toString();
    return ids;
}

void OpenCardsOfHolder(TDataSet& query, const QString& holderNo)
{
    // The slots that belong to this holder row as the views join them, so a
    // holder whose number differs from another's only in letter case lists
    // only its own cards.
    // The slots are found through the card's holder number (its index), then
    // kept when the view's join gives them to this very holder row.
    const Engine engine = query.Connection()->engine();
    RunQuery(&query,
             QStringLiteral("SELECT CardData.CardNo, CardData.CardID, CardData.HolderNo FROM")
                 + CardsWithHolders(engine, QStringLiteral("INNER")) + QStringLiteral(" WHERE ") + TextEqualsNoCase(engine, QStringLiteral("CardData.HolderNo"))
                 + QStringLiteral(" AND TRIM(HolderData.HolderNo) = ? ORDER BY CardData.CardNo"),
             {holderNo, holderNo});
}

int CountCardsOfHolder(TConnection& conn, const QString& holderNo)
{
    const Engine engine = conn.engine();
    return conn
        .Scalar(QStringLiteral("SELECT COUNT(*) FROM") + CardsWithHolders(engine, QStringLiteral("INNER"))
                    + QStringLiteral(" WHERE ") + TextEqualsNoCase(engine, QStringLiteral("CardData.HolderNo"))
                    + QStringLiteral(" AND TRIM(HolderData.HolderNo) = ?"),
                {holderNo, holderNo})
        .toInt();
}

// ---- validity ----

bool SetSlotValidity(TConnection& conn, int cardNo, const QDateTime& start, const QDateTime& end)
{
    if (conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardNo = ?"), {cardNo}).toInt() == 0) return false;
    conn.Execute(QStringLiteral("UPDATE CardData SET EffectiveDate = ?, ExpireDate = ? WHERE CardNo = ?"),
                 {DbDateParam(start), DbDateParam(end), cardNo});
    return true;
}

int SetListedValidity(TConnection& conn, const QString& sql, const QVariantList& params, const QDateTime& start,
                      const QDateTime& end)
{
    int written = 0;
    InTransaction(conn, [&] {
        std::vector<QVariant> numbers;
        {
            QSqlDatabase db = conn.Database();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            ExecSql(q, sql, params);
            const int column = q.record().indexOf(QStringLiteral("CardNo"));
            if (column < 0) throw DelkError(ModuleText(RowCardListNoCardNo));
            while (q.next()) numbers.push_back(q.value(column));
        }
        for (size_t from = 0; from < numbers.size(); from += kNumbersPerStatement) {
            const size_t to = std::min(numbers.size(), from + kNumbersPerStatement);
            QVariantList values{DbDateParam(start), DbDateParam(end)};
            for (size_t i = from; i < to; ++i) values << numbers[i];
            conn.Execute(QStringLiteral("UPDATE CardData SET EffectiveDate = ?, ExpireDate = ? WHERE CardNo IN (") +
                             QStringList(qsizetype(to - from), QStringLiteral("?")).join(QLatin1Char(',')) +
                             QLatin1Char(')'),
                         values);
        }
        written = int(numbers.size());
    });
    return written;
}

int SetValidityOfSlotsWithCards(TConnection& conn, const QDateTime& start, const QDateTime& end)
{
    return SetListedValidity(conn, QStringLiteral("SELECT CardNo FROM CardData WHERE CardID <> ?"),
                             {QString::fromLatin1(EmptyCardID)}, start, end);
}

// ---- moving cards ----

std::optional<CardSlotRow> FindCard(TConnection& conn, const QString& cardId)
{
    const Condition isCard = CardIdIs(conn, QStringLiteral("CardID"), cardId);
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q, QStringLiteral("SELECT CardNo, CardID, HolderNo, CardFlag FROM CardData WHERE %1 ORDER BY CardNo").arg(isCard.sql),
            isCard.params);
    if (!q.next()) return std::nullopt;
    return CardSlotRow{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

std::optional<std::pair<QVariant, QVariant>> FindCardValidity(TConnection& conn, const QString& cardId)
{
    const std::optional<CardSlotRow> slot = FindCard(conn, cardId);
    if (!slot) return std::nullopt;
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q, QStringLiteral("SELECT EffectiveDate, ExpireDate FROM CardData WHERE CardNo = ?"), {slot->cardNo});
    if (!q.next()) return std::nullopt;
    return std::pair{q.value(0), q.value(1)};
}

int AssignCard(TConnection& conn, int cardNo, const QString& cardId, const QString& holderNo, const QDateTime& start,
               const QDateTime& end)
{
    const Condition isCard = CardIdIs(conn, QStringLiteral("CardID"), cardId);
    return ExecuteCounted(conn,
                          QStringLiteral("UPDATE CardData SET HolderNo = ?, CardFlag = '1', CardStopUse = '0', "
                                         "EffectiveDate = ?, ExpireDate = ? WHERE CardNo = ? AND ")
                              + isCard.sql,
                          QVariantList{holderNo, DbDateParam(start), DbDateParam(end), cardNo} + isCard.params);
}

int ReturnCard(TConnection& conn, int cardNo, const std::optional<QString>& cardId)
{
    const QString sql = QStringLiteral("UPDATE CardData SET HolderNo = '', CardFlag = '0', CardStopUse = '0', "
                                       "EffectiveDate = NULL, ExpireDate = NULL WHERE CardNo = ?");
    if (!cardId) return ExecuteCounted(conn, sql, {cardNo});
    return ExecuteCounted(conn, sql + QStringLiteral(" AND CardID = ?"), {cardNo, *cardId});
}

QList<CardInSlots> CardsInSeveralSlots(TConnection& conn)
{
    QHash<QString, int> at;   // stored form -> index in all
    QList<CardInSlots> all;
    {
        QSqlDatabase db = conn.Database();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        ExecSql(q, QStringLiteral("SELECT CardNo, CardID FROM CardData WHERE CardID <> ? ORDER BY CardNo"),
                {QString::fromLatin1(EmptyCardID)});
        while (q.next()) {
            const QString id = q.value(1).toString();
            if (id.trimmed().isEmpty() || IsZeroCardId(id)) continue;
            const QString key = Key(id);
            auto it = at.constFind(key);
            if (it == at.constEnd()) {
                it = at.insert(key, int(all.size()));
                all.append({CardIdKey(id), {}});
            }
            all[*it].cardNos.append(q.value(0).toInt());
        }
    }
    QList<CardInSlots> several;
    for (const CardInSlots& c : all)
        if (c.cardNos.size() > 1) several.append(c);
    return several;
}

int MarkSharedCardSlots(TConnection& conn)
{
    // Each card's slots, lowest first, by the number the rule compares.
    std::vector<std::pair<int, QString>> mark;   // slot, its card id
    std::vector<int> unmark;
    {
        QSqlDatabase db = conn.Database();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        ExecSql(q, QStringLiteral("SELECT CardNo, CardID, SharedCardID, %1 FROM CardData WHERE %2 ORDER BY 4, CardNo")
                       .arg(QLatin1String(CardNumberSql), QLatin1String(SlotHoldsCardSql)));
        QString previous;
        bool first = true;
        while (q.next()) {
            const QString number = q.value(3).toString();
            const bool lowest = first || number != previous;
            first = false;
            previous = number;
            const QString id = q.value(1).toString();
            const bool marked = !q.value(2).isNull() && q.value(2).toString() == id;
            if (!lowest && !marked) mark.emplace_back(q.value(0).toInt(), id);
            if (lowest && !q.value(2).isNull()) unmark.push_back(q.value(0).toInt());
        }
    }
    // The marks first: a slot that comes under the rule again never meets
    // another of its card still under it. A slot that holds no card keeps
    // no mark either.
    InTransaction(conn, [&] {
        for (const auto& [cardNo, id] : mark)
            conn.Execute(QStringLiteral("UPDATE CardData SET SharedCardID = ? WHERE CardNo = ?"), {id, cardNo});
        for (int cardNo : unmark)
            conn.Execute(QStringLiteral("UPDATE CardData SET SharedCardID = NULL WHERE CardNo = ?"), {cardNo});
        conn.Execute(QStringLiteral("UPDATE CardData SET SharedCardID = NULL WHERE SharedCardID IS NOT NULL AND NOT (%1)")
                         .arg(QLatin1String(SlotHoldsCardSql)));
    });
    return int(mark.size());
}

namespace {

// Puts a card id into a slot while it is still free. The card belongs to
// nobody yet: a free slot may still name the holder and validity an earlier
// version gave it under the card id zero, and those go, as does a mark of a
// card it shared with another slot once (the new card is under the one-slot
// rule).
const QString TakeFreeSlot = QStringLiteral(
    "UPDATE CardData SET CardID = ?, HolderNo = '', CardFlag = '0', EffectiveDate = NULL, "
    "ExpireDate = NULL, SharedCardID = NULL WHERE CardNo = ? AND CardID = ?");

// Runs write, a guarded write of a card id into a free slot, so that a
// refusal (the one-slot rule: another program stored the card meanwhile)
// undoes only the write and leaves the caller's transaction usable: on the
// server inside a transaction in a savepoint (savepoint, or one of its own),
// elsewhere the statement undoes itself. False when the database refused it;
// a refusal that took the transaction with it (SQLite on a full disk) goes
// on to the caller.
template <class Write>
bool TakeGuarded(TConnection& conn, RowSavepoint* savepoint, Write&& write)
{
    const bool inTransaction = TransactionOpen(conn);
    if (conn.engine() == Engine::PostgreSQL && inTransaction)
        return savepoint ? savepoint->Run(write) : InSavepoint(conn, write);
    try {
        write();
        return true;
    } catch (const DelkError&) {
        if (inTransaction && !TransactionOpen(conn)) throw;
        return false;
    }
}

} // namespace

PlaceResult PlaceCard(TConnection& conn, const QString& cardId)
{
    if (IsZeroCardId(cardId)) return {PlaceOutcome::NotACard, 0};
    const QString empty = QString::fromLatin1(EmptyCardID);
    int after = 0;
    for (;;) {
        if (const auto present = FindCard(conn, cardId)) return {PlaceOutcome::AlreadyPresent, present->cardNo};
        const QVariant slot =
            conn.Scalar(QStringLiteral("SELECT MIN(CardNo) FROM CardData WHERE CardID = ? AND CardNo > ?"), {empty, after});
        if (slot.isNull()) return {PlaceOutcome::NoFreeSlot, 0};
        const int cardNo = slot.toInt();
        // The slot is taken only while it is still free: another program may
        // have taken it since it was read, and then the next one is tried.
        // Another program may have stored the card itself meanwhile: the
        // database refuses a second slot, and the card is found as stored.
        int changed = 0;
        std::optional<DelkError> refusal;
        const auto write = [&] {
            try {
                changed = ExecuteCounted(conn, TakeFreeSlot, {CardIdKey(cardId), cardNo, empty});
            } catch (const DelkError& e) {
                refusal = e;
                throw;
            }
        };
        if (!TakeGuarded(conn, nullptr, write)) {
            if (const auto present = FindCard(conn, cardId)) return {PlaceOutcome::AlreadyPresent, present->cardNo};
            throw *refusal;
        }
        if (changed == 1) return {PlaceOutcome::Added, cardNo};
        after = cardNo;
    }
}

CardPlacer::CardPlacer(TConnection& conn)
    : conn_(conn),
      take_(std::make_unique<RepeatedStatement>(conn, TakeFreeSlot)),
      savepoint_(conn.engine() == Engine::PostgreSQL ? std::make_unique<RowSavepoint>(conn) : nullptr)
{
    Load();
}

CardPlacer::~CardPlacer() = default;

void CardPlacer::Load()
{
    stored_.clear();
    free_.clear();
    const QString empty = QString::fromLatin1(EmptyCardID);
    QSqlDatabase db = conn_.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q, QStringLiteral("SELECT CardNo, CardID FROM CardData ORDER BY CardNo DESC"));
    while (q.next()) {
        const int cardNo = q.value(0).toInt();
        const QString id = q.value(1).toString();
        if (id == empty) free_.push_back(cardNo);
        else if (!id.isEmpty()) stored_.insert(Key(id), cardNo);   // read downwards: the lowest slot stays
    }
}

PlaceResult CardPlacer::Place(const QString& cardId)
{
    if (IsZeroCardId(cardId)) return {PlaceOutcome::NotACard, 0};
    const QString key = Key(cardId);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const auto it = stored_.constFind(key); it != stored_.constEnd()) return {PlaceOutcome::AlreadyPresent, *it};
        if (free_.empty()) return {PlaceOutcome::NoFreeSlot, 0};
        const int cardNo = free_.back();
        int changed = 0;
        std::optional<DelkError> refusal;
        const auto write = [&] {
            try {
                changed = take_->Run({CardIdKey(cardId), cardNo, QString::fromLatin1(EmptyCardID)}).numRowsAffected();
            } catch (const DelkError& e) {
                refusal = e;
                throw;
            }
        };
        if (!TakeGuarded(conn_, savepoint_.get(), write)) {
            // Another program stored the card since the table was read: the
            // database keeps it in one slot, and it counts as present there.
            Load();
            if (const auto it = stored_.constFind(key); it != stored_.constEnd()) return {PlaceOutcome::AlreadyPresent, *it};
            throw *refusal;
        }
        if (changed == 1) {
            free_.pop_back();
            stored_.insert(key, cardNo);
            return {PlaceOutcome::Added, cardNo};
        }
        Load();   // the slot is no longer free: read what the table holds now
    }
    return PlaceCard(conn_, cardId);
}

bool DeleteFreeCard(TConnection& conn, const QString& cardId)
{
    const auto card = FindCard(conn, cardId);
    if (!card || !card->holderNo.trimmed().isEmpty() || card->cardFlag.trimmed() == QLatin1String("1")) return false;
    conn.Execute(QStringLiteral("UPDATE CardData SET CardID = ? WHERE CardNo = ?"), {QString::fromLatin1(EmptyCardID), card->cardNo});
    return true;
}

void ClearAllCards(TConnection& conn)
{
    conn.Execute(QStringLiteral("UPDATE CardData SET CardFlag = '0', CardID = ?, HolderNo = '' "
                                "WHERE CardStopUse = '0' OR CardFlag = '1'"),
                 {QString::fromLatin1(EmptyCardID)});
}

} // namespace delk::repo
