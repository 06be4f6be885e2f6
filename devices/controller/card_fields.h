#pragma once
// The card fields of the window: the one reader that turns them into the
// values of a card record, and the one shower that puts a record read from a
// controller into them. Every card write and every card read of the program
// goes through these two.
#include "devices/controller/card_record.h"

#include <QString>

class TfrmModule;

namespace delk {

// Where the validity of the card a caller writes comes from.
enum class CardValidityFrom {
    // The start picker as it stands (its time edit keeps its time of day in
    // step) and the hidden end text edCardAddEnd: the card Set Finger UID
    // writes. An end text that is no date and time makes the card invalid.
    StartPickerEndText,
    // Both pickers, each given the time of its time edit first: the cards of
    // the database (Get Card, Send Card Data). A time edit whose text is no
    // time of day makes the card invalid and leaves its picker as it was.
    Pickers,
};

// The card the fields describe, for the card whose UID the caller supplies:
// a user card (status 0x11) without floor bitmap, in the slot the controller
// chooses (number 0), with the PIN, access and week masks, time segments and
// name of the fields and the validity of the rule. Both validity ends pass
// through DateTimeScratch, each read back at once. A field the rule reads that
// does not convert is named in the inputs' invalid text (the first one only),
// so the builder refuses the card.
CardRecordInputs CardInputsFromFields(TfrmModule* window, const QString& uid, CardValidityFrom validity);

// How a record read from a controller is shown; every way writes the number,
// UID, PIN, the validity texts edCardAddStart and edCardAddEnd, the access
// and week masks, the time segments, the name, and the floor of a record that
// carries one (a record without leaves chkFloor and edFloor as they were).
// The status byte is not shown.
struct CardShowOptions {
    // Also the validity pickers and their time edits. A date a picker cannot
    // hold (no valid date, or after its latest date) leaves that picker and
    // its time edit as they were.
    bool pickers = false;
    // An all-zero validity shows as 2017/1/1 00:00 and 2047/1/1 23:59 (the
    // texts and the pickers; the time edits show the record's 00:00).
    bool zeroValidityAsDefault = false;
};
void ShowCardRecord(TfrmModule* window, const CardRecordView& record, CardShowOptions options);

} // namespace delk
