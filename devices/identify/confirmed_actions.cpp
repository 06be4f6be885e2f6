// Actions the user confirms by typing the serial number of the identified
// device: initialising the device and opening its web page.
#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/identify/device_blocks.h"
#include "devices/identify/identity_group.h"
#include "devices/identify/ip_address.h"
#include "link/port_pages.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

using namespace delk;

namespace {

void OpenPanel(QFrame* panel, int left, int top, int width, int height)
{
    panel->setGeometry(left, top, width, height);
    panel->show();
    panel->raise();
}

} // namespace

bool TIdentityGroup::ConfirmSerialTyped(QFrame* panel, QLineEdit* edit, QLabel* message)
{
    const bool match = TrimControls(pnDeviceSN->text()) == TrimControls(edit->text());
    edit->clear();
    if (!match) {
        message->setText(QStringLiteral("Incorrect Pasword"));
        return false;
    }
    panel->hide();
    return true;
}

void TIdentityGroup::btnInitialPasswordClick()
{
    OpenPanel(pnlInitPassword, 601, 190, 339, 66);
    edtInitPassword->clear();
    edtInitPassword->setFocus();
}

void TIdentityGroup::SpeedButton8Click()
{
    if (ConfirmSerialTyped(pnlInitPassword, edtInitPassword, pnlReturn)) btnInitialClick();
}

void TIdentityGroup::SpeedButton10Click()
{
    pnlInitPassword->hide();
    edtInitPassword->clear();
}

void TIdentityGroup::btnWebConfigClick()
{
    OpenPanel(pnlWebSetting, 492, 32, 334, 66);
    edtWebSettingPassword->setFocus();
}

void TIdentityGroup::SpeedButton11Click()
{
    if (ConfirmSerialTyped(pnlWebSetting, edtWebSettingPassword, pnlWebPassword)) btnWebConfigGoClick();
}

void TIdentityGroup::SpeedButton12Click()
{
    pnlWebSetting->hide();
    edtWebSettingPassword->clear();
}

void TIdentityGroup::btnWebConfigGoClick()
{
    // The address is rebuilt from its four checked numbers, so nothing of the
    // typed text but those numbers reaches the browser.
    const std::optional<std::array<int, 4>> address = ParseIPv4Address(w_->pcPort->cmbTcpServerIP->currentText());
    if (!address) return;
    Dialogs::OpenUrl(QUrl(QStringLiteral("http://") + IPv4Text(*address) + QStringLiteral("/")));
    ProcessMessages();
}
