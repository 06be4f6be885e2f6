// Reply frames as they arrive: collected byte by byte, then unpacked with
// the device's default AES key and the VRS receive key, on either link.
// Input: byte 0 picks the link, bytes 1-2 the expected command, the rest is
// the stream.
#include "app/setting_defaults.h"
#include "link/cipher.h"
#include "link/frame.h"

#include <cstddef>
#include <cstdint>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 64 * 1024) return 0;
    static const ReplyKeys base = [] {
        ReplyKeys k;
        ParseAesKeyHex(QString::fromLatin1(DefaultAesKeyHex), &k.aes);
        k.vrs = VrsDeriveRxKey();
        return k;
    }();
    ReplyKeys keys = base;
    keys.tcpLink = (data[0] & 1) != 0;
    const quint16 expected = quint16((data[1] << 8) | data[2]);
    const quint8* stream = data + 3;
    const int count = int(size - 3);

    (void)UnpackReply(stream, count, expected, keys);
    ReplyCollector collector;
    for (int i = 0; i < count; ++i) {
        if (!collector.Feed(stream + i, 1)) continue;
        (void)UnpackReply(collector.Frame(), collector.Count(), expected, keys);
        collector.Reset();
    }
    return 0;
}
