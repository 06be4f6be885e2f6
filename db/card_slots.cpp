/*
 * Tops up the card table with free slots: a row count decides whether to go on, a scan marks the
 * numbers present, and the unmarked ones are inserted together.
 */
#include "db/card_slots.h"

#include "db/dataset.h"
#include "db/schema.h"
#include "db/sql_exec.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <vector>

using namespace delk;

int FillMissingCardSlots(TConnection& conn)
{
    if (conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM CardData")).toInt() >= CardSlotCount) return 0;
    // Indexed directly by slot number, so element 0 stays unused.
    std::vector<bool> present(size_t(CardSlotCount) + 1, false);
    {
        // This block ends the read query before the insert transaction starts.
        QSqlDatabase db = conn.Database();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        ExecSql(q, QStringLiteral("SELECT CardNo FROM CardData"));
        while (q.next()) {
            bool ok = false;
            const int n = q.value(0).toInt(&ok);
            // The range test keeps a stray number from indexing outside the vector.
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
