#pragma once
// Frames of the device protocol, as plain functions of the program's link.
// The device emulator (tools/emulator) has its own device-side code.
//
// Request: 05 | length (2) | flags (2) | command (2) | data
// Reply:   06 | length (2) | flags (2) | command (2) | [device ID 2] [serial 4]
//          [PIN 2] [cipher header 16] | data | [CRC-16 2]
// The length counts every byte after the length field, CRC included; all
// numbers are big-endian.
#include "link/cipher.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace delk {

constexpr int FrameBufferSize = 5500;
constexpr int DefaultReplyTimeout = 1200;

constexpr quint8 RequestStart = 0x05;
constexpr quint8 ReplyStart = 0x06;

constexpr quint16 FlagResponseWanted = 0x8000;
constexpr quint16 FlagErrorMask = 0x7000;
constexpr quint16 FlagDeviceId = 0x0800;
constexpr quint16 FlagSerial = 0x0400;
constexpr quint16 FlagPin = 0x0200;
constexpr quint16 FlagCipherMask = 0x00F0;
constexpr quint16 CipherVrs = 0x0010;
constexpr quint16 CipherAes = 0x0020;
constexpr quint16 FlagCrc = 0x0001;

// CRC-16/KERMIT: reflected polynomial 0x8408, initial 0, no final XOR.
// Returns 0 for a count below 1.
quint16 Crc16(const quint8* data, int count);
inline quint16 Crc16(const QByteArray& a) { return Crc16(reinterpret_cast<const quint8*>(a.constData()), int(a.size())); }

// 05, length, flags 0x8000, command, data.
QByteArray BuildCommandFrame(quint16 command, const quint8* data, int length);
// The same with the PIN field (flag 0x0200) after the command when pin is given.
QByteArray BuildCommandFrame(quint16 command, const quint8* data, int length, std::optional<quint16> pin);
inline QByteArray BuildCommandFrame(quint16 command, const QByteArray& data = {})
{
    return BuildCommandFrame(command, reinterpret_cast<const quint8*>(data.constData()), int(data.size()));
}

// Bytes as "%02X " pairs (two upper-case digits and a blank each).
QString HexPairs(const quint8* data, int count);
inline QString HexPairs(const QByteArray& a) { return HexPairs(reinterpret_cast<const quint8*>(a.constData()), int(a.size())); }

// Collects reply bytes: everything before the first 0x06 is dropped; the frame
// is complete when it holds at least 7 bytes and its length field equals the
// bytes after it. A frame that outgrows the buffer starts again at 0 and so
// never completes.
class ReplyCollector {
public:
    void Reset() { count_ = 0; startSeen_ = false; }
    // Takes bytes in order; returns true as soon as a frame is complete (the
    // remaining bytes of this call are then ignored).
    bool Feed(const quint8* bytes, int n);
    bool Feed(const QByteArray& a) { return Feed(reinterpret_cast<const quint8*>(a.constData()), int(a.size())); }
    const quint8* Frame() const { return buf_; }
    int Count() const { return count_; }
private:
    quint8 buf_[FrameBufferSize] = {};
    int count_ = 0;
    bool startSeen_ = false;
};

enum class ReplyStatus {
    Ok,             // data unpacked, no error code
    WrongCommand,   // the echo is another command
    BadLayout,      // the fields the flags announce do not fit the length
    EncryptCheck,   // cipher header marker missing after decryption
    CrcError,       // CRC mismatch
    DeviceError,    // the flags carry an error code; data unpacked all the same
};

struct ReplyKeys {
    AesKeyBytes aes{};
    VrsBlock vrs{};
    bool tcpLink = true;   // VRS data is descrambled only on the TCP link
};

struct UnpackedReply {
    ReplyStatus status = ReplyStatus::BadLayout;
    quint16 flags = 0;
    quint16 command = 0;
    int lengthField = 0;   // the frame's length field
    QByteArray data;       // the reply data (decrypted), valid for Ok and DeviceError
};

// Unpacks a complete reply frame (from its 0x06 on). Never reads outside
// frame[0..count) and never returns more data than the frame carries.
UnpackedReply UnpackReply(const quint8* frame, int count, quint16 expectedCommand, const ReplyKeys& keys);

// The texts the response field gets for an error code of the reply, per link.
// Empty for no error and for code 7.
QString DeviceErrorText(quint16 flags, bool tcpLink);

} // namespace delk
