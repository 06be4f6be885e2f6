/*
 * Undoes the two reply ciphers in the caller's buffer and supplies their keys. The VRS key is
 * computed from two fixed tables through the same bit transform that VrsDecrypt reverses, while
 * the AES key is parsed from hexadecimal text. Nothing here keeps state between calls, and both
 * decryptors round the length up to whole blocks.
 */
#include "link/cipher.h"

#include <QString>
#include <openssl/evp.h>
#include <memory>

namespace delk {

const VrsBlock VrsRxBaseTable = {0x4E, 0x56, 0x52, 0x53, 0x31, 0x38, 0x30, 0x39};
const VrsBlock VrsRxMaskTable = {0xA5, 0x3C, 0x96, 0x0F, 0x5A, 0xC3, 0x69, 0xF0};
const std::array<quint8, 4> CipherHeaderMarker = {0x4E, 0x56, 0x41, 0x45};

static inline int Bit(quint8 v, int b) { return (v >> b) & 1; }

void VrsTransform(quint8* block)
{
    quint8 out[8] = {0};
    // Output byte r gathers bit 7 - r of each input byte, input byte c landing in bit c. With only
    // block[0] = 0x01, out[7] becomes 0x01, then 0xFE after the inversion.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            out[r] |= quint8(Bit(block[c], 7 - r) << c);
    out[7] = quint8(~out[7]);
    for (int i = 0; i < 8; ++i) block[i] = out[i];
}

void VrsInverseTransform(quint8* block)
{
    quint8 in[8];
    for (int i = 0; i < 8; ++i) in[i] = block[i];
    // The inversion came last in VrsTransform, so it must be undone before the bits are moved
    // back.
    in[7] = quint8(~in[7]);
    quint8 out[8] = {0};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            out[7 - r] |= quint8(Bit(in[c], 7 - r) << (7 - c));
    for (int i = 0; i < 8; ++i) block[i] = out[i];
}

VrsBlock VrsDeriveRxKey()
{
    VrsBlock key = VrsRxBaseTable;
    VrsTransform(key.data());
    quint8 parity = 0;
    for (int i = 0; i < 7; ++i) parity ^= key[i];
    // Replaces the transformed last byte, so that before masking the eight bytes XOR to 0xFF.
    key[7] = quint8(~parity);
    for (int i = 0; i < 8; ++i) key[i] ^= VrsRxMaskTable[i];
    return key;
}

void VrsDecrypt(quint8* buf, int len, const VrsBlock& key)
{
    for (int i = 0; i < (len + 7) / 8; ++i) {
        quint8* b = buf + 8 * i;
        // The key comes off before the inverse transform; the two steps do not commute.
        for (int j = 0; j < 8; ++j) b[j] ^= key[j];
        VrsInverseTransform(b);
    }
}

static bool AesEcb(const AesKeyBytes& key, quint8* buf, int len, bool encrypt)
{
    if (len <= 0) return true;
    const int whole = (len + 15) / 16 * 16;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1)
        return false;
    // With padding on, decryption would hold back the last block and outLen would fall short of
    // whole.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int outLen = 0;
    if (EVP_CipherUpdate(ctx.get(), buf, &outLen, buf, whole) != 1 || outLen != whole) return false;
    return true;
}

bool AesDecryptEcb(const AesKeyBytes& key, quint8* buf, int len) { return AesEcb(key, buf, len, false); }

bool ParseAesKeyHex(const QString& text, AesKeyBytes* key)
{
    const QString t = text.trimmed();
    if (t.size() != 32) return false;
    // Digits only: the number conversion alone would also take a sign or a
    // blank inside a pair ("+F", " 1") and so make a different key.
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) return false;
    }
    // Filled only after every check, so a rejected text leaves *key untouched.
    AesKeyBytes k{};
    for (int i = 0; i < 16; ++i) k[i] = quint8(t.mid(2 * i, 2).toUInt(nullptr, 16));
    *key = k;
    return true;
}

} // namespace delk
