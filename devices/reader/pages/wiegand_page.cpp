/*
 * Builds the WIEGAND tab with the channel IDs, the mode settings and the card test. Two constant
 * tables, kMode and kIds, tie control names to byte positions, and the Set and Get buttons just
 * pass the matching table to SetGroup or GetGroup. The controls must therefore carry exactly the
 * names used in the tables. The card test button is wired here as well, but its loop lives apart
 * from the page.
 */
#include "devices/reader/pages/wiegand_page.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "link/command_codes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace reader {

namespace {

// The four combo boxes in one guarded step; R-UID outside it, and a Set's
// echo leaves the R-UID box as it is.
const Group kMode{.command = delk::CmdWiegandMode,
                  .fields = {Combo("cmbWieIdMode", 0, 1, 0, 1, 0), Combo("cmbWieRS485Mode", 1, 1, 0, 1, 0),
                             Combo("cmbWieRS485Bits", 2, 1, 0, 1, 1), Combo("cmbWie34", 3, 1, 0, 1, 0),
                             Only(Check("chkWieRUID", 4), Sends | ShowsOnGet)}};

// Four 2-byte numbers at offsets 0, 2, 4 and 6, filling 8 bytes. Two bytes are enough for the four
// digits an edit shows: 9999 is 0x270F.
const Group kIds{.command = delk::CmdWiegandIds,
                 .fields = {Dec("edWieId1", 0, 2, 1, 1, "%04d"), Dec("edWieId2", 2, 2, 1, 2, "%04d"),
                            Dec("edWieId3", 4, 2, 1, 3, "%04d"), Dec("edWieId4", 6, 2, 1, 4, "%04d")}};

} // namespace

// The names label the tables for the caller; the pointers stay valid because both tables are
// constants at namespace scope.
std::vector<NamedGroup> WiegandPage::Tables() const
{
    return {{"kMode", &kMode}, {"kIds", &kIds}};
}

WiegandPage::WiegandPage(TfrmModule* window) : SettingsPage(window, "tsWiegand", QStringLiteral("WIEGAND"))
{
    gbWieID = Make<QGroupBox>(this, "gbWieID", 4, 4, 450, 150);
    gbWieID->setTitle(QStringLiteral("Set RS485 ID"));
    // The arrays count from 0 but names and captions count from 1, as kIds expects. For i = 2 the
    // row is at 76, the edit is named edWieId3 and its text is "0003", padded to the same four
    // digits as the table's "%04d".
    for (int i = 0; i < 4; ++i) {
        const int top = 20 + i * 28;
        const QByteArray n = QByteArray::number(i + 1);
        MakeLabel(gbWieID, (QByteArray("lblWieSn") + n).constData(), QStringLiteral("S/N #%1").arg(i + 1), 10, top + 4,
                  50);
        pnWieSn[i] = MakeTextPanel(gbWieID, (QByteArray("pnWieSn") + n).constData(), 60, top, 100, 24);
        edWieId[i] = MakeValueEdit(gbWieID, (QByteArray("edWieId") + n).constData(),
                              QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')), 4, 170, top, 50);
    }
    btnWieID = MakeButton(gbWieID, "btnWieID", QStringLiteral("Set Channel ID"), 240, 20, 120);
    btnWieGetID = MakeButton(gbWieID, "btnWieGetID", QStringLiteral("Get"), 365, 20, 50);

    gbWieMode = Make<QGroupBox>(this, "gbWieMode", 460, 4, 460, 150);
    gbWieMode->setTitle(QStringLiteral("Set Mode"));
    cmbWieIdMode = MakeList(gbWieMode, "cmbWieIdMode", {"Single-ID", "Mutil-ID"}, 0, 10, 20, 100);
    // Hidden, yet kMode still lists it as the field at byte 0, so the control has to exist.
    cmbWieIdMode->hide();
    MakeLabel(gbWieMode, "lblWieRS485Mode", QStringLiteral("RS485 Mode:"), 10, 24, 80);
    cmbWieRS485Mode = MakeList(gbWieMode, "cmbWieRS485Mode", {"Standard Reader", "Keypad Reader"}, 1, 90, 20, 140);
    cmbWieRS485Bits = MakeList(gbWieMode, "cmbWieRS485Bits", {"24 bits", "32 bits", "40 bits", "64 bits"}, 1, 240,
                               20, 90);
    MakeLabel(gbWieMode, "lblWie34", QStringLiteral("W34 Mode:"), 10, 56, 80);
    cmbWie34 = MakeList(gbWieMode, "cmbWie34", {"STANDARD", "HUAWEI"}, 0, 90, 52, 110);
    chkWieRUID = MakeCheck(gbWieMode, "chkWieRUID", QStringLiteral("R-UID"), 210, 54, 70);
    btnWieMode = MakeButton(gbWieMode, "btnWieMode", QStringLiteral("Set Mode"), 10, 86, 100);
    btnWieGetMode = MakeButton(gbWieMode, "btnWieGetMode", QStringLiteral("Get"), 115, 86, 50);

    gbWieCard = Make<QGroupBox>(this, "gbWieCard", 4, 160, 916, 80);
    gbWieCard->setTitle(QStringLiteral("Card test"));
    btnWieCard = MakeButton(gbWieCard, "btnWieCard", QStringLiteral("Auto Read"), 10, 20, 100);
    // Channels are 195 pixels apart, so the labels start at 120, 315, 510 and 705. The last panel
    // runs from 740 to 895 and just fits the group box, which is 916 wide.
    for (int i = 0; i < 4; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        MakeLabel(gbWieCard, (QByteArray("lblWieCard") + n).constData(), QStringLiteral("CH%1:").arg(i + 1),
                  120 + i * 195, 24, 35);
        pnWieCard[i] = MakeTextPanel(gbWieCard, (QByteArray("pnWieCard") + n).constData(), 155 + i * 195, 20, 155, 24);
        SetGroundColor(pnWieCard[i], BgrColor(ClSkyBlue));
    }

    Window()->OnDeviceCommand(btnWieMode, [this] { btnWieModeClick(); });
    Window()->OnDeviceCommand(btnWieGetMode, [this] { btnWieGetModeClick(); });
    Window()->OnDeviceCommand(btnWieID, [this] { btnWieIDClick(); });
    Window()->OnDeviceCommand(btnWieGetID, [this] { btnWieGetIDClick(); });
    Window()->OnDeviceCommand(btnWieCard, [this] { btnWieCardClick(); });
}

// The four handlers hold no logic of their own; a change to what is sent or shown belongs in the
// tables.
void WiegandPage::btnWieModeClick() { SetGroup(kMode); }
void WiegandPage::btnWieGetModeClick() { GetGroup(kMode); }
void WiegandPage::btnWieIDClick() { SetGroup(kIds); }
void WiegandPage::btnWieGetIDClick() { GetGroup(kIds); }

} // namespace reader
