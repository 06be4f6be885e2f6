// Number texts a user types: the finger range of the template download, a
// card number, the TCP page's port, and the month a month button chooses.
// What is taken must be what the text says: a finger range only of whole
// numbers 1-99999999 written in ASCII digits, a card number that writes back
// to itself, a port from 0 to 65535 that reads back as itself, and a month
// from its first to its last day.
// Input: two texts split at the first line feed; the first bytes also as a
// year and a month.
#include "db/fingerprints/finger_transfer.h"
#include "db/logs/log_lines.h"
#include "devices/controller/card_record.h"
#include "link/device_link.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace delk;

namespace {

// The value of a text of ASCII digits after blanks are dropped, if it is one.
std::optional<qint64> Digits(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Leading zeros add nothing; a value past twelve digits is only "too big".
    constexpr qint64 TooBig = 1'000'000'000'000;
    qint64 v = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = qMin(v * 10 + (c.unicode() - u'0'), TooBig);
    }
    return v;
}

void CheckFingerRange(const QString& first, const QString& last)
{
    const FingerRange r = ParseFingerRange(first, last);
    const auto a = Digits(first), b = Digits(last);
    const bool want = a && b && *a >= 1 && *a <= FingerNumberLast && *b >= 1 && *b <= FingerNumberLast;
    if (r.ok != want) __builtin_trap();
    if (r.ok && (r.first != *a || r.last != *b)) __builtin_trap();
}

void CheckCardNumber(const QString& text)
{
    quint32 n = 0;
    if (!ParseCardNumber(text, &n)) return;
    // The number written as the signed value it stands for reads as itself.
    quint32 back = ~n;
    if (!ParseCardNumber(QString::number(qint32(n)), &back) || back != n) __builtin_trap();
    if (!ParseCardNumber(QString::number(n), &back) && n <= 0x7FFFFFFFu) __builtin_trap();
}

void CheckPort(const QString& text)
{
    const int port = LeadingPortNumber(text);
    if (port < 0 || port > 65535) __builtin_trap();
    if (LeadingPortNumber(QString::number(port)) != port) __builtin_trap();
    // A port read from a text is written at its start, after blanks and a plus.
    if (port > 0) {
        QString t = text;
        while (t.startsWith(u' ') || t.startsWith(u'\t')) t.remove(0, 1);
        if (t.startsWith(u'+')) t.remove(0, 1);
        while (t.size() > 1 && t.startsWith(u'0') && t[1].isDigit()) t.remove(0, 1);
        if (!t.startsWith(QString::number(port))) __builtin_trap();
    }
}

void CheckMonth(int year, int month)
{
    const auto [first, last] = MonthRange(year, month);
    if (!QDate(year, month, 1).isValid()) return;
    if (!first.isValid() || !last.isValid()) return;   // the last day past the calendar's end
    if (first.day() != 1 || first.month() != month || first.year() != year) __builtin_trap();
    if (last.month() != month || last.year() != year || last.addDays(1).day() != 1) __builtin_trap();
    if (first.daysTo(last) + 1 != first.daysInMonth()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = text.indexOf(u'\n');
    const QString first = cut < 0 ? text : text.left(cut);
    const QString second = cut < 0 ? QString() : text.mid(cut + 1);
    CheckFingerRange(first, second);
    CheckCardNumber(first);
    CheckCardNumber(second);
    CheckPort(first);
    if (size >= 5) {
        qint32 year = 0;
        std::memcpy(&year, data, 4);
        CheckMonth(year % 10000, int(data[4] % 14));
    }
    return 0;
}
