// The reader side of the emulated device: the settings groups of the reader
// pages (one block per command, stored by a Set and echoed, returned by a
// Get), the read-only groups, the bus scan, the DI/DO states with six
// analogue inputs, the feedback messages, and a scripted queue of card poll
// replies; the "reader ..." control commands (see README.md).
#include "bytes.h"
#include "link/command_codes.h"
#include "registry.h"

#include <QHash>
#include <QList>
#include <array>
#include <map>

namespace emu {

using namespace delk;

namespace {

struct StoredGroup {
    quint16 command;
    bool writable;       // a Set of the block's size stores it; else read only
    const char* initial; // the factory block, hexadecimal
};

// The groups that store and echo their block, with the device's factory values.
const StoredGroup kGroups[] = {
    {CmdReaderSerial, true, "0E00080100000000"},      // 115200, N, 8, 1
    {CmdReaderCommDelay, true, "000A0014000A0000"},   // 10 ms, 2.0 ms, 1.0 ms
    {CmdReaderEngineer, true, "0000000000000000"},
    {CmdReaderAutoMode, false, "8801000A00000000"},   // EN, ID, CRC; 1 s
    {CmdReaderInterface, true, "0200030000000000"},
    {CmdReaderCardMode, false, "0001000A00030000"},   // EM; 1 s; green + reset
    {CmdReaderMessageMode, true, "0003001E001E0000"},
    {CmdWiegandMode, true, "0001010000000000"},
    {CmdWiegandIds, true, "0001000200030004"},
    {CmdKeypad, true, "04000005021E0000"},
    {CmdPinError, true, "0005001E00000000"},
    {CmdDiDoNoNc, true, "0100000000000000"},
};

const StoredGroup* FindGroup(quint16 command)
{
    for (const StoredGroup& g : kGroups)
        if (g.command == command) return &g;
    return nullptr;
}

// The reader state of one device.
struct Reader {
    Reader()
    {
        for (const StoredGroup& g : kGroups) blocks[g.command] = QByteArray::fromHex(g.initial);
    }
    std::map<quint16, QByteArray> blocks;   // stored groups by command
    QList<QByteArray> polls;                // next replies to the card poll, in order
    quint16 di = 0;                         // DI states
    quint16 doState = 0;                    // DO states
    std::array<quint16, 6> ai{};            // analogue inputs AI1..AI6
    bool refuseDo = false;                  // an output write answers a data error
    QHash<quint16, quint64> counts;         // requests per command
    QHash<quint16, quint64> writes;         // requests that carried data, per command
    QHash<quint16, QByteArray> lastData;    // data of the last request per command
};

Reader& Noted(Device& d, quint16 command, const QByteArray& data)
{
    Reader& r = d.State<Reader>();
    ++r.counts[command];
    if (!data.isEmpty()) ++r.writes[command];
    r.lastData[command] = data;
    return r;
}

// A stored group: no data reads it; a block of its size writes it (when writable).
DeviceReply Group(Device& d, quint16 command, const QByteArray& data)
{
    Reader& r = Noted(d, command, data);
    QByteArray& block = r.blocks[command];
    if (data.isEmpty()) return {block};
    const StoredGroup* g = FindGroup(command);
    if (!g || !g->writable || data.size() != block.size()) return DataError();
    block = data;
    return {block};
}

// The next scripted poll reply, or type 0 with the DI states.
DeviceReply Poll(Device& d, const QByteArray& data)
{
    Reader& r = Noted(d, CmdCardPoll, data);
    if (!data.isEmpty()) return DataError();
    if (!r.polls.isEmpty()) return {r.polls.takeFirst()};
    QByteArray reply(8, '\0');
    PutBe16(reply, 4, r.di);
    return {reply};
}

// A feedback message (8 bytes) or a display message (longer): the first 8 bytes come back.
DeviceReply Message(Device& d, const QByteArray& data)
{
    Noted(d, CmdReaderMessage, data);
    if (data.size() < 8) return DataError();
    return {data.left(8)};
}

// 0x1001 / 0x1005: an 8-byte request sets the DO states, none only reads.
DeviceReply Outputs(Device& d, quint16 command, const QByteArray& data)
{
    Reader& r = Noted(d, command, data);
    if (data.size() == 8 && r.refuseDo) return DataError();
    if (data.size() == 8) r.doState = Be16(data, 2);
    else if (!data.isEmpty()) return DataError();
    QByteArray reply(command == CmdDoStateAi ? 40 : 8, '\0');
    PutBe16(reply, 0, r.di);
    PutBe16(reply, 2, r.doState);
    if (command == CmdDoStateAi)
        for (int i = 0; i < 6; ++i) PutBe16(reply, 8 + 2 * i, r.ai[size_t(i)]);
    return {reply};
}

// Scan (1), halt (2) or reset (3) the devices in the mask: one device, number 1, answers.
DeviceReply Scan(Device& d, const QByteArray& data)
{
    Noted(d, CmdReaderScan, data);
    if (data.size() != 8) return DataError();
    const quint16 operation = Be16(data, 4);
    if (operation < 1 || operation > 3) return DataError();
    QByteArray reply(8, '\0');
    PutBe16(reply, 0, 1);
    PutBe32(reply, 2, Be32(data, 0) & 0x00000001);
    PutBe16(reply, 6, operation);
    return {reply};
}

QString Control(ControlContext& c, const QStringList& a, const QString&)
{
    Reader& r = c.device.State<Reader>();
    const QString what = a.value(1);
    const auto command = [&a](int i) { return ParseHexNumber(a.value(i), 0xFFFF); };
    if (what == QLatin1String("block")) {
        const auto cmd = command(2);
        if (!cmd) return Err(QStringLiteral("expected reader block <command hex> [block hex]"));
        if (a.size() <= 3) {
            if (!r.blocks.count(quint16(*cmd))) return Err(QStringLiteral("no such group"));
            return Ok(HexText(r.blocks[quint16(*cmd)]));
        }
        const auto bytes = ParseHexBytes(a.mid(3).join(QString()));
        if (!bytes) return Err(QStringLiteral("block needs hexadecimal bytes"));
        r.blocks[quint16(*cmd)] = *bytes;
        return Ok();
    }
    if (what == QLatin1String("poll")) {
        if (a.value(2) == QLatin1String("clear")) {
            r.polls.clear();
            return Ok();
        }
        const auto bytes = ParseHexBytes(a.mid(2).join(QString()));
        if (!bytes || bytes->isEmpty()) return Err(QStringLiteral("poll needs hexadecimal bytes or clear"));
        r.polls.append(*bytes);
        return Ok(QString::number(r.polls.size()));
    }
    if (what == QLatin1String("polls")) return Ok(QString::number(r.polls.size()));
    if (what == QLatin1String("di")) {
        const auto v = ParseHexNumber(a.value(2), 0xFFFF);
        if (!v) return Err(QStringLiteral("di needs a hexadecimal word"));
        r.di = quint16(*v);
        return Ok();
    }
    if (what == QLatin1String("do") && a.value(2) == QLatin1String("refuse")) {
        if (a.value(3) != QLatin1String("on") && a.value(3) != QLatin1String("off"))
            return Err(QStringLiteral("expected reader do refuse on|off"));
        r.refuseDo = a.value(3) == QLatin1String("on");
        return Ok();
    }
    if (what == QLatin1String("do")) return Ok(QStringLiteral("%1").arg(r.doState, 4, 16, QLatin1Char('0')).toUpper());
    if (what == QLatin1String("ai")) {
        if (a.size() != 8) return Err(QStringLiteral("ai needs six decimal values"));
        for (int i = 0; i < 6; ++i) {
            bool ok = false;
            const uint v = a[2 + i].toUInt(&ok);
            if (!ok || v > 0xFFFF) return Err(QStringLiteral("ai needs six decimal values"));
            r.ai[size_t(i)] = quint16(v);
        }
        return Ok();
    }
    if (what == QLatin1String("count") || what == QLatin1String("writes") || what == QLatin1String("last")) {
        const auto cmd = command(2);
        if (!cmd) return Err(QStringLiteral("expected reader count|writes|last <command hex>"));
        if (what == QLatin1String("count")) return Ok(QString::number(r.counts.value(quint16(*cmd))));
        if (what == QLatin1String("writes")) return Ok(QString::number(r.writes.value(quint16(*cmd))));
        return Ok(HexText(r.lastData.value(quint16(*cmd))));
    }
    return Err(QStringLiteral("unknown reader command: ") + what);
}

const Feature feature([](Registry& reg) {
    for (const StoredGroup& g : kGroups) {
        const quint16 command = g.command;
        reg.Command(command, [command](Device& d, const QByteArray& data) { return Group(d, command, data); });
    }
    reg.Command(CmdCardPoll, Poll);
    reg.Command(CmdReaderMessage, Message);
    reg.Command(CmdReaderScan, Scan);
    for (quint16 command : {CmdDoState, CmdDoStateAi})
        reg.Command(command, [command](Device& d, const QByteArray& data) { return Outputs(d, command, data); });
    reg.Verb(QStringLiteral("reader"), Control);
});

} // namespace

} // namespace emu
