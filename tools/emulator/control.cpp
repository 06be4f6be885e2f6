/*
 * Splits a command line at blanks, picks a handler by the first word and returns the handler's
 * answer as text. Most built-in handlers write straight into objects the channel holds by
 * reference: the device, the responder's fault settings and one-shot replies, and the search
 * switches. Built-in words are tried first and the Registry after them, so a feature can add
 * verbs, settings and values but cannot replace a built-in one. Handlers check their arguments
 * before storing, so a command answered with an error leaves the old state in place.
 */
#include "control.h"

#include "bytes.h"
#include "cards.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace emu {


namespace {

QString OnOffText(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

} // namespace

// Nothing is copied into the reference members, so the device, responder, search settings and
// endpoints must all outlive the channel. Because the endpoints are held by reference, Status
// shows what they contain when it is called, not when the channel was built.
ControlChannel::ControlChannel(Device& device, Responder& responder, SearchSettings& search, const Endpoints& endpoints)
    : context_{device, responder, search, endpoints}, device_(device), responder_(responder), search_(search),
      endpoints_(endpoints)
{
}

QString ControlChannel::Execute(const QString& line)
{
    // Skipping empty parts makes runs of blanks count as one separator, so word positions stay
    // fixed however the line is spaced. It also loses the original spacing, which is why the
    // untouched line is handed on beside the words.
    const QStringList a = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = Arg(a, 0);
    if (verb.isEmpty()) return Err(QStringLiteral("empty command"));
    if (verb == QLatin1String("status")) return Status();
    if (verb == QLatin1String("set")) return Set(a, line);
    if (verb == QLatin1String("get")) return Get(a, line);
    if (verb == QLatin1String("fault")) return Fault(a);
    if (verb == QLatin1String("reply")) return Reply(a);
    if (verb == QLatin1String("cipher")) return Cipher(a);
    if (verb == QLatin1String("search")) return Search(a);
    if (verb == QLatin1String("drop")) return Drop(a);
    if (verb == QLatin1String("requests")) return Ok(QString::number(responder_.requestCount));
    // A "last" with any other second word is not refused here; it goes on to the Registry lookup
    // like an unknown verb.
    if (verb == QLatin1String("last") && Arg(a, 1) == QLatin1String("request")) return Ok(HexText(responder_.lastRequest));
    if (verb == QLatin1String("quit")) {
        // This only raises the flag that QuitRequested() reports; the caller still gets the "bye"
        // answer and has to do the stopping.
        quit_ = true;
        return Ok(QStringLiteral("bye"));
    }
    if (const VerbHandler* handler = Registry::Instance().FindVerb(verb)) return (*handler)(context_, a, line);
    return Err(QStringLiteral("unknown command: ") + verb);
}

// The device ends its side of a link, as a device that is switched off or
// whose cable is pulled: "drop tcp" closes every TCP connection, "drop pty"
// hangs up the pseudo-terminal for good.
QString ControlChannel::Drop(const QStringList& a)
{
    const QString what = Arg(a, 1);
    // The callbacks are optional. Testing one before the call matters because calling an empty
    // std::function throws; an unset callback ends in the usage error instead.
    if (what == QLatin1String("tcp") && dropTcp) return Ok(QString::number(dropTcp()));
    if (what == QLatin1String("pty") && hangUpPty) return hangUpPty() ? Ok() : Err(QStringLiteral("no pseudo-terminal"));
    return Err(QStringLiteral("usage: drop tcp|pty"));
}

QString ControlChannel::Status() const
{
    // Indexed by the numeric value of the cipher type, so the order must match wire::Cipher, and a
    // new enumerator needs an entry here or the lookup runs past the end.
    static const char* const ciphers[] = {"none", "vrs", "aes"};
    QStringList fields{
        QStringLiteral("tcp=") + endpoints_.tcp,
        QStringLiteral("pty=") + endpoints_.pty,
        QStringLiteral("udp=") + endpoints_.udp,
        QStringLiteral("model=") + HexNumber(device_.model, 4),
        QStringLiteral("serial=") + HexNumber(device_.serial, 8),
        QStringLiteral("id=%1").arg(device_.deviceId),
        QStringLiteral("version=") + HexNumber(device_.version, 4),
        QStringLiteral("fram=") + HexNumber(device_.fram, 8),
        QStringLiteral("flash=") + HexNumber(device_.flash, 8),
    };
    // Feature fields go in the middle, so the position of every field after "flash" depends on
    // which features are registered; the key names do not.
    fields += Registry::Instance().StatusFields(device_);
    fields += {
        QStringLiteral("action=%1").arg(device_.lastAction),
        QStringLiteral("cipher=") + QLatin1String(ciphers[int(device_.cipher.type)]),
        QStringLiteral("requests=%1").arg(responder_.requestCount),
        QStringLiteral("search=") + OnOffText(search_.enabled),
        QStringLiteral("target988=") + OnOffText(search_.target988),
    };
    return Ok(fields.join(QLatin1Char(' ')));
}

QString ControlChannel::Set(const QStringList& a, const QString& line)
{
    const QString what = Arg(a, 1);
    const QString value = Arg(a, 2);

    struct HexField { const char* name; quint32 max; std::function<void(quint32)> store; };
    // Each max matches the width of the member it guards, since the store functions narrow without
    // checking: 1FFFF cast to quint16 would silently become FFFF. A new 16-bit field needs 0xFFFF
    // here.
    const HexField hexFields[] = {
        {"model", 0xFFFF, [this](quint32 v) { device_.model = quint16(v); }},
        {"serial", 0xFFFFFFFF, [this](quint32 v) { device_.serial = v; }},
        {"version", 0xFFFF, [this](quint32 v) { device_.version = quint16(v); }},
        {"fram", 0xFFFFFFFF, [this](quint32 v) { device_.fram = v; }},
        {"flash", 0xFFFFFFFF, [this](quint32 v) { device_.flash = v; }},
        {"pin", 0xFFFF, [this](quint32 v) { device_.pin = quint16(v); }},
    };
    for (const HexField& f : hexFields) {
        if (what != QLatin1String(f.name)) continue;
        const auto v = ParseHexNumber(value, f.max);
        if (!v) return Err(QStringLiteral("%1 needs a hexadecimal number up to %2").arg(what, HexNumber(f.max, 0)));
        f.store(*v);
        return Ok();
    }

    if (what == QLatin1String("id")) {
        // Decimal, unlike the table above: "set id 10" means ten, while "set model 10" means
        // sixteen.
        const auto v = ParseDecimal(value, 0, 0xFFFF);
        if (!v) return Err(QStringLiteral("id needs a decimal number 0-65535"));
        device_.deviceId = quint16(*v);
        return Ok();
    }
    if (what == QLatin1String("name")) {
        // The name is the rest of the line after "set name", blanks inside kept.
        static const QRegularExpression head(QStringLiteral("^\\s*set\\s+name\\s*"));
        const QByteArray name = QString(line).remove(head).trimmed().toUtf8();
        // The limit counts UTF-8 bytes, not characters, so six two-byte letters already fill it.
        // The Version reply copies at most 12 bytes, and a longer name could be cut in the middle
        // of a character.
        if (name.size() > 12) return Err(QStringLiteral("name longer than 12 bytes"));
        device_.name = name;
        return Ok();
    }
    if (what == QLatin1String("clock")) {
        const QDate d = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        const QTime t = QTime::fromString(Arg(a, 3), QStringLiteral("HH:mm:ss"));
        const auto weekday = ParseDecimal(Arg(a, 4), 0, 6);
        // A date or time that did not parse needs no check of its own: its parts read as 0 or -1,
        // and SetClock refuses those. The 0 for a missing weekday is a placeholder that the next
        // test rejects.
        ClockFields c{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), int(weekday.value_or(0))};
        // SetClock must stay last in this chain, because it changes the device as soon as it
        // succeeds. Passing true keeps a weekday that disagrees with the date: 2024-01-01 is a
        // Monday (1), so setting weekday 3 stores a shift of 2 and the clock then reads 3.
        if (a.size() != 5 || !weekday || !device_.SetClock(c, true))
            return Err(QStringLiteral("expected set clock YYYY-MM-DD HH:MM:SS WEEKDAY(0-6)"));
        return Ok();
    }
    if (const VerbHandler* handler = Registry::Instance().FindSet(what)) return (*handler)(context_, a, line);
    return Err(QStringLiteral("unknown setting: ") + what);
}

QString ControlChannel::Get(const QStringList& a, const QString& line)
{
    const QString what = Arg(a, 1);
    if (what == QLatin1String("clock")) {
        const ClockFields c = device_.Clock();
        // Same field order and format as "set clock" takes, so an answer can be sent back as a
        // setting.
        return Ok(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d %d", c.year, c.month, c.day, c.hour, c.minute,
                                    c.second, c.weekday));
    }
    if (const VerbHandler* handler = Registry::Instance().FindGet(what)) return (*handler)(context_, a, line);
    return Err(QStringLiteral("unknown value: ") + what);
}

QString ControlChannel::Fault(const QStringList& a)
{
    Faults& f = responder_.faults;
    const QString what = Arg(a, 1);
    const QString value = Arg(a, 2);
    // Clearing reaches past the Faults structure to the card store's fault and to replies still
    // queued by "reply". The fingerprint reader's fault and the AES marker setting are kept
    // elsewhere and stay as they are.
    if (what == QLatin1String("clear")) {
        f = Faults{};
        context_.device.State<CardStore>().SetFault(CardStore::Fault::None, 0);
        responder_.nextRawReply.reset();
        responder_.nextReplyData.clear();
        responder_.dropReplyAt.clear();
        // 0 can stand for "none" because Reply stores the request count plus at least 1.
        responder_.closeAfterReplyAt = 0;
        return Ok();
    }
    if (what == QLatin1String("noreply")) return SwitchFlag(a, 2, f.noReply);
    if (what == QLatin1String("badcrc")) return SwitchFlag(a, 2, f.badCrc);
    if (what == QLatin1String("crc")) return SwitchFlag(a, 2, f.crc);
    if (what == QLatin1String("delay")) {
        const auto ms = ParseDecimal(value, 0, 600000);
        if (!ms) return Err(QStringLiteral("delay needs milliseconds 0-600000"));
        f.delayMs = int(*ms);
        return Ok();
    }
    if (what == QLatin1String("split")) {
        const auto size = ParseDecimal(value, 0, 5500);
        // The gap falls back to 5 ms only when it is left out; one that is given but invalid is an
        // error. Both numbers are checked before either is stored.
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
        // 0 is ErrNone, and 7 is accepted although ErrorCode has no name for it.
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
        // The first test is for a failed parse, not for zero, so a mask of 0 is accepted. The
        // second refuses any bit outside the three: 0A00 (0800 and 0200) passes, 0100 does not.
        if (!mask || (*mask & ~quint32(wire::FlagDeviceId | wire::FlagSerial | wire::FlagPin)))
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
    // One-shot link faults, counted in requests from now (1: the next one):
    // "reply drop 2 5" sends no reply to the second and the fifth request (the
    // device still handles them), "reply close 3" answers the third and then
    // closes the link.
    if (what == QLatin1String("drop") || what == QLatin1String("close")) {
        // Collected first and applied after the loop, so a bad number late in the list leaves no
        // earlier one armed.
        QList<quint64> at;
        for (qsizetype i = 2; i < a.size(); ++i) {
            const auto n = ParseDecimal(a[i], 1, 1000000);
            if (!n) return Err(QStringLiteral("expected reply drop|close <request from now, 1 the next>..."));
            // Turns the relative number into an absolute one: with 40 requests counted, "reply
            // drop 2 5" marks 42 and 45. The lower bound of 1 keeps the target ahead of requests
            // already counted.
            at.append(responder_.requestCount + *n);
        }
        if (at.isEmpty() || (what == QLatin1String("close") && at.size() > 1))
            return Err(QStringLiteral("expected reply drop <n>... or reply close <n>"));
        // A close has a single slot, so a new one replaces the old, while drops add to those
        // already waiting.
        if (what == QLatin1String("close")) responder_.closeAfterReplyAt = at.first();
        else for (quint64 n : at) responder_.dropReplyAt.insert(n);
        return Ok();
    }
    return Err(QStringLiteral("unknown reply command: ") + what);
}

QString ControlChannel::Cipher(const QStringList& a)
{
    CipherSettings& c = device_.cipher;
    const QString what = Arg(a, 1);
    // The AES key is left alone here, so a later "cipher aes" without a key takes up the last one
    // set, or the factory key if none was.
    if (what == QLatin1String("none") || what == QLatin1String("vrs")) {
        c.type = what == QLatin1String("vrs") ? wire::Cipher::Vrs : wire::Cipher::None;
        return Ok();
    }
    if (what == QLatin1String("aes")) {
        // The key is stored before the type changes, and a malformed one returns early with both
        // key and type as they were.
        if (a.size() > 2) {
            const auto key = wire::AesKeyFromHex(a[2].toLatin1());
            if (!key) return Err(QStringLiteral("AES key needs 32 hexadecimal digits"));
            c.aesKey = *key;
        }
        c.type = wire::Cipher::Aes;
        return Ok();
    }
    if (what == QLatin1String("aesmarker")) {
        const QString v = Arg(a, 2);
        if (v != QLatin1String("bad") && v != QLatin1String("good")) return Err(QStringLiteral("expected bad or good"));
        // Sets the marker flag without selecting AES; the flag also survives changes of cipher
        // type.
        c.badMarker = v == QLatin1String("bad");
        return Ok();
    }
    return Err(QStringLiteral("unknown cipher: ") + what);
}

QString ControlChannel::Search(const QStringList& a)
{
    const QString what = Arg(a, 1);
    // Tested before the on/off parse because it is a separate switch: it leaves the enabled state
    // unchanged, and its own on or off is the third word.
    if (what == QLatin1String("target988")) return SwitchFlag(a, 2, search_.target988);
    const auto on = ParseOnOff(what);
    if (!on) return Err(QStringLiteral("expected search on|off or search target988 on|off"));
    search_.enabled = *on;
    return Ok();
}

} // namespace emu
