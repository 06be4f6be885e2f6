/*
 * Cuts request frames out of a link's byte stream and builds the reply frames that go back. Feed
 * appends incoming bytes to the reader's buffer and calls Take until no complete frame is left, so
 * one call may yield none or several requests. EncodeReply works the other way: optional fields,
 * then data run through the chosen cipher, then length, flags and CRC around them. Both directions
 * share Crc16 and the big-endian helpers; state between calls lives in the reader alone.
 */
#include "wire.h"

#include <openssl/evp.h>

#include <cctype>
#include <memory>

namespace emu::wire {

namespace {

// The devices' own constants: the two tables the VRS working key comes from,
// the first four bytes of every AES cipher header, and the factory AES key.
constexpr std::array<quint8, 8> VrsBase = {0x4E, 0x56, 0x52, 0x53, 0x31, 0x38, 0x30, 0x39};
constexpr std::array<quint8, 8> VrsMask = {0xA5, 0x3C, 0x96, 0x0F, 0x5A, 0xC3, 0x69, 0xF0};
constexpr std::array<quint8, 4> AesMarker = {'N', 'V', 'A', 'E'};
constexpr const char* FactoryAesKeyHex = "B74A6F284C8FD8EB596679B84875A8F7";

// The quint8 casts stop a byte of 0x80 or more from being sign-extended where char is signed. The
// caller must make sure that at + 1 is inside the array.
quint16 Get16(const QByteArray& a, qsizetype at) { return quint16((quint8(a[at]) << 8) | quint8(a[at + 1])); }
void Add16(QByteArray& a, quint16 v)
{
    a.append(char(v >> 8));
    a.append(char(v));
}

// Rows become columns: bit c of out[r] is bit 7-r of in[c]; the last row is inverted.
std::array<quint8, 8> VrsTranspose(const quint8* in)
{
    std::array<quint8, 8> out{};
    for (int r = 0; r < 8; ++r) {
        quint8 row = 0;
        // Counting c down leaves in[0] in the lowest bit: if in[0] is 0x80 and the rest are zero,
        // out[0] is 0x01.
        for (int c = 7; c >= 0; --c) row = quint8((row << 1) | ((in[c] >> (7 - r)) & 1));
        out[r] = row;
    }
    out[7] = quint8(~out[7]);
    return out;
}

QByteArray PadTo(QByteArray a, int block)
{
    // A whole number of blocks, including none, gets no padding; 5 bytes with block 8 gain 3.
    if (a.size() % block) a.append(QByteArray(block - a.size() % block, '\0'));
    return a;
}

} // namespace

// The result is dereferenced unchecked, so the constant must stay exactly 32 hexadecimal digits.
AesKey FactoryAesKey() { return *AesKeyFromHex(FactoryAesKeyHex); }

std::optional<AesKey> AesKeyFromHex(const QByteArray& hex)
{
    if (hex.size() != 32) return std::nullopt;
    // QByteArray::fromHex skips invalid characters, so they are refused first; the copy below then
    // has exactly 16 bytes.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(hex);
    AesKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

quint16 Crc16(const QByteArray& bytes)
{
    quint16 crc = 0;
    for (char b : bytes) {
        crc ^= quint8(b);
        // Low bit first, hence the right shift. The single byte 0x01 gives 0x1189.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
    }
    return crc;
}

QList<Request> RequestReader::Feed(const QByteArray& bytes, qint64 nowMs)
{
    // Tested before appending, so the new bytes survive. The gap counts from the previous Feed,
    // not from the frame's start, so a slow but steady frame is kept.
    if (!buf_.isEmpty() && nowMs - lastMs_ > StaleMs) buf_.clear();
    lastMs_ = nowMs;
    buf_.append(bytes);
    QList<Request> requests;
    while (auto r = Take()) requests.append(*r);
    return requests;
}

// One request from the front of the buffer, or nothing when more bytes are needed.
std::optional<Request> RequestReader::Take()
{
    for (;;) {
        const qsizetype start = buf_.indexOf(char(RequestStart));
        if (start < 0) {
            buf_.clear();
            return std::nullopt;
        }
        buf_.remove(0, start);
        // Start byte, length, flags and command take 7 bytes.
        if (buf_.size() < 7) return std::nullopt;
        const int length = Get16(buf_, 1);
        if (length < 4 || 3 + length > MaxFrame) {
            buf_.remove(0, 1);   // no frame has such a length: look for the next start byte
            continue;
        }
        if (buf_.size() < 3 + length) return std::nullopt;

        Request r;
        r.frame = buf_.left(3 + length);
        buf_.remove(0, 3 + length);
        r.flags = Get16(r.frame, 3);
        r.command = Get16(r.frame, 5);
        int at = 7;
        if (r.flags & FlagDeviceId) at += 2;
        if (r.flags & FlagSerial) at += 4;
        if (r.flags & FlagPin) at += 2;
        int end = int(r.frame.size());
        if (r.flags & FlagCrc) {
            end -= 2;
            // A 7-byte frame with the CRC flag gives end 5; testing end first avoids checking a
            // CRC that would overlap the header.
            r.crcFails = end < 7 || Crc16(r.frame.mid(1, end - 1)) != Get16(r.frame, end);
        }
        // Equality is valid and means empty data.
        r.badLayout = at > end;
        if (!r.badLayout) r.data = r.frame.mid(at, end - at);
        return r;
    }
}

std::array<quint8, 8> VrsKey()
{
    std::array<quint8, 8> key = VrsTranspose(VrsBase.data());
    quint8 parity = 0;
    for (int i = 0; i < 7; ++i) parity ^= key[i];
    // The last transposed row is replaced by the inverted XOR of the other seven, taken before the
    // mask is applied.
    key[7] = quint8(~parity);
    for (int i = 0; i < 8; ++i) key[i] ^= VrsMask[i];
    return key;
}

// The receiver XORs each block with the key and undoes the transposition, so
// the device transposes first and XORs afterwards.
QByteArray VrsScramble(const QByteArray& plain)
{
    const std::array<quint8, 8> key = VrsKey();
    QByteArray out = PadTo(plain, 8);
    for (qsizetype at = 0; at < out.size(); at += 8) {
        // The transposed block is a separate array, so the source can be overwritten in place.
        const auto t = VrsTranspose(reinterpret_cast<const quint8*>(out.constData()) + at);
        for (int i = 0; i < 8; ++i) out[at + i] = char(t[i] ^ key[i]);
    }
    return out;
}

std::optional<QByteArray> AesEncrypt(const AesKey& key, const QByteArray& plain)
{
    const QByteArray in = PadTo(plain, 16);
    if (in.isEmpty()) return in;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray out(in.size(), '\0');
    int n = 0;
    // The input is already whole blocks, so with padding off the update call yields all the output
    // and no final call is needed.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr) != 1
        || EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1
        || EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                             reinterpret_cast<const unsigned char*>(in.constData()), int(in.size())) != 1
        || n != in.size())
        return std::nullopt;
    return out;
}

QByteArray EncodeReply(quint16 command, const QByteArray& data, const ReplyOptions& o)
{
    quint16 flags = quint16((o.error & 7) << FlagErrorShift);
    QByteArray body;
    // The fields must be appended in the order Take reads them: device ID, serial, PIN.
    if (o.fields & FlagDeviceId) {
        flags |= FlagDeviceId;
        Add16(body, o.deviceId);
    }
    if (o.fields & FlagSerial) {
        flags |= FlagSerial;
        Add16(body, quint16(o.serial >> 16));
        Add16(body, quint16(o.serial));
    }
    if (o.fields & FlagPin) {
        flags |= FlagPin;
        Add16(body, o.pin);
    }
    switch (o.cipher) {
    case Cipher::None:
        body += data;
        break;
    case Cipher::Vrs:
        flags |= CipherVrs;
        body += VrsScramble(data);
        break;
    case Cipher::Aes: {
        flags |= CipherAes;
        // Marker, sequence number, 00 00, plain length, six zero bytes.
        QByteArray header(reinterpret_cast<const char*>(AesMarker.data()), int(AesMarker.size()));
        if (o.badMarker) header[0] = char(~header[0]);
        Add16(header, o.sequence);
        Add16(header, 0);
        // The length before padding: 20 bytes of data record 20 though 32 are sent.
        Add16(header, quint16(data.size()));
        header.append(QByteArray(6, '\0'));
        // The cipher library failing leaves a frame the receiver cannot read,
        // which is all a device could do in its place.
        body += AesEncrypt(o.aesKey, header).value_or(QByteArray(16, '\0'));
        body += AesEncrypt(o.aesKey, data).value_or(PadTo(data, 16));
        break;
    }
    }
    if (o.crc) flags |= FlagCrc;

    QByteArray frame;
    frame.append(char(ReplyStart));
    // The 4 covers flags and command. Ten data bytes under Vrs with a CRC and no fields give 4 +
    // 16 + 2 = 22.
    Add16(frame, quint16(4 + body.size() + (o.crc ? 2 : 0)));
    Add16(frame, flags);
    Add16(frame, o.echo ? o.echo : command);
    frame += body;
    if (o.crc) {
        // Computed last, because it covers the length and flags, which already account for the
        // CRC.
        quint16 crc = Crc16(frame.mid(1));
        if (o.corruptCrc) crc ^= 0x5A5A;
        Add16(frame, crc);
    }
    return frame;
}

} // namespace emu::wire
