// The COMMON group, the device clock of the Sync Device group, the two
// confirmation panels and the TCP page's web controls: layout and wiring.
#include "devices/identify/identity_group.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "app/setting_defaults.h"
#include "link/port_pages.h"
#include "platform/errors.h"
#include "platform/registry.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <array>

using namespace delk;

namespace {

// A login value of the devices' web page: the stored setting when there is
// one, else the factory value.
QString WebLoginSetting(const QString& name, const char* factoryValue)
{
    try {
        TRegistry reg;
        if (reg.OpenKeyReadOnly(QStringLiteral("\\Software\\NARVO\\DELKCommandTools")) && reg.ValueExists(name))
            return reg.ReadString(name);
    } catch (const DelkError&) {
        // An unreadable settings file leaves the factory value.
    }
    return QString::fromLatin1(factoryValue);
}

// A hidden confirmation panel: a masked edit for the serial number, the
// field for its message, and the OK and Exit buttons at the right.
void MakeConfirmPanel(QWidget* parent, const std::array<const char*, 5>& names, const QRect& at, QFrame*& panel,
                      QLineEdit*& edit, QLabel*& message, QPushButton*& ok, QPushButton*& exit)
{
    panel = MakePanel(parent, names[0], QFrame::Panel | QFrame::Raised, at.x(), at.y(), at.width(), at.height());
    panel->setAutoFillBackground(true);
    edit = Make<QLineEdit>(panel, names[1], 8, 8, 160, 24);
    edit->setEchoMode(QLineEdit::Password);
    // What to type: the serial number the COMMON group shows.
    edit->setPlaceholderText(ModuleText(29));
    message = MakeTextPanel(panel, names[2], 8, 36, 160, 22);
    ok = MakeButton(panel, names[3], "OK", at.width() - 163, 8, 75, 50);
    exit = MakeButton(panel, names[4], "Exit", at.width() - 83, 8, 75, 50);
    panel->hide();
}

} // namespace

TIdentityGroup::TIdentityGroup(TfrmModule* window, QWidget* parent) : QGroupBox(parent), w_(window)
{
    setObjectName(QStringLiteral("gbCommon"));
    setTitle(QStringLiteral("COMMON"));
    setGeometry(2, 177, 945, 88);
    QWidget* gbCommon = this;
    // First row: what the identification shows. The eight-digit panels are
    // wide enough for eight of the widest hexadecimal digits.
    lblDeviceModel = MakeLabel(gbCommon, "lblDeviceModel", "Model:", 8, 22, 46, 22);
    pnDeviceModel = MakeTextPanel(gbCommon, "pnDeviceModel", 56, 20, 46, 24);
    pnModelName = MakeTextPanel(gbCommon, "pnModelName", 106, 20, 128, 24);
    lblDeviceSN = MakeLabel(gbCommon, "lblDeviceSN", "S/N:", 240, 22, 34, 22);
    pnDeviceSN = MakeTextPanel(gbCommon, "pnDeviceSN", 276, 20, 86, 24);
    lblDeviceVER = MakeLabel(gbCommon, "lblDeviceVER", "F/W version:", 368, 22, 80, 22);
    pnDeviceVER = MakeTextPanel(gbCommon, "pnDeviceVER", 450, 20, 46, 24);
    pnDeviceID = MakeTextPanel(gbCommon, "pnDeviceID", 500, 20, 48, 24);
    pnDeviceID->setToolTip(QStringLiteral("ID"));
    pnFRAM = MakeTextPanel(gbCommon, "pnFRAM", 552, 20, 86, 24);
    pnFRAM->setToolTip(QStringLiteral("FRAM"));
    pnFLASH = MakeTextPanel(gbCommon, "pnFLASH", 642, 20, 86, 24);
    pnFLASH->setToolTip(QStringLiteral("FLASH"));
    // The registration's button stands to the right of the name (x 898-940),
    // wide enough for its caption in Chinese.
    edtDeviceName = Make<QLineEdit>(gbCommon, "edtDeviceName", 734, 20, 160, 24);
    btnUpdateDoorName = MakeButton(gbCommon, "btnUpdateDoorName", "Save", 898, 20, 42, 24);

    // Second row: the commands.
    btnGetSN = MakeButton(gbCommon, "btnGetSN", "Get Device", 8, 52, 80, 28);
    btnSetID = MakeButton(gbCommon, "btnSetID", "Set ID", 92, 52, 60, 28);
    edSetID = MakeEdit(gbCommon, "edSetID", "1", 4, 156, 54, 40);
    btnGetID = MakeButton(gbCommon, "btnGetID", "Get ID", 200, 52, 60, 28);
    btnGetVersion = MakeButton(gbCommon, "btnGetVersion", "Get Version", 264, 52, 80, 28);
    btnWarmStart = MakeButton(gbCommon, "btnWarmStart", "Warm Start", 348, 52, 80, 28);
    btnInitialPassword = MakeButton(gbCommon, "btnInitialPassword", "Initial", 432, 52, 70, 28);
    btnNetInitial = MakeButton(gbCommon, "btnNetInitial", "NET Initiall", 506, 52, 135, 28);
    btnNetSave2 = MakeButton(gbCommon, "btnNetSave2", "NET Save", 645, 52, 135, 28);
    btnNetFactory2 = MakeButton(gbCommon, "btnNetFactory2", "NET Clear", 784, 52, 120, 28);
    btnMemory = MakeButton(gbCommon, "btnMemory", "Memory", 0, 0, 0, 0);
    btnMemory->hide();
    btnInitial = MakeButton(gbCommon, "btnInitial", "Initial", 0, 0, 0, 0);
    btnInitial->hide();

    // The device clock beside the PC clock.
    QGroupBox* grbSycDevice = w_->grbSycDevice;
    lblDeviceClock = MakeLabel(grbSycDevice, "lblDeviceClock", "Device Time:", 10, 52, 180, 20);
    edGetClock = Make<QLineEdit>(grbSycDevice, "edGetClock", 10, 74, 200, 24);
    edGetClock->setReadOnly(true);
    btnGetClock = MakeButton(grbSycDevice, "btnGetClock", "Get", 10, 106, 95, 28);
    btnSetClock = MakeButton(grbSycDevice, "btnSetClock", "Set Clock", 110, 106, 95, 28);

    // The web page of a device on the TCP page.
    QWidget* tsTcpServer = w_->pcPort->tsTcpServer;
    btnWebConfig = MakeButton(tsTcpServer, "btnWebConfig", "Web Config", 360, 8, 140, 28);
    btnWebConfigGo = MakeButton(tsTcpServer, "btnWebConfigGo", "Go", 0, 0, 0, 0);
    btnWebConfigGo->hide();
    moNote = Make<QPlainTextEdit>(tsTcpServer, "moNote", 360, 70, 150, 30);
    moNote->setReadOnly(true);
    // Two lines in 30 pixels: no frame, no scroll bars, a thin margin.
    moNote->setFrameShape(QFrame::NoFrame);
    moNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    moNote->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    moNote->document()->setDocumentMargin(1);
    moNote->setPlainText(QStringLiteral("Account = ") + WebLoginSetting(QStringLiteral("WebAccount"), DefaultWebAccount) +
                         QStringLiteral("\nPassword = ") +
                         WebLoginSetting(QStringLiteral("WebPassword"), DefaultWebPassword));

    BuildConfirmPanels(parent);

    // Device commands: a click while the link is busy is refused.
    auto command = [this](QPushButton* button, void (TIdentityGroup::*handler)()) {
        w_->OnDeviceCommand(button, [this, handler] { (this->*handler)(); });
    };
    command(btnGetSN, &TIdentityGroup::btnGetSNClick);
    command(btnSetID, &TIdentityGroup::btnSetIDClick);
    command(btnGetID, &TIdentityGroup::btnGetIDClick);
    command(btnGetVersion, &TIdentityGroup::btnGetVersionClick);
    command(btnWarmStart, &TIdentityGroup::btnWarmStartClick);
    command(btnNetInitial, &TIdentityGroup::btnNetInitialClick);
    command(btnNetSave2, &TIdentityGroup::btnNetSaveClick);
    command(btnNetFactory2, &TIdentityGroup::btnNetFactoryClick);
    command(btnMemory, &TIdentityGroup::btnMemoryClick);
    command(btnInitial, &TIdentityGroup::btnInitialClick);
    command(btnGetClock, &TIdentityGroup::btnGetClockClick);
    command(btnSetClock, &TIdentityGroup::btnSetClockClick);
    command(SpeedButton8, &TIdentityGroup::SpeedButton8Click);
    OnClick(btnInitialPassword, [this] { btnInitialPasswordClick(); });
    OnClick(SpeedButton10, [this] { SpeedButton10Click(); });
    OnClick(btnWebConfig, [this] { btnWebConfigClick(); });
    OnClick(SpeedButton11, [this] { SpeedButton11Click(); });
    OnClick(SpeedButton12, [this] { SpeedButton12Click(); });
    OnClick(btnWebConfigGo, [this] { btnWebConfigGoClick(); });

    // The port is closed at start, and no model profile is applied.
    SetDeviceCommandButtonsEnabled(false);
    btnNetInitial->hide();
}

void TIdentityGroup::BuildConfirmPanels(QWidget* client)
{
    // Both lie on the client area above the other controls and are hidden
    // until their button opens them.
    MakeConfirmPanel(client, {"pnlInitPassword", "edtInitPassword", "pnlReturn", "SpeedButton8", "SpeedButton10"},
                     QRect(601, 190, 339, 66), pnlInitPassword, edtInitPassword, pnlReturn, SpeedButton8, SpeedButton10);
    MakeConfirmPanel(client,
                     {"pnlWebSetting", "edtWebSettingPassword", "pnlWebPassword", "SpeedButton11", "SpeedButton12"},
                     QRect(492, 32, 334, 66), pnlWebSetting, edtWebSettingPassword, pnlWebPassword, SpeedButton11,
                     SpeedButton12);
}

void TIdentityGroup::SetDeviceCommandButtonsEnabled(bool enabled)
{
    for (QPushButton* b : {btnGetSN, btnSetID, btnGetVersion, btnWarmStart, btnGetID, btnInitialPassword, btnNetInitial})
        b->setEnabled(enabled);
    btnNetSave2->setVisible(enabled);
    btnNetFactory2->setVisible(enabled);
}
