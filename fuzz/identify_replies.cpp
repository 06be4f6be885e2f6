// The identification replies: identity, version, memory sizes, device ID
// and clock.
#include "devices/identify/device_blocks.h"

#include <cstddef>
#include <cstdint>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024) return 0;
    const int n = int(size);
    (void)DecodeIdentityReply(data, n);
    (void)DecodeVersionReply(data, n);
    (void)DecodeMemoryReply(data, n);
    (void)DecodeDeviceIdReply(data, n);
    if (const auto clock = DecodeClockReply(data, n)) (void)ClockText(*clock);
    return 0;
}
