#include "db/repo/cards.h"

#include "db/dataset.h"
#include "db/db_dates.h"
#include "db/dialect.h"
#include "db/query_support.h"
#include "db/schema.h"
#include "db/sql_exec.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <vector>

namespace delk::repo {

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

void OpenCardSlots(TDataSet& query)
{
    RunQuery(&query, QStringLiteral(" SELECT CardData.CardNo, CardData.CardID,CardData.CardFlag,HolderData.HolderNo,"
                                    "HolderData.HolderName,CardData.EffectiveDate,CardData.ExpireDate  FROM CardData "
                                    "LEFT JOIN HolderData ON CardData.HolderNo = HolderData.HolderNo ORDER BY "
                                    "CardData.CardNo"));
}

void OpenHolderCards(TDataSet& query)
{
    RunQuery(&query, QStringLiteral("SELECT CardData.CardNo,CardData.CardID,CardData.HolderNo,HolderData.HolderName,"
                                    "CardData.EffectiveDate, CardData.ExpireDate FROM CardData INNER JOIN HolderData "
                                    "ON CardData.HolderNo = HolderData.HolderNo ORDER BY "
                                    "CardData.HolderNo,CardData.CardNo"));
}

void OpenCardsOfHolder(TDataSet& query, const QString& holderNo)
{
    RunQuery(&query, QStringLiteral("SELECT CardNo, CardID, HolderNo FROM CardData WHERE HolderNo = ? ORDER BY CardNo"),
             {holderNo});
}

// ---- moving cards ----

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

void AssignCard(TConnection& conn, int cardNo, const QString& holderNo, const QDateTime& start, const QDateTime& end)
{
    conn.Execute(QStringLiteral("UPDATE CardData SET HolderNo = ?, CardFlag = '1', CardStopUse = '0', "
                                "EffectiveDate = ?, ExpireDate = ? WHERE CardNo = ?"),
                 {holderNo, DbDateParam(start), DbDateParam(end), cardNo});
}

void ReturnCard(TConnection& conn, int cardNo)
{
    conn.Execute(QStringLiteral("UPDATE CardData SET HolderNo = '', CardFlag = '0', CardStopUse = '0', "
                                "EffectiveDate = NULL, ExpireDate = NULL WHERE CardNo = ?"),
                 {cardNo});
}

PlaceResult PlaceCard(TConnection& conn, const QString& cardId)
{
    if (const auto present = FindCard(conn, cardId)) return {PlaceOutcome::AlreadyPresent, present->cardNo};
    const QVariant slot =
        conn.Scalar(QStringLiteral("SELECT MIN(CardNo) FROM CardData WHERE CardID = ?"), {QString::fromLatin1(EmptyCardID)});
    if (slot.isNull()) return {PlaceOutcome::NoFreeSlot, 0};
    const int cardNo = slot.toInt();
    // The slot is taken only while it is still free.
    conn.Execute(QStringLiteral("UPDATE CardData SET CardID = ? WHERE CardNo = ? AND CardID = ?"),
                 {cardId, cardNo, QString::fromLatin1(EmptyCardID)});
    return {PlaceOutcome::Added, cardNo};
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
