/*
 * Turns display texts, event UIDs and master PIN or card values into byte arrays and, for text
 * fields and PINs, back again. The functions share no state. Those that make bytes start from a
 * zero-filled array or a padded digit string, so the length of a result does not depend on how
 * much was typed.
 */
#include "devices/reader/display_codec.h"

#include "devices/reader/engine/codec.h"

#include <cctype>

namespace reader {

QByteArray Utf16Field(const QString& text, int units)
{
    QByteArray field(2 * units, '\0');
    int n = int(qMin<qsizetype>(text.size(), units));
    // With units = 4 and a pair at positions 3 and 4, n drops to 3 and the last unit stays zero.
    if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate() && text[n].isLowSurrogate()) --n;
    for (int i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        field[2 * i] = char(u >> 8);
        field[2 * i + 1] = char(u & 0xFF);
    }
    return field;
}

QString Utf16FieldText(const QByteArray& bytes, int from, int maxUnits)
{
    QString text;
    for (int i = 0; i < maxUnits && from + 2 * i + 1 < bytes.size(); ++i) {
        const char16_t u = char16_t((quint8(bytes[from + 2 * i]) << 8) | quint8(bytes[from + 2 * i + 1]));
        if (u == 0) break;
        text += QChar(u);
    }
    if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
    return text;
}

QByteArray EventUidPairs(const QString& text)
{
    const QString digits = (text + QString(16, QLatin1Char('0'))).left(16);
    QByteArray uid(8, '\0');
    for (int i = 0; i < 8; ++i) {
        const auto v = HexValue(digits.mid(2 * i, 2));
        // A separator ends the conversion too: "12 34" gives 12 and seven zero bytes, because its
        // second pair is " 3".
        if (!v) break;
        uid[i] = char(*v);
    }
    return uid;
}

std::optional<QByteArray> MasterPinValue(const QString& pin)
{
    if (pin.size() > 16) return std::nullopt;
    for (QChar c : pin) {
        const char16_t u = c.toUpper().unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'E'))) return std::nullopt;
    }
    return QByteArray::fromHex((pin + QString(16 - pin.size(), QLatin1Char('F'))).toLatin1());
}

QString MasterPinText(const QByteArray& value)
{
    QString text;
    for (char b : value) {
        if (quint8(b) == 0xFF) continue;
        QString pair = QString::asprintf("%02X", quint8(b));
        // Byte AF adds only "A", so the PIN "12A", stored as 12 AF and six FF bytes, comes back as
        // typed.
        if (pair[1] == QLatin1Char('F')) pair.chop(1);
        text += pair;
    }
    return text;
}

std::optional<QByteArray> MasterCardValue(const QString& uid)
{
    if (uid.size() > 16) return std::nullopt;
    for (QChar c : uid)
        if (!std::isxdigit(c.unicode() < 0x80 ? int(c.unicode()) : 0)) return std::nullopt;
    // For "1234" this ends in 12 34, and the reversal below gives 34 12 and six zero bytes.
    const QByteArray msbFirst = QByteArray::fromHex((QString(16 - uid.size(), QLatin1Char('0')) + uid).toLatin1());
    QByteArray value(8, '\0');
    for (int i = 0; i < 8; ++i) value[i] = msbFirst[7 - i];
    return value;
}

} // namespace reader
