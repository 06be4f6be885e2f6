#include "control.h"

#include "bytes.h"
#include "link/cipher.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace emu {

using namespace delk;

namespace {

QString Ok(const QString& text = QString())
{
    return text.isEmpty() ? QStringLiteral("OK") : QStringLiteral("OK ") + text;
}
QString Err(const QString& reason) { return QStringLiteral("ERR ") + reason; }

QString Hex(quint32 v, int digits) { return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper(); }
QString OnOffText(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

// Argument i of a command line, empty when the line is shorter.
QString Arg(const QStringList& a, int i) { return i < a.size() ? a[i] : QString(); }

std::optional<bool> ParseOnOff(const QString& s)
{
    if (s == QLatin1String("on")) return true;
    if (s == QLatin1String("off")) return false;
    return std::nullopt;
}

std::optional<quint32> ParseDecimal(const QString& s, quint32 min, quint32 max)
{
    bool ok = false;
    const quint32 v = s.toUInt(&ok, 10);
    if (!ok || v < min || v > max) return std::nullopt;
    return v;
}

// The hexadecimal bytes of arguments from..end, so that "07 E2 08" and "07E208" read alike.
std::optional<QByteArray> HexArgs(const QStringList& a, int from)
{
    return ParseHexBytes(a.mid(from).join(QString()));
}

// A flag switched by "on" / "off" in argument 2.
QString SwitchFlag(const QStringList& a, bool& flag)
{
    const auto on = ParseOnOff(Arg(a, 2));
    if (!on) return Err(QStringLiteral("expected on or off"));
    flag = *on;
    return Ok();
}

} // namespace

ControlChannel::ControlChannel(Device& device, Responder& responder, SearchSettings& search, const Endpoints& endpoints)
    : device_(device), responder_(responder), search_(search), endpoints_(endpoints)
{
}

QString ControlChannel::Execute(const QString& line)
{
    const QStringList a = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = Arg(a, 0);
    if (verb.isEmpty()) return Err(QStringLiteral("empty command"));
    if (verb == QLatin1String("status")) return Status();
    if (verb == QLatin1String("set")) return Set(a, line);
    if (verb == QLatin1String("get")) return Get(a);
    if (verb == QLatin1String("card")) return Card(a);
    if (verb == QLatin1String("log")) return Log(a);
    if (verb == QLatin1String("fault")) return Fault(a);
    if (verb == QLatin1String("reply")) return Reply(a);
    if (verb == QLatin1String("cipher")) return Cipher(a);
    if (verb == QLatin1String("search")) return Search(a);
    if (verb == QLatin1String("requests")) return Ok(QString::number(responder_.requestCount));
    if (verb == QLatin1String("last") && Arg(a, 1) == QLatin1String("request")) return Ok(HexText(responder_.lastRequest));
    if (verb == QLatin1String("quit")) {
        quit_ = true;
        return Ok(QStringLiteral("bye"));
    }
    return Err(QStringLiteral("unknown command: ") + verb);
}

QString ControlChannel::Status() const
{
    static const char* const ciphers[] = {"none", "vrs", "aes"};
    const int cipher = responder_.cipher.type == CipherVrs ? 1 : responder_.cipher.type == CipherAes ? 2 : 0;
    return Ok(QStringLiteral("tcp=%1 pty=%2 udp=%3 model=%4 serial=%5 id=%6 version=%7 fram=%8 flash=%9")
                  .arg(endpoints_.tcp, endpoints_.pty, endpoints_.udp, Hex(device_.model, 4), Hex(device_.serial, 8))
                  .arg(device_.deviceId)
                  .arg(Hex(device_.version, 4), Hex(device_.fram, 8), Hex(device_.flash, 8))
              + QStringLiteral(" cards=%1 logs=%2 autoadd=%3 action=%4 cipher=%5 requests=%6 search=%7 target988=%8")
                    .arg(device_.CardCount())
                    .arg(device_.log.size())
                    .arg(device_.autoAddMode ? 1 : 0)
                    .arg(device_.lastAction)
                    .arg(QLatin1String(ciphers[cipher]))
                    .arg(responder_.requestCount)
                    .arg(OnOffText(search_.enabled), OnOffText(search_.target988)));
}

QString ControlChannel::Set(const QStringList& a, const QString& line)
{
    const QString what = Arg(a, 1);
    const QString value = Arg(a, 2);

    struct HexField { const char* name; quint32 max; std::function<void(quint32)> store; };
    const HexField hexFields[] = {
        {"model", 0xFFFF, [this](quint32 v) { device_.model = quint16(v); }},
        {"serial", 0xFFFFFFFF, [this](quint32 v) { device_.serial = v; }},
        {"version", 0xFFFF, [this](quint32 v) { device_.version = quint16(v); }},
        {"fram", 0xFFFFFFFF, [this](quint32 v) { device_.fram = v; }},
        {"flash", 0xFFFFFFFF, [this](quint32 v) { device_.flash = v; }},
        {"pin", 0xFFFF, [this](quint32 v) { responder_.pin = quint16(v); }},
    };
    for (const HexField& f : hexFields) {
        if (what != QLatin1String(f.name)) continue;
        const auto v = ParseHexNumber(value, f.max);
        if (!v) return Err(QStringLiteral("%1 needs a hexadecimal number up to %2").arg(what, Hex(f.max, 0)));
        f.store(*v);
        return Ok();
    }

    if (what == QLatin1String("id")) {
        const auto v = ParseDecimal(value, 0, 0xFFFF);
        if (!v) return Err(QStringLiteral("id needs a decimal number 0-65535"));
        device_.deviceId = quint16(*v);
        return Ok();
    }
    if (what == QLatin1String("name")) {
        // The name is the rest of the line after "set name", blanks inside kept.
        static const QRegularExpression head(QStringLiteral("^\\s*set\\s+name\\s*"));
        const QByteArray name = QString(line).remove(head).trimmed().toUtf8();
        if (name.size() > 12) return Err(QStringLiteral("name longer than 12 bytes"));
        device_.name = name;
        return Ok();
    }
    if (what == QLatin1String("clock")) {
        const QDate d = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        const QTime t = QTime::fromString(Arg(a, 3), QStringLiteral("HH:mm:ss"));
        const auto weekday = ParseDecimal(Arg(a, 4), 0, 6);
        ClockFields c{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), int(weekday.value_or(0))};
        if (a.size() != 5 || !weekday || !device_.SetClock(c, true))
            return Err(QStringLiteral("expected set clock YYYY-MM-DD HH:MM:SS WEEKDAY(0-6)"));
        return Ok();
    }
    if (what == QLatin1String("sensor")) {
        const auto block = HexArgs(a, 2);
        if (!block || block->size() != int(device_.sensor.size())) return Err(QStringLiteral("sensor needs 32 hexadecimal digits"));
        std::copy(block->begin(), block->end(), device_.sensor.begin());
        return Ok();
    }
    if (what == QLatin1String("doorstate")) {
        const auto door = ParseHexNumber(value, 0xFFFF);
        const auto di = ParseHexNumber(Arg(a, 3), 0xFFFF);
        const auto dout = ParseHexNumber(Arg(a, 4), 0xFFFF);
        if (!door || !di || !dout) return Err(QStringLiteral("doorstate needs three hexadecimal words"));
        device_.doorState = quint16(*door);
        device_.diState = quint16(*di);
        device_.doState = quint16(*dout);
        return Ok();
    }
    return Err(QStringLiteral("unknown setting: ") + what);
}

QString ControlChannel::Get(const QStringList& a) const
{
    const QString what = Arg(a, 1);
    if (what == QLatin1String("clock")) {
        const ClockFields c = device_.Clock();
        return Ok(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d %d", c.year, c.month, c.day, c.hour, c.minute,
                                    c.second, c.weekday));
    }
    if (what == QLatin1String("sensor"))
        return Ok(HexText(QByteArray(reinterpret_cast<const char*>(device_.sensor.data()), int(device_.sensor.size()))));
    return Err(QStringLiteral("unknown value: ") + what);
}

QString ControlChannel::Card(const QStringList& a)
{
    const QString what = Arg(a, 1);
    if (what == QLatin1String("count")) return Ok(QString::number(device_.CardCount()));
    if (what == QLatin1String("clear")) {
        device_.ClearCards();
        return Ok();
    }
    const auto number = ParseDecimal(Arg(a, 2), 1, Device::CardSlots);
    if (what == QLatin1String("get")) {
        if (!number) return Err(QStringLiteral("card number 1-10000 expected"));
        const QByteArray r = device_.Card(*number);
        return Ok(r.isEmpty() ? QStringLiteral("empty") : HexText(r));
    }
    if (what == QLatin1String("put")) {
        const auto record = HexArgs(a, 3);
        if (!number || !record || !device_.PutCard(*number, *record))
            return Err(QStringLiteral("expected card put <1-10000> <88, 104 or 136 bytes in hexadecimal>"));
        return Ok();
    }
    return Err(QStringLiteral("unknown card command: ") + what);
}

QString ControlChannel::Log(const QStringList& a)
{
    const QString what = Arg(a, 1);
    if (what == QLatin1String("total")) return Ok(QString::number(device_.log.size()));
    if (what == QLatin1String("clear")) {
        device_.log.clear();
        return Ok();
    }
    if (what == QLatin1String("add")) {
        const auto record = HexArgs(a, 2);
        if (!record || record->size() != 24) return Err(QStringLiteral("a log record is 48 hexadecimal digits"));
        device_.log.append(*record);
        return Ok(QString::number(device_.log.size()));
    }
    return Err(QStringLiteral("unknown log command: ") + what);
}

QString ControlChannel::Fault(const QStringList& a)
{
    Faults& f = responder_.faults;
    const QString what = Arg(a, 1);
    const QString value = Arg(a, 2);
    if (what == QLatin1String("clear")) {
        f = Faults{};
        responder_.nextRawReply.reset();
        responder_.nextReplyData.clear();
        return Ok();
    }
    if (what == QLatin1String("noreply")) return SwitchFlag(a, f.noReply);
    if (what == QLatin1String("badcrc")) return SwitchFlag(a, f.badCrc);
    if (what == QLatin1String("crc")) return SwitchFlag(a, f.crc);
    if (what == QLatin1String("delay")) {
        const auto ms = ParseDecimal(value, 0, 600000);
        if (!ms) return Err(QStringLiteral("delay needs milliseconds 0-600000"));
        f.delayMs = int(*ms);
        return Ok();
    }
    if (what == QLatin1String("split")) {
        const auto size = ParseDecimal(value, 0, 5500);
        const auto gap = a.size() > 3 ? ParseDecimal(a[3], 0, 10000) : std::optional<quint32>(5);
        if (!size || !gap) return Err(QStringLiteral("expected fault split <bytes, 0 for whole> [gap ms]"));
        f.splitSize = int(*size);
        f.splitGapMs = int(*gap);
        return Ok();
    }
    if (what == QLatin1String("noise")) {
        const auto noise = HexArgs(a, 2);
        if (!noise) return Err(QStringLiteral("noise needs hexadecimal bytes"));
        f.noise = *noise;
        return Ok();
    }
    if (what == QLatin1String("error")) {
        const auto code = ParseDecimal(value, 0, 7);
        if (!code) return Err(QStringLiteral("error code 0-7 expected"));
        f.error = quint16(*code);
        return Ok();
    }
    if (what == QLatin1String("echo")) {
        const auto command = ParseHexNumber(value, 0xFFFF);
        if (!command) return Err(QStringLiteral("echo needs a hexadecimal command code"));
        f.echo = quint16(*command);
        return Ok();
    }
    if (what == QLatin1String("fields")) {
        const auto mask = ParseHexNumber(value, 0xFFFF);
        if (!mask || (*mask & ~quint32(FlagDeviceId | FlagSerial | FlagPin)))
            return Err(QStringLiteral("fields mask takes the bits 0800, 0400 and 0200"));
        f.fields = quint16(*mask);
        return Ok();
    }
    return Err(QStringLiteral("unknown fault: ") + what);
}

QString ControlChannel::Reply(const QStringList& a)
{
    const QString what = Arg(a, 1);
    if (what == QLatin1String("raw")) {
        const auto bytes = HexArgs(a, 2);
        if (!bytes || bytes->isEmpty()) return Err(QStringLiteral("raw needs hexadecimal bytes"));
        responder_.nextRawReply = *bytes;
        return Ok();
    }
    if (what == QLatin1String("data")) {
        const auto command = ParseHexNumber(Arg(a, 2), 0xFFFF);
        const auto data = HexArgs(a, 3);
        if (!command || !data) return Err(QStringLiteral("expected reply data <command hex> [data hex]"));
        responder_.nextReplyData.insert(quint16(*command), *data);
        return Ok();
    }
    return Err(QStringLiteral("unknown reply command: ") + what);
}

QString ControlChannel::Cipher(const QStringList& a)
{
    CipherSettings& c = responder_.cipher;
    const QString what = Arg(a, 1);
    if (what == QLatin1String("none") || what == QLatin1String("vrs")) {
        c.type = what == QLatin1String("vrs") ? CipherVrs : 0;
        return Ok();
    }
    if (what == QLatin1String("aes")) {
        if (a.size() > 2 && !ParseAesKeyHex(a[2], &c.aesKey)) return Err(QStringLiteral("AES key needs 32 hexadecimal digits"));
        c.type = CipherAes;
        return Ok();
    }
    if (what == QLatin1String("aesmarker")) {
        const QString v = Arg(a, 2);
        if (v != QLatin1String("bad") && v != QLatin1String("good")) return Err(QStringLiteral("expected bad or good"));
        c.badMarker = v == QLatin1String("bad");
        return Ok();
    }
    return Err(QStringLiteral("unknown cipher: ") + what);
}

QString ControlChannel::Search(const QStringList& a)
{
    const QString what = Arg(a, 1);
    if (what == QLatin1String("target988")) return SwitchFlag(a, search_.target988);
    const auto on = ParseOnOff(what);
    if (!on) return Err(QStringLiteral("expected search on|off or search target988 on|off"));
    search_.enabled = *on;
    return Ok();
}

} // namespace emu
