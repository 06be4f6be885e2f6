#pragma once
// Rules of the card actions that need no window and no database: the number
// ranges of the import and the export, and card ids as the user types them.
#include "devices/controller/card_record.h"

#include <QString>
#include <QStringList>
#include <QVariant>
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

// A card id means the card number its hexadecimal digits denote. Its stored
// form is the one the controller and the import use: sixteen upper-case
// digits, right-aligned and zero-padded ("1a2b" -> "0000000000001A2B").
// Blanks around the text are dropped; a text that is no card id (see
// IsCardIdText) comes back trimmed and otherwise as it was.
QString CardIdKey(const QString& text);

// A card id whose digits all are zero ("0", "000", sixteen zeros): the
// number zero, which marks a free slot (EmptyCardID). It is no card: no card
// is assigned, added, deleted or looked up under it.
bool IsZeroCardId(const QString& text);

// Every text that names the same card as text in the forms slots may hold
// from before ids were stored as CardIdKey: the key with none, one, ... of
// its leading zeros, to be compared without regard to letter case. The key
// itself comes first. A text that is no card id gives only itself; a card id
// that denotes zero gives no form at all, so no lookup finds a free slot.
QStringList CardIdForms(const QString& text);

// The validity a card record carries for a card of the database: the card's
// own stored EffectiveDate and ExpireDate (wall clock, to the minute); a date
// not set gives the day the card editors show for it (2017/01/01 00:00 and
// 2047/01/01 00:00). False, with why, when a stored value reads as no date.
bool StoredCardValidity(const QVariant& effective, const QVariant& expire, CardDateTime* start, CardDateTime* end,
                        QString* why);

// The cards a sending with "Clear Card Data First" would leave off the
// controller: of the assigned card ids (as stored; those that are no card
// numbers cannot be on a controller and do not count), how many distinct
// cards are not among the card ids sent. inView is how many of them are.
struct ClearedCards {
    int assigned = 0;   // distinct sendable cards the database has assigned
    int inView = 0;     // of them, the cards written back
    int gone = 0;       // of them, the cards the clearing removes for good
};
ClearedCards CardsLeftOffByClearing(const QStringList& sent, const QStringList& assigned);

} // namespace delk
