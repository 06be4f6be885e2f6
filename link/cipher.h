#pragma once
// The two reply ciphers of the device protocol: the devices' VRS scrambler
// (8-byte blocks, bit-matrix transposition plus a working key) and AES-128 in
// ECB mode, the program's receiving side. The fixed tables and the
// cipher-header marker are constants of the protocol; the devices (and the
// device emulator) hold the same values.
#include <QByteArray>
#include <QtGlobal>
#include <array>

namespace delk {

using VrsBlock = std::array<quint8, 8>;

// Receive base and mask tables from which VrsInitDecryptKey derives VrsRxKey.
extern const VrsBlock VrsRxBaseTable;
extern const VrsBlock VrsRxMaskTable;

// First four bytes of every correctly decrypted CipherHeader.
extern const std::array<quint8, 4> CipherHeaderMarker;

void VrsTransform(quint8* block);          // in place, 8 bytes
void VrsInverseTransform(quint8* block);   // undoes VrsTransform
VrsBlock VrsDeriveRxKey();                 // the key derivation, as a pure function

// Descrambles len bytes in place, block by block; the buffer must hold the
// whole last block ((len + 7) / 8 * 8 bytes).
void VrsDecrypt(quint8* buf, int len, const VrsBlock& key);

using AesKeyBytes = std::array<quint8, 16>;

// In-place ECB over whole 16-byte blocks from offset 0 while offset < len; the
// buffer must hold the whole last block. len <= 0 does nothing. Returns false
// only when the cipher library fails.
bool AesDecryptEcb(const AesKeyBytes& key, quint8* buf, int len);

// Parses 32 hexadecimal digits into a key; false when the text is not exactly that.
bool ParseAesKeyHex(const QString& text, AesKeyBytes* key);

} // namespace delk
