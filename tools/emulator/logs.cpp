// The controller's access log: command 0x8061 (get by index), the control
// commands "log" and "set doorstate". Indexes can be made silent (no reply at
// all), to play a controller that fails on one record or stops answering, or
// unreadable (a reply one byte short of the header).
#include "bytes.h"
#include "devices/controller/controller_protocol.h"
#include "registry.h"

#include <QDateTime>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <optional>

namespace emu {

using namespace delk;

namespace {

// A log reply must fit a frame buffer, so one request returns at most this many records.
constexpr int MaxLogRecordsPerReply = 200;

// 24-byte records numbered from 1, plus the state words the log reply carries.
struct LogStore {
    QVector<QByteArray> records;
    quint16 door = 0, di = 0, dout = 0;
    QSet<quint32> silent;      // these indexes never answer
    quint32 silentAfter = 0;   // indexes above this never answer (0: off)
    QSet<quint32> unreadable;  // these indexes answer with a reply cut one byte short of the header
    std::optional<quint16> reportedTotal;   // the total every header reports in place of the true one

    bool IsSilent(quint32 index) const { return silent.contains(index) || (silentAfter > 0 && index > silentAfter); }
};

DeviceReply Read(Device& d, const QByteArray& data)
{
    if (data.size() != 8 || quint8(data[0]) != LogSubGetByIndex) return DataError();
    const LogStore& log = d.State<LogStore>();
    const int wanted = std::min<int>(quint8(data[1]), MaxLogRecordsPerReply);
    const quint32 index = Be32(data, 2);
    if (log.IsSilent(index)) {
        DeviceReply none;
        none.silent = true;
        return none;
    }
    QByteArray records;
    int returned = 0;
    for (qint64 i = index; returned < wanted && i >= 1 && i <= log.records.size(); ++i, ++returned)
        records.append(log.records[int(i - 1)]);
    QByteArray header(LogHeaderSize, '\0');
    header[0] = char(LogSubGetByIndex);
    header[1] = char(returned);
    PutBe32(header, 2, index);
    PutBe16(header, 6, log.reportedTotal.value_or(quint16(std::min<qsizetype>(log.records.size(), 0xFFFF))));
    PutBe16(header, 16, log.door);
    PutBe16(header, 18, log.di);
    PutBe16(header, 20, log.dout);
    if (log.unreadable.contains(index)) return {header.left(LogHeaderSize - 1)};
    return {header + records};
}

// A record of 24 bytes: format 1, date and time, UID (least significant byte
// first), ID 1, channel 1, status 0001.
QByteArray MadeUpRecord(const QDateTime& when, const QByteArray& uid)
{
    QByteArray r(LogRecordSize, '\0');
    r[0] = 1;
    PutBe16(r, 1, quint16(when.date().year()));
    r[3] = char(when.date().month());
    r[4] = char(when.date().day());
    r[5] = char(when.time().hour());
    r[6] = char(when.time().minute());
    r[7] = char(when.time().second());
    r.replace(8, 8, uid.left(8));
    r[16] = 1;
    r[17] = 1;
    PutBe16(r, 18, 0x0001);
    return r;
}

// n events one second apart after the last record (from 2018-06-25 08:00:00
// on an empty log); uid (least significant byte first) or eight cards in turn.
void AddEvents(LogStore& log, int n, const QByteArray& uid)
{
    QDateTime when(QDate(2018, 6, 25), QTime(8, 0, 0), Qt::UTC);
    if (!log.records.isEmpty()) {
        const QByteArray& last = log.records.last();
        const QDate d{Be16(last, 1), quint8(last[3]), quint8(last[4])};
        const QTime t{quint8(last[5]), quint8(last[6]), quint8(last[7])};
        if (d.isValid() && t.isValid()) when = QDateTime(d, t, Qt::UTC).addSecs(1);
    }
    for (int i = 0; i < n; ++i, when = when.addSecs(1)) {
        QByteArray card = uid;
        if (card.isEmpty()) {
            card = QByteArray::fromHex("00013CA500000000");
            card[0] = char(0x10 + (log.records.size() + 1) % 8);
        }
        log.records.append(MadeUpRecord(when, card));
    }
}

// log add <48 hex> | log events N [UID] | log get K | log clear | log total
// | log silent K | log silent after K | log unreadable K | log answer K | log answer all
// | log reporttotal N | log reporttotal off
QString LogVerb(ControlContext& c, const QStringList& a, const QString&)
{
    LogStore& log = c.device.State<LogStore>();
    const QString what = Arg(a, 1);
    if (what == QLatin1String("total")) return Ok(QString::number(log.records.size()));
    if (what == QLatin1String("reporttotal")) {
        if (Arg(a, 2) == QLatin1String("off") && a.size() == 3) {
            log.reportedTotal.reset();
            return Ok();
        }
        const auto n = ParseDecimal(Arg(a, 2), 0, 0xFFFF);
        if (!n || a.size() != 3) return Err(QStringLiteral("expected log reporttotal <0-65535> or log reporttotal off"));
        log.reportedTotal = quint16(*n);
        return Ok();
    }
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
    if (what == QLatin1String("events")) {
        const auto n = ParseDecimal(Arg(a, 2), 0, 1000000);
        const auto uid = a.size() == 4 ? ParseHexBytes(a[3]) : std::optional<QByteArray>(QByteArray());
        if (!n || a.size() > 4 || !uid || (a.size() == 4 && uid->size() != 8))
            return Err(QStringLiteral("expected log events <count> [16 hexadecimal digits of a UID]"));
        QByteArray lsbFirst = *uid;
        std::reverse(lsbFirst.begin(), lsbFirst.end());
        AddEvents(log, int(*n), lsbFirst);
        return Ok(QString::number(log.records.size()));
    }
    if (what == QLatin1String("get")) {
        const auto k = ParseDecimal(Arg(a, 2), 1, quint32(log.records.size()));
        if (!k) return Err(QStringLiteral("no record with that index"));
        return Ok(HexText(log.records[int(*k) - 1]));
    }
    if (what == QLatin1String("silent")) {
        if (Arg(a, 2) == QLatin1String("after")) {
            const auto k = ParseDecimal(Arg(a, 3), 0, 0xFFFFFFFF);
            if (!k) return Err(QStringLiteral("expected log silent after <index>"));
            log.silentAfter = *k;
            return Ok();
        }
        const auto k = ParseDecimal(Arg(a, 2), 1, 0xFFFFFFFF);
        if (!k) return Err(QStringLiteral("expected log silent <index>"));
        log.silent.insert(*k);
        return Ok();
    }
    if (what == QLatin1String("unreadable")) {
        const auto k = ParseDecimal(Arg(a, 2), 1, 0xFFFFFFFF);
        if (!k) return Err(QStringLiteral("expected log unreadable <index>"));
        log.unreadable.insert(*k);
        return Ok();
    }
    if (what == QLatin1String("answer")) {
        if (Arg(a, 2) == QLatin1String("all")) {
            log.silent.clear();
            log.silentAfter = 0;
            log.unreadable.clear();
            return Ok();
        }
        const auto k = ParseDecimal(Arg(a, 2), 1, 0xFFFFFFFF);
        if (!k) return Err(QStringLiteral("expected log answer <index> or log answer all"));
        log.silent.remove(*k);
        log.unreadable.remove(*k);
        return Ok();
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
