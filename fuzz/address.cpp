// Address and number texts the user types: device IPv4 addresses, the
// database server address, serial numbers and device IDs.
#include "db/dataset.h"
#include "devices/identify/device_blocks.h"
#include "devices/identify/ip_address.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto parts = ParseIPv4Address(text)) (void)IPv4Text(*parts);
    (void)IsValidIPAddress(text);
    (void)ServerTarget(text, QStringLiteral("sa"), QString(), QStringLiteral("NVSOFT"), size % 2 == 0);
    (void)SerialFromHexText(text);
    (void)DeviceIdFromText(text);
    return 0;
}
