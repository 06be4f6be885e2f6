/*
 * Changes which card id and holder each CardData row, a slot, carries. A slot is free while CardID
 * equals the EmptyCardID text, holds an unassigned card after PlaceCard, and belongs to a holder
 * after AssignCard; ReturnCard and then DeleteFreeCard lead back. No function here begins a
 * transaction itself, so a caller that needs several steps to stand together has to provide one.
 */
#include "db/repo/card_transfer.h"

#include "db/dataset.h"
#include "db/db_dates.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/sql_exec.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace delk::cardrepo {

namespace {

// PlaceCard searches for this exact text and the freeing statements write it, so both must use the
// same value.
QString Empty() { return QString::fromLatin1(EmptyCardID); }

} // namespace

std::optional<CardSlotRow> FindCard(TConnection& conn, const QString& cardId)
{
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q,
            QStringLiteral("SELECT CardNo, CardID, HolderNo, CardFlag FROM CardData WHERE %1 ORDER BY CardNo")
                .arg(TextEqualsNoCase(conn.engine(), QStringLiteral("CardID"))),
            {cardId});
    if (!q.next()) return std::nullopt;
    return CardSlotRow{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

bool HolderExists(TConnection& conn, const QString& holderNo)
{
    return !conn
                .Scalar(QStringLiteral("SELECT HolderNo FROM HolderData WHERE %1")
                            .arg(TextEqualsNoCase(conn.engine(), QStringLiteral("HolderNo"))),
                        {holderNo})
                .isNull();
}

bool CardUsedByFingerprint(TConnection& conn, const QString& cardId)
{
    return !conn
                .Scalar(QStringLiteral("SELECT CardID FROM FingerDataV2 WHERE %1")
                            .arg(TextEqualsNoCase(conn.engine(), QStringLiteral("CardID"))),
                        {cardId})
                .isNull();
}

// The slot is addressed by number alone, so the caller must have looked it up first, for example
// with FindCard.
void AssignCard(TConnection& conn, int cardNo, const QString& holderNo, const QDateTime& start, const QDateTime& end)
{
    conn.Execute(QStringLiteral("UPDATE CardData SET HolderNo = ?, CardFlag = '1', CardStopUse = '0', "
                                "EffectiveDate = ?, ExpireDate = ? WHERE CardNo = ?"),
                 {holderNo, DbDateParam(start), DbDateParam(end), cardNo});
}

// CardID is not reset, so PlaceCard does not see the slot as free until DeleteFreeCard or
// ClearAllCards empties it.
void ReturnCard(TConnection& conn, int cardNo)
{
    conn.Execute(QStringLiteral("UPDATE CardData SET HolderNo = '', CardFlag = '0', CardStopUse = '0', "
                                "EffectiveDate = NULL, ExpireDate = NULL WHERE CardNo = ?"),
                 {cardNo});
}

PlaceResult PlaceCard(TConnection& conn, const QString& cardId)
{
    if (const auto present = FindCard(conn, cardId)) return {PlaceOutcome::AlreadyPresent, present->cardNo};
    // MIN over no rows yields NULL, which means no slot is free; with slots 4 and 9 free it yields
    // 4.
    const QVariant slot =
        conn.Scalar(QStringLiteral("SELECT MIN(CardNo) FROM CardData WHERE CardID = ?"), {Empty()});
    if (slot.isNull()) return {PlaceOutcome::NoFreeSlot, 0};
    const int cardNo = slot.toInt();
    // The slot is taken only while it is still free.
    conn.Execute(QStringLiteral("UPDATE CardData SET CardID = ? WHERE CardNo = ? AND CardID = ?"),
                 {cardId, cardNo, Empty()});
    return {PlaceOutcome::Added, cardNo};
}

bool DeleteFreeCard(TConnection& conn, const QString& cardId)
{
    const auto card = FindCard(conn, cardId);
    // Blanks around the stored values are ignored: a holder of spaces counts as none, while flag
    // "1" refuses even without a holder.
    if (!card || !card->holderNo.trimmed().isEmpty() || card->cardFlag.trimmed() == QLatin1String("1")) return false;
    conn.Execute(QStringLiteral("UPDATE CardData SET CardID = ? WHERE CardNo = ?"), {Empty(), card->cardNo});
    return true;
}

void ClearAllCards(TConnection& conn)
{
    // A slot with flag '0' and a NULL CardStopUse matches neither test and keeps its card id.
    conn.Execute(QStringLiteral("UPDATE CardData SET CardFlag = '0', CardID = ?, HolderNo = '' "
                                "WHERE CardStopUse = '0' OR CardFlag = '1'"),
                 {Empty()});
}

void DeleteAllFingerprints(TConnection& conn) { conn.Execute(QStringLiteral("DELETE FROM FingerDataV2")); }

} // namespace delk::cardrepo
