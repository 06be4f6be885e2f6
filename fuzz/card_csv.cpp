// Card records as the card import and the card export take them from a
// controller: the read reply is classified and decoded, and the record
// becomes a line of the card CSV file, alone and with a holder in front. The
// line must read back as exactly the record's 16 fields, whatever the
// controller put into the name.
// Input: the read reply.
#include "csv_split.h"
#include "db/export/card_csv.h"
#include "devices/controller/card_record.h"

#include <cstddef>
#include <cstdint>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const int n = int(size);
    CardRecordView view;
    const bool decoded = DecodeCardRecord(data, n, &view);
    if (decoded != (ClassifyCardReadReply(n) == CardReplyKind::Record)) __builtin_trap();
    if (!decoded) return 0;

    const QStringList fields = CardCsvFields(view);
    if (fields.size() != 16) __builtin_trap();
    if (SplitCsvLine(CardCsvLine(view)) != fields) __builtin_trap();
    const QStringList holder{view.name, view.uid};
    if (SplitCsvLine(CardCsvHolderLine(holder[0], holder[1], view)) != holder + fields) __builtin_trap();
    return 0;
}
