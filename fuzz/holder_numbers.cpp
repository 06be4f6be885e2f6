// Holder numbers as users type them and the database holds them: the stored
// form, the whole value, and the proposal for a new holder. The stored form
// is stored again unchanged and keeps the number's value; the proposal is
// one more than the greatest whole number, or none when there is none it
// could follow.
// Input: holder numbers, one per line.
#include "db/card_holder_rules.h"
#include "platform/errors.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <limits>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024) return 0;
    const QStringList numbers =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    std::optional<qint64> greatest;
    for (const QString& number : numbers) {
        const std::optional<qint64> value = HolderNoValue(number);
        if (value && (!greatest || *value > *greatest)) greatest = value;
        QString stored;
        try {
            stored = StoredHolderNo(number);
        } catch (const DelkError&) {
            // Only a numeric number that is no whole number is refused.
            if (IsAlphanumericHolderNo(number) || value) __builtin_trap();
            continue;
        }
        if (StoredHolderNo(stored) != stored) __builtin_trap();
        if (HolderNoValue(stored) != value) __builtin_trap();
        if (IsAlphanumericHolderNo(stored) != IsAlphanumericHolderNo(number)) __builtin_trap();
        if (value && *value >= 0 && *value <= 9999 && stored.size() != 4) __builtin_trap();
    }
    const std::optional<QString> proposed = ProposedHolderNo(numbers);
    if (!greatest || *greatest == std::numeric_limits<qint64>::max()) {
        if (proposed) __builtin_trap();
        return 0;
    }
    if (!proposed || HolderNoValue(*proposed) != *greatest + 1) __builtin_trap();
    return 0;
}
