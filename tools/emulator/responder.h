#pragma once
// Between the device and a transport: asks the device for the answer to a
// request frame and turns it into the bytes to send, with the configured
// faults and the device's reply cipher. No sockets here.
#include "device.h"
#include "wire.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <optional>

namespace emu {

// Faults stay in force until cleared.
struct Faults {
    int delayMs = 0;          // wait before the reply
    bool noReply = false;     // handle the request, send nothing
    int splitSize = 0;        // send the reply in pieces of this many bytes (0: whole)
    int splitGapMs = 5;       // pause between pieces
    QByteArray noise;         // bytes sent before each reply
    bool badCrc = false;      // reply with a wrong CRC
    quint16 error = 0;        // error code 1-7 in every reply (0: the device's own)
    quint16 echo = 0;         // command echoed in every reply (0: the request's)
    quint16 fields = 0;       // optional fields: wire::FlagDeviceId | FlagSerial | FlagPin
    bool crc = true;          // replies carry the CRC flag and CRC
};

// Bytes to send for one reply: after delayMs, the pieces in order, gapMs apart.
struct Transmission {
    int delayMs = 0;
    int gapMs = 0;
    QList<QByteArray> pieces;
    bool closeAfter = false;   // the link closes once the pieces are sent
};

class Responder {
public:
    explicit Responder(Device& device) : device_(device) {}

    // The answer to one request frame; nothing when no reply is to be sent.
    std::optional<Transmission> Answer(const wire::Request& request);

    Faults faults;
    std::optional<QByteArray> nextRawReply;     // one-shot: these exact bytes as the next reply
    QHash<quint16, QByteArray> nextReplyData;   // one-shot per command: reply with this data
    QSet<quint64> dropReplyAt;                  // one-shot: no reply to these requests (by requestCount)
    quint64 closeAfterReplyAt = 0;              // one-shot: the link closes after answering this request

    QByteArray lastRequest;                     // the last complete request frame
    quint64 requestCount = 0;

private:
    QByteArray Frame(quint16 command, const DeviceReply& reply);
    Device& device_;
    quint16 sequence_ = 0;
};

} // namespace emu
