// The fingerprint reader: finger command 0x0601 (ready check, enrol, delete
// one, link a card UID, read the link, delete all), facility code 0x0602 and
// template records 0x0611, with the control command "finger".
#include "bytes.h"
#include "devices/reader/fingerprint_protocol.h"
#include "registry.h"

#include <map>
#include <optional>

namespace emu {

using namespace delk;

namespace {

struct Finger {
    QByteArray templ;            // 504 or 384 bytes
    bool duress = false;
    QByteArray uid = QByteArray(8, '\0');
    std::optional<QByteArray> raw;   // answered as they are instead of the record (finger raw)
};

enum class FingerFault { None, NotReady, Refuse, Silent };

struct FingerReader {
    bool ready = true;
    FingerFault fault = FingerFault::None;
    int faultAfter = 0;   // finger commands still answered as usual before the fault applies
    FingerFault current = FingerFault::None;   // the fault that applies to the command in hand
    std::map<quint32, Finger> fingers;   // by finger number
    QByteArray facility = QByteArray(8, '\0');
};

// A template the reader "scans" for an enrolment: fixed bytes derived from the
// finger number, so tests can predict them.
QByteArray ScannedTemplate(quint32 finger)
{
    QByteArray t(TemplateRecordSize - TemplateHeadSize, '\0');
    for (int i = 0; i < t.size(); ++i) t[i] = char((finger * 31 + quint32(i) * 7) & 0xFF);
    return t;
}

QByteArray Record(quint32 number, const Finger& f)
{
    QByteArray r(TemplateHeadSize, '\0');
    PutBe32(r, 0, number);
    r[5] = char(f.duress ? FingerDuress : FingerNormal);
    r.replace(8, 8, f.uid);
    return r + f.templ;
}

// The faults of the fingerprint commands; nothing when the command goes on.
// Every finger command counts down the commands answered before the fault.
std::optional<DeviceReply> Fault(FingerReader& fr)
{
    fr.current = fr.faultAfter > 0 ? FingerFault::None : fr.fault;
    if (fr.faultAfter > 0) --fr.faultAfter;
    if (fr.current == FingerFault::Refuse) return DataError();
    if (fr.current == FingerFault::Silent) return Silence();
    return std::nullopt;
}

bool Ready(const FingerReader& fr) { return fr.ready && fr.current != FingerFault::NotReady; }

DeviceReply FingerCmd(Device& d, const QByteArray& data)
{
    FingerReader& fr = d.State<FingerReader>();
    if (auto f = Fault(fr)) return *f;
    if (data.size() != FingerRequestSize && data.size() != FingerLinkRequestSize) return DataError();
    const quint8 op = quint8(data[1]);
    const quint32 finger = Be32(data, 2);
    const quint8 y = quint8(data[7]);
    if (op > quint8(FingerOp::DeleteAll)) return DataError();
    if ((op == quint8(FingerOp::LinkUid)) != (data.size() == FingerLinkRequestSize)) return DataError();
    QByteArray reply = data.left(FingerRequestSize);
    switch (FingerOp(op)) {
    case FingerOp::ReadyCheck:
        reply[7] = Ready(fr) ? 1 : 0;
        return {reply};
    case FingerOp::Enrol: {
        if (!Ready(fr) || finger < 1 || finger > quint32(FingerMax)) return DataError();
        Finger& f = fr.fingers[finger];
        f.templ = ScannedTemplate(finger);
        f.duress = y == FingerDuress;
        return {reply + QByteArray(8, '\0')};
    }
    case FingerOp::DeleteOne:
        if (!Ready(fr)) return DataError();
        fr.fingers.erase(finger);
        return {reply};
    case FingerOp::LinkUid: {
        auto it = fr.fingers.find(finger);
        if (it == fr.fingers.end()) return DataError();
        it->second.uid = data.mid(8, 8);
        it->second.duress = y == FingerDuress;
        return {data};
    }
    case FingerOp::ReadUid: {
        auto it = fr.fingers.find(finger);
        if (it == fr.fingers.end()) return DataError();
        reply[7] = char(it->second.duress ? FingerDuress : FingerNormal);
        return {reply + it->second.uid};
    }
    case FingerOp::DeleteAll:
        if (!Ready(fr)) return DataError();
        fr.fingers.clear();
        return {reply};
    }
    return DataError();
}

DeviceReply Facility(Device& d, const QByteArray& data)
{
    FingerReader& fr = d.State<FingerReader>();
    if (auto f = Fault(fr)) return *f;
    if (data.size() == FingerFacilitySize) fr.facility = data.left(8);
    else if (!data.isEmpty()) return DataError();
    return {fr.facility + QByteArray(8, '\0')};
}

// A read (finger number, 4 zeros) answers the record; a record of 520 or 400
// bytes is stored under its finger number.
DeviceReply Template(Device& d, const QByteArray& data)
{
    FingerReader& fr = d.State<FingerReader>();
    if (auto f = Fault(fr)) return *f;
    const quint32 finger = data.size() >= 4 ? Be32(data, 0) : 0;
    if (data.size() == TemplateReadRequestSize) {
        auto it = fr.fingers.find(finger);
        if (it == fr.fingers.end()) return DataError();
        if (it->second.raw) return {*it->second.raw};
        return {Record(finger, it->second)};
    }
    if (data.size() != TemplateRecordSize && data.size() != TemplateRecordSfmSize) return DataError();
    if (!Ready(fr) || finger < 1) return DataError();
    Finger& f = fr.fingers[finger];
    f.duress = quint8(data[5]) == FingerDuress;
    f.uid = data.mid(8, 8);
    f.templ = data.mid(TemplateHeadSize);
    QByteArray reply(TemplateWriteReplySize, '\0');
    PutBe32(reply, 0, finger);
    reply[4] = 1;
    return {reply};
}

// finger put <no> <hex record> | finger raw <no> [<hex bytes>] | finger get <no> | finger count | finger clear
// | finger ready on|off | finger fault none|notready|refuse|silent [after N]
// | finger enrol <no> [duress] | finger facility
QString FingerVerb(ControlContext& c, const QStringList& a, const QString&)
{
    FingerReader& fr = c.device.State<FingerReader>();
    const QString what = Arg(a, 1);
    if (what == QLatin1String("count")) return Ok(QString::number(fr.fingers.size()));
    if (what == QLatin1String("clear")) {
        fr.fingers.clear();
        return Ok();
    }
    if (what == QLatin1String("ready")) {
        const auto on = ParseOnOff(Arg(a, 2));
        if (!on) return Err(QStringLiteral("expected finger ready on|off"));
        fr.ready = *on;
        return Ok();
    }
    if (what == QLatin1String("fault")) {
        static const std::map<QString, FingerFault> faults = {{QStringLiteral("none"), FingerFault::None},
                                                               {QStringLiteral("notready"), FingerFault::NotReady},
                                                               {QStringLiteral("refuse"), FingerFault::Refuse},
                                                               {QStringLiteral("silent"), FingerFault::Silent}};
        const QString usage = QStringLiteral("expected finger fault none|notready|refuse|silent [after N]");
        auto it = faults.find(Arg(a, 2));
        if (it == faults.end()) return Err(usage);
        std::optional<quint32> after = 0;
        if (a.size() > 3) after = Arg(a, 3) == QLatin1String("after") ? ParseDecimal(Arg(a, 4), 0, 1000000) : std::nullopt;
        if (!after || a.size() > 5) return Err(usage);
        fr.fault = fr.current = it->second;
        fr.faultAfter = int(*after);
        return Ok();
    }
    if (what == QLatin1String("facility")) return Ok(HexText(fr.facility));
    const auto number = ParseDecimal(Arg(a, 2), 1, 0x7FFFFFFF);
    if (!number) return Err(QStringLiteral("finger number expected"));
    if (what == QLatin1String("get")) {
        auto it = fr.fingers.find(*number);
        return Ok(it == fr.fingers.end() ? QStringLiteral("empty") : HexText(Record(*number, it->second)));
    }
    if (what == QLatin1String("enrol")) {
        Finger& f = fr.fingers[*number];
        f.templ = ScannedTemplate(*number);
        f.duress = Arg(a, 3) == QLatin1String("duress");
        return Ok();
    }
    if (what == QLatin1String("raw")) {
        // A reader whose answer to a read is these bytes, of any length (none: an empty answer).
        const auto bytes = a.size() > 3 ? HexArgs(a, 3) : std::optional<QByteArray>(QByteArray());
        if (!bytes) return Err(QStringLiteral("expected finger raw <no> [<hex bytes>]"));
        fr.fingers[*number] = Finger{};
        fr.fingers[*number].raw = *bytes;
        return Ok();
    }
    if (what == QLatin1String("put")) {
        const auto record = HexArgs(a, 3);
        if (!record || (record->size() != TemplateRecordSize && record->size() != TemplateRecordSfmSize))
            return Err(QStringLiteral("expected finger put <no> <520 or 400 bytes in hexadecimal>"));
        Finger& f = fr.fingers[*number];
        f.duress = quint8(record->at(5)) == FingerDuress;
        f.uid = record->mid(8, 8);
        f.templ = record->mid(TemplateHeadSize);
        return Ok();
    }
    return Err(QStringLiteral("unknown finger command: ") + what);
}

const Feature feature([](Registry& r) {
    r.Command(CmdFinger, FingerCmd);
    r.Command(CmdFingerFacility, Facility);
    r.Command(CmdFingerTemplate, Template);
    r.Verb(QStringLiteral("finger"), FingerVerb);
    r.Status(40, [](const Device& d) {
        const FingerReader& fr = d.State<FingerReader>();
        return QStringLiteral("fingers=%1 fingerready=%2").arg(fr.fingers.size()).arg(Ready(fr) ? 1 : 0);
    });
});

} // namespace

} // namespace emu
