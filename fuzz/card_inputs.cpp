// The card fields as a writer reads them (CardInputsFromTexts) into the card
// record the controller is sent: typed PIN, access and week masks, time
// segments, validity times and end text, and the name. A card the fields
// cannot make is refused with the first field's reason, never sent; a record
// that is built says what the fields said: read back, it holds the validity,
// the masks, every time segment typed as a time of day, the PIN's digits and
// the name as they were typed.
// Input: the fields, one per line (each cut to what its edit takes); the
// first bytes also choose the pickers' dates and the validity rule.
#include "devices/controller/card_record.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

using namespace delk;

namespace {

QString Hex(quint32 v, int width) { return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper(); }

// A time segment's text as the record reads back: "%02d:%02d" when it is a
// time of day (TE1 00:00 reads as 23:59); nothing to compare otherwise.
std::optional<QString> TimeBack(const QString& text, bool te1)
{
    QTime t;
    if (!ParseTimeOfDay(text, &t)) return std::nullopt;
    QString s = t.toString(QStringLiteral("HH:mm"));
    if (te1 && s == QLatin1String("00:00")) s = QStringLiteral("23:59");
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 1024) return 0;
    const CardValidityFrom rule = data[0] & 1 ? CardValidityFrom::Pickers : CardValidityFrom::StartPickerEndText;
    const QDate base(2000, 1, 1);
    const QDateTime startPicker(base.addDays(data[1] * 40), QTime(data[2] % 24, 0));
    const QDateTime endPicker(base.addDays(data[3] * 40), QTime(0, 0));
    QStringList f = QString::fromUtf8(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4)).split(u'\n');
    while (f.size() < 14) f << QString();
    // The edits' lengths: UID 16, PIN 16, name 32, time edits 5, end text 16,
    // access 3, week 2, time segments 5.
    const int lengths[14] = {16, 16, 32, 5, 5, 16, 3, 2, 5, 5, 5, 5, 5, 5};
    for (int i = 0; i < 14; ++i) f[i] = f[i].left(lengths[i]);
    const QString uid = f[0];
    const CardFieldTexts texts{f[1], f[2], startPicker, endPicker, f[3], f[4], f[5],
                               f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13]};
    const CardRecordInputs in = CardInputsFromTexts(uid, texts, rule);
    const BuiltBytes built = BuildCardRecord(in);
    if (!in.invalid.isEmpty()) {
        if (built.ok() || built.error != in.invalid) __builtin_trap();
        return 0;
    }
    // The validity by the rule.
    QTime t;
    if (rule == CardValidityFrom::Pickers && (!ParseTimeOfDay(f[3], &t) || !ParseTimeOfDay(f[4], &t))) __builtin_trap();
    CardDateTime end;
    if (rule == CardValidityFrom::StartPickerEndText && !ParseCardDateTime(f[5], &end)) __builtin_trap();
    if (!built.ok()) return 0;
    if (built.bytes.size() != CardRecordSize) __builtin_trap();

    CardRecordView v;
    if (!DecodeCardRecord(reinterpret_cast<const quint8*>(built.bytes.constData()), int(built.bytes.size()), &v))
        __builtin_trap();
    if (v.start != in.start || v.end != in.end) __builtin_trap();
    if (rule == CardValidityFrom::StartPickerEndText && v.end != end) __builtin_trap();
    if (rule == CardValidityFrom::Pickers) {
        ParseTimeOfDay(f[3], &t);
        if (v.start.hour != t.hour() || v.start.minute != t.minute()) __builtin_trap();
        if (v.start.year != startPicker.date().year() || v.start.day != startPicker.date().day()) __builtin_trap();
    }
    // The masks as typed (the shown forms of zero aside).
    const quint32 access = in.access.toUInt(nullptr, 16), week = in.week.toUInt(nullptr, 16);
    if (v.access != (access == 0 ? QStringLiteral("001") : Hex(access, 3))) __builtin_trap();
    if (v.week != (week == 0 ? QStringLiteral("FF") : Hex(week, 2))) __builtin_trap();
    const QString* back[6] = {&v.ts1, &v.te1, &v.ts2, &v.te2, &v.ts3, &v.te3};
    for (int i = 0; i < 6; ++i)
        if (const auto want = TimeBack(f[8 + i], i == 1); want && *back[i] != *want) __builtin_trap();
    // The UID as its sixteen digits.
    if (v.uid != uid.toUpper().rightJustified(16, QLatin1Char('0'))) __builtin_trap();
    // A PIN of decimal digits reads back as typed.
    bool decimal = true;
    for (QChar c : f[1]) decimal = decimal && c >= u'0' && c <= u'9';
    if (decimal && v.pin != f[1]) __builtin_trap();
    // The name's first units as typed (a name ends at its first NUL unit).
    QString name = f[2].left(CardNameUnits);
    if (name.size() == CardNameUnits && name.back().isHighSurrogate()) name.chop(1);
    name = name.left(name.indexOf(QChar(0)) < 0 ? name.size() : name.indexOf(QChar(0)));
    if (v.name != name) __builtin_trap();
    return 0;
}
