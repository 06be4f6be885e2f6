#pragma once
// The pure half of the settings engine: text conversions, packing a group's
// request block from the values read off its controls, unpacking a reply into
// field values, and the reply-length rule. No widgets here.
#include "devices/reader/engine/group.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace reader {

// A decimal integer: optional sign, then digits only; 32-bit range.
std::optional<qint64> DecimalValue(const QString& text);
// "0x" + text read as a number: one to eight hexadecimal digits, nothing else
// (so an empty text or one that itself starts with "0x" fails).
std::optional<qint64> HexValue(const QString& text);

// One value per field of a group, in the group's order; nothing where a
// conversion failed (or where the field does not send).
using Readings = std::vector<std::optional<qint64>>;

// The request block: every sending field at its offset, big-endian, the
// rest zero. When any value of a guarded step is missing, every field of that
// step takes its fallback (also the ones that did convert); a missing value
// outside a step packs as 0.
QByteArray PackBlock(const Group& group, const Readings& readings);

// Each field's value in a reply; nothing for a field that lies beyond the
// reply's length (bytes an earlier reply left behind are never read).
Readings UnpackBlock(const Group& group, const QByteArray& reply);

// Whether a reply of this length is valid for a Set (set = true) or a Get.
bool ReplyAccepted(const Group& group, bool set, int length);

// Bytes as upper-case hexadecimal digits without separators.
QString HexDigits(const QByteArray& bytes);
// Bytes from hi down to lo (inclusive) as upper-case hex digits: a number
// sent least significant byte first, shown most significant first.
QString HexDigitsReversed(const QByteArray& bytes, int lo, int hi);

} // namespace reader

namespace reader {

// The byte text rule of the pass-through senders and the raw command: pairs
// of hexadecimal digits, one separator character between pairs. Characters
// below code 33 are trimmed from both ends; of the L characters left,
// (L + 1) / 3 pairs are taken at positions 3i, 3i + 1. Raises DelkError for a
// pair that is not hexadecimal and for more than maxPairs pairs.
QByteArray ByteText(const QString& text, int maxPairs = 255);

// Hexadecimal text of exactly `digits` digits as bytes; nothing otherwise.
std::optional<QByteArray> ExactHex(const QString& text, int digits);

} // namespace reader
