#include "db/repo/cards.h"

#include "db/dataset.h"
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

} // namespace delk::repo
