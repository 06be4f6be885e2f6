/*
 * Builds the UHF tab and runs two kinds of device command from it. The ID block settings are
 * described by the kIdBlock table, which the shared group functions use to pack the controls into
 * bytes and to show a reply. Tag memory, power and frequency go out as text commands made by the
 * codec functions, wrapped by UhfBlock and sent with one common command code. Each scroll bar has
 * a panel beside it that shows its value, kept up to date by change handlers connected at the end
 * of the constructor.
 */
#include "devices/reader/pages/uhf_page.h"
#include "app/module_texts.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/reader/pages/position_bar.h"
#include "devices/reader/uhf_codec.h"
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

// Reply byte 0 is not shown; the flags byte is sent by hand (one flag at most).
const Group kIdBlock{.command = delk::CmdUhfIdBlock,
                     .fields = {Only(Combo("cmbUHF_Auto", 0), Sends), Scroll("sbUHF_AutoAddr", 1),
                                Scroll("sbUHF_AutoLength", 2), Scroll("sbUHF_AutoStart", 3),
                                Scroll("sbUHF_AutoByte", 4), Only(CheckBit("chkUHF_Reverse", 5, 1, 0), Shows),
                                Only(CheckBit("chkUHF_IdCheck", 5, 1, 1), Shows), Combo("cmbUHF_Message", 6),
                                Scroll("sbUHF_AutoSame", 7)}};

// The range is set before the value because a scroll bar clamps its value to the current range,
// and a new one only reaches 99.
QScrollBar* MakeBar(QWidget* parent, const char* name, int min, int max, int value, int left, int top)
{
    auto* bar = Make<QScrollBar>(parent, name, left, top, 150, 20);
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(min, max);
    bar->setValue(value);
    return bar;
}

} // namespace

// Hands out the address of the table, which is a constant at namespace scope and so outlives the
// page.
std::vector<NamedGroup> UhfPage::Tables() const
{
    return {{"kIdBlock", &kIdBlock}};
}

UhfPage::UhfPage(TfrmModule* window) : SettingsPage(window, "tsUHF", QStringLiteral("UHF"))
{
    // The object names given to these controls are the same strings that the fields of kIdBlock
    // carry, so a name must be changed in both places.
    gbUHF_Auto = Make<QGroupBox>(this, "gbUHF_Auto", 4, 4, 330, 250);
    gbUHF_Auto->setTitle(QStringLiteral("Set ID block/byte"));
    MakeLabel(gbUHF_Auto, "lblUHF_Auto", QStringLiteral("Auto Read:"), 10, 24, 70);
    cmbUHF_Auto = MakeList(gbUHF_Auto, "cmbUHF_Auto", {"EPC", "---", "---", "OFF"}, 0, 85, 20, 90);
    // One row per scroll bar with its value panel. bar and panel point at the page's own members,
    // so the loop below can store each new control in the right one.
    const struct {
        QScrollBar** bar;
        const char* barName;
        QLabel** panel;
        const char* panelName;
        const char* caption;
        int min, max, value;
    } bars[] = {
        {&sbUHF_AutoAddr, "sbUHF_AutoAddr", &pnUHF_AutoAddr, "pnUHF_AutoAddr", "Addr:", 0, 39, 2},
        {&sbUHF_AutoLength, "sbUHF_AutoLength", &pnUHF_AutoLength, "pnUHF_AutoLength", "", 1, 8, 4},
        {&sbUHF_AutoStart, "sbUHF_AutoStart", &pnUHF_AutoStart, "pnUHF_AutoStart", "Start:", 0, 15, 0},
        {&sbUHF_AutoByte, "sbUHF_AutoByte", &pnUHF_AutoByte, "pnUHF_AutoByte", "Byte:", 1, 16, 8},
        {&sbUHF_AutoSame, "sbUHF_AutoSame", &pnUHF_AutoSame, "pnUHF_AutoSame", "Same:", 0, 255, 50},
    };
    // Rows are 28 pixels apart: the five bars sit at 52, 80, 108, 136 and 164. The loop leaves top
    // at 192, which places the check boxes, with the buttons at 220.
    int top = 52;
    for (const auto& b : bars) {
        MakeLabel(gbUHF_Auto, (QByteArray("lbl") + b.barName).constData(), QString::fromLatin1(b.caption), 10,
                  top + 2, 70);
        *b.bar = MakeBar(gbUHF_Auto, b.barName, b.min, b.max, b.value, 85, top);
        *b.panel = MakeTextPanel(gbUHF_Auto, b.panelName, 240, top, 50, 22);
        (*b.panel)->setText(QString::number(b.value));
        top += 28;
    }
    // The length bar is out of sight but still a plain field of kIdBlock, so its value, 4 at the
    // start, is packed with the rest. The same holds for cmbUHF_Message below, which starts at
    // item 1.
    sbUHF_AutoLength->hide();
    pnUHF_AutoLength->hide();
    chkUHF_Reverse = MakeCheck(gbUHF_Auto, "chkUHF_Reverse", QStringLiteral("ID Reverse"), 10, top, 100);
    chkUHF_IdCheck = MakeCheck(gbUHF_Auto, "chkUHF_IdCheck", QStringLiteral("ID Check"), 115, top, 100);
    cmbUHF_Message = MakeList(gbUHF_Auto, "cmbUHF_Message", {"None", "LED", "BEEP", "BEEP+LED"}, 1, 220, top, 100);
    cmbUHF_Message->hide();
    btnUHF_SetAutoBlock =
        MakeButton(gbUHF_Auto, "btnUHF_SetAutoBlock", QStringLiteral("Set ID Block"), 10, top + 28, 110);
    btnUHF_GetAutoBlock = MakeButton(gbUHF_Auto, "btnUHF_GetAutoBlock", QStringLiteral("Get"), 125, top + 28, 50);

    gbUHF_Block = Make<QGroupBox>(this, "gbUHF_Block", 340, 4, 580, 170);
    gbUHF_Block->setTitle(QStringLiteral("Tag Memory"));
    rbUHF_Epc = MakeRadio(gbUHF_Block, "rbUHF_Epc", QStringLiteral("EPC"), 10, 22, 60, 20);
    rbUHF_Epc->setChecked(true);
    rbUHF_Tid = MakeRadio(gbUHF_Block, "rbUHF_Tid", QStringLiteral("TID"), 75, 22, 60, 20);
    rbUHF_User = MakeRadio(gbUHF_Block, "rbUHF_User", QStringLiteral("USER"), 140, 22, 70, 20);
    MakeLabel(gbUHF_Block, "lblUHF_WriteAddr", QStringLiteral("Addr:"), 10, 52, 50);
    sbUHF_WriteAddr = MakeBar(gbUHF_Block, "sbUHF_WriteAddr", 0, 1024, 2, 60, 50);
    pnUHF_WriteAddr = MakeTextPanel(gbUHF_Block, "pnUHF_WriteAddr", 215, 50, 50, 22);
    pnUHF_WriteAddr->setText(QStringLiteral("2"));
    MakeLabel(gbUHF_Block, "lblUHF_WriteLength", QStringLiteral("Length:"), 280, 52, 50);
    sbUHF_WriteLength = MakeBar(gbUHF_Block, "sbUHF_WriteLength", 1, 20, 4, 330, 50);
    pnUHF_WriteLength = MakeTextPanel(gbUHF_Block, "pnUHF_WriteLength", 485, 50, 50, 22);
    pnUHF_WriteLength->setText(QStringLiteral("4"));
    btnUHF_ReadBlock = MakeButton(gbUHF_Block, "btnUHF_ReadBlock", QStringLiteral("Read block"), 10, 80, 110);
    edUHF_ReadData = MakeValueEdit(gbUHF_Block, "edUHF_ReadData", QString(), 32767, 125, 82, 440);
    MakeLabel(gbUHF_Block, "lblUHF_WriteData", QStringLiteral("Write Block Data:"), 10, 120, 110);
    edUHF_WriteData = MakeUpperEdit(gbUHF_Block, "edUHF_WriteData", QString(16, QLatin1Char('F')), 32, 125, 116, 300);
    btnUHF_WriteBlock = MakeButton(gbUHF_Block, "btnUHF_WriteBlock", QStringLiteral("Write block"), 430, 114, 110);

    gbUHF_Module = Make<QGroupBox>(this, "gbUHF_Module", 340, 180, 580, 90);
    gbUHF_Module->setTitle(QStringLiteral("Reader power"));
    // Builds 28 items, where item i stands for i - 2 dBm: item 0 is -2 and item 27, selected at
    // the start, is 25. The handlers work with the item number and not with the dBm value, so the
    // first entry and the step must not change on their own.
    QStringList powers;
    for (int dbm = -2; dbm <= 25; ++dbm) powers << QString::number(dbm);
    cmbPower = MakeList(gbUHF_Module, "cmbPower", powers, 27, 10, 20, 60);
    MakeLabel(gbUHF_Module, "lblPowerRange", QStringLiteral("(-2~25dBm)"), 75, 24, 80);
    btnSetPower = MakeButton(gbUHF_Module, "btnSetPower", QStringLiteral("Set"), 160, 18, 50);
    btnGetPower = MakeButton(gbUHF_Module, "btnGetPower", QStringLiteral("Get"), 215, 18, 50);
    MakeLabel(gbUHF_Module, "lblFrequency", QStringLiteral("Frequency Range"), 10, 58, 110);
    // btnSetFrequencyClick passes the item number to the codec, so the order of these entries
    // matters. The start value 4 is the fifth entry, the EU band.
    cmbFrequency = MakeList(gbUHF_Module, "cmbFrequency",
                            {"01: US 902~928", "02: TW 922~928", "03: CN 920~925", "04: CN2 840~845", "05: EU 865~868"},
                            4, 120, 54, 150);
    btnSetFrequency = MakeButton(gbUHF_Module, "btnSetFrequency", QStringLiteral("Set"), 275, 52, 50);
    btnGetFrequency = MakeButton(gbUHF_Module, "btnGetFrequency", QStringLiteral("Get"), 330, 52, 50);

    TfrmModule* w = Window();
    w->OnDeviceCommand(btnUHF_SetAutoBlock, [this] { btnUHF_SetAutoBlockClick(); });
    w->OnDeviceCommand(btnUHF_GetAutoBlock, [this] { btnUHF_GetAutoBlockClick(); });
    w->OnDeviceCommand(btnUHF_ReadBlock, [this] { btnUHF_ReadBlockClick(); });
    w->OnDeviceCommand(btnUHF_WriteBlock, [this] { btnUHF_WriteBlockClick(); });
    w->OnDeviceCommand(btnSetPower, [this] { btnSetPowerClick(); });
    w->OnDeviceCommand(btnGetPower, [this] { btnGetPowerClick(); });
    w->OnDeviceCommand(btnSetFrequency, [this] { btnSetFrequencyClick(); });
    w->OnDeviceCommand(btnGetFrequency, [this] { btnGetFrequencyClick(); });
    // Pairs each bar with its change handler. The bars must exist by now, since the table copies
    // their pointers. The values set earlier reached no handler, which is why the constructor
    // fills the panels by hand.
    const std::pair<QScrollBar*, void (UhfPage::*)()> changes[] = {
        {sbUHF_AutoAddr, &UhfPage::sbUHF_AutoAddrChange},   {sbUHF_AutoLength, &UhfPage::sbUHF_AutoLengthChange},
        {sbUHF_AutoStart, &UhfPage::sbUHF_AutoStartChange}, {sbUHF_AutoByte, &UhfPage::sbUHF_AutoByteChange},
        {sbUHF_AutoSame, &UhfPage::sbUHF_AutoSameChange},   {sbUHF_WriteAddr, &UhfPage::sbUHF_WriteAddrChange},
        {sbUHF_WriteLength, &UhfPage::sbUHF_WriteLengthChange},
    };
    // The handler is captured by value because the changes array is gone once the constructor
    // returns, while the connection lives on. Passing this as the context object ends the
    // connection when the page is destroyed.
    for (const auto& [bar, handler] : changes)
        QObject::connect(bar, &QScrollBar::valueChanged, this, [this, handler = handler] { (this->*handler)(); });
}

// Takes the number from the bar itself and not from the signal, so the change handlers need no
// argument.
void UhfPage::ShowPosition(QScrollBar* bar, QLabel* panel) { panel->setText(QString::number(bar->value())); }

// Packs the table's controls and then writes byte 5 by hand, with the values 1 and 2 matching bits
// 0 and 1 that kIdBlock assigns to the two check boxes. ID Reverse wins: with both boxes ticked
// the byte is 1. The echo is shown only if it has exactly 8 bytes, so a failed Set leaves the
// controls as they were.
void UhfPage::btnUHF_SetAutoBlockClick()
{
    QByteArray block = PackBlock(kIdBlock, ReadControls(kIdBlock));
    block[5] = char(chkUHF_Reverse->isChecked() ? 1 : chkUHF_IdCheck->isChecked() ? 2 : 0);
    const bool ok = Exchange(kIdBlock.command, block) && Reply().size() == 8;
    if (ok) ShowReply(kIdBlock, Reply(), ShowsOnSet);
    Report(ok);
}

void UhfPage::btnUHF_GetAutoBlockClick() { GetGroup(kIdBlock); }

// USER is the fallback, chosen when neither EPC nor TID is checked. The read and write handlers
// turn the char back into a UhfBank.
char UhfPage::Bank() const
{
    return char(rbUHF_Epc->isChecked() ? UhfBank::Epc : rbUHF_Tid->isChecked() ? UhfBank::Tid : UhfBank::User);
}

void UhfPage::btnUHF_ReadBlockClick()
{
    // Cleared before the exchange, so that after a failed read the field is empty instead of
    // showing data from an earlier tag.
    edUHF_ReadData->clear();
    const QByteArray text = UhfReadText(UhfBank(Bank()), sbUHF_WriteAddr->value(), sbUHF_WriteLength->value());
    // The reply may be longer than 8 bytes here because it carries tag data; the power and
    // frequency commands require exactly 8.
    const bool ok = Exchange(delk::CmdUhfModule, UhfBlock(text)) && Reply().size() >= 8;
    if (ok) edUHF_ReadData->setText(UhfAnswer(Reply()));
    Report(ok);
}

// Uses the same bank, address and length controls as the read. The codec gives no text when the
// data cannot be used, and the reply is checked only for its minimum length of 8 bytes.
void UhfPage::btnUHF_WriteBlockClick()
{
    const auto text = UhfWriteText(UhfBank(Bank()), sbUHF_WriteAddr->value(), sbUHF_WriteLength->value(),
                                   edUHF_WriteData->text());
    if (!text) {
        Refuse(ModuleText(RowUhfDataNotHex));
    }
    Report(Exchange(delk::CmdUhfModule, UhfBlock(*text)) && Reply().size() >= 8);
}

bool UhfPage::ModuleSetting(const QByteArray& text)
{
    // The reply stays available through Reply after this returns, and the two Get handlers take
    // their value from it.
    return Exchange(delk::CmdUhfModule, UhfBlock(text)) && Reply().size() == 8;
}

void UhfPage::btnSetPowerClick() { Report(ModuleSetting(UhfSetPowerText(cmbPower->currentIndex()))); }

// The box changes only when the exchange worked, the reply holds value characters and these match
// a power item. Otherwise it keeps its selection, and Report depends on the exchange alone.
void UhfPage::btnGetPowerClick()
{
    const bool ok = ModuleSetting(UhfGetPowerText);
    if (ok)
        if (const auto chars = UhfValueChars(Reply()))
            if (const auto item = UhfPowerItem(*chars)) cmbPower->setCurrentIndex(*item);
    Report(ok);
}

void UhfPage::btnSetFrequencyClick() { Report(ModuleSetting(UhfSetRegionText(cmbFrequency->currentIndex()))); }

// Works like btnGetPowerClick, except that UhfRegionItem gives an item number directly, with no
// empty result to test for.
void UhfPage::btnGetFrequencyClick()
{
    const bool ok = ModuleSetting(UhfGetRegionText);
    if (ok)
        if (const auto chars = UhfValueChars(Reply())) cmbFrequency->setCurrentIndex(UhfRegionItem(*chars));
    Report(ok);
}

} // namespace reader
