#include "responder.h"

#include "app/setting_defaults.h"

namespace emu {

using namespace delk;

QList<ParsedRequest> RequestStream::Feed(const QByteArray& bytes, qint64 nowMs)
{
    if (!buf_.isEmpty() && nowMs - lastMs_ > StaleMs) buf_.clear();
    lastMs_ = nowMs;
    buf_.append(bytes);
    QList<ParsedRequest> requests;
    for (;;) {
        ParsedRequest r;
        const int used = TakeRequest(buf_, &r);
        if (used <= 0) break;
        buf_.remove(0, used);
        if (!r.frame.isEmpty()) requests.append(r);
    }
    return requests;
}

Responder::Responder(Device& device) : device_(device)
{
    ParseAesKeyHex(QString::fromLatin1(DefaultAesKeyHex), &cipher.aesKey);
}

static bool RequestCrcFails(const ParsedRequest& request)
{
    if (!(request.flags & FlagCrc)) return false;
    const QByteArray& f = request.frame;
    const quint16 want = quint16((quint8(f[f.size() - 2]) << 8) | quint8(f[f.size() - 1]));
    return Crc16(reinterpret_cast<const quint8*>(f.constData()) + 1, int(f.size()) - 3) != want;
}

std::optional<Transmission> Responder::Answer(const ParsedRequest& request)
{
    ++requestCount;
    lastRequest = request.frame;
    DeviceReply reply = RequestCrcFails(request) ? DeviceReply{QByteArray(), ErrCrc}
                                                 : device_.Handle(request.command, request.data);
    if (faults.noReply) return std::nullopt;

    QByteArray frame;
    if (nextRawReply) {
        frame = *nextRawReply;
        nextRawReply.reset();
    } else {
        if (nextReplyData.contains(request.command)) reply.data = nextReplyData.take(request.command);
        frame = BuildFrame(request.command, reply);
    }

    const QByteArray bytes = faults.noise + frame;
    Transmission t;
    t.delayMs = faults.delayMs;
    if (faults.splitSize > 0) {
        t.gapMs = faults.splitGapMs;
        for (qsizetype at = 0; at < bytes.size(); at += faults.splitSize) t.pieces.append(bytes.mid(at, faults.splitSize));
    } else {
        t.pieces.append(bytes);
    }
    return t;
}

QByteArray Responder::BuildFrame(quint16 command, const DeviceReply& reply)
{
    ReplyOptions o;
    o.errorCode = faults.error ? faults.error : reply.error;
    o.withCrc = faults.crc;
    o.corruptCrc = faults.badCrc;
    o.withDeviceId = faults.fields & FlagDeviceId;
    o.deviceId = device_.deviceId;
    o.withSerial = faults.fields & FlagSerial;
    o.serial = device_.serial;
    o.withPin = faults.fields & FlagPin;
    o.pin = pin;
    o.cipher = cipher.type;
    o.aesKey = cipher.aesKey;
    o.vrsKey = VrsDeriveRxKey();
    o.wrongMarker = cipher.badMarker;
    o.sequence = sequence_++;
    o.echoCommand = faults.echo;
    return BuildReplyFrame(command, reply.data, o);
}

} // namespace emu
