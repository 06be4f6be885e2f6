// Date texts read from the working database, in any format.
#include "db/db_dates.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    DbDateStatus status;
    const QDateTime dt = ReadDbDate(text, &status);
    if (status == DbDateStatus::Valid && DbDateText(dt).isEmpty()) __builtin_trap();
    return 0;
}
