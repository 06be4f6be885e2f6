#pragma once
// The reader-page profile that the identification applies after every
// successful identify: which pages of pcCommand, card sub-tabs of
// pnReaderCard and DI/DO boxes a model offers, and the model's defaults for
// the LED signal (cmbMessageLed) and the touch level (edTouchLevel).
//
// The model table holds each model's name and network buttons but no page
// data, so every model it knows is offered every page, sub-tab and box with
// the form's defaults; a code it does not hold changes nothing, as for the
// network buttons.
#include <QtGlobal>

class TfrmModule;

namespace reader {

// Applies the model's profile to the window's reader pages.
void ApplyReaderProfile(TfrmModule* window, quint16 modelCode);

} // namespace reader
