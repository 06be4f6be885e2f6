// The reader's three master credentials (0x0521): each a master PIN (kind 1)
// or a master card (kind 2) with its 8 value bytes. A write answers the
// header and the value stored; a read answers a master card's UID (a master
// PIN is never given back). "master N" shows one.
#include "bytes.h"
#include "link/command_codes.h"
#include "registry.h"

#include <array>

namespace emu {

using namespace delk;

namespace {

constexpr quint8 KindNone = 0, KindPin = 1, KindCard = 2;

struct Masters {
    // Factory: master 1 is the PIN 9586.
    std::array<quint8, 3> kind{KindPin, KindNone, KindNone};
    std::array<QByteArray, 3> value{QByteArray::fromHex("9586FFFFFFFFFFFF"), QByteArray(8, '\xFF'),
                                    QByteArray(8, '\xFF')};
};

DeviceReply Master(Device& d, const QByteArray& data)
{
    Masters& m = d.State<Masters>();
    if (data.size() != 8 && data.size() != 16) return DataError();
    const int no = quint8(data[1]);
    const quint8 kind = quint8(data[3]);
    if (no > 2 || (kind != KindPin && kind != KindCard)) return DataError();
    const QByteArray header = data.left(8);
    if (data.size() == 16) {
        m.kind[size_t(no)] = kind;
        m.value[size_t(no)] = data.mid(8);
        return {data};
    }
    if (kind != KindCard) return DataError();
    return {header + (m.kind[size_t(no)] == KindCard ? m.value[size_t(no)] : QByteArray(8, '\0'))};
}

QString Show(ControlContext& c, const QStringList& a, const QString&)
{
    const auto no = ParseDecimal(Arg(a, 1), 1, 3);
    if (!no) return Err(QStringLiteral("expected master <1-3>"));
    const Masters& m = c.device.State<Masters>();
    static const char* kinds[] = {"none", "pin", "card"};
    return Ok(QStringLiteral("%1 %2").arg(QLatin1String(kinds[m.kind[*no - 1]]), HexText(m.value[*no - 1])));
}

const Feature feature([](Registry& r) {
    r.Command(CmdMaster, Master);
    r.Verb(QStringLiteral("master"), Show);
});

} // namespace

} // namespace emu
