/*
 * Converts between typed text, numbers and the bytes of a settings block. PackBlock lays a group's
 * field values into a zeroed request, and UnpackBlock takes them out of a reply by the same
 * offset, width, shift and bits, so the two must go on reading a Field alike. ReplyAccepted is a
 * separate check for the caller to make first, as unpacking merely skips fields that do not fit.
 * The text parsers return an empty optional for bad input, except ByteText, which throws.
 */
#include "devices/reader/engine/codec.h"
#include "app/module_texts.h"

#include <set>

namespace reader {

namespace {

quint64 FieldMask(const Field& f)
{
    const int bits = f.bits ? f.bits : f.width * 8;
    // Shifting a 64-bit number by 64 is undefined, so a full-width field takes the all-ones value
    // instead.
    return bits >= 64 ? ~quint64(0) : ((quint64(1) << bits) - 1);
}

quint64 ReadBe(const QByteArray& a, int at, int width)
{
    quint64 v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | quint8(a[at + i]);
    return v;
}

void OrBe(QByteArray& a, int at, int width, quint64 v)
{
    // ORing keeps bits that other fields already placed in the same bytes: checked boxes for bits
    // 0 and 8 of a two-byte number give 01 01.
    for (int i = width - 1; i >= 0; --i, v >>= 8) a[at + i] = char(quint8(a[at + i]) | quint8(v & 0xFF));
}

// Names made at run time (CheckRow) live as long as the program.
const char* Intern(const QByteArray& name)
{
    // Elements of a std::set never move, so the pointer stays valid as names are added; a repeated
    // name gets the pointer of the stored copy.
    static std::set<QByteArray> names;
    return names.insert(name).first->constData();
}

} // namespace

std::optional<qint64> DecimalValue(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) negative = text[i++] == QLatin1Char('-');
    if (i >= n) return std::nullopt;
    qint64 v = 0;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
        // Checked at each digit so that v cannot overflow however long the text is. 2147483648
        // passes here because it is in range with a minus sign; the last check refuses it without
        // one.
        if (v > 0x80000000LL) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > 0x7FFFFFFFLL) return std::nullopt;
    return v;
}

std::optional<qint64> HexValue(const QString& text)
{
    if (text.isEmpty() || text.size() > 8) return std::nullopt;
    qint64 v = 0;
    for (QChar c : text) {
        const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (d < 0 || c.unicode() > 0x7F) return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

QByteArray PackBlock(const Group& group, const Readings& readings)
{
    // Steps with a missing value fall back as a whole.
    std::set<int> failed;
    // This needs its own pass: a field late in the table can fail a step whose earlier fields
    // would otherwise be packed already.
    for (size_t i = 0; i < group.fields.size(); ++i) {
        const Field& f = group.fields[i];
        if ((f.use & Sends) && f.step && (i >= readings.size() || !readings[i])) failed.insert(f.step);
    }
    QByteArray block(group.requestLength, '\0');
    for (size_t i = 0; i < group.fields.size(); ++i) {
        const Field& f = group.fields[i];
        if (!(f.use & Sends) || f.offset + f.width > block.size()) continue;
        qint64 v = 0;
        if (f.bind == Bind::Fixed || (f.step && failed.count(f.step))) v = f.fallback;
        else if (i < readings.size() && readings[i]) v = *readings[i];
        // The mask cuts a negative value to the field's size: -1 in a two-byte field goes out as
        // FF FF.
        OrBe(block, f.offset, f.width, (quint64(v) & FieldMask(f)) << f.shift);
    }
    return block;
}

Readings UnpackBlock(const Group& group, const QByteArray& reply)
{
    Readings out(group.fields.size());
    for (size_t i = 0; i < group.fields.size(); ++i) {
        const Field& f = group.fields[i];
        if (f.offset + f.width > reply.size()) continue;
        // With width 1, shift 4 and bits 2, a reply byte of 30 hex gives 3. The result is
        // unsigned, so FF FF in a two-byte field gives 65535, not -1.
        out[i] = qint64((ReadBe(reply, f.offset, f.width) >> f.shift) & FieldMask(f));
    }
    return out;
}

bool ReplyAccepted(const Group& group, bool set, int length)
{
    switch (set ? group.rule : group.getRule) {
    case ReplyRule::Exactly: return length == group.replyLength;
    case ReplyRule::EightOr16: return length == 8 || length == 16;
    case ReplyRule::Any: return true;
    }
    return false;
}

QString HexDigits(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

QString HexDigitsReversed(const QByteArray& bytes, int lo, int hi)
{
    QString s;
    for (int i = hi; i >= lo; --i) s += QString::asprintf("%02X", i < bytes.size() ? quint8(bytes[i]) : 0);
    return s;
}

std::vector<Field> CheckRow(const char* prefix, quint8 off)
{
    std::vector<Field> row;
    // Box 1 is bit 0 of a big-endian number, so boxes 1 to 8 lie in the byte at off + 1 and boxes
    // 9 to 16 in the byte at off.
    for (int n = 1; n <= 16; ++n)
        row.push_back(CheckBit(Intern(QByteArray(prefix) + QByteArray::number(n)), off, 2, quint8(n - 1)));
    return row;
}

std::vector<Field> LampRow(const char* prefix, quint8 off, quint32 onColor, quint32 offColor)
{
    std::vector<Field> row;
    for (int n = 1; n <= 16; ++n) {
        Field f{.control = Intern(QByteArray(prefix) + QByteArray::number(n)), .offset = off, .width = 2,
                .bind = Bind::Lamp, .shift = quint8(n - 1), .bits = 1, .use = Shows};
        f.onColor = onColor;
        f.offColor = offColor;
        row.push_back(f);
    }
    return row;
}

std::vector<Field> Fields(std::initializer_list<std::vector<Field>> parts)
{
    std::vector<Field> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace reader

#include "platform/errors.h"

namespace reader {

QByteArray ByteText(const QString& text, int maxPairs)
{
    int from = 0, to = int(text.size());
    while (from < to && text[from].unicode() < 33) ++from;
    while (to > from && text[to - 1].unicode() < 33) --to;
    // Adding one stands in for the separator that the last pair lacks: "01 02 03" has 8 characters
    // and gives 3 pairs. Blank text gives none and so an empty result.
    const int pairs = (to - from + 1) / 3;
    if (pairs > maxPairs)
        throw DelkError(ModuleText(RowTooManyBytes).arg(pairs).arg(maxPairs));
    QByteArray out;
    for (int i = 0; i < pairs; ++i) {
        const QString pair = text.mid(from + 3 * i, 2);
        const auto v = HexValue(pair);
        if (!v) throw DelkError(ModuleText(RowNotAnInteger).arg(QStringLiteral("0x") + pair));
        out.append(char(*v));
    }
    return out;
}

std::optional<QByteArray> ExactHex(const QString& text, int digits)
{
    if (text.size() != digits) return std::nullopt;
    QByteArray out;
    for (int i = 0; i < digits; i += 2) {
        const auto v = HexValue(text.mid(i, 2));
        if (!v) return std::nullopt;
        out.append(char(*v));
    }
    return out;
}

} // namespace reader
