#pragma once
// The card CSV file: a card record read from a controller as one line.
#include "devices/controller/card_record.h"

#include <QString>
#include <QStringList>

namespace delk {

// "NO,UID,PIN,VALID_START,VALID_END,ACCESS,STATUS,WEEK,TS1,TE1,TS2,TE2,TS3,TE3,TEXT,FLOOR",
// with "HOLDERNO,HOLDERNAME," in front for the holder export.
QString CardCsvHeader(bool withHolder);

// The 16 columns of one record, in the header's order. FLOOR is the record's
// own floor bitmap, empty for a record without one.
QStringList CardCsvFields(const CardRecordView& record);

// The line of one record (quoted where needed, no line end), and the same
// with the holder's number and name in front.
QString CardCsvLine(const CardRecordView& record);
QString CardCsvHolderLine(const QString& holderNo, const QString& holderName, const CardRecordView& record);

} // namespace delk
