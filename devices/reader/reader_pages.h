#pragma once
// The reader configuration pages on the window's (hidden) command pages.
class TfrmModule;

namespace reader {

// Creates every reader page as a tab of the window's pcCommand and wires the
// common Stop button to the polling loops.
void AddReaderPages(TfrmModule* window);

} // namespace reader
