#pragma once
// Rules of the card actions that need no window and no database: the number
// ranges of the import and the export, and card ids as the user types them.
#include <QString>
#include <QtGlobal>

namespace delk {

// A range of card numbers typed into two edits.
struct CardRange {
    quint32 first = 0;
    quint32 last = 0;
    QString error;   // empty when the range is usable
    bool ok() const { return error.isEmpty(); }
    // 64 bits: the whole range 0..4294967295 holds 2^32 numbers.
    quint64 Count() const { return ok() ? quint64(last) - first + 1 : 0; }
};

// Both texts must be whole decimal numbers of 0 or more (blanks around them
// are ignored) and the last must not be below the first; otherwise the range
// carries a message saying what is wrong.
CardRange ParseCardRange(const QString& firstText, const QString& lastText);

// A card id as a card slot holds it: 1 to 16 hexadecimal digits (either case).
bool IsCardIdText(const QString& text);

} // namespace delk
