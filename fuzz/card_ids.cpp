// Card ids as typed, stored and read: the stored form (CardIdKey) and every
// form an older slot may hold it in (CardIdForms), which feed the lookups.
// The key is taken again unchanged; every form of an id names that id (its
// key is the same key), is a card id text and stands once, the key first; a
// text that is no card id gives only itself, trimmed; an id of zero gives none.
// Input: the text as UTF-8.
#include "db/cards/card_rules.h"

#include <QSet>
#include <QString>
#include <cstddef>
#include <cstdint>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString key = CardIdKey(text);
    if (CardIdKey(key) != key) __builtin_trap();
    const QStringList forms = CardIdForms(text);
    // An id that denotes zero is the free slots' marker: no lookup may ask for it.
    if (IsZeroCardId(text)) {
        if (!forms.isEmpty()) __builtin_trap();
        return 0;
    }
    if (forms.isEmpty() || forms.first() != key) __builtin_trap();
    if (!IsCardIdText(text.trimmed())) {
        if (key != text.trimmed() || forms.size() != 1) __builtin_trap();
        return 0;
    }
    if (key.size() != 16 || key != key.toUpper() || !IsCardIdText(key)) __builtin_trap();
    // The same card number: the key's value and the text's value agree.
    bool okKey = false, okText = false;
    if (key.toULongLong(&okKey, 16) != text.trimmed().toULongLong(&okText, 16) || !okKey || !okText) __builtin_trap();
    QSet<QString> seen;
    for (const QString& form : forms) {
        if (!IsCardIdText(form) || CardIdKey(form) != key) __builtin_trap();
        if (seen.contains(form.toUpper())) __builtin_trap();
        seen.insert(form.toUpper());
    }
    // The typed text, in upper case, is one of the forms a lookup asks for
    // when it has no more than 16 digits.
    if (!seen.contains(text.trimmed().toUpper())) __builtin_trap();
    return 0;
}
