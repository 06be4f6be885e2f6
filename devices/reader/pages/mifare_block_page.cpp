/*
 * Builds the form for a repeated card block read test and turns its controls into the test's
 * parameters. ReadSettings copies the state of the controls into one BlockTestSettings value;
 * BlockTestKey and BlockTestMessage then derive the key and the message bytes from that value
 * alone, without touching a widget. Conversion problems in the key or message therefore surface in
 * those two functions and not while the settings are collected. The two log panes are emptied
 * together by the clear button.
 */
#include "devices/reader/pages/mifare_block_page.h"
#include "app/module_texts.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "app/setting_defaults.h"
#include "devices/reader/cards/card_blocks.h"
#include "devices/reader/engine/codec.h"
#include "devices/reader/pages/mifare_page.h"
#include "devices/reader/pages/position_bar.h"
#include "devices/reader/pages/security_page.h"
#include "devices/reader/reader_pages.h"
#include "platform/errors.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace reader {

namespace {
// Used as a pair: ReadSettings takes both as soon as one of the two entries is not a number.
constexpr int DefaultWaitMs = 100, DefaultDelayMs = 50;
constexpr int MinimumDelayMs = 10;   // a zero delay must not spin
} // namespace

MifareBlockPage::MifareBlockPage(TfrmModule* window)
    : SettingsPage(window, "tsMifareBlock", QStringLiteral("MIFARE BLOCK"))
{
    auto* g = Make<QGroupBox>(this, "gbRunRead", 4, 4, 916, 400);
    g->setTitle(QStringLiteral("Card test"));
    rbRunReadKeyA = MakeRadio(g, "rbRunReadKeyA", QStringLiteral("Key A"), 10, 22, 70, 20);
    // Radio buttons under one parent exclude each other in Qt. With Key A checked from the start,
    // one of the two is chosen and ReadSettings needs to look at Key A only.
    rbRunReadKeyA->setChecked(true);
    rbRunReadKeyB = MakeRadio(g, "rbRunReadKeyB", QStringLiteral("Key B"), 85, 22, 70, 20);
    MakeLabel(g, "lblRunReadKey", QStringLiteral("Key:"), 170, 24, 35);
    edRunReadKey = MakeUpperEdit(g, "edRunReadKey", ReaderSetting("MifareKey", DefaultMifareKeyHex), 12, 205, 20, 130);
    chkRunReadEEPROM = MakeCheck(g, "chkRunReadEEPROM", QStringLiteral("EEPROM"), 345, 22, 80);
    MakeLabel(g, "lblRunReadSector", QStringLiteral("Sector:"), 440, 24, 50);
    sbRunReadSector =
        MakePositionBar(g, "sbRunReadSector", "pnRunReadSector", &pnRunReadSector, 39, 10, 1, 490, 24, 130);
    MakeLabel(g, "lblRunReadBlock", QStringLiteral("Block:"), 680, 24, 45);
    sbRunReadBlock = MakePositionBar(g, "sbRunReadBlock", "pnRunReadBlock", &pnRunReadBlock, 3, 2, 0, 725, 24, 130);

    MakeLabel(g, "lblRunTimeout", QStringLiteral("Timeout:"), 10, 58, 60);
    edRunTimeout = MakeValueEdit(g, "edRunTimeout", QStringLiteral("100"), 3, 70, 54, 50);
    MakeLabel(g, "lblRunDelay", QStringLiteral("Delay:"), 135, 58, 45);
    edRunDelay = MakeValueEdit(g, "edRunDelay", QStringLiteral("50"), 3, 180, 54, 50);
    edRunReadMessageT1 = MakeValueEdit(g, "edRunReadMessageT1", QStringLiteral("Door Open"), 128, 245, 54, 250);
    chkMsgBeeper2 = MakeCheck(g, "chkMsgBeeper2", QStringLiteral("Beeper"), 505, 56, 75);
    chkMsgBeeper2->setChecked(true);
    chkMsgGreen2 = MakeCheck(g, "chkMsgGreen2", QStringLiteral("LED Green"), 585, 56, 90);
    chkMsgGreen2->setChecked(true);
    chkMsgRed2 = MakeCheck(g, "chkMsgRed2", QStringLiteral("LED Red"), 680, 56, 80);
    chkRunTitleChange = MakeCheck(g, "chkRunTitleChange", QStringLiteral("Title Change"), 770, 56, 110);

    MakeLabel(g, "lblRunReadID", QStringLiteral("UID/Data:"), 10, 92, 70);
    pnRunReadID = MakeTextPanel(g, "pnRunReadID", 80, 88, 170, 24);
    pnRunReadData = MakeTextPanel(g, "pnRunReadData", 255, 88, 300, 24);
    btnRunReadBlock = MakeButton(g, "btnRunReadBlock", QStringLiteral("Run READ BLOCK TEST"), 570, 86, 170);
    btnRunReadClear = MakeButton(g, "btnRunReadClear", QStringLiteral("Clear LOG"), 750, 86, 100);
    MakeLabel(g, "lblRunReadLog", QStringLiteral("Pooling LOG:"), 10, 120, 100);
    moRunReadLog = Make<QPlainTextEdit>(g, "moRunReadLog", 10, 140, 540, 250);
    moRunReadLog->setReadOnly(true);
    MakeLabel(g, "lblRunTimeoutLog", QStringLiteral("Timeout LOG:"), 560, 120, 100);
    moRunTimeoutLog = Make<QPlainTextEdit>(g, "moRunTimeoutLog", 560, 140, 346, 250);
    moRunTimeoutLog->setReadOnly(true);

    Window()->OnDeviceCommand(btnRunReadBlock, [this] { btnRunReadBlockClick(); });
    // Clearing the logs involves no exchange with the reader, so this button is not registered
    // through OnDeviceCommand.
    OnClick(btnRunReadClear, [this] { btnRunReadClearClick(); });
    // The EEPROM box runs the handler of the MIFARE page. That page is looked up at the click, not
    // now, so it may be created after this one but must exist before the box is used.
    OnClick(chkRunReadEEPROM, [this] { Window()->readerPages->mifare->chkEEPROMClick(); });
    connect(sbRunReadSector, &QScrollBar::valueChanged, this, [this] { sbRunReadSectorChange(); });
    connect(sbRunReadBlock, &QScrollBar::valueChanged, this, [this] { sbRunReadBlockChange(); });
}

void MifareBlockPage::sbRunReadSectorChange() { ShowPosition(sbRunReadSector, pnRunReadSector); }
void MifareBlockPage::sbRunReadBlockChange() { ShowPosition(sbRunReadBlock, pnRunReadBlock); }

void MifareBlockPage::btnRunReadClearClick()
{
    moRunReadLog->clear();
    moRunTimeoutLog->clear();
}

BlockTestSettings MifareBlockPage::ReadSettings() const
{
    BlockTestSettings s;
    const auto wait = DecimalValue(edRunTimeout->text());
    const auto delay = DecimalValue(edRunDelay->text());
    // Both entries must convert or neither is used: a timeout of 200 with an empty delay gives 100
    // and 50, not 200 and 50.
    if (wait && delay) {
        s.waitMs = int(*wait);
        s.delayMs = int(*delay);
    } else {
        s.waitMs = DefaultWaitMs;
        s.delayMs = DefaultDelayMs;
    }
    // Applied after the choice above, so it also covers typed values: a delay of 0 becomes 10,
    // while 50 stays. The timeout has no such lower limit.
    s.delayMs = qMax(MinimumDelayMs, s.delayMs);
    s.keyB = !rbRunReadKeyA->isChecked();
    s.sector = sbRunReadSector->value();
    s.block = sbRunReadBlock->value();
    s.eeprom = chkRunReadEEPROM->isChecked();
    // Kept as text; the conversion to bytes waits for BlockTestKey, which skips it when the EEPROM
    // key is chosen.
    s.keyText = edRunReadKey->text();
    s.messageText = MessageText(edRunReadMessageT1->text());
    // One bit per signal: beeper 1, green LED 2, red LED 4. Beeper and green together, as ticked
    // by the constructor, give 3.
    s.feedback = quint8((chkMsgBeeper2->isChecked() ? 1 : 0) | (chkMsgGreen2->isChecked() ? 2 : 0)
                       | (chkMsgRed2->isChecked() ? 4 : 0));
    s.titleChange = chkRunTitleChange->isChecked();
    return s;
}

// An empty result means that the EEPROM box was ticked, not that the key is bad; the key text is
// then not even looked at. Callers must test for it before using the bytes.
std::optional<QByteArray> BlockTestKey(const BlockTestSettings& s)
{
    if (s.eeprom) return std::nullopt;
    return HexPairs(s.keyText, MifareKeyBytes);
}

// Text that does not fit into single bytes raises DelkError, so a message is either converted
// whole or not returned at all.
QByteArray BlockTestMessage(const BlockTestSettings& s)
{
    const auto message = SingleByteText(s.messageText);
    if (!message)
        throw DelkError(ModuleText(RowMessageLatin1));
    return *message;
}

} // namespace reader
