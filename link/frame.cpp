/*
 * Builds request frames, gathers reply bytes into frames, and turns a complete reply into plain
 * data plus a status. DeviceLink::Transact drives the path: BuildCommandFrame, then
 * ReplyCollector::Feed for each chunk until it reports a frame, then UnpackReply on the collected
 * bytes. The collector keeps its state between chunks, so it must be reset before each request.
 * Multi-byte fields are big-endian, and the length field counts everything after itself, so a
 * whole frame is that value plus 3.
 */
#include "link/frame.h"

#include <cstring>

namespace delk {

namespace {

struct CrcTable {
    quint16 t[256];
    CrcTable()
    {
        for (int i = 0; i < 256; ++i) {
            quint16 c = quint16(i);
            // Reflected CRC step, low bit first; t[1] comes out as 0x1189.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? quint16((c >> 1) ^ 0x8408) : quint16(c >> 1);
            t[i] = c;
        }
    }
};
const CrcTable kCrcTable;

inline quint16 Be16(const quint8* p) { return quint16((p[0] << 8) | p[1]); }
inline void PutBe16(QByteArray& a, quint16 v) { a.append(char(v >> 8)); a.append(char(v & 0xFF)); }

} // namespace

quint16 Crc16(const quint8* data, int count)
{
    if (count < 1) return 0;
    quint16 crc = 0;
    for (int i = 0; i < count; ++i) crc = quint16(kCrcTable.t[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

QByteArray BuildCommandFrame(quint16 command, const quint8* data, int length)
{
    return BuildCommandFrame(command, data, length, std::nullopt);
}

// The PIN sits between command and data and counts in the length field: 3 data bytes with a PIN
// give a field of 9 and a frame of 12 bytes. A negative length is sent as no data.
QByteArray BuildCommandFrame(quint16 command, const quint8* data, int length, std::optional<quint16> pin)
{
    if (length < 0) length = 0;
    const int fields = pin ? 2 : 0;
    QByteArray f;
    f.reserve(7 + fields + length);
    f.append(char(RequestStart));
    PutBe16(f, quint16(length + fields + 4));
    PutBe16(f, quint16(FlagResponseWanted | (pin ? FlagPin : 0)));
    PutBe16(f, command);
    if (pin) PutBe16(f, *pin);
    if (length > 0) f.append(reinterpret_cast<const char*>(data), length);
    return f;
}

// Every pair is followed by a space, the last one too: 0A FF becomes "0A FF ".
QString HexPairs(const quint8* data, int count)
{
    static const char digits[] = "0123456789ABCDEF";
    QString s;
    s.reserve(count * 3);
    for (int i = 0; i < count; ++i) {
        s.append(QChar(digits[data[i] >> 4]));
        s.append(QChar(digits[data[i] & 0x0F]));
        s.append(QChar(' '));
    }
    return s;
}

// Skips noise up to the first start byte; later bytes of that value are ordinary data. Returns at
// the completing byte, leaving the rest of the chunk unread.
bool ReplyCollector::Feed(const quint8* bytes, int n)
{
    for (int i = 0; i < n; ++i) {
        const quint8 b = bytes[i];
        if (!startSeen_) {
            if (b != ReplyStart) continue;
            startSeen_ = true;
            count_ = 0;
        }
        buf_[count_++] = b;
        // Wrapping keeps the write index inside buf_, so a completed frame is always shorter than
        // FrameBufferSize.
        if (count_ >= FrameBufferSize) count_ = 0;
        if (count_ >= 7 && buf_[0] == ReplyStart && Be16(buf_ + 1) == count_ - 3) return true;
    }
    return false;
}

UnpackedReply UnpackReply(const quint8* frame, int count, quint16 expectedCommand, const ReplyKeys& keys)
{
    UnpackedReply r;
    if (count < 7 || frame[0] != ReplyStart) return r;
    r.lengthField = Be16(frame + 1);
    r.flags = Be16(frame + 3);
    r.command = Be16(frame + 5);
    if (r.lengthField + 3 != count) return r;   // not a complete frame
    if (r.command != expectedCommand) {
        r.status = ReplyStatus::WrongCommand;
        return r;
    }

    int pos = 7;
    // The length field also covers flags and command, 4 bytes; a reply without data has 4 here and
    // 7 bytes in all.
    int dataLen = r.lengthField - 4;
    if (r.flags & FlagDeviceId) { pos += 2; dataLen -= 2; }
    if (r.flags & FlagSerial) { pos += 4; dataLen -= 4; }
    if (r.flags & FlagPin) { pos += 2; dataLen -= 2; }
    if (dataLen < 0) return r;

    const quint16 cipher = r.flags & FlagCipherMask;
    int plainLen = -1;
    if (cipher == CipherAes) {
        if (dataLen < 16) return r;
        // Decrypted in a copy, because the CRC below is computed over the bytes as received.
        quint8 header[16];
        std::memcpy(header, frame + pos, 16);
        if (!AesDecryptEcb(keys.aes, header, 16)) return r;
        dataLen -= 16;
        pos += 16;
        plainLen = Be16(header + 8);
        if (std::memcmp(header, CipherHeaderMarker.data(), CipherHeaderMarker.size()) != 0) {
            r.status = ReplyStatus::EncryptCheck;
            return r;
        }
    }

    if (r.flags & FlagCrc) {
        if (dataLen < 2) return r;
        const quint16 want = Be16(frame + count - 2);
        // Leaves out the start byte and the CRC itself: in a 12-byte frame it covers bytes 1 to 9.
        if (Crc16(frame + 1, count - 3) != want) {
            r.status = ReplyStatus::CrcError;
            return r;
        }
        dataLen -= 2;
    }

    QByteArray data(reinterpret_cast<const char*>(frame + pos), dataLen);
    if (cipher == CipherAes) {
        // The encrypted data occupy whole blocks and the plain length lies within them.
        if (dataLen % 16 != 0 || plainLen > dataLen) return r;
        if (!AesDecryptEcb(keys.aes, reinterpret_cast<quint8*>(data.data()), dataLen)) return r;
        // Drops the block padding: 20 plain bytes arrive as 32.
        data.truncate(plainLen);
    } else if (cipher == CipherVrs && keys.tcpLink) {
        // Descramble whole blocks on a copy padded to 8 bytes; only the received bytes are kept.
        QByteArray work = data;
        // 13 bytes gain 3 zeros; the outer modulo keeps 16 bytes from gaining 8.
        work.append(QByteArray((8 - dataLen % 8) % 8, '\0'));
        VrsDecrypt(reinterpret_cast<quint8*>(work.data()), dataLen, keys.vrs);
        data = work.left(dataLen);
    }
    r.data = data;
    // A device error still carries its data, which Transact copies out before reporting failure.
    r.status = (r.flags & FlagErrorMask) ? ReplyStatus::DeviceError : ReplyStatus::Ok;
    return r;
}

QString DeviceErrorText(quint16 flags, bool tcpLink)
{
    switch (flags & FlagErrorMask) {
    case 0x1000: return tcpLink ? QStringLiteral(" CRC/BCC Error!") : QStringLiteral(" CRC Error!");
    case 0x2000: return QStringLiteral(" Not Support Error!");
    case 0x3000: return QStringLiteral(" Command Error!");
    case 0x4000: return QStringLiteral(" Data Error!");
    case 0x5000: return QStringLiteral(" PIN Error!");
    case 0x6000: return QStringLiteral(" Encrypt Error!");
    // An unlisted code yields no note, so the response field shows only the hex pairs.
    default: return QString();
    }
}

} // namespace delk
