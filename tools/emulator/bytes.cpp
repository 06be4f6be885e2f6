/*
 * Turns hexadecimal text into bytes or a bounded number, giving nullopt for bad input; characters
 * are checked first because QByteArray::fromHex skips invalid ones.
 */
#include "bytes.h"

namespace emu {

std::optional<QByteArray> ParseHexBytes(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    if (digits.size() % 2 != 0) return std::nullopt;
    for (QChar c : digits)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    return QByteArray::fromHex(digits.toLatin1());
}

std::optional<quint32> ParseHexNumber(const QString& text, quint32 max)
{
    QString t = text;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) t = t.mid(2);
    // Eight digits fill 32 bits; "0x" alone leaves nothing and is refused.
    if (t.isEmpty() || t.size() > 8) return std::nullopt;
    bool ok = false;
    const quint32 v = t.toUInt(&ok, 16);
    if (!ok || v > max) return std::nullopt;
    return v;
}

} // namespace emu
