/*
 * Turns card values as typed into the bytes a controller is sent, and a record read back into
 * texts to show. On the way out CardInputsFromTexts collects the field texts and applies the
 * validity rule, BuildCardRecord checks the rest and lays out the record, and CardWriteRequest
 * puts a head before it. On the way in a reply is sorted by its length, and DecodeCardRecord
 * unpacks a record at the same offsets. Multi-byte numbers lie high byte first, but the UID lies
 * lowest byte first. A failed build returns a refusal text in place of bytes.
 */
#include "devices/controller/card_record.h"

#include "app/module_texts.h"

#include <QRegularExpression>

namespace delk {

namespace {

// Returns -1 for anything but an ASCII hexadecimal digit; callers test for it before they shift
// the value.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

// Two hexadecimal digits per byte; false at the first character that is not a
// digit, and then nothing is to be sent.
bool PairsToBytes(const QString& digits, quint8* out)
{
    // An odd last character is skipped, so callers pass 16 or 32 characters. On false the bytes
    // before the bad pair are already written, and the caller drops its buffer.
    for (int i = 0; i + 1 < digits.size(); i += 2) {
        const int hi = HexDigit(digits[i]);
        const int lo = HexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0) return false;
        *out++ = quint8(hi << 4 | lo);
    }
    return true;
}

// A typed hexadecimal number of up to eight digits (either case); an empty
// text is not a number.
bool ParseHexNumber(const QString& text, quint32* out)
{
    // Eight digits fill 32 bits exactly; a ninth would push the first one out. "1F" gives 1 * 16 +
    // 15 = 31.
    if (text.isEmpty() || text.size() > 8) return false;
    quint32 v = 0;
    for (QChar c : text) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        v = v << 4 | quint32(d);
    }
    *out = v;
    return true;
}

// "HH:MM" → hour and minute bytes: characters 1-2 and 4-5 as decimal numbers,
// the third character not looked at, no range test.
bool ParseTimeBytes(const QString& text, quint8* hour, quint8* minute)
{
    // "08:30" gives 8 and 30. "8:30" is refused, because its first two characters are "8:".
    bool okH = false, okM = false;
    const int h = text.mid(0, 2).toInt(&okH);
    const int m = text.mid(3, 2).toInt(&okM);
    if (!okH || !okM) return false;
    *hour = quint8(h);
    *minute = quint8(m);
    return true;
}

// Keeps the low 16 bits and drops the rest: 0x1234 is stored as 12 34.
void PutU16(quint8* p, quint32 v)
{
    p[0] = quint8(v >> 8);
    p[1] = quint8(v);
}

void PutU32(quint8* p, quint32 v)
{
    p[0] = quint8(v >> 24);
    p[1] = quint8(v >> 16);
    p[2] = quint8(v >> 8);
    p[3] = quint8(v);
}

// Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more would run into
// the sign bit.
quint32 GetU32(const quint8* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
quint16 GetU16(const quint8* p) { return quint16(p[0] << 8 | p[1]); }

// Six bytes, the year taking two: 2017/01/01 00:00 becomes 07 E1 01 01 00 00.
void PutDateTime(quint8* p, const CardDateTime& dt)
{
    PutU16(p, quint32(dt.year));
    p[2] = quint8(dt.month);
    p[3] = quint8(dt.day);
    p[4] = quint8(dt.hour);
    p[5] = quint8(dt.minute);
}

// Takes the bytes as they are; whether they make a real date is for ToDateTime to say.
CardDateTime GetDateTime(const quint8* p) { return {GetU16(p), p[2], p[3], p[4], p[5]}; }

// The UID's 16 digits (zero-padded in front, or the last 16 of a longer text)
// into 8 bytes, least significant pair first.
bool UidToBytes(const QString& uid, quint8* out)
{
    // "99B7B334" is padded to 0000000099B7B334 and stored as 34 B3 B7 99 00 00 00 00.
    const QString digits = (QStringLiteral("0000000000000000") + uid).right(16);
    quint8 msbFirst[8];
    if (!PairsToBytes(digits, msbFirst)) return false;
    for (int i = 0; i < 8; ++i) out[i] = msbFirst[7 - i];
    return true;
}

QString TwoDigitTime(int hour, int minute)
{
    // Two is the least width, not a limit: a byte of FF from a record shows as 255.
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString HexByte(quint8 b)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    const QChar pair[2] = {QLatin1Char(Digits[b >> 4]), QLatin1Char(Digits[b & 0x0F])};
    return QString(pair, 2);
}

QString Refusal(const QString& what, const QString& text)
{
    // Both places are filled in one call, so a percent sign in the typed text is not taken for a
    // placeholder.
    return ModuleText(RowInvalidValue).arg(what, text);
}

} // namespace

bool ParseCardNumber(const QString& text, quint32* out)
{
    // Read as 64 bits and then held to the signed 32-bit range, so 2147483648 is refused. A
    // negative number keeps its bit pattern: -1 becomes 4294967295.
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < -2147483648LL || v > 2147483647LL) return false;
    *out = quint32(v);
    return true;
}

bool ParseCardDateTime(const QString& text, CardDateTime* out)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{1,4})/(\d{1,2})/(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return false;
    // The time is optional, and a group that did not match converts to 0, so "2017/1/1" means
    // midnight.
    const CardDateTime dt{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                          m.captured(4).toInt(), m.captured(5).toInt()};
    // The pattern only counts digits; 2017/2/30 is stopped here. Seconds are checked but not kept.
    if (!ToDateTime(dt).isValid() || m.captured(6).toInt() > 59) return false;
    *out = dt;
    return true;
}

bool ParseTimeOfDay(const QString& text, QTime* out)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*(\d{1,2}):(\d{1,2})\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return false;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt());
    // "24:00" fits the pattern but is no valid QTime.
    if (!t.isValid()) return false;
    *out = t;
    return true;
}

QString CardDateTimeText(const CardDateTime& dt)
{
    return QStringLiteral("%1/%2/%3 %4")
        .arg(dt.year, 4, 10, QLatin1Char('0'))
        .arg(dt.month, 2, 10, QLatin1Char('0'))
        .arg(dt.day, 2, 10, QLatin1Char('0'))
        .arg(TwoDigitTime(dt.hour, dt.minute));
}

QDateTime ToDateTime(const CardDateTime& dt)
{
    const QDate date(dt.year, dt.month, dt.day);
    const QTime time(dt.hour, dt.minute);
    // QDate accepts years before 1, so the year is tested by itself. UTC has no daylight-saving
    // gap, so each valid time of day stays as given.
    if (dt.year < 1 || !date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}

CardRecordInputs CardInputsFromTexts(const QString& uid, const CardFieldTexts& f, CardValidityFrom validity)
{
    CardRecordInputs in;
    // Keeps the first refusal only, so the start is named before the end when both are wrong; the
    // collecting goes on regardless.
    auto refuse = [&in](int field, const QString& text) {
        if (in.invalid.isEmpty()) in.invalid = ModuleText(RowInvalidValue).arg(ModuleText(field), text);
    };
    auto fields = [](const QDateTime& dt) {
        return CardDateTime{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute()};
    };
    in.uid = uid;
    in.pin = f.pin;
    // Under a rule that neither branch names, both dates stay as CardRecordInputs starts them and
    // no validity text is checked.
    if (validity == CardValidityFrom::Pickers) {
        // The date comes from the picker and the time from the text: 2017/01/01 with "08:30" gives
        // 2017/01/01 08:30. The picker value is a copy, so no control changes.
        auto pickerValue = [&](QDateTime picker, const QString& timeText, int field) {
            QTime t;
            if (ParseTimeOfDay(timeText, &t)) picker.setTime(t);
            else refuse(field, timeText);
            return fields(picker);
        };
        in.start = pickerValue(f.startPicker, f.startTime, RowFieldStartTime);
        in.end = pickerValue(f.endPicker, f.endTime, RowFieldEndTime);
    } else if (validity == CardValidityFrom::StartPickerEndText) {
        // Here the picker supplies the time of day as well; the start time text is not read.
        in.start = fields(f.startPicker);
        CardDateTime end;
        if (ParseCardDateTime(f.endText, &end)) in.end = end;
        else refuse(RowFieldEndDate, f.endText);
    }
    // Copied unchecked; BuildCardRecord is what refuses a bad mask or time.
    in.access = f.access;
    in.week = f.week;
    in.ts1 = f.ts1;
    in.te1 = f.te1;
    in.ts2 = f.ts2;
    in.te2 = f.te2;
    in.ts3 = f.ts3;
    in.te3 = f.te3;
    in.name = f.name;
    return in;
}

BuiltBytes BuildCardRecord(const CardRecordInputs& in)
{
    if (!in.invalid.isEmpty()) return {{}, in.invalid};

    // Starts as zeros, so the bytes no step below writes (32, 35 to 39, 54 and 55) go out as 0, as
    // does the unused end of the name.
    QByteArray rec(in.withFloor ? CardRecordFloorSize : CardRecordSize, '\0');
    auto* r = reinterpret_cast<quint8*>(rec.data());

    PutU32(r, in.number);
    if (!UidToBytes(in.uid, r + 4)) return {{}, Refusal(QStringLiteral("UID"), in.uid)};
    // The PIN's digits two to a byte, padded with F to 16 digits.
    if (!PairsToBytes((in.pin + QStringLiteral("FFFFFFFFFFFFFFFF")).left(16), r + 12))
        return {{}, Refusal(QStringLiteral("PIN"), in.pin)};
    PutDateTime(r + 20, in.start);
    PutDateTime(r + 26, in.end);

    quint32 access = 0, week = 0;
    if (!ParseHexNumber(in.access, &access)) return {{}, Refusal(ModuleText(RowFieldAccessMask), in.access)};
    PutU16(r + 33, access);
    r[40] = quint8(CardStatusWritten | (in.admin ? CardRoleAdmin : CardRoleUser) |
                   (in.blacklisted ? CardStatusBlack : 0) | (in.disabled ? CardStatusDisabled : 0));
    if (!ParseHexNumber(in.week, &week)) return {{}, Refusal(ModuleText(RowFieldWeekMask), in.week)};
    r[41] = quint8(week);

    // In record order, which DecodeCardRecord repeats; the two lists must stay alike. The name
    // only serves the refusal text.
    const struct {
        const char* name;
        const QString& text;
    } times[] = {{"TS1", in.ts1}, {"TE1", in.te1}, {"TS2", in.ts2}, {"TE2", in.te2}, {"TS3", in.ts3}, {"TE3", in.te3}};
    // Walks bytes 42 to 53, two for each time: "23:59" is stored as 17 3B.
    quint8* t = r + 42;
    for (const auto& tm : times) {
        if (!ParseTimeBytes(tm.text, t, t + 1))
            return {{}, ModuleText(RowInvalidTimeOfZone).arg(QLatin1String(tm.name), tm.text)};
        t += 2;
    }

    // 16 UTF-16 units, high byte first; a pair of surrogates is never cut in two.
    int units = int(qMin<qsizetype>(in.name.size(), CardNameUnits));
    // Only a name that reaches the limit can be cut; then a leading half at the last place is
    // dropped and its two bytes stay zero.
    if (units == CardNameUnits && in.name[units - 1].isHighSurrogate()) --units;
    for (int i = 0; i < units; ++i) PutU16(r + 56 + 2 * i, in.name[i].unicode());

    // Short bitmaps are filled with zeros on the right, so "FF" sets the first byte only.
    if (in.withFloor &&
        !PairsToBytes((in.floor + QStringLiteral("00000000000000000000000000000000")).left(32), r + 88))
        return {{}, Refusal(ModuleText(RowFieldFloorBitmap), in.floor)};
    return {rec, {}};
}

BuiltBytes CardWriteRequest(const CardRecordInputs& in)
{
    BuiltBytes built = BuildCardRecord(in);
    // A refusal is passed on as it is, with no head before it.
    if (!built.ok()) return built;
    QByteArray head(CardWriteHeadSize, '\0');
    head[0] = 1;
    built.bytes.prepend(head);
    return built;
}

QByteArray CardNumberSelector(quint32 number)
{
    QByteArray sel(CardSelectorSize, '\0');
    auto* p = reinterpret_cast<quint8*>(sel.data());
    p[0] = 1;
    // Number 300 goes into bytes 1 to 4 as 00 00 01 2C.
    PutU32(p + 1, number);
    return sel;
}

BuiltBytes CardUidSelector(const QString& uid)
{
    QByteArray sel(CardUidSelectorSize, '\0');
    auto* p = reinterpret_cast<quint8*>(sel.data());
    p[0] = 1;
    // The UID takes bytes 8 to 15 in the same reversed order as in a record; bytes 1 to 7 stay
    // zero.
    if (!UidToBytes(uid, p + 8)) return {{}, Refusal(QStringLiteral("UID"), uid)};
    return {sel, {}};
}

QByteArray CardAutoAddRequest()
{
    QByteArray req(CardSelectorSize, '\0');
    req[0] = 2;
    return req;
}

QByteArray ClearAllCardsRequest()
{
    QByteArray req(CardSelectorSize, '\0');
    // The request is as long as a number selector, which leaves bytes 5 and 6 at zero; here they
    // carry the guard and byte 0 stays zero.
    req[5] = char(ClearAllCardsGuard[0]);
    req[6] = char(ClearAllCardsGuard[1]);
    return req;
}

CardReplyKind ClassifyCardReadReply(int length)
{
    switch (length) {
    case CardRecordSize:
    case CardRecordFloorSize:
    case CardRecordLongSize: return CardReplyKind::Record;
    case CardEmptySlotReplySize: return CardReplyKind::EmptySlot;
    default: return CardReplyKind::Invalid;
    }
}

CardVerdict ClassifyCardVerdict(const quint8* reply, int length)
{
    // The length is tested before the first byte is read. A reply of the right length counts as
    // refused unless that byte is 1.
    if (!reply || length != CardVerdictReplySize) return CardVerdict::Invalid;
    return reply[0] == 1 ? CardVerdict::Accepted : CardVerdict::Refused;
}

QString CardRecordUid(const quint8* r)
{
    QString uid;
    uid.reserve(16);
    // Runs from byte 11 down to 4, undoing the order UidToBytes stores. The length is not checked
    // here, so at least 12 bytes must be there.
    for (int i = 11; i >= 4; --i) uid += HexByte(r[i]);
    return uid;
}

bool DecodeCardRecord(const quint8* r, int length, CardRecordView* out)
{
    // The length test comes before any byte is read, and the result is built in a local, so on
    // false *out is untouched.
    if (!r || ClassifyCardReadReply(length) != CardReplyKind::Record) return false;
    CardRecordView v;
    v.number = QString::number(GetU32(r));
    v.uid = CardRecordUid(r);
    // FF bytes carry no digit; a byte whose low digit is F carries one.
    for (int i = 12; i < 20; ++i) {
        if (r[i] == 0xFF) continue;
        const QString pair = HexByte(r[i]);
        // Bytes 12 3F FF read back as "123": a PIN with an odd number of digits shares its last
        // byte with the padding.
        v.pin += pair[1] == QLatin1Char('F') ? pair.left(1) : pair;
    }
    v.start = GetDateTime(r + 20);
    v.end = GetDateTime(r + 26);
    v.startTime = TwoDigitTime(v.start.hour, v.start.minute);
    v.endTime = TwoDigitTime(v.end.hour, v.end.minute);

    const quint8 status = r[40];
    v.status = status;
    v.disabled = status & CardStatusDisabled;
    v.blacklisted = status & CardStatusBlack;
    // The role is compared as a masked value, not tested bit by bit, so a value that is neither
    // role leaves both flags false.
    v.user = (status & CardRoleMask) == CardRoleUser;
    v.admin = (status & CardRoleMask) == CardRoleAdmin;

    // Zero masks and an end of 00:00 are shown as the values a write sends
    // back in their place.
    v.access = QStringLiteral("%1").arg(GetU16(r + 33), 3, 16, QLatin1Char('0')).toUpper();
    // Padding to three digits makes a zero mask read exactly "000"; 0x000F reads "00F".
    if (v.access == QLatin1String("000")) v.access = QStringLiteral("001");
    v.week = HexByte(r[41]);
    if (v.week == QLatin1String("00")) v.week = QStringLiteral("FF");
    QString* times[] = {&v.ts1, &v.te1, &v.ts2, &v.te2, &v.ts3, &v.te3};
    for (int i = 0; i < 6; ++i) *times[i] = TwoDigitTime(r[42 + 2 * i], r[43 + 2 * i]);
    if (v.te1 == QLatin1String("00:00")) v.te1 = QStringLiteral("23:59");

    // The long record's name may run on past byte 88, where a floor record has its bitmap, so the
    // bitmap is read for the floor length alone. A full name has no closing zero; the count ends
    // it.
    const int maxUnits = length == CardRecordLongSize ? 2 * CardNameUnits : CardNameUnits;
    for (int i = 0; i < maxUnits; ++i) {
        const quint16 unit = GetU16(r + 56 + 2 * i);
        if (unit == 0) break;
        v.name += QChar(unit);
    }

    if (length == CardRecordFloorSize) {
        v.hasFloor = true;
        for (int i = 88; i < 104; ++i) v.floor += HexByte(r[i]);
    }
    *out = v;
    return true;
}

} // namespace delk
