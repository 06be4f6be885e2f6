// Texts that end up in the CSV files (holder and department names, card
// numbers, log rows from the database) and the range texts of the card import
// and the log exports. Every line must read back as exactly its fields.
// Input: UTF-8 text, fields separated by the byte 0x1F.
#include "csv_split.h"
#include "db/cards/card_rules.h"
#include "db/export/csv.h"
#include "db/logs/log_lines.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList fields = text.split(QChar(0x1F));
    if (SplitCsvLine(CsvLine(fields)) != fields) __builtin_trap();

    const QString first = fields.value(0), second = fields.value(1);
    const CardRange cards = ParseCardRange(first, second);
    if (cards.ok() && (cards.last < cards.first || cards.Count() == 0)) __builtin_trap();
    if (!cards.ok() && cards.Count() != 0) __builtin_trap();
    if (const auto logs = ParseIndexRange(first, second); logs && (logs->start < 1 || logs->end < logs->start))
        __builtin_trap();
    (void)IsCardIdText(first);

    DatabaseLogRow row{fields.value(0), fields.value(1), fields.value(2), fields.value(3),
                       fields.value(4), fields.value(5), fields.value(6)};
    const auto dbLine = SplitCsvLine(DatabaseLogLine(7, row));
    if (!dbLine || dbLine->size() != 7) __builtin_trap();
    DeviceLogLines device;
    const auto deviceLine = SplitCsvLine(device.Line(7, fields.mid(0, 5)));
    if (!deviceLine || deviceLine->size() != 6) __builtin_trap();
    return 0;
}
