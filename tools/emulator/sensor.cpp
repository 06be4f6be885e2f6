// The touch and infrared sensor block of the 86 readers: command 0x0205 and
// "set sensor" / "get sensor".
#include "bytes.h"
#include "link/command_codes.h"
#include "registry.h"

namespace emu {

namespace {

constexpr int BlockSize = 16;

struct SensorBlock {
    QByteArray bytes = QByteArray(BlockSize, '\0');
};

// No data reads the block; 16 bytes write it. Both answer the block.
DeviceReply Block(Device& d, const QByteArray& data)
{
    QByteArray& block = d.State<SensorBlock>().bytes;
    if (data.size() == BlockSize) block = data;
    else if (!data.isEmpty()) return DataError();
    return {block};
}

QString Set(ControlContext& c, const QStringList& a, const QString&)
{
    const auto block = HexArgs(a, 2);
    if (!block || block->size() != BlockSize) return Err(QStringLiteral("sensor needs 32 hexadecimal digits"));
    c.device.State<SensorBlock>().bytes = *block;
    return Ok();
}

QString Get(ControlContext& c, const QStringList&, const QString&)
{
    return Ok(HexText(c.device.State<SensorBlock>().bytes));
}

const Feature feature([](Registry& r) {
    r.Command(delk::CmdSensorBlock, Block);
    r.Setting(QStringLiteral("sensor"), Set, Get);
});

} // namespace

} // namespace emu
