/*
 * Turns a card record into one CSV line, with or without two holder columns in front, leaving the
 * quoting to CsvLine.
 */
#include "db/export/card_csv.h"

#include "db/export/csv.h"

namespace delk {

QString CardCsvHeader(bool withHolder)
{
    const QString columns =
        QStringLiteral("NO,UID,PIN,VALID_START,VALID_END,ACCESS,STATUS,WEEK,TS1,TE1,TS2,TE2,TS3,TE3,TEXT,FLOOR");
    return withHolder ? QStringLiteral("HOLDERNO,HOLDERNAME,") + columns : columns;
}

QStringList CardCsvFields(const CardRecordView& r)
{
    // The order must follow CardCsvHeader, as nothing else ties value to column. STATUS is
    // upper-case hex padded to two digits, so 10 gives "0A". Without a floor the last field stays
    // empty but present, keeping 16 columns.
    return {r.number,
            r.uid,
            r.pin,
            CardDateTimeText(r.start),
            CardDateTimeText(r.end),
            r.access,
            QStringLiteral("%1").arg(r.status, 2, 16, QLatin1Char('0')).toUpper(),
            r.week,
            r.ts1,
            r.te1,
            r.ts2,
            r.te2,
            r.ts3,
            r.te3,
            r.name,
            r.hasFloor ? r.floor : QString()};
}

QString CardCsvLine(const CardRecordView& record) { return CsvLine(CardCsvFields(record)); }

QString CardCsvHolderLine(const QString& holderNo, const QString& holderName, const CardRecordView& record)
{
    return CsvLine(QStringList{holderNo, holderName} + CardCsvFields(record));
}

} // namespace delk
