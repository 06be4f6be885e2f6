#pragma once
// Card slots (CardData): numbers 1 to CardSlotCount, a free slot holding
// EmptyCardID. One function per statement, each taking the connection (or
// the query that shows the rows in a grid) and its values, always bound as
// parameters; no function knows a widget. Errors raise DelkError.
#include <QString>

class TConnection;
class TDataSet;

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

// Opens query on every slot with its holder, if any, by slot number:
// CardNo, CardID, CardFlag, HolderNo, HolderName, EffectiveDate, ExpireDate.
void OpenCardSlots(TDataSet& query);

// Opens query on the slots that belong to a holder, by holder then slot:
// CardNo, CardID, HolderNo, HolderName, EffectiveDate, ExpireDate.
void OpenHolderCards(TDataSet& query);

// Opens query on one holder's slots by number: CardNo, CardID, HolderNo.
void OpenCardsOfHolder(TDataSet& query, const QString& holderNo);

} // namespace delk::repo
