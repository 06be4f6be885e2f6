// Replies of the reader pages: the UHF module's answers (power and region
// values), the display texts in UTF-16 fields, the master PIN, the MIFARE
// block and the ISO 15693 blocks. Where the page sends what it shows (a
// display text, a PIN, a block's digits), the shown text must build back to
// the bytes it was read from.
// Input: the reply.
#include "devices/reader/cards/card_blocks.h"
#include "devices/reader/display_codec.h"
#include "devices/reader/uhf_codec.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

using namespace reader;

namespace {

void CheckUhf(const QByteArray& reply)
{
    const QString answer = UhfAnswer(reply);
    if (answer.size() > qMax<qsizetype>(0, reply.size() - 4)) __builtin_trap();
    const std::optional<QByteArray> chars = UhfValueChars(reply);
    if (bool(chars) != (reply.size() >= 6 && reply[1] == 6)) __builtin_trap();
    if (!chars) return;
    if (chars->size() != 2) __builtin_trap();
    // A power item read back is one the page can send, and sending it reads as the same item.
    if (const std::optional<int> power = UhfPowerItem(*chars)) {
        if (*power < 0 || *power > 27) __builtin_trap();
        if (UhfPowerItem(UhfSetPowerText(*power).mid(3)) != power) __builtin_trap();
    }
    const int region = UhfRegionItem(*chars);
    if (region < 0 || region > 4) __builtin_trap();
    if (UhfRegionItem(UhfSetRegionText(region).mid(3)) != region) __builtin_trap();
}

// The units a display field holds, as the device would get them back: up to
// the first zero unit or maxUnits, no high surrogate left at the end, zeros after.
QByteArray ShownField(const QByteArray& bytes, int from, int maxUnits)
{
    QByteArray field(2 * maxUnits, '\0');
    int units = 0;
    while (units < maxUnits && from + 2 * units + 1 < bytes.size() &&
           (bytes[from + 2 * units] != 0 || bytes[from + 2 * units + 1] != 0))
        ++units;
    if (units > 0 && QChar::isHighSurrogate(char16_t(quint8(bytes[from + 2 * units - 2]) << 8 |
                                                     quint8(bytes[from + 2 * units - 1]))))
        --units;
    field.replace(0, 2 * units, bytes.mid(from, 2 * units));
    return field;
}

void CheckDisplay(const QByteArray& reply)
{
    for (const int units : {0, 1, 16, 20, 64}) {
        const QString text = Utf16FieldText(reply, 8, units);
        if (Utf16Field(text, units) != ShownField(reply, 8, units)) __builtin_trap();
    }
    // A master PIN shown is one the page can send again unchanged.
    const QString pin = MasterPinText(reply.mid(8));
    if (const std::optional<QByteArray> value = MasterPinValue(pin))
        if (MasterPinText(*value) != pin) __builtin_trap();
}

void CheckCardBlocks(const QByteArray& reply)
{
    const std::optional<QString> block = MifareBlockText(reply);
    if (bool(block) != (reply.size() == MifareBlockReplyLength)) __builtin_trap();
    // The block's digits are what the write button sends back.
    if (block && HexPairs(*block, MifareBlockBytes) != reply.mid(16, MifareBlockBytes)) __builtin_trap();
    const std::optional<Iso15693View> iso = DecodeIso15693(reply);
    if (bool(iso) != (reply.size() >= Iso15693MinimumReply)) __builtin_trap();
    if (iso && (HexPairs(iso->uid, 8) != reply.mid(8, 8) ||
                HexPairs(iso->data, int(reply.size()) - 16) != reply.mid(16)))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const QByteArray reply(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        CheckUhf(reply);
        CheckDisplay(reply);
        CheckCardBlocks(reply);
    } catch (const DelkError&) {
        __builtin_trap();   // digits the program wrote itself must read back
    }
    return 0;
}
