// Card read replies and card command verdicts from a controller.
#include "devices/controller/card_record.h"

#include <cstddef>
#include <cstdint>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024) return 0;
    const int n = int(size);
    (void)ClassifyCardReadReply(n);
    (void)ClassifyCardVerdict(data, n);
    CardRecordView view;
    (void)DecodeCardRecord(data, n, &view);
    return 0;
}
