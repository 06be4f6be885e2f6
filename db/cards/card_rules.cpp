/*
 * Turns card numbers, card ids and stored validity dates into checked, comparable values, using
 * only the arguments passed in. The id functions build on one another: a syntax check on the
 * digits, then a padded upper-case key, then the shorter spellings of that key. Counting the cards
 * a clearing removes relies on the same key, so differently written ids of one card meet as one.
 */
#include "db/cards/card_rules.h"

#include "app/module_texts.h"
#include "db/db_dates.h"

#include <QSet>

namespace delk {

namespace {

bool ParseCardNumberText(const QString& text, quint32* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // Only ASCII digits pass, so a sign, an inner blank or a digit of another script is refused
    // before the conversion.
    for (QChar c : t)
        if (c < u'0' || c > u'9') return false;
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok, 10);
    // ok is false beyond 64 bits; 4294967296 still converts but would wrap to 0 in the cast. On
    // failure out stays untouched.
    if (!ok || v > 0xFFFFFFFFULL) return false;
    *out = quint32(v);
    return true;
}

} // namespace

CardRange ParseCardRange(const QString& firstText, const QString& lastText)
{
    CardRange r;
    if (!ParseCardNumberText(firstText, &r.first)) {
        r.error = ModuleText(RowRangeFirstInvalid)
                      .arg(firstText.trimmed());
    } else if (!ParseCardNumberText(lastText, &r.last)) {
        r.error = ModuleText(RowRangeLastInvalid)
                      .arg(lastText.trimmed());
    } else if (r.last < r.first) {
        // last fills the first placeholder and first the second; swapping them would reverse the
        // message.
        r.error = ModuleText(RowRangeReversed)
                      .arg(r.last)
                      .arg(r.first);
    }
    return r;
}

bool IsCardIdText(const QString& text)
{
    // Nothing is trimmed here, so callers with surrounding blanks must trim first.
    if (text.isEmpty() || text.size() > 16) return false;
    for (QChar c : text) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        if (!hex) return false;
    }
    return true;
}

QString CardIdKey(const QString& text)
{
    const QString t = text.trimmed();
    if (!IsCardIdText(t)) return t;
    return t.toUpper().rightJustified(16, QLatin1Char('0'));
}

bool IsZeroCardId(const QString& text)
{
    const QString t = text.trimmed();
    if (!IsCardIdText(t)) return false;
    for (QChar c : t)
        if (c != u'0') return false;
    return true;
}

QStringList CardIdForms(const QString& text)
{
    const QString key = CardIdKey(text);
    if (!IsCardIdText(key)) return {key};
    if (IsZeroCardId(key)) return {};
    // For "A" the key has 15 leading zeros, so 16 forms result, ending with "A".
    QStringList forms{key};
    // "000A" also stands as "00A" and "0A" and "A"; the last digit stays.
    for (int i = 0; i < key.size() - 1 && key[i] == QLatin1Char('0'); ++i) forms << key.mid(i + 1);
    return forms;
}

} // namespace delk

bool delk::StoredCardValidity(const QVariant& effective, const QVariant& expire, CardDateTime* start, CardDateTime* end,
                              QString* why)
{
    auto take = [&](const QVariant& value, const QDate& unset, int field, CardDateTime* out) {
        DbDateStatus status = DbDateStatus::NotSet;
        QDateTime dt = ReadDbDate(value, &status);
        if (status == DbDateStatus::Unreadable) {
            *why = ModuleText(RowInvalidValue).arg(ModuleText(field), value.toString().trimmed());
            return false;
        }
        // Only the missing date is replaced; an unreadable one has already returned false.
        if (status == DbDateStatus::NotSet) dt = QDateTime(unset, QTime(0, 0));
        *out = {dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute()};
        return true;
    };
    // Start is checked first: if it is unreadable, end is left untouched and why names the start
    // date.
    return take(effective, QDate(2017, 1, 1), RowFieldStartDate, start)
           && take(expire, QDate(2047, 1, 1), RowFieldEndDate, end);
}

delk::ClearedCards delk::CardsLeftOffByClearing(const QStringList& sent, const QStringList& assigned)
{
    auto keys = [](const QStringList& ids) {
        QSet<QString> set;
        for (const QString& id : ids)
            if (IsCardIdText(id.trimmed()) && !IsZeroCardId(id)) set.insert(CardIdKey(id).toUpper());
        return set;
    };
    const QSet<QString> written = keys(sent), held = keys(assigned);
    ClearedCards c;
    c.assigned = int(held.size());
    // With "0A" sent and "a", "000A" and "B" assigned, held has 2 keys, inView is 1 and gone is 1.
    for (const QString& k : held) c.inView += written.contains(k) ? 1 : 0;
    c.gone = c.assigned - c.inView;
    return c;
}
