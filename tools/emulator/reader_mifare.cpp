// The card in the reader's field: a MIFARE Classic card of 40 sectors of four
// 16-byte blocks (block 3 of each sector holds key A, the access bits and key
// B) with the reader's ID settings (0x0401) and its EEPROM keys (0x0402),
// block read and write (0x0403, 0x0404); and an ISO 15693 tag of 64 four-byte
// blocks (0x0411, 0x0412). "mifare ..." and "iso15693 ..." set and show them
// (see README.md).
#include "bytes.h"
#include "link/command_codes.h"
#include "registry.h"

#include <array>
#include <map>

namespace emu {

using namespace delk;

namespace {

constexpr int Sectors = 40, BlocksPerSector = 4, BlockBytes = 16, KeyBytes = 6;
constexpr quint8 KeyTypeA = 0x60, KeyTypeB = 0x61;
constexpr int TagBlocks = 64, TagBlockBytes = 4, TagMinimumReply = 24;
const QByteArray FactoryKey(KeyBytes, char(0xFF));

struct CardField {
    CardField()
    {
        for (auto& b : mifare) b = QByteArray(BlockBytes, '\0');
        const QByteArray trailer = FactoryKey + QByteArray::fromHex("FF078069") + FactoryKey;
        for (int s = 0; s < Sectors; ++s) mifare[size_t(s * BlocksPerSector + 3)] = trailer;
        // The manufacturer block: the 4-byte UID, its check byte, SAK, ATQA, maker data.
        mifare[0] = QByteArray::fromHex("A1B2C3D4") + char(0xA1 ^ 0xB2 ^ 0xC3 ^ 0xD4)
                    + QByteArray::fromHex("08040062636465666768696A");
    }
    bool mifarePresent = true;
    QByteArray mifareUid = QByteArray::fromHex("D4C3B2A100000000");   // sent as the reader reports it
    std::array<QByteArray, Sectors * BlocksPerSector> mifare;
    std::map<std::pair<quint8, quint8>, QByteArray> eeprom;           // (key type, sector) -> key
    QByteArray idSettings = QByteArray::fromHex("0000000004000100");  // key A, sector 0, 4 bytes, LED

    bool tagPresent = true;
    QByteArray tagUid = QByteArray::fromHex("E004015012345678");
    QByteArray tag = QByteArray(TagBlocks * TagBlockBytes, '\0');
};

bool KeyType(quint8 t) { return t == KeyTypeA || t == KeyTypeB; }

DeviceReply IdSettings(Device& d, const QByteArray& data)
{
    QByteArray& block = d.State<CardField>().idSettings;
    if (data.size() == 8) block = data;
    else if (!data.isEmpty()) return DataError();
    return {block};
}

DeviceReply StoreKey(Device& d, const QByteArray& data)
{
    if (data.size() != 8 || !KeyType(quint8(data[0])) || quint8(data[1]) >= Sectors) return DataError();
    d.State<CardField>().eeprom[{quint8(data[0]), quint8(data[1])}] = data.mid(2, KeyBytes);
    return {data};
}

// Read (16 or 24 bytes) or write (32 or 40): the stored key or the given one
// must match the sector's key of that type; the manufacturer block is read only.
DeviceReply MifareBlock(Device& d, const QByteArray& data, bool write)
{
    CardField& c = d.State<CardField>();
    const int head = write ? data.size() - BlockBytes : data.size();
    if (head != 16 && head != 24) return DataError();
    const quint8 type = quint8(data[0]), sector = quint8(data[1]), block = quint8(data[2]);
    if (!KeyType(type) || sector >= Sectors || block >= BlocksPerSector || !c.mifarePresent) return DataError();
    const QByteArray key = head == 24 ? data.mid(16, KeyBytes)
                                      : QByteArray(c.eeprom.count({type, sector}) ? c.eeprom[{type, sector}] : FactoryKey);
    const QByteArray& trailer = c.mifare[size_t(sector * BlocksPerSector + 3)];
    if (key != trailer.mid(type == KeyTypeA ? 0 : 10, KeyBytes)) return DataError();
    QByteArray& stored = c.mifare[size_t(sector * BlocksPerSector + block)];
    if (write) {
        if (sector == 0 && block == 0) return DataError();
        stored = data.right(BlockBytes);
    }
    QByteArray shown = stored;
    if (block == 3) shown.replace(0, KeyBytes, QByteArray(KeyBytes, '\0'));   // key A never reads back
    QByteArray reply(8, '\0');
    reply[0] = char(type);
    reply[1] = char(sector);
    reply[2] = char(block);
    return {reply + c.mifareUid + shown};
}

// [first, count - 1, 6 zeros] (+ the data of a write): the request's head,
// the UID, the blocks; a short answer is filled with zeros to 24 bytes.
DeviceReply TagBlocksCommand(Device& d, const QByteArray& data, bool write)
{
    CardField& c = d.State<CardField>();
    if (data.size() < 8 || !c.tagPresent) return DataError();
    const int first = quint8(data[0]), count = quint8(data[1]) + 1;
    if (first + count > TagBlocks || data.size() != 8 + (write ? count * TagBlockBytes : 0)) return DataError();
    if (write) c.tag.replace(first * TagBlockBytes, count * TagBlockBytes, data.mid(8));
    QByteArray reply = data.left(8) + c.tagUid + c.tag.mid(first * TagBlockBytes, count * TagBlockBytes);
    if (reply.size() < TagMinimumReply) reply.append(QByteArray(TagMinimumReply - reply.size(), '\0'));
    return {reply};
}

// "... uid <8 hex bytes>"
QString SetUid(const QStringList& a, QByteArray& uid)
{
    const auto bytes = ParseHexBytes(Arg(a, 2));
    if (!bytes || bytes->size() != 8) return Err(QStringLiteral("uid needs 8 hexadecimal bytes"));
    uid = *bytes;
    return Ok();
}

QString MifareVerb(ControlContext& x, const QStringList& a, const QString&)
{
    CardField& c = x.device.State<CardField>();
    const QString what = Arg(a, 1);
    if (what == QLatin1String("card")) return SwitchFlag(a, 2, c.mifarePresent);
    if (what == QLatin1String("uid")) return SetUid(a, c.mifareUid);
    if (what == QLatin1String("block")) {
        const auto sector = ParseDecimal(Arg(a, 2), 0, Sectors - 1);
        const auto block = ParseDecimal(Arg(a, 3), 0, BlocksPerSector - 1);
        if (!sector || !block) return Err(QStringLiteral("expected mifare block <sector> <block> [<16 hex bytes>]"));
        QByteArray& stored = c.mifare[size_t(*sector * BlocksPerSector + *block)];
        if (a.size() <= 4) return Ok(HexText(stored));
        const auto bytes = HexArgs(a, 4);
        if (!bytes || bytes->size() != BlockBytes) return Err(QStringLiteral("a block is 16 hexadecimal bytes"));
        stored = *bytes;
        return Ok();
    }
    if (what == QLatin1String("eeprom")) {
        const QString t = Arg(a, 2);
        const auto sector = ParseDecimal(Arg(a, 3), 0, Sectors - 1);
        if ((t != QLatin1String("a") && t != QLatin1String("b")) || !sector)
            return Err(QStringLiteral("expected mifare eeprom a|b <sector>"));
        const std::pair<quint8, quint8> k{t == QLatin1String("a") ? KeyTypeA : KeyTypeB, quint8(*sector)};
        return Ok(HexText(c.eeprom.count(k) ? c.eeprom[k] : FactoryKey));
    }
    if (what == QLatin1String("id")) return Ok(HexText(c.idSettings));
    return Err(QStringLiteral("unknown mifare command: ") + what);
}

QString TagVerb(ControlContext& x, const QStringList& a, const QString&)
{
    CardField& c = x.device.State<CardField>();
    const QString what = Arg(a, 1);
    if (what == QLatin1String("tag")) return SwitchFlag(a, 2, c.tagPresent);
    if (what == QLatin1String("uid")) return SetUid(a, c.tagUid);
    if (what == QLatin1String("block")) {
        const auto block = ParseDecimal(Arg(a, 2), 0, TagBlocks - 1);
        if (!block) return Err(QStringLiteral("expected iso15693 block <n> [<4 hex bytes>]"));
        if (a.size() <= 3) return Ok(HexText(c.tag.mid(int(*block) * TagBlockBytes, TagBlockBytes)));
        const auto bytes = HexArgs(a, 3);
        if (!bytes || bytes->size() != TagBlockBytes) return Err(QStringLiteral("a block is 4 hexadecimal bytes"));
        c.tag.replace(int(*block) * TagBlockBytes, TagBlockBytes, *bytes);
        return Ok();
    }
    return Err(QStringLiteral("unknown iso15693 command: ") + what);
}

const Feature feature([](Registry& r) {
    r.Command(CmdMifareIdSector, IdSettings);
    r.Command(CmdMifareKey, StoreKey);
    r.Command(CmdMifareRead, [](Device& d, const QByteArray& data) { return MifareBlock(d, data, false); });
    r.Command(CmdMifareWrite, [](Device& d, const QByteArray& data) { return MifareBlock(d, data, true); });
    r.Command(CmdIso15693Read, [](Device& d, const QByteArray& data) { return TagBlocksCommand(d, data, false); });
    r.Command(CmdIso15693Write, [](Device& d, const QByteArray& data) { return TagBlocksCommand(d, data, true); });
    r.Verb(QStringLiteral("mifare"), MifareVerb);
    r.Verb(QStringLiteral("iso15693"), TagVerb);
});

} // namespace

} // namespace emu
