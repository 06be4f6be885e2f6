/*
 * Turns one parsed request into the bytes and timing of its reply: the device computes the answer,
 * one-shot overrides and standing faults alter it, and the resulting Transmission tells a
 * transport what to send and when.
 */
#include "responder.h"

namespace emu {

std::optional<Transmission> Responder::Answer(const wire::Request& request)
{
    ++requestCount;
    lastRequest = request.frame;
    DeviceReply reply;
    if (request.crcFails) reply.error = ErrCrc;
    else if (request.badLayout) reply.error = ErrData;
    else reply = device_.Handle(request.command, request.data);
    // Tested after Handle, so a dropped request has still been counted and handled. remove comes
    // first, so the one-shot entry is used up even while noReply holds.
    if (dropReplyAt.remove(requestCount) || faults.noReply || reply.silent) return std::nullopt;

    QByteArray frame;
    if (nextRawReply) {
        // A raw reply bypasses Frame: it takes no sequence number and leaves nextReplyData
        // waiting.
        frame = *nextRawReply;
        nextRawReply.reset();
    } else {
        if (nextReplyData.contains(request.command)) reply.data = nextReplyData.take(request.command);
        frame = Frame(request.command, reply);
    }

    const QByteArray bytes = faults.noise + frame;
    Transmission t;
    t.delayMs = faults.delayMs;
    if (closeAfterReplyAt == requestCount) {
        t.closeAfter = true;
        closeAfterReplyAt = 0;
    }
    if (faults.splitSize > 0) {
        t.gapMs = faults.splitGapMs;
        // With splitSize 8, 20 bytes (noise included) leave as 8, 8 and 4.
        for (qsizetype at = 0; at < bytes.size(); at += faults.splitSize) t.pieces.append(bytes.mid(at, faults.splitSize));
    } else {
        t.pieces.append(bytes);
    }
    return t;
}

QByteArray Responder::Frame(quint16 command, const DeviceReply& reply)
{
    wire::ReplyOptions o;
    o.error = faults.error ? faults.error : reply.error;
    o.echo = faults.echo;
    o.crc = faults.crc;
    o.corruptCrc = faults.badCrc;
    o.fields = faults.fields;
    o.deviceId = device_.deviceId;
    o.serial = device_.serial;
    o.pin = device_.pin;
    o.cipher = device_.cipher.type;
    o.aesKey = device_.cipher.aesKey;
    o.badMarker = device_.cipher.badMarker;
    o.sequence = sequence_++;
    return wire::EncodeReply(command, reply.data, o);
}

} // namespace emu
