// The controller's access log: command 0x8061 (get by index), the control
// commands "log" and "set doorstate".
#include "bytes.h"
#include "devices/controller/controller_protocol.h"
#include "registry.h"

#include <QVector>

namespace emu {

using namespace delk;

namespace {

// A log reply must fit a frame buffer, so one request returns at most this many records.
constexpr int MaxLogRecordsPerReply = 200;

// 24-byte records numbered from 1, plus the state words the log reply carries.
struct LogStore {
    QVector<QByteArray> records;
    quint16 door = 0, di = 0, dout = 0;
};

DeviceReply Read(Device& d, const QByteArray& data)
{
    if (data.size() != 8 || quint8(data[0]) != LogSubGetByIndex) return DataError();
    const LogStore& log = d.State<LogStore>();
    const int wanted = std::min<int>(quint8(data[1]), MaxLogRecordsPerReply);
    const quint32 index = Be32(data, 2);
    QByteArray records;
    int returned = 0;
    for (qint64 i = index; returned < wanted && i >= 1 && i <= log.records.size(); ++i, ++returned)
        records.append(log.records[int(i - 1)]);
    QByteArray header(LogHeaderSize, '\0');
    header[0] = char(LogSubGetByIndex);
    header[1] = char(returned);
    PutBe32(header, 2, index);
    PutBe16(header, 6, quint16(std::min<qsizetype>(log.records.size(), 0xFFFF)));
    PutBe16(header, 16, log.door);
    PutBe16(header, 18, log.di);
    PutBe16(header, 20, log.dout);
    return {header + records};
}

// log add <48 hex> | log clear | log total
QString LogVerb(ControlContext& c, const QStringList& a, const QString&)
{
    LogStore& log = c.device.State<LogStore>();
    const QString what = Arg(a, 1);
    if (what == QLatin1String("total")) return Ok(QString::number(log.records.size()));
    if (what == QLatin1String("clear")) {
        log.records.clear();
        return Ok();
    }
    if (what == QLatin1String("add")) {
        const auto record = HexArgs(a, 2);
        if (!record || record->size() != LogRecordSize) return Err(QStringLiteral("a log record is 48 hexadecimal digits"));
        log.records.append(*record);
        return Ok(QString::number(log.records.size()));
    }
    return Err(QStringLiteral("unknown log command: ") + what);
}

// set doorstate <door> <DI> <DO>
QString SetDoorState(ControlContext& c, const QStringList& a, const QString&)
{
    const auto door = ParseHexNumber(Arg(a, 2), 0xFFFF);
    const auto di = ParseHexNumber(Arg(a, 3), 0xFFFF);
    const auto dout = ParseHexNumber(Arg(a, 4), 0xFFFF);
    if (!door || !di || !dout) return Err(QStringLiteral("doorstate needs three hexadecimal words"));
    LogStore& log = c.device.State<LogStore>();
    log.door = quint16(*door);
    log.di = quint16(*di);
    log.dout = quint16(*dout);
    return Ok();
}

const Feature feature([](Registry& r) {
    r.Command(CmdLogRead, Read);
    r.Verb(QStringLiteral("log"), LogVerb);
    r.Setting(QStringLiteral("doorstate"), SetDoorState, nullptr);
    r.Status(20, [](const Device& d) { return QStringLiteral("logs=%1").arg(d.State<LogStore>().records.size()); });
});

} // namespace

} // namespace emu
