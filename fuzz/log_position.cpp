// The kept log position as the settings hold it ("1;end;missed ranges;end
// event"): whatever text a settings file holds, a position read from it must
// write back to a text that reads as the same position, and every position
// read keeps its own rules (the end a 16-bit total, each missed index from 1
// to the end).
// Input: the settings value as UTF-8.
#include "db/logs/log_state.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A settings value; a longer one only repeats ranges.
    if (size > 512) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<DeviceLogPosition> p = ParseLogPosition(text);
    if (!p) return 0;
    if (p->end > 0xFFFF) __builtin_trap();
    for (const quint32 i : p->missed)
        if (i < 1 || i > p->end) __builtin_trap();
    const QString written = LogPositionText(*p);
    const std::optional<DeviceLogPosition> back = ParseLogPosition(written);
    if (!back || back->end != p->end || back->missed != p->missed || back->endKey != p->endKey) __builtin_trap();
    // The written form is the canonical one: it writes back unchanged.
    if (LogPositionText(*back) != written) __builtin_trap();
    return 0;
}
