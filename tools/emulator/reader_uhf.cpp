// A UHF reader: where it takes a tag's ID from (0x0221, an 8-byte block
// stored and echoed) and its UHF module behind the ASCII pass-through
// (0x0222) with one tag in the field. The module answers
//   R<bank>,<addr>,<len>          the words as hexadecimal digits
//   W<bank>,<addr>,<len>,<data>   "OK" (data exactly 4 digits a word; TID is read only)
//   N1,<hex power 00-1B> / N0,00  "OK" / the power as two hexadecimal digits
//   N5,0<region 1-5> / N4,00      "OK" / the region as two decimal digits
// and "ER" to anything else. "uhf ..." shows the module's state.
#include "bytes.h"
#include "link/command_codes.h"
#include "registry.h"

#include <QRegularExpression>
#include <array>

namespace emu {

using namespace delk;

namespace {

constexpr int MaxWordAddress = 1024;
constexpr int MaxWords = 20;
constexpr int MaxPower = 27;

struct Uhf {
    Uhf()
    {
        for (QByteArray& b : banks) b = QByteArray(2 * (MaxWordAddress + MaxWords), '\0');
        banks[0].replace(0, 16, QByteArray::fromHex("1A2B3000E20000172211005566778899"));   // CRC, PC, EPC
        banks[1].replace(0, 12, QByteArray::fromHex("E2003412013AFF0012345678"));           // TID
    }
    QByteArray idBlock = QByteArray::fromHex("0002040008000132");   // EPC, addr 2, len 4, start 0, 8 bytes, LED, 50
    std::array<QByteArray, 3> banks;                                 // EPC, TID, USER
    int power = MaxPower;
    int region = 5;
    QByteArray lastText;
};

DeviceReply IdBlock(Device& d, const QByteArray& data)
{
    Uhf& u = d.State<Uhf>();
    if (data.size() == 8) u.idBlock = data;
    else if (!data.isEmpty()) return DataError();
    return {u.idBlock};
}

QByteArray Answer(Uhf& u, const QByteArray& text)
{
    static const QRegularExpression memory(QStringLiteral("^([RW])([123]),(\\d{1,4}),(\\d{1,2})(?:,([0-9A-F]*))?$"));
    const QRegularExpressionMatch m = memory.match(QString::fromLatin1(text));
    if (m.hasMatch()) {
        const bool write = m.captured(1) == QLatin1String("W");
        const int bank = m.captured(2).toInt() - 1;
        const int address = m.captured(3).toInt();
        const int words = m.captured(4).toInt();
        if (address > MaxWordAddress || words < 1 || words > MaxWords || write != m.hasCaptured(5)) return "ER";
        QByteArray& memoryBank = u.banks[size_t(bank)];
        if (!write) return memoryBank.mid(2 * address, 2 * words).toHex().toUpper();
        const QString data = m.captured(5);
        if (bank == 1 || data.size() != 4 * words) return "ER";
        memoryBank.replace(2 * address, 2 * words, QByteArray::fromHex(data.toLatin1()));
        return "OK";
    }
    if (text == "N0,00") return HexNumber(quint32(u.power), 2).toLatin1();
    if (text == "N4,00") return QByteArray::number(u.region).rightJustified(2, '0');
    if (text.startsWith("N1,") && text.size() == 5) {
        const auto power = ParseHexNumber(QString::fromLatin1(text.mid(3)), MaxPower);
        if (!power) return "ER";
        u.power = int(*power);
        return "OK";
    }
    if (text.startsWith("N5,0") && text.size() == 5 && text[4] >= '1' && text[4] <= '5') {
        u.region = text[4] - '0';
        return "OK";
    }
    return "ER";
}

// count (2), text, CR, zero fill to 8n -> length (2) of the whole answer, 00 00, answer, zero fill to 8n.
DeviceReply Module(Device& d, const QByteArray& data)
{
    Uhf& u = d.State<Uhf>();
    if (data.size() < 8 || data.size() % 8) return DataError();
    const int count = Be16(data, 0);
    if (count < 2 || 2 + count > data.size() || data.size() - (2 + count) >= 8 || data[1 + count] != '\r')
        return DataError();
    u.lastText = data.mid(2, count - 1);
    const QByteArray answer = Answer(u, u.lastText);
    QByteArray r(4, '\0');
    PutBe16(r, 0, quint16(4 + answer.size()));
    r += answer;
    r += QByteArray((8 - r.size() % 8) % 8, '\0');
    return {r};
}

QString Control(ControlContext& c, const QStringList& a, const QString&)
{
    Uhf& u = c.device.State<Uhf>();
    const QString what = Arg(a, 1);
    if (what == QLatin1String("mem")) {
        const auto bank = ParseDecimal(Arg(a, 2), 1, 3);
        const auto address = ParseDecimal(Arg(a, 3), 0, MaxWordAddress);
        const auto words = ParseDecimal(Arg(a, 4), 1, MaxWords);
        if (!bank || !address || !words) return Err(QStringLiteral("expected uhf mem <bank 1-3> <word> <words>"));
        return Ok(HexText(u.banks[*bank - 1].mid(int(2 * *address), int(2 * *words))));
    }
    if (what == QLatin1String("power")) return Ok(QString::number(u.power));
    if (what == QLatin1String("region")) return Ok(QString::number(u.region));
    if (what == QLatin1String("last")) return Ok(QString::fromLatin1(u.lastText));
    if (what == QLatin1String("block")) return Ok(HexText(u.idBlock));
    return Err(QStringLiteral("unknown uhf command: ") + what);
}

const Feature feature([](Registry& r) {
    r.Command(CmdUhfIdBlock, IdBlock);
    r.Command(CmdUhfModule, Module);
    r.Verb(QStringLiteral("uhf"), Control);
});

} // namespace

} // namespace emu
