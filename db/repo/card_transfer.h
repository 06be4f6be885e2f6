#pragma once
// SQL of the card actions that move cards between the card slots (CardData)
// and the holders: assignment, return, adding and deleting card ids, clearing
// all cards, and placing cards read from a controller. Plain functions: they
// take the connection and their values, know no widget, bind every value as a
// parameter, and raise DelkError on a database failure. Card ids and holder
// numbers are compared without regard to letter case on both engines.
#include <QDateTime>
#include <QString>
#include <optional>

class TConnection;

namespace delk::cardrepo {

struct CardSlotRow {
    int cardNo = 0;
    QString cardId;
    QString holderNo;
    QString cardFlag;
};

// The slot holding this card id (the lowest when several do).
std::optional<CardSlotRow> FindCard(TConnection& conn, const QString& cardId);
bool HolderExists(TConnection& conn, const QString& holderNo);
// True when a fingerprint template is linked to this card id.
bool CardUsedByFingerprint(TConnection& conn, const QString& cardId);

// Assigns the card in slot cardNo: holder, flag "1", stop-use "0", validity
// (wall-clock values, db/db_dates.h).
void AssignCard(TConnection& conn, int cardNo, const QString& holderNo, const QDateTime& start, const QDateTime& end);
// Ends the assignment of slot cardNo: no holder, flag "0", stop-use "0", no
// validity. The card id stays: the slot holds a free card.
void ReturnCard(TConnection& conn, int cardNo);

enum class PlaceOutcome { Added, AlreadyPresent, NoFreeSlot };
struct PlaceResult {
    PlaceOutcome outcome = PlaceOutcome::NoFreeSlot;
    int cardNo = 0;   // the slot that now holds the card, or already held it
};
// Puts a card id into the free slot with the lowest number, unless a slot
// already holds it (then nothing changes). Only CardID is written.
PlaceResult PlaceCard(TConnection& conn, const QString& cardId);

// Frees the slot of a card id that no holder has (CardID back to
// EmptyCardID); false, and nothing changed, when the card is unknown,
// assigned or has a holder.
bool DeleteFreeCard(TConnection& conn, const QString& cardId);

// Every slot whose CardStopUse is '0' or whose CardFlag is '1' becomes free:
// flag "0", EmptyCardID, no holder. Number, stop-use and dates stay.
void ClearAllCards(TConnection& conn);
void DeleteAllFingerprints(TConnection& conn);

} // namespace delk::cardrepo
