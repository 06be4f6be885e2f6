/*
 * Builds the MIFARE page and turns its controls into device commands. The ID source settings go
 * through one field table in both directions, while the key and block commands assemble their
 * request bytes by hand from the controls. Block read and block write share one path: ReadRequest
 * makes the addressing part, BlockCommand sends it and shows the block that comes back. Key and
 * data texts are converted before anything is sent, so a text that raises leaves the device
 * untouched. The scroll bar handlers only refresh their panels, except the block bar's, which also
 * guards the write button.
 */
#include "devices/reader/pages/mifare_page.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "app/setting_defaults.h"
#include "devices/reader/cards/card_blocks.h"
#include "devices/reader/pages/mifare_block_page.h"
#include "devices/reader/pages/position_bar.h"
#include "devices/reader/pages/security_page.h"
#include "devices/reader/reader_pages.h"
#include "link/command_codes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace reader {

namespace {

// Key type, sector, block, first ID byte, ID bytes, reverse, key-error signal.
// No text is converted; a reply's positions beyond a bar's range show as its end.
const Group kIdSector{.command = delk::CmdMifareIdSector,
                      .fields = {Radio("rbM1IDKeyA", "rbM1IDKeyB", 0), Scroll("sbM1IDSector", 1),
                                 Scroll("sbM1IDBlock", 2), Scroll("sbM1IDStart", 3), Scroll("sbM1IDByte", 4),
                                 Check("sbM1IDReverse", 5), Combo("cmbM1IDKeyErr", 6)}};

// Makes a Key A/Key B pair, returning A and storing B through second. Qt makes radio buttons with
// the same parent exclude each other, so each pair needs a group box of its own.
QRadioButton* KeyPair(QWidget* parent, const char* a, const char* b, QRadioButton** second, int left, int top)
{
    QRadioButton* first = MakeRadio(parent, a, QStringLiteral("Key A"), left, top, 70, 20);
    *second = MakeRadio(parent, b, QStringLiteral("Key B"), left + 75, top, 70, 20);
    // One button of the pair is on from the start. The handlers rely on that, because each looks
    // at a single button and infers the other.
    first->setChecked(true);
    return first;
}

} // namespace

// The entry points at a constant with static lifetime, so the list stays valid after the page is
// gone.
std::vector<NamedGroup> MifarePage::Tables() const
{
    return {{"kIdSector", &kIdSector}};
}

// Creates the controls group by group and connects the handlers last, so the starting values set
// here run no handler. The starting state must therefore already be consistent: the data block bar
// begins at 0, where writing is allowed.
MifarePage::MifarePage(TfrmModule* window) : SettingsPage(window, "tsMifare", QStringLiteral("MIFARE"))
{
    gbM1IDSector = Make<QGroupBox>(this, "gbM1IDSector", 4, 4, 450, 200);
    gbM1IDSector->setTitle(QStringLiteral("Set ID sector/block/byte"));
    rbM1IDKeyA = KeyPair(gbM1IDSector, "rbM1IDKeyA", "rbM1IDKeyB", &rbM1IDKeyB, 10, 20);
    // Each row holds the addresses of the page's own pointers, so the loop can fill the members.
    // The bar names must match those in kIdSector, which refers to its controls by name only.
    const struct {
        QScrollBar** bar;
        const char* name;
        QLabel** panel;
        const char* panelName;
        const char* caption;
        int maximum, largeStep, value;
    } bars[] = {
        {&sbM1IDSector, "sbM1IDSector", &pnM1IDSector, "pnM1IDSector", "Sector:", 39, 10, 0},
        {&sbM1IDBlock, "sbM1IDBlock", &pnM1IDBlock, "pnM1IDBlock", "Block:", 3, 2, 0},
        {&sbM1IDStart, "sbM1IDStart", &pnM1IDStart, "pnM1IDStart", "Start:", 15, 5, 0},
        {&sbM1IDByte, "sbM1IDByte", &pnM1IDByte, "pnM1IDByte", "Byte:", 8, 5, 4},
    };
    // Rows are 26 pixels apart, so the four bars land at 48, 74, 100 and 126.
    int top = 48;
    for (const auto& b : bars) {
        // The joined name, such as "lblsbM1IDSector", is a temporary that lives until this call
        // ends; its constData() must not be kept beyond that.
        MakeLabel(gbM1IDSector, (QByteArray("lbl") + b.name).constData(), QString::fromLatin1(b.caption), 10, top, 50);
        *b.bar = MakePositionBar(gbM1IDSector, b.name, b.panelName, b.panel, b.maximum, b.largeStep, b.value, 60, top,
                                 150);
        top += 26;
    }
    sbM1IDReverse = MakeCheck(gbM1IDSector, "sbM1IDReverse", QStringLiteral("ID Reverse"), 260, 48, 100);
    MakeLabel(gbM1IDSector, "lblM1IDKeyErr", QStringLiteral("Err Msg:"), 260, 78, 60);
    cmbM1IDKeyErr = MakeList(gbM1IDSector, "cmbM1IDKeyErr", {"None", "LED", "BEEP", "BEEP+LED"}, 1, 320, 74, 110);
    btnM1IDSector = MakeButton(gbM1IDSector, "btnM1IDSector", QStringLiteral("Set ID Sector"), 260, 150, 110);
    btnGetM1IDSector = MakeButton(gbM1IDSector, "btnGetM1IDSector", QStringLiteral("Get"), 375, 150, 55);

    gbM1E2 = Make<QGroupBox>(this, "gbM1E2", 460, 4, 460, 200);
    gbM1E2->setTitle(QStringLiteral("Write key to EEPROM"));
    MakeLabel(gbM1E2, "lblM1Key", QStringLiteral("Key:"), 10, 24, 40);
    // This key and the one in the block group start from the same setting, but are separate edits
    // afterwards: changing one does not change the other.
    edM1Key = MakeUpperEdit(gbM1E2, "edM1Key", ReaderSetting("MifareKey", DefaultMifareKeyHex), 12, 50, 20, 130);
    rbM1KeyA = KeyPair(gbM1E2, "rbM1KeyA", "rbM1KeyB", &rbM1KeyB, 200, 22);
    MakeLabel(gbM1E2, "lblM1E2Sector", QStringLiteral("Sector:"), 10, 56, 50);
    sbM1E2Sector = MakePositionBar(gbM1E2, "sbM1E2Sector", "pnM1E2Sector", &pnM1E2Sector, 39, 10, 1, 60, 56, 150);
    btnM1Key = MakeButton(gbM1E2, "btnM1Key", QStringLiteral("Write to EEPROM"), 10, 150, 130);

    gbM1RW = Make<QGroupBox>(this, "gbM1RW", 4, 210, 916, 150);
    gbM1RW->setTitle(QStringLiteral("Write data to Block"));
    rbM1RWKeyA = KeyPair(gbM1RW, "rbM1RWKeyA", "rbM1RWKeyB", &rbM1RWKeyB, 10, 22);
    MakeLabel(gbM1RW, "lblM1RWKey", QStringLiteral("Key:"), 170, 24, 35);
    edM1RWKey = MakeUpperEdit(gbM1RW, "edM1RWKey", ReaderSetting("MifareKey", DefaultMifareKeyHex), 12, 205, 20, 130);
    chkEEPROM = MakeCheck(gbM1RW, "chkEEPROM", QStringLiteral("EEPROM"), 345, 22, 80);
    MakeLabel(gbM1RW, "lblM1Sector", QStringLiteral("Sector:"), 440, 24, 50);
    sbM1Sector = MakePositionBar(gbM1RW, "sbM1Sector", "pnM1Sector", &pnM1Sector, 39, 10, 1, 490, 24, 130);
    MakeLabel(gbM1RW, "lblM1Block", QStringLiteral("Block:"), 680, 24, 45);
    sbM1Block = MakePositionBar(gbM1RW, "sbM1Block", "pnM1Block", &pnM1Block, 3, 2, 0, 725, 24, 130);
    MakeLabel(gbM1RW, "lblM1Write", QStringLiteral("Write Block Data:"), 10, 60, 120);
    // The starting data is 32 digits, which converts to 16 bytes of 0xFF, one full block.
    edM1Write = MakeUpperEdit(gbM1RW, "edM1Write", QString(32, QLatin1Char('F')), 32, 130, 56, 300);
    btnM1Write = MakeButton(gbM1RW, "btnM1Write", QStringLiteral("Write block"), 440, 54, 100);
    MakeLabel(gbM1RW, "lblM1Read", QStringLiteral("Read Block Data :"), 10, 96, 120);
    edM1Read = MakeValueEdit(gbM1RW, "edM1Read", QString(), 32767, 130, 92, 300);
    edM1Read->setReadOnly(true);
    btnM1Read = MakeButton(gbM1RW, "btnM1Read", QStringLiteral("Read block"), 440, 90, 100);

    TfrmModule* w = Window();
    w->OnDeviceCommand(btnM1IDSector, [this] { btnM1IDSectorClick(); });
    w->OnDeviceCommand(btnGetM1IDSector, [this] { btnGetM1IDSectorClick(); });
    w->OnDeviceCommand(btnM1Key, [this] { btnM1KeyClick(); });
    w->OnDeviceCommand(btnM1Read, [this] { btnM1ReadClick(); });
    w->OnDeviceCommand(btnM1Write, [this] { btnM1WriteClick(); });
    // This box uses a plain click because its handler only enables edits and sends nothing to the
    // device.
    OnClick(chkEEPROM, [this] { chkEEPROMClick(); });
    // Takes a member function pointer so that one lambda serves all seven bars. Passing this as
    // the context object makes Qt drop the connections when the page is destroyed.
    const auto onChange = [this](QScrollBar* bar, void (MifarePage::*handler)()) {
        connect(bar, &QScrollBar::valueChanged, this, [this, handler] { (this->*handler)(); });
    };
    onChange(sbM1IDSector, &MifarePage::sbM1IDSectorChange);
    onChange(sbM1IDBlock, &MifarePage::sbM1IDBlockChange);
    onChange(sbM1IDStart, &MifarePage::sbM1IDStartChange);
    onChange(sbM1IDByte, &MifarePage::sbM1IDByteChange);
    onChange(sbM1E2Sector, &MifarePage::sbM1E2SectorChange);
    onChange(sbM1Sector, &MifarePage::sbM1SectorChange);
    onChange(sbM1Block, &MifarePage::sbM1BlockChange);
}

// Set and Get use the same table, so a field moved there moves for both directions.
void MifarePage::btnM1IDSectorClick() { SetGroup(kIdSector); }
void MifarePage::btnGetM1IDSectorClick() { GetGroup(kIdSector); }

void MifarePage::sbM1IDSectorChange() { ShowPosition(sbM1IDSector, pnM1IDSector); }
void MifarePage::sbM1IDBlockChange() { ShowPosition(sbM1IDBlock, pnM1IDBlock); }
void MifarePage::sbM1IDStartChange() { ShowPosition(sbM1IDStart, pnM1IDStart); }
void MifarePage::sbM1IDByteChange() { ShowPosition(sbM1IDByte, pnM1IDByte); }
void MifarePage::sbM1E2SectorChange() { ShowPosition(sbM1E2Sector, pnM1E2Sector); }
void MifarePage::sbM1SectorChange() { ShowPosition(sbM1Sector, pnM1Sector); }

void MifarePage::sbM1BlockChange()
{
    ShowPosition(sbM1Block, pnM1Block);
    // The bar runs from 0 to 3, so only position 3 turns the write button off; reading stays
    // possible at every position.
    btnM1Write->setEnabled(sbM1Block->value() <= 2);
}

// Recomputes both pages from the present state of their boxes, so it does not matter which of the
// two was clicked.
void MifarePage::chkEEPROMClick()
{
    edM1RWKey->setEnabled(!chkEEPROM->isChecked());
    // The other page is looked up at click time, not in the constructor; both pages must exist
    // before either box can be clicked.
    const MifareBlockPage* block = Window()->readerPages->mifareBlock;
    block->edRunReadKey->setEnabled(!block->chkRunReadEEPROM->isChecked());
}

void MifarePage::btnM1KeyClick()
{
    const QByteArray key = HexPairs(edM1Key->text(), MifareKeyBytes);   // raises before anything is sent
    const QByteArray request = MifareKeyRequest(rbM1KeyB->isChecked(), sbM1E2Sector->value(), key);
    // The reply is examined only if the exchange succeeded. An answer of any length other than 8
    // bytes is reported as a failure.
    Report(Exchange(delk::CmdMifareKey, request) && Reply().size() == 8);
}

// Builds the addressing part that reading and writing have in common, from the block group's
// controls.
QByteArray MifarePage::ReadRequest()
{
    // With the EEPROM box ticked the key stays empty and the edit's text is not converted, so a
    // half-typed key cannot stop the command.
    std::optional<QByteArray> key;
    if (!chkEEPROM->isChecked()) key = HexPairs(edM1RWKey->text(), MifareKeyBytes);
    return MifareReadRequest(!rbM1RWKeyA->isChecked(), sbM1Sector->value(), sbM1Block->value(), key);
}

// Success needs both a completed exchange and a reply that yields a block. On failure edM1Read is
// not touched, so callers clear it beforehand.
void MifarePage::BlockCommand(quint16 command, const QByteArray& request)
{
    bool ok = Exchange(command, request);
    if (ok) {
        const auto block = MifareBlockText(Reply());
        if (block) edM1Read->setText(*block);
        ok = block.has_value();
    }
    Report(ok);
}

void MifarePage::btnM1ReadClick()
{
    // Cleared before the key is converted, so neither a bad key nor a failed command leaves an
    // earlier block on show.
    edM1Read->clear();
    BlockCommand(delk::CmdMifareRead, ReadRequest());
}

void MifarePage::btnM1WriteClick()
{
    edM1Read->clear();
    // Both texts are converted before BlockCommand runs; if either raises, nothing is written to
    // the card.
    const QByteArray request = ReadRequest();
    const QByteArray data = HexPairs(edM1Write->text(), MifareBlockBytes);
    // A write is the read request followed by the block data. The block in the reply then appears
    // in edM1Read, as it does after a read.
    BlockCommand(delk::CmdMifareWrite, request + data);
}

} // namespace reader
