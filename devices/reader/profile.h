#pragma once
// Which reader pages, card sub-tabs and DI/DO boxes a model offers, and the
// model's defaults for the LED signal and the touch level. The
// identification applies it after every successful identify.
#include <QtGlobal>

class TfrmModule;

namespace reader {

enum PageBit : quint32 {
    PageComm = 1u << 0, PageReader = 1u << 1, PageDido = 1u << 2, PageKeypad = 1u << 3, PageWiegand = 1u << 4,
    PageMifare = 1u << 5, PageMifareBlock = 1u << 6, PageIso15693 = 1u << 7, PageDisplay = 1u << 8,
    PageMaster = 1u << 9, PageUhf = 1u << 10, PageApdu = 1u << 11, PageSecurity = 1u << 12, PageCommand = 1u << 13,
    AllPages = (1u << 14) - 1,
};

enum CardTabBit : quint8 { TabEM = 1, TabM1 = 2, TabMIC = 4, AllCardTabs = 7 };

struct ReaderProfile {
    quint32 pages = AllPages;
    bool commDevice = true;      // the Auto / Engineer / Scan tabs of the COMM. page
    quint8 cardTabs = AllCardTabs;
    int inputs = 16;             // visible DI and DI NO/NC boxes
    int outputs = 16;            // visible DO, DO NO/NC and LINK boxes
    int messageLedItem = 3;      // cmbMessageLed default
    const char* touchLevel = "2";
};

// The profile of a model code; a code the model table does not hold offers everything.
ReaderProfile ProfileFor(quint16 modelCode);

// Applies the model's profile to the window's reader pages.
void ApplyReaderProfile(TfrmModule* window, quint16 modelCode);

} // namespace reader
