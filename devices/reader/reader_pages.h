#pragma once
// The reader configuration pages on the window's (hidden) command pages.
class TfrmModule;

namespace reader {

class ApduPage;
class CommPage;
class CommandPage;
class DidoPage;
class DisplayPage;
class Iso15693Page;
class KeypadPage;
class MasterPage;
class MifareBlockPage;
class MifarePage;
class ReaderPage;
class SecurityPage;
class UhfPage;
class WiegandPage;

// The window's typed pointers to the reader pages, through which one page's
// handlers reach the controls of another. The pages belong to pcCommand.
struct ReaderPages {
    CommPage* comm = nullptr;
    ReaderPage* reader = nullptr;
    DidoPage* dido = nullptr;
    KeypadPage* keypad = nullptr;
    WiegandPage* wiegand = nullptr;
    MifarePage* mifare = nullptr;
    MifareBlockPage* mifareBlock = nullptr;
    Iso15693Page* iso15693 = nullptr;
    DisplayPage* display = nullptr;
    MasterPage* master = nullptr;
    UhfPage* uhf = nullptr;
    ApduPage* apdu = nullptr;
    SecurityPage* security = nullptr;
    CommandPage* command = nullptr;
};

// Creates every reader page as a tab of the window's pcCommand, keeps their
// pointers in the window's readerPages and wires the common Stop button to
// the polling loops.
void AddReaderPages(TfrmModule* window);

// The PIN frame option: edPIN's change handler checks chkPIN; while chkPIN is
// checked every request carries "0x" + edPIN's text as its PIN field.
void ConnectFrameOptions(TfrmModule* window);
void edPINChange(TfrmModule* window);

} // namespace reader
