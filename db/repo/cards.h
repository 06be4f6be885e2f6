#pragma once
// Card slots (CardData): numbers 1 to CardSlotCount, a free slot holding
// EmptyCardID. One function per statement, each taking the connection (or
// the query that shows the rows in a grid) and its values, always bound as
// parameters; no function knows a widget. Errors raise DelkError.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TConnection;
class TDataSet;
namespace delk {
class RepeatedStatement;
class RowSavepoint;
}

namespace delk::repo {

// Number of rows in CardData.
int CountCardSlots(TConnection& conn);

// When CardData holds fewer than CardSlotCount rows, adds every missing slot
// number (CardID EmptyCardID, CardFlag "0", other columns unset) in one
// transaction; with CardSlotCount rows or more nothing is checked. Returns
// the number of slots added.
int FillMissingCardSlots(TConnection& conn);

// Sets CardFlag "0" where it is unset or the card is not stopped (CardStopUse
// empty).
void RepairCardFlags(TConnection& conn);

// Opens query on the slots with their holder, if any, by slot number:
// CardNo, CardID, CardFlag, HolderNo, HolderName, EffectiveDate, ExpireDate;
// every slot, the unassigned ones (CardFlag "0") or the assigned ones ("1").
enum class SlotList { All, Unused, Used };
void OpenCardSlots(TDataSet& query, SlotList which = SlotList::All);

// Opens query on every column of the unassigned slots, by number.
void OpenFreeCards(TDataSet& query);

// Opens query on the slots that belong to a holder, by holder then slot:
// CardNo, CardID, HolderNo, HolderName, EffectiveDate, ExpireDate.
void OpenHolderCards(TDataSet& query);
// The same with the holder's DepartmentNo added, only the cards of one
// department (numbers compared without regard to letter case) or of one
// holder (the holder row StoredHolderNo names: "b7" and "B7" are two
// holders); an empty key filters nothing.
enum class CardViewFilter { Department, Holder };
void OpenFilteredHolderCards(TDataSet& query, CardViewFilter by, const QString& key);
// The card ids, as stored, of every slot the unfiltered holder-card view
// lists: the cards the database has assigned to a holder.
QStringList HolderCardIds(TConnection& conn);

// Opens query on one holder's slots by number: CardNo, CardID, HolderNo.
// holderNo is the holder's number as stored (blanks around it ignored); the
// slots are those the card views list under that holder (holder numbers are
// joined without regard to letter case, and a holder whose number differs
// from another's only in letter case gets only its own).
void OpenCardsOfHolder(TDataSet& query, const QString& holderNo);
// How many slots OpenCardsOfHolder lists for that holder, whatever their flag.
int CountCardsOfHolder(TConnection& conn, const QString& holderNo);

// ---- validity ----

// Writes the validity of the slot numbered cardNo; false when there is no
// such slot.
bool SetSlotValidity(TConnection& conn, int cardNo, const QDateTime& start, const QDateTime& end);
// Writes the validity of every slot that the statement sql (with a CardNo
// column) lists, all in one transaction: when one write fails none stays and
// the error is raised. Returns the number of slots written.
int SetListedValidity(TConnection& conn, const QString& sql, const QVariantList& params, const QDateTime& start,
                      const QDateTime& end);
// The same for every slot that holds a card (CardID other than EmptyCardID).
int SetValidityOfSlotsWithCards(TConnection& conn, const QDateTime& start, const QDateTime& end);

// ---- moving cards (assignment, return, import, clearing) ----
// Holder numbers compare without regard to letter case on both engines; a
// card id is found by the number it denotes, in whatever form a slot holds it
// (repo::CardIdIs), and a card id is written in its stored form (CardIdKey:
// sixteen upper-case digits).

struct CardSlotRow {
    int cardNo = 0;
    QString cardId;
    QString holderNo;
    QString cardFlag;
};

// The slot holding this card id (the lowest when several do). A card id that
// denotes zero, the free marker, is no card: it finds no slot.
std::optional<CardSlotRow> FindCard(TConnection& conn, const QString& cardId);

// The stored EffectiveDate and ExpireDate of the slot FindCard finds for this
// card id; nothing when no slot holds it.
std::optional<std::pair<QVariant, QVariant>> FindCardValidity(TConnection& conn, const QString& cardId);

// The cards that sit in more than one slot (files of earlier versions, which
// stored ids as typed): for each, its stored form (CardIdKey) and its slot
// numbers, ascending; the cards by their lowest slot.
struct CardInSlots {
    QString cardId;
    QList<int> cardNos;
};
QList<CardInSlots> CardsInSeveralSlots(TConnection& conn);

// Names the slots the one-slot rule (OneSlotPerCardIndex, db/schema.h) must
// leave out so that a file of an earlier version keeps its cards in several
// slots: every slot of a card but its lowest gets its own card id in
// SharedCardID, and the lowest gets none (it comes under the rule again once
// the card is in one slot). Run by the start-up upgrade before the rule's
// index is made. Returns the number of slots newly named.
int MarkSharedCardSlots(TConnection& conn);

// Assigns the card cardId in slot cardNo: holder, flag "1", stop-use "0",
// validity (wall-clock values, db/db_dates.h), only while the slot still
// holds that card (in any of its forms). Returns the number of slots changed
// (0: no such slot, or another program changed it since it was read).
int AssignCard(TConnection& conn, int cardNo, const QString& cardId, const QString& holderNo, const QDateTime& start,
               const QDateTime& end);
// Ends the assignment of slot cardNo: no holder, flag "0", stop-use "0", no
// validity. The card id stays: the slot holds a free card. With cardId (the
// id as the slot was read to hold it) only while the slot still holds it.
// Returns the number of slots changed (0: no such slot, or it holds another
// card now).
int ReturnCard(TConnection& conn, int cardNo, const std::optional<QString>& cardId = std::nullopt);

// NotACard: a card id that denotes zero (the free marker); nothing is written.
enum class PlaceOutcome { Added, AlreadyPresent, NoFreeSlot, NotACard };
struct PlaceResult {
    PlaceOutcome outcome = PlaceOutcome::NoFreeSlot;
    int cardNo = 0;   // the slot that now holds the card, or already held it
};
// Puts a card id, in its stored form, into the free slot with the lowest
// number, unless a slot already holds it (then nothing changes). The slot
// takes no holder, flag or validity. A slot that another client took between
// the lookup and the write is noticed by the rows the write changed: the card
// then goes into the next free slot. A card another client stored meanwhile
// is refused a second slot by the database (OneSlotPerCardIndex) and counts
// as already present where it is. Added means the card is stored.
PlaceResult PlaceCard(TConnection& conn, const QString& cardId);

// PlaceCard for a long run of cards (an import): the stored card ids and the
// free slots are read once, so a card costs one guarded write (prepared
// once) instead of two table scans. A slot that another client took
// meanwhile is noticed by its write, a card it stored meanwhile by the
// database's refusal, and the lookups are read again. Run it inside a
// transaction (on the server the write goes in a savepoint of its own).
class CardPlacer {
public:
    explicit CardPlacer(TConnection& conn);
    ~CardPlacer();
    PlaceResult Place(const QString& cardId);

private:
    void Load();
    TConnection& conn_;
    std::unique_ptr<RepeatedStatement> take_;   // writes a card id into a slot that is still free
    std::unique_ptr<RowSavepoint> savepoint_;   // the server's, around each write
    QHash<QString, int> stored_;                 // card id (CardIdKey, upper case) -> lowest slot
    std::vector<int> free_;                      // free slots, highest first
};

// Frees the slot of a card id that no holder has (CardID back to
// EmptyCardID); false, and nothing changed, when the card is unknown,
// assigned or has a holder.
bool DeleteFreeCard(TConnection& conn, const QString& cardId);

// Every slot whose CardStopUse is '0' or whose CardFlag is '1' becomes free:
// flag "0", EmptyCardID, no holder. Number, stop-use and dates stay.
void ClearAllCards(TConnection& conn);

} // namespace delk::repo
