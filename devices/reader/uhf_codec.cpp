/*
 * Builds the UHF module's text commands and reads its replies. UhfBlock frames a command text;
 * UhfAnswer extracts a reply's characters, while UhfValueChars picks out two that UhfPowerItem or
 * UhfRegionItem turns into an item. No state is kept between calls.
 */
#include "devices/reader/uhf_codec.h"

#include "devices/reader/engine/codec.h"

namespace reader {

QByteArray UhfBlock(const QByteArray& text)
{
    const int count = int(text.size()) + 1;
    QByteArray block;
    block.append(char(count >> 8)).append(char(count & 0xFF)).append(text).append('\r');
    // The outer % 8 adds nothing to a full block: "N0,00" makes 2 + 5 + 1 = 8 bytes.
    block.append(QByteArray((8 - block.size() % 8) % 8, '\0'));
    return block;
}

QByteArray UhfReadText(UhfBank bank, int address, int length)
{
    return "R" + QByteArray(1, char(bank)) + "," + QByteArray::number(address) + "," + QByteArray::number(length);
}

std::optional<QByteArray> UhfWriteText(UhfBank bank, int address, int length, const QString& data)
{
    if (data.isEmpty()) return std::nullopt;
    for (QChar c : data)
        if (!HexValue(QString(c))) return std::nullopt;
    return UhfReadText(bank, address, length).replace(0, 1, "W") + "," + data.toUpper().toLatin1();
}

QByteArray UhfSetPowerText(int item)
{
    return "N1," + QByteArray::number(item & 0xFF, 16).rightJustified(2, '0').toUpper();
}

QByteArray UhfSetRegionText(int item) { return "N5,0" + QByteArray(1, char('1' + item)); }

QString UhfAnswer(const QByteArray& reply)
{
    if (reply.size() < 2) return QString();
    // Without quint8, a byte from 0x80 up could sign-extend and spoil the length.
    const int length = (quint8(reply[0]) << 8) | quint8(reply[1]);
    if (length < 5) return QString();
    return QString::fromLatin1(reply.mid(4, qMin(length, int(reply.size())) - 4));
}

std::optional<QByteArray> UhfValueChars(const QByteArray& reply)
{
    if (reply.size() < 6 || reply[1] != 6) return std::nullopt;
    return reply.mid(4, 2);
}

std::optional<int> UhfPowerItem(const QByteArray& chars)
{
    const auto v = HexValue(QString::fromLatin1(chars));
    if (!v) return std::nullopt;
    // "1B" gives 27, and so does "FF".
    return int(qMin<qint64>(*v, 27));
}

int UhfRegionItem(const QByteArray& chars)
{
    const auto v = DecimalValue(QString::fromLatin1(chars));
    // "03" gives item 2; "00" falls back to item 4.
    return (v && *v >= 1 && *v <= 5 ? int(*v) : 5) - 1;
}

} // namespace reader
