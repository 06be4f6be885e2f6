#pragma once
// The device's side of the wire: request frames in, reply frames out, the
// frame check and the two reply ciphers. The emulator keeps its own code for
// all of this, apart from the program's link, so that a fault in either side's
// framing shows up as a failed exchange instead of agreeing with itself.
//
// Request: 05 | length (2) | flags (2) | command (2) | [device ID 2] [serial 4] [PIN 2] | data | [CRC 2]
// Reply:   06 | length (2) | flags (2) | command (2) | [device ID 2] [serial 4] [PIN 2]
//          [cipher header 16] | data | [CRC 2]
// The length counts the bytes after the length field; every number is big-endian.
#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <array>
#include <optional>

namespace emu::wire {

inline constexpr quint8 RequestStart = 0x05;
inline constexpr quint8 ReplyStart = 0x06;
inline constexpr int MaxFrame = 5500;      // the receivers' frame buffer

inline constexpr quint16 FlagErrorShift = 12;   // error code 1-7 in bits 12-14
inline constexpr quint16 FlagDeviceId = 0x0800;
inline constexpr quint16 FlagSerial = 0x0400;
inline constexpr quint16 FlagPin = 0x0200;
inline constexpr quint16 CipherVrs = 0x0010;
inline constexpr quint16 CipherAes = 0x0020;
inline constexpr quint16 FlagCrc = 0x0001;

using AesKey = std::array<quint8, 16>;
// The devices' factory AES key.
AesKey FactoryAesKey();
// 32 hexadecimal digits, nothing else; empty otherwise.
std::optional<AesKey> AesKeyFromHex(const QByteArray& hex);

// CRC-16/KERMIT: polynomial 0x1021 reflected, start 0, no final XOR; it
// covers a frame from its length field to the byte before the CRC.
quint16 Crc16(const QByteArray& bytes);

struct Request {
    quint16 flags = 0;
    quint16 command = 0;
    QByteArray data;       // after the optional fields, without the CRC
    QByteArray frame;      // the whole frame as received
    bool crcFails = false; // the CRC flag is set and the CRC does not match
    bool badLayout = false;// the flags announce more fields than the frame holds
};

// Collects the bytes of one link and takes request frames from them. Bytes
// that do not start a frame are skipped, and so is a start byte whose length
// field cannot belong to a frame. A partial frame is dropped when the next
// bytes come more than StaleMs later, so a stray start byte cannot swallow the
// next request.
class RequestReader {
public:
    static constexpr qint64 StaleMs = 1000;
    QList<Request> Feed(const QByteArray& bytes, qint64 nowMs);
private:
    std::optional<Request> Take();
    QByteArray buf_;
    qint64 lastMs_ = 0;
};

enum class Cipher { None, Vrs, Aes };

struct ReplyOptions {
    quint16 error = 0;          // 0-7
    quint16 echo = 0;           // command to echo; 0: the request's
    bool crc = true;
    bool corruptCrc = false;
    quint16 fields = 0;         // FlagDeviceId | FlagSerial | FlagPin
    quint16 deviceId = 0;
    quint32 serial = 0;
    quint16 pin = 0;
    Cipher cipher = Cipher::None;
    AesKey aesKey{};
    bool badMarker = false;     // AES header without its marker
    quint16 sequence = 0;       // AES header sequence number
};

QByteArray EncodeReply(quint16 command, const QByteArray& data, const ReplyOptions& options);

// The key the devices scramble VRS replies with: the receivers undo it with
// the same key.
std::array<quint8, 8> VrsKey();
// Scrambles whole 8-byte blocks (the data padded with zeros).
QByteArray VrsScramble(const QByteArray& plain);
// AES-128 ECB over whole 16-byte blocks (the data padded with zeros); empty
// when the cipher library fails.
std::optional<QByteArray> AesEncrypt(const AesKey& key, const QByteArray& plain);

} // namespace emu::wire
