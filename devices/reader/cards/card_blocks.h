#pragma once
// Requests and replies of the card memory commands, as plain functions:
// MIFARE Classic blocks and keys (0x0402-0x0404), ISO 15693 blocks (0x0411,
// 0x0412) and the display messages of the MIFARE block test (0x0512).
#include <QByteArray>
#include <QString>
#include <optional>

namespace reader {

// `count` bytes from hexadecimal text taken in pairs: pair i is characters
// 2i and 2i + 1; a last pair of one character (odd-length text) is one digit;
// characters after the last pair are not read. Raises DelkError, naming the
// pair, when a pair is missing (text too short) or is not hexadecimal.
QByteArray HexPairs(const QString& text, int count);

// MIFARE Classic authentication codes of the key types.
constexpr quint8 MifareKeyA = 0x60;
constexpr quint8 MifareKeyB = 0x61;
constexpr int MifareKeyBytes = 6;
constexpr int MifareBlockBytes = 16;
constexpr int MifareBlockReplyLength = 32;

// 0x0402: key type, sector, the six key bytes (8 bytes).
QByteArray MifareKeyRequest(bool keyB, int sector, const QByteArray& key);
// 0x0403: key type, sector, block, zeros to 16 bytes; with a key (not the
// one stored in the reader) the six key bytes at [16..21] and two zeros: 24.
QByteArray MifareReadRequest(bool keyB, int sector, int block, const std::optional<QByteArray>& key);
// 0x0404 is the read request followed by the block's 16 bytes (32 or 40).
// The block of a 0x0403 / 0x0404 reply ([16..31]) as 32 upper-case digits;
// nothing for a reply that is not exactly 32 bytes.
std::optional<QString> MifareBlockText(const QByteArray& reply);

// ISO 15693: 4-byte blocks, from block `first`, count - 1 in the request.
constexpr int Iso15693BlockBytes = 4;
constexpr int Iso15693MinimumReply = 24;
// [first, countMinusOne, 6 zeros] followed by the data of a write.
QByteArray Iso15693Request(int first, int countMinusOne, const QByteArray& data = QByteArray());
struct Iso15693View {
    QString uid;    // reply bytes 8-15 in the order received
    QString data;   // reply bytes 16 to the end
};
// Nothing for a reply shorter than 24 bytes.
std::optional<Iso15693View> DecodeIso15693(const QByteArray& reply);

// The block test's display texts travel as single bytes, one per character,
// in ISO 8859-1 (Latin-1): a character beyond U+00FF has no byte, and such a
// text is refused (nothing), never sent with stand-in characters.
std::optional<QByteArray> SingleByteText(const QString& text);
// A message text as the block test sends it: characters below code 33 trimmed
// from both ends, at most 128 characters.
QString MessageText(const QString& text);
constexpr int MessageTextLimit = 128;

// 0x0512 message, first step: 00 03 00 (feedback) 00 0A 00 00 + the text's bytes.
// feedback: bit 0 beeper, bit 1 green LED, bit 2 red LED.
QByteArray BlockMessageRequest(quint8 feedback, const QByteArray& text);
// Second step: the same eight bytes with [5] = 0, no text.
QByteArray BlockMessageEndRequest(quint8 feedback);
// 0x0512 time title: eight zero bytes + "Now:%02d:%02d:%02d %d" (hour,
// minute, second, millisecond).
QByteArray TimeTitleRequest(int hour, int minute, int second, int millisecond);

} // namespace reader
