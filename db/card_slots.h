#pragma once
// The card slots of CardData: numbers 1 to CardSlotCount, a free slot holding
// EmptyCardID.
class TConnection;

// When CardData holds fewer than CardSlotCount rows, adds every missing slot
// number (CardID EmptyCardID, CardFlag "0", other columns unset) in one
// transaction; with CardSlotCount rows or more nothing is checked. Returns
// the number of slots added; database errors raise DelkError.
int FillMissingCardSlots(TConnection& conn);
