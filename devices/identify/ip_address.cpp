#include "devices/identify/ip_address.h"

#include <QStringList>

namespace delk {

namespace {

// Ends an item outside quotes, like the comma.
bool IsBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

// Splits as a comma list whose items also end at blanks and control
// characters. A NUL character ends the text.
QStringList SplitCommaText(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    const QString s = nul >= 0 ? text.left(nul) : text;
    const qsizetype n = s.size();
    QStringList items;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlank(s.at(i))) ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (s.at(i) == QLatin1Char('"')) {
            // Quoted item: a doubled quote stands for one; a missing closing
            // quote takes the rest of the text.
            ++i;
            while (i < n) {
                if (s.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && s.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += s.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && !IsBlank(s.at(i)) && s.at(i) != QLatin1Char(',')) ++i;
            item = s.mid(start, i - start);
        }
        items << item;
        skipBlanks();
        if (i < n && s.at(i) == QLatin1Char(',')) {
            if (i + 1 == n) items << QString();
            ++i;
            skipBlanks();
        }
    }
    return items;
}

// A decimal item's value, or 256 when it is not a number.
int ItemValue(const QString& item)
{
    bool ok = false;
    const int v = item.toInt(&ok, 10);
    if (!ok || item.isEmpty() || item.front().isSpace() || item.back().isSpace()) return 256;
    return v;
}

} // namespace

std::optional<std::array<int, 4>> ParseIPv4Address(const QString& text)
{
    QString spaced = text;
    spaced.replace(QLatin1Char('.'), QLatin1Char(' '));
    const QStringList items = SplitCommaText(spaced);
    if (items.size() != 4) return std::nullopt;
    std::array<int, 4> parts{};
    for (int k = 0; k < 4; ++k) {
        const int v = ItemValue(items.at(k));
        if (v < 0 || v > 254) return std::nullopt;
        if ((k == 0 || k == 3) && v == 0) return std::nullopt;
        parts[size_t(k)] = v;
    }
    return parts;
}

bool IsValidIPAddress(const QString& text) { return ParseIPv4Address(text).has_value(); }

QString IPv4Text(const std::array<int, 4>& parts)
{
    return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

} // namespace delk
