// Controller log replies and the texts made from them.
#include "devices/controller/log_record.h"

#include <cstddef>
#include <cstdint>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024) return 0;
    (void)IsLogReply(int(size));
    ControllerLogRecord record;
    if (DecodeControllerLog(data, int(size), &record)) (void)LogTexts(record);
    return 0;
}
