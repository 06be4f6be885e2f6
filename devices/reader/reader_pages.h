#pragma once
// The reader configuration pages on the window's (hidden) command pages.
class TfrmModule;

namespace reader {

// Creates every reader page as a tab of the window's pcCommand and wires the
// common Stop button to the polling loops.
void AddReaderPages(TfrmModule* window);

// The PIN frame option: edPIN's change handler checks chkPIN; while chkPIN is
// checked every request carries "0x" + edPIN's text as its PIN field.
void ConnectFrameOptions(TfrmModule* window);
void edPINChange(TfrmModule* window);

} // namespace reader
