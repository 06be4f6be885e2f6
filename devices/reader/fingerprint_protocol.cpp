/*
 * Converts between the values the window shows and the byte layouts of the fingerprint reader.
 * Requests start as zero-filled arrays into which the fields are written, so reserved bytes need
 * no code. Finger numbers go high byte first, but UIDs and facility codes go lowest byte first,
 * which is why they have separate conversions. Apart from the ready check, which sends its own
 * request, the functions work only on their arguments.
 */
#include "devices/reader/fingerprint_protocol.h"

#include "link/device_link.h"

namespace delk {

namespace {

// Finger 3000 (0x0BB8) is written as 00 00 0B B8. The array must already hold at + 4 bytes.
void PutBe32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char(quint8(v >> (24 - 8 * i)));
}

// Accepts the ASCII digits and letters only, in either case; -1 marks everything else, so callers
// must test before combining digits.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// Writes a byte as two upper-case hexadecimal digits; returns where the next goes.
QChar* PutHexPair(QChar* out, quint8 b)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    out[0] = QLatin1Char(Digits[b >> 4]);
    out[1] = QLatin1Char(Digits[b & 15]);
    return out + 2;
}

} // namespace

int FingerReplySize(FingerOp op)
{
    switch (op) {
    case FingerOp::Enrol:
    case FingerOp::LinkUid:
    case FingerOp::ReadUid:
        return 16;
    default:
        return 8;
    }
}

QByteArray FingerRequest(FingerOp op, quint32 finger, quint8 y, const QByteArray& uid)
{
    QByteArray r(uid.isEmpty() ? FingerRequestSize : FingerLinkRequestSize, '\0');
    r[1] = char(op);
    PutBe32(r, 2, finger);
    r[7] = char(y);
    // Padding or cutting to exactly 8 bytes keeps the request at 16 whatever length uid has.
    if (!uid.isEmpty()) r.replace(8, 8, uid.left(8).leftJustified(8, '\0'));
    return r;
}

QByteArray FingerReadyRequest() { return FingerRequest(FingerOp::ReadyCheck, 1, 1); }
QByteArray FingerDeleteAllRequest() { return FingerRequest(FingerOp::DeleteAll, 1, 0); }

std::optional<QByteArray> UidBytes(const QString& text)
{
    // Also keeps the padding length below from becoming negative. An empty text passes and gives
    // eight zero bytes.
    if (text.size() > 16) return std::nullopt;
    const QString digits = QString(16 - text.size(), QLatin1Char('0')) + text;
    QByteArray out(8, '\0');
    for (int i = 0; i < 8; ++i) {
        // Pairs from the right: the last pair is byte 0.
        const int hi = HexDigit(digits[14 - 2 * i]), lo = HexDigit(digits[15 - 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = char(hi * 16 + lo);
    }
    return out;
}

QString UidText(const quint8* bytes)
{
    // The string starts uninitialized; eight pairs fill its 16 characters exactly.
    QString s(16, Qt::Uninitialized);
    QChar* out = s.data();
    for (int i = 7; i >= 0; --i) out = PutHexPair(out, bytes[i]);
    return s;
}

QString TemplateText(const quint8* bytes, int count)
{
    QString s(2 * qMax(0, count), Qt::Uninitialized);
    QChar* out = s.data();
    for (int i = 0; i < count; ++i) out = PutHexPair(out, bytes[i]);
    return s;
}

QByteArray TemplateBytes(const QString& text, int count)
{
    QByteArray out(count, '\0');
    const int n = int(text.size());
    // Pairs are taken by position and nothing is skipped. "A1G2B" with count 4 gives A1, 00 for
    // the bad pair, 0B for the lone digit and 00 for the missing pair.
    for (int k = 0; k < count && 2 * k < n; ++k) {
        const int hi = HexDigit(text[2 * k]);
        if (2 * k + 1 >= n) {
            if (hi >= 0) out[k] = char(hi);
            break;
        }
        const int lo = HexDigit(text[2 * k + 1]);
        if (hi >= 0 && lo >= 0) out[k] = char(hi * 16 + lo);
    }
    return out;
}

QByteArray TemplateReadRequest(quint32 finger)
{
    QByteArray r(TemplateReadRequestSize, '\0');
    PutBe32(r, 0, finger);
    return r;
}

std::optional<TemplateEntry> DecodeTemplateRecord(const quint8* data, int length)
{
    // The length is the only mark of the record's kind, and checking it first keeps the fixed
    // offsets below inside the data.
    if (length != TemplateRecordSize && length != TemplateRecordSfmSize) return std::nullopt;
    TemplateEntry e;
    e.sfm = length == TemplateRecordSfmSize;
    e.duress = data[5] == FingerDuress;
    e.uid = UidText(data + 8);
    e.templateText = TemplateText(data + TemplateHeadSize, length - TemplateHeadSize);
    return e;
}

std::optional<QByteArray> BuildTemplateRecord(const TemplateEntry& entry)
{
    const std::optional<QByteArray> uid = UidBytes(entry.uid);
    if (!uid) return std::nullopt;
    const int size = entry.sfm ? TemplateRecordSfmSize : TemplateRecordSize;
    QByteArray r(TemplateHeadSize, '\0');
    PutBe32(r, 0, entry.finger);
    r[5] = char(entry.duress ? FingerDuress : FingerNormal);
    r.replace(8, 8, *uid);
    // TemplateBytes returns exactly the count asked for, so the record has its full size whatever
    // the text holds: 16 + 504 = 520, or 16 + 384 = 400.
    r += TemplateBytes(entry.templateText, size - TemplateHeadSize);
    return r;
}

FingerReady CheckFingerReady(DeviceLink& link)
{
    // A reply of another length counts as no answer, so byte 7 is read only when all 8 bytes are
    // there.
    if (link.SendCommand(CmdFinger, FingerReadyRequest()) != 1 || link.ReplyDataLength != FingerRequestSize)
        return FingerReady::NoAnswer;
    return link.ReplyData[7] != 0 ? FingerReady::Ready : FingerReady::NotReady;
}

} // namespace delk
