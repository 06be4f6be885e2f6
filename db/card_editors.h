#pragma once
// The validity editors of the card-holder area: the pickers dtpCardAddStart
// and dtpCardAddEnd with their time edits, and the hidden validity end text
// edCardAddEnd that the card-record builders send to a device. Here they are
// filled from a card row; the validity buttons of the fingerprint group
// (TFingerprintGroup) write them back to one card or every listed card.
class TDataSet;
class TfrmModule;

namespace delk {

// Shows the validity of the current row of a card query (EffectiveDate,
// ExpireDate) in the pickers and their time edits; with writeEndText the
// validity end also goes into edCardAddEnd. A date that is not set shows the
// default (2017-01-01 and 2047-01-01, 00:00, lime; end text 2047/01/01
// 23:59). A stored date the pickers cannot show (before 1900, after the end
// picker's last date, not a date at all) shows as the nearest date they can,
// the end text follows what is shown, and the user is told once.
void ShowCardValidity(TfrmModule* window, TDataSet* dataSet, bool writeEndText);

} // namespace delk
