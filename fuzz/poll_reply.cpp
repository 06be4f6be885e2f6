// Poll replies of the reader test loops (command 0x0101): card, key and PIN
// entries, events, and the Wiegand card test, at every length a reader (or a
// peer posing as one) may send.
#include "devices/reader/loops/poll_reply.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

using namespace reader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const QByteArray reply(reinterpret_cast<const char*>(data), qsizetype(size));
    const CardPollView card = DecodeCardPoll(reply);
    if (card.di && card.di->size() != 4) __builtin_trap();
    // An entry is at most 16 characters behind its "KEY : " or "PIN : ".
    if (card.id && card.id->size() > 6 + 16 && (card.id->startsWith(QLatin1String("KEY")) || card.id->startsWith(QLatin1String("PIN"))))
        __builtin_trap();
    const WiegandPollView wiegand = DecodeWiegandPoll(reply);
    if (wiegand.card != (size == 16) || wiegand.panel < -1 || wiegand.panel > 3) __builtin_trap();
    if (EntryText(reply).size() > 16) __builtin_trap();
    const quint8 ack = AcknowledgeMessage(size ? int(int8_t(data[0])) : 0);
    if (ack < 1 || ack > 6) __builtin_trap();
    return 0;
}
