// The reader's display: its one-byte parameters (0x0502, one item per
// request), the text slots of 0x0511 (title #1, title #2, title message as
// UTF-16 big-endian fields; slot 3 the pop-up message), and the lines of
// 0x0512 (real-time title, message lines, time title) kept by slot.
// "display ..." shows what the display holds.
#include "bytes.h"
#include "link/command_codes.h"
#include "registry.h"

#include <array>
#include <map>

namespace emu {

using namespace delk;

namespace {

constexpr int HeaderSize = 8;
constexpr int PopUpSlot = 3;

// Field of a text slot in bytes: 16 characters for the titles, 64 for the message slots.
int SlotBytes(int slot) { return slot < 2 ? 32 : 128; }

QByteArray Field(const QString& text, int bytes)
{
    QByteArray f(bytes, '\0');
    for (int i = 0; i < text.size() && 2 * i + 1 < bytes; ++i) PutBe16(f, 2 * i, text[i].unicode());
    return f;
}

QString FieldText(const QByteArray& f)
{
    QString s;
    for (int i = 0; i + 1 < f.size(); i += 2) {
        const quint16 u = Be16(f, i);
        if (!u) break;
        s += QChar(u);
    }
    return s;
}

struct Display {
    // Factory values: English, UNICODE, 24H, sound 5, alarm 9, title mode Auto,
    // YYYY/MM/DD, status shown, UID as 8H, show delay 30.
    std::map<quint8, quint8> items{{0x01, 0}, {0x02, 0}, {0x03, 0}, {0x04, 5},  {0x05, 9},
                                   {0x11, 0}, {0x12, 0}, {0x13, 1}, {0x14, 1}, {0x15, 30}};
    std::array<QByteArray, 4> texts{Field(QStringLiteral("WELCOME"), 32), Field(QStringLiteral("OFFICE"), 32),
                                    Field(QString(), 128), Field(QString(), 128)};
    bool popUp = false;
    quint8 popUpSignals = 0;
    std::map<quint8, QByteArray> lines;   // last 0x0512 request by slot
    QByteArray lastParameter;             // last 0x0502 request
};

// [op 1 set / 0 get, item, 0, value, 0 ...] -> [op, item, 0, value in force, 0 ...]
DeviceReply Parameter(Device& d, const QByteArray& data)
{
    Display& s = d.State<Display>();
    s.lastParameter = data;
    if (data.size() != HeaderSize || quint8(data[0]) > 1) return DataError();
    const auto item = s.items.find(quint8(data[1]));
    if (item == s.items.end()) return DataError();
    if (data[0] == 1) item->second = quint8(data[3]);
    QByteArray r(HeaderSize, '\0');
    r[0] = data[0];
    r[1] = data[1];
    r[3] = char(item->second);
    return {r};
}

// Header alone: read a slot (slot 3: take the pop-up off). Header + field: write it.
DeviceReply Text(Device& d, const QByteArray& data)
{
    Display& s = d.State<Display>();
    if (data.size() < HeaderSize || quint8(data[1]) > PopUpSlot) return DataError();
    const int slot = data[1];
    const QByteArray header = data.left(HeaderSize);
    if (data.size() == HeaderSize) {
        if (slot == PopUpSlot) {
            s.popUp = false;
            return {header};
        }
        return {header + s.texts[size_t(slot)]};
    }
    if (data.size() != HeaderSize + SlotBytes(slot)) return DataError();
    s.texts[size_t(slot)] = data.mid(HeaderSize);
    if (slot == PopUpSlot) {
        s.popUp = true;
        s.popUpSignals = quint8(data[3]);
        return {header};
    }
    return {header + s.texts[size_t(slot)]};
}

// Any slot: the request is kept; the header comes back.
DeviceReply Line(Device& d, const QByteArray& data)
{
    if (data.size() < HeaderSize) return DataError();
    d.State<Display>().lines[quint8(data[1])] = data;
    return {data.left(HeaderSize)};
}

QString Control(ControlContext& c, const QStringList& a, const QString&)
{
    Display& s = c.device.State<Display>();
    const QString what = Arg(a, 1);
    if (what == QLatin1String("item")) {
        const auto item = ParseHexNumber(Arg(a, 2), 0xFF);
        if (!item || !s.items.count(quint8(*item))) return Err(QStringLiteral("expected display item <hex item>"));
        return Ok(HexNumber(s.items[quint8(*item)], 2));
    }
    if (what == QLatin1String("request")) return Ok(HexText(s.lastParameter));
    if (what == QLatin1String("text")) {
        const auto slot = ParseDecimal(Arg(a, 2), 0, PopUpSlot);
        if (!slot) return Err(QStringLiteral("expected display text <slot 0-3>"));
        return Ok(FieldText(s.texts[*slot]));
    }
    if (what == QLatin1String("popup"))
        return Ok(s.popUp ? QStringLiteral("on %1").arg(HexNumber(s.popUpSignals, 2)) : QStringLiteral("off"));
    if (what == QLatin1String("line")) {
        const auto slot = ParseDecimal(Arg(a, 2), 0, 255);
        if (!slot) return Err(QStringLiteral("expected display line <slot>"));
        const auto line = s.lines.find(quint8(*slot));
        return Ok(line == s.lines.end() ? QString() : HexText(line->second));
    }
    return Err(QStringLiteral("unknown display command: ") + what);
}

const Feature feature([](Registry& r) {
    r.Command(CmdReaderParameter, Parameter);
    r.Command(CmdDisplayText, Text);
    r.Command(CmdDisplayLine, Line);
    r.Verb(QStringLiteral("display"), Control);
});

} // namespace

} // namespace emu
