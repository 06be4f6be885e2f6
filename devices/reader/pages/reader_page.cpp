/*
 * Builds the READER page and connects its buttons to the device. Most settings travel through
 * field tables that tie a control's name to a place in a command's data, so those handlers only
 * choose a table. The interface and the message mode have one table each, whereas the card mode
 * has four that lay different controls over the same block, chosen by the active sub-tab. The test
 * message has no table: its block is computed from the chosen list item.
 */
#include "devices/reader/pages/reader_page.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "link/command_codes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace reader {

namespace {

// Four one-byte settings in a row: interface, WIEGAND length, RS485 length and the R-UID flag at
// offsets 0 to 3.
const Group kInterface{.command = delk::CmdReaderInterface,
                       .fields = {Combo("cmbInterface", 0), Combo("cmbWieBits", 1), Combo("cmbRS485Bits", 2),
                                  Check("chkRUID", 3)}};

// The card mode block is read by the sub-tab that is active; the same-card
// delay and the options word are read by all of them.
std::vector<Field> CardModeCommon()
{
    // The delay is the two-byte value at offset 2. Green Mode and Reset are bits 0 and 1 of the
    // word at offset 4, so with both ticked the word is 3. Offset 0 is left to the table that
    // includes these fields.
    return {Dec("edSameCard", 2, 2), CheckBit("chkGreenMode", 4, 2, 0), CheckBit("chkResetMode", 4, 2, 1)};
}
// Here the first word is a single choice from a list, while the two tables below take the same
// word apart into bits.
const Group kCardModeEM{.command = delk::CmdReaderCardMode,
                        .fields = Fields({{Combo("cmbCardMode", 0, 2, 1)}, CardModeCommon()})};
// Mifare UID, Mifare Block and 7 Byte are bits 0, 1 and 2 of the first word. For example, a word
// of 5 (1 + 4) ticks UID and 7 Byte and clears Block.
const Group kCardModeM1{.command = delk::CmdReaderCardMode,
                        .fields = Fields({{CheckBit("chkM1UID", 0, 2, 0), CheckBit("chkM1Block", 0, 2, 1),
                                           CheckBit("chkM1Type7Byte", 0, 2, 2)},
                                          CardModeCommon()})};
// The low three bits match the Mifare table, and bits 4 to 6 add ISO15693, UID(B) and GUID(B). Bit
// 3 has no box. The page's starting ticks, UID(A) and GUID(B), correspond to 1 + 64 = 65 (0x41).
const Group kCardModeMIC{.command = delk::CmdReaderCardMode,
                         .fields = Fields({{CheckBit("chkCardTypeA", 0, 2, 0), CheckBit("chkCardTypeABlock", 0, 2, 1),
                                            CheckBit("chkCardType7Byte", 0, 2, 2),
                                            CheckBit("chkCardType15693", 0, 2, 4), CheckBit("chkCardTypeB", 0, 2, 5),
                                            CheckBit("chkCardTypeBG", 0, 2, 6)},
                                           CardModeCommon()})};
// Has no field for the first word, so a read through this table shows only the delay and the
// options.
const Group kCardModeOther{.command = delk::CmdReaderCardMode, .fields = CardModeCommon()};

// LED word (item in bits 0-6, Active in bit 7), LED and beep delays in 10 ms;
// all three in one guarded step.
const Group kMessageMode{.command = delk::CmdReaderMessageMode,
                         .fields = {ComboBits("cmbMessageLed", 0, 2, 0, 7, 1, 0),
                                    Stepped(CheckBit("chkActiveLed", 0, 2, 7), 1, 0),
                                    Dec("edMessageLedDelay", 2, 2, 1, 30), Dec("edMessageBeepDelay", 4, 2, 1, 30)}};

} // namespace

// Four of the six entries share one command, so the name, not the command, tells them apart.
std::vector<NamedGroup> ReaderPage::Tables() const
{
    return {{"kInterface", &kInterface}, {"kCardModeEM", &kCardModeEM}, {"kCardModeM1", &kCardModeM1}, {"kCardModeMIC", &kCardModeMIC}, {"kCardModeOther", &kCardModeOther}, {"kMessageMode", &kMessageMode}};
}

// Starts from eight zero bytes and fills in only what the item needs. Items 0 to 6 put their own
// number in byte 1; for example, item 5 gives 00 05 followed by six zeros.
QByteArray TestMessageBlock(int item)
{
    QByteArray b(8, '\0');
    // The last two items use the fixed value 0x10 in byte 1 and choose between themselves in byte
    // 3: item 7 gives 00 10 00 01 and item 8 gives 00 10 00 00, each followed by four zeros.
    if (item == 7 || item == 8) {
        b[1] = 0x10;
        b[3] = item == 7 ? 1 : 0;   // Reader Sleep / Reader Run
    } else {
        b[1] = char(item);
    }
    return b;
}

// Creates the controls with their starting values, then connects the buttons. The object names
// given here must agree with the names in the tables above, which have no other link to the
// controls.
ReaderPage::ReaderPage(TfrmModule* window) : SettingsPage(window, "tsReader", QStringLiteral("READER"))
{
    gbInterface = Make<QGroupBox>(this, "gbInterface", 4, 4, 450, 90);
    gbInterface->setTitle(QStringLiteral("Interface"));
    MakeLabel(gbInterface, "lblInterface", QStringLiteral("Interface:"), 10, 24, 70);
    cmbInterface = MakeList(gbInterface, "cmbInterface", {"WIEGAND", "RS485", "WIEGAND & RS485"}, 2, 80, 20, 140);
    MakeLabel(gbInterface, "lblWieBits", QStringLiteral("WIEGAND:"), 230, 24, 70);
    cmbWieBits = MakeList(gbInterface, "cmbWieBits", {"26 bits", "34 bits", "42 bits", "66 bits", "64 bits"}, 0, 300,
                          20, 90);
    MakeLabel(gbInterface, "lblRS485Bits", QStringLiteral("RS485:"), 10, 56, 70);
    cmbRS485Bits = MakeList(gbInterface, "cmbRS485Bits", {"24 bits", "32 bits", "40 bits", "64 bits", "128 bits"}, 3,
                            80, 52, 90);
    chkRUID = MakeCheck(gbInterface, "chkRUID", QStringLiteral("R-UID"), 180, 54, 70);
    btnSetInterface = MakeButton(gbInterface, "btnSetInterface", QStringLiteral("Set Interface"), 260, 50, 110);
    btnGetInterface = MakeButton(gbInterface, "btnGetInterface", QStringLiteral("Get"), 375, 50, 50);

    pnReaderCard = Make<QTabWidget>(this, "pnReaderCard", 4, 100, 450, 120);
    // Adds one sub-tab and returns its page. The widget is created without a parent because addTab
    // hands it to the tab widget, which then owns it.
    const auto tab = [this](const char* name, const char* caption) {
        auto* t = new QWidget;
        t->setObjectName(QString::fromLatin1(name));
        pnReaderCard->addTab(t, QString::fromLatin1(caption));
        return t;
    };
    // The first tab added becomes the current one, so until another is chosen Get reads the card
    // mode as the EM list.
    tsCardEM = tab("tsCardEM", "EM/TEMIC/125K");
    tsCardM1 = tab("tsCardM1", "Mifare/ISO14443A");
    tsCardMIC = tab("tsCardMIC", "ISO14443A/B/ISO15693");
    // This sub-tab gets no controls of its own; while it is active, Get fills only the shared ones
    // below the tabs.
    tsCardTagvo = tab("tsCardTagvo", "Tagvo");
    MakeLabel(tsCardEM, "lblCardMode", QStringLiteral("Card Type:"), 10, 14, 70);
    cmbCardMode = MakeList(tsCardEM, "cmbCardMode", {"EM", "NARVO", "SECURITY", "OFF"}, 0, 80, 10, 110);
    chkM1UID = MakeCheck(tsCardM1, "chkM1UID", QStringLiteral("Mifare UID"), 10, 10, 100);
    chkM1UID->setChecked(true);
    chkM1Block = MakeCheck(tsCardM1, "chkM1Block", QStringLiteral("Mifare Block"), 115, 10, 110);
    chkM1Type7Byte = MakeCheck(tsCardM1, "chkM1Type7Byte", QStringLiteral("7 Byte"), 230, 10, 70);
    chkCardTypeA = MakeCheck(tsCardMIC, "chkCardTypeA", QStringLiteral("UID(A)"), 10, 10, 80);
    chkCardTypeA->setChecked(true);
    chkCardTypeABlock = MakeCheck(tsCardMIC, "chkCardTypeABlock", QStringLiteral("Block"), 95, 10, 70);
    chkCardType7Byte = MakeCheck(tsCardMIC, "chkCardType7Byte", QStringLiteral("7 Byte"), 170, 10, 70);
    chkCardType15693 = MakeCheck(tsCardMIC, "chkCardType15693", QStringLiteral("ISO15693"), 245, 10, 90);
    chkCardTypeB = MakeCheck(tsCardMIC, "chkCardTypeB", QStringLiteral("UID(B)"), 10, 36, 80);
    chkCardTypeBG = MakeCheck(tsCardMIC, "chkCardTypeBG", QStringLiteral("GUID(B)"), 95, 36, 80);
    chkCardTypeBG->setChecked(true);

    // The delay and option controls sit outside the tab widget because they apply whichever
    // sub-tab is active.
    pnCardType = Make<QWidget>(this, "pnCardType", 4, 222, 450, 40);
    MakeLabel(pnCardType, "lblSameCard", QStringLiteral("Same Card Delay:"), 4, 10, 110);
    // The value counts units of 100 ms, so the starting 10 means one second.
    edSameCard = MakeValueEdit(pnCardType, "edSameCard", QStringLiteral("10"), 3, 115, 6, 40);
    MakeLabel(pnCardType, "lblSameCardUnit", QStringLiteral("x100ms"), 158, 10, 50);
    chkGreenMode = MakeCheck(pnCardType, "chkGreenMode", QStringLiteral("Green Mode"), 210, 8, 95);
    chkGreenMode->setChecked(true);
    chkResetMode = MakeCheck(pnCardType, "chkResetMode", QStringLiteral("Reset"), 305, 8, 60);
    chkResetMode->setChecked(true);
    btnSetCardMode = MakeButton(this, "btnSetCardMode", QStringLiteral("Set Card Mode"), 4, 266, 120);
    btnGetCardMode = MakeButton(this, "btnGetCardMode", QStringLiteral("Get"), 130, 266, 50);

    gbMessageMode = Make<QGroupBox>(this, "gbMessageMode", 460, 4, 460, 120);
    gbMessageMode->setTitle(QStringLiteral("Message Mode"));
    // The item and the Active box share one word: item 3 with Active ticked makes 3 + 128 = 131
    // (0x83).
    cmbMessageLed = MakeList(gbMessageMode, "cmbMessageLed",
                             {"LED Off", "Red(Error) LED", "Green(Ok) LED", "Blue(Power) LED", "Red(Error) LED (10%)",
                              "Green(Ok) LED (10%)", "Blue(Power) LED (10%)"},
                             3, 10, 20, 170);
    chkActiveLed = MakeCheck(gbMessageMode, "chkActiveLed", QStringLiteral("Active"), 190, 22, 70);
    MakeLabel(gbMessageMode, "lblMessageLedDelay", QStringLiteral("LED Delay:"), 10, 56, 70);
    // Counted in units of 10 ms: 30 is 300 ms, and the three digits that can be typed reach 9990
    // ms. The beep delay works the same way.
    edMessageLedDelay = MakeValueEdit(gbMessageMode, "edMessageLedDelay", QStringLiteral("30"), 3, 80, 52, 40);
    MakeLabel(gbMessageMode, "lblMessageLedUnit", QStringLiteral("x10ms"), 122, 56, 40);
    MakeLabel(gbMessageMode, "lblMessageBeepDelay", QStringLiteral("BEEP Delay:"), 170, 56, 75);
    edMessageBeepDelay = MakeValueEdit(gbMessageMode, "edMessageBeepDelay", QStringLiteral("30"), 3, 245, 52, 40);
    MakeLabel(gbMessageMode, "lblMessageBeepUnit", QStringLiteral("x10ms"), 287, 56, 40);
    btnSetMessageMode = MakeButton(gbMessageMode, "btnSetMessageMode", QStringLiteral("Set Message Mode"), 10, 84, 130);
    btnGetMessageMode = MakeButton(gbMessageMode, "btnGetMessageMode", QStringLiteral("Get"), 145, 84, 50);

    gbReaderTest = Make<QGroupBox>(this, "gbReaderTest", 460, 130, 460, 140);
    gbReaderTest->setTitle(QStringLiteral("Card test"));
    btnAutoRead = MakeButton(gbReaderTest, "btnAutoRead", QStringLiteral("Auto Read"), 10, 20, 160);
    MakeLabel(gbReaderTest, "lblReadDelay", QStringLiteral("Delay:"), 180, 24, 45);
    edReadDelay = MakeValueEdit(gbReaderTest, "edReadDelay", QStringLiteral("100"), 3, 225, 20, 45);
    MakeLabel(gbReaderTest, "lblReadDelayUnit", QStringLiteral("ms"), 272, 24, 25);
    MakeLabel(gbReaderTest, "lblReadDI", QStringLiteral("DI:"), 10, 58, 30);
    pnReadDI = MakeTextPanel(gbReaderTest, "pnReadDI", 40, 54, 60, 24);
    MakeLabel(gbReaderTest, "lblReadType", QStringLiteral("TYPE:"), 110, 58, 40);
    pnReadType = MakeTextPanel(gbReaderTest, "pnReadType", 150, 54, 60, 24);
    MakeLabel(gbReaderTest, "lblReadID", QStringLiteral("ID:"), 220, 58, 25);
    pnReadID = MakeTextPanel(gbReaderTest, "pnReadID", 245, 54, 205, 24);
    for (QLabel* p : {pnReadDI, pnReadType, pnReadID}) SetGroundColor(p, BgrColor(ClSkyBlue));
    // The order of these items is part of the protocol, because TestMessageBlock works from the
    // position. Inserting an item before "Reader Sleep" would shift positions 7 and 8 and send the
    // wrong block.
    cmbMessage = MakeList(gbReaderTest, "cmbMessage",
                          {"None", "Message Ok", "Message Error", "Message Warning", "Message Scan", "Ok", "Error",
                           "Reader Sleep", "Reader Run"},
                          0, 10, 92, 160);
    btnTestMessage = MakeButton(gbReaderTest, "btnTestMessage", QStringLiteral("Test Message"), 180, 90, 120);

    Window()->OnDeviceCommand(btnSetInterface, [this] { btnSetInterfaceClick(); });
    Window()->OnDeviceCommand(btnGetInterface, [this] { btnGetInterfaceClick(); });
    Window()->OnDeviceCommand(btnSetCardMode, [this] { btnSetCardModeClick(); });
    Window()->OnDeviceCommand(btnGetCardMode, [this] { btnGetCardModeClick(); });
    Window()->OnDeviceCommand(btnSetMessageMode, [this] { btnSetMessageModeClick(); });
    Window()->OnDeviceCommand(btnGetMessageMode, [this] { btnGetMessageModeClick(); });
    Window()->OnDeviceCommand(btnTestMessage, [this] { btnTestMessageClick(); });
    Window()->OnDeviceCommand(btnAutoRead, [this] { btnAutoReadClick(); });
}

// Set and Get share one table per group, so both directions keep the same layout.
void ReaderPage::btnSetInterfaceClick() { SetGroup(kInterface); }
void ReaderPage::btnGetInterfaceClick() { GetGroup(kInterface); }
void ReaderPage::btnSetMessageModeClick() { SetGroup(kMessageMode); }
void ReaderPage::btnGetMessageModeClick() { GetGroup(kMessageMode); }

// The device offers no write of its card mode here: the button does nothing.
void ReaderPage::btnSetCardModeClick() {}

// Fills the controls of the active sub-tab and the shared ones. The other sub-tabs keep what they
// showed before, so their boxes may not reflect the device until Get is used there.
void ReaderPage::btnGetCardModeClick()
{
    QWidget* active = pnReaderCard->currentWidget();
    // Compares page pointers rather than tab numbers, so reordering the tabs does not change which
    // table is used. The last case takes whatever is left, which is the Tagvo sub-tab.
    GetGroup(active == tsCardEM ? kCardModeEM
             : active == tsCardM1 ? kCardModeM1
             : active == tsCardMIC ? kCardModeMIC
                                   : kCardModeOther);
}

void ReaderPage::btnTestMessageClick()
{
    // The result rests on the exchange alone; the content of the reply is not examined.
    Report(Exchange(delk::CmdReaderMessage, TestMessageBlock(cmbMessage->currentIndex())));
}

} // namespace reader
