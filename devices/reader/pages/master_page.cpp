/*
 * Installs a master PIN or master card in the reader and reads the master card back. The handlers
 * that talk to the reader send one and the same command: Header encodes the master number and the
 * kind, a set appends the converted value and a get sends the header alone. A reply counts only if
 * it is exactly MasterReplySize bytes long, and the result of the exchange goes to Report.
 */
#include "devices/reader/pages/master_page.h"
#include "app/module_texts.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "app/setting_defaults.h"
#include "devices/reader/display_codec.h"
#include "devices/reader/pages/security_page.h"
#include "link/command_codes.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace reader {

namespace {
constexpr quint8 KindPin = 1;
constexpr quint8 KindCard = 2;
// An 8-byte header followed by an 8-byte value, which is why the handlers take the value from byte
// 8 on.
constexpr int MasterReplySize = 16;
} // namespace

MasterPage::MasterPage(TfrmModule* window) : SettingsPage(window, "tsClock", QStringLiteral("CLOCK/MASTER"))
{
    gbMaster = Make<QGroupBox>(this, "gbMaster", 4, 4, 520, 130);
    gbMaster->setTitle(QStringLiteral("Master"));
    gbMaster->setVisible(false);
    MakeLabel(gbMaster, "lblMasterNo", QStringLiteral("NO:"), 10, 24, 35);
    edMasterNo = MakeValueEdit(gbMaster, "edMasterNo", QStringLiteral("1"), 6, 45, 20, 50);
    MakeLabel(gbMaster, "lblMasterPIN", QStringLiteral("PIN :"), 10, 58, 35);
    edMasterPIN = MakeValueEdit(gbMaster, "edMasterPIN", ReaderSetting("MasterPIN", DefaultMasterPin), 16, 45, 54,
                                170);
    btnSetMasterPIN = MakeButton(gbMaster, "btnSetMasterPIN", QStringLiteral("Set Master PIN"), 220, 52, 130);
    btnGetMasterPIN = MakeButton(gbMaster, "btnGetMasterPIN", QStringLiteral("Get Master PIN"), 355, 52, 130);
    MakeLabel(gbMaster, "lblMasterUID", QStringLiteral("UID :"), 10, 92, 35);
    edMasterUID = MakeValueEdit(gbMaster, "edMasterUID", QString(16, QLatin1Char('0')), 16, 45, 88, 170);
    btnSetMasterUID = MakeButton(gbMaster, "btnSetMasterUID", QStringLiteral("Set Master Card"), 220, 86, 130);
    btnGetMasterUID = MakeButton(gbMaster, "btnGetMasterUID", QStringLiteral("Get Master Card"), 355, 86, 130);

    TfrmModule* w = Window();
    w->OnDeviceCommand(btnSetMasterPIN, [this] { btnSetMasterPINClick(); });
    w->OnDeviceCommand(btnGetMasterPIN, [this] { btnGetMasterPINClick(); });
    w->OnDeviceCommand(btnSetMasterUID, [this] { btnSetMasterUIDClick(); });
    w->OnDeviceCommand(btnGetMasterUID, [this] { btnGetMasterUIDClick(); });
}

QByteArray MasterPage::Header(quint8 kind)
{
    const auto number = DecimalValue(edMasterNo->text());
    // Text that gives no number becomes 0 and so meets the same correction as an entered 0 or 4.
    int n = number.value_or(0);
    if (n < 1 || n > 3) {
        n = 1;
        edMasterNo->setText(QStringLiteral("1"));
    }
    // Master number 3 with KindCard gives 00 02 00 02 00 00 00 00.
    QByteArray h(8, '\0');
    h[1] = char(n - 1);
    h[3] = char(kind);
    return h;
}

// A PIN or UID text that does not convert is refused before anything is sent:
// a stand-in value would install a master credential nobody typed.
void MasterPage::btnSetMasterPINClick()
{
    const auto value = MasterPinValue(edMasterPIN->text());
    if (!value) {
        // The code below dereferences value without another check, so it relies on Refuse not
        // returning.
        Refuse(ModuleText(RowMasterPinDigits));
    }
    const bool ok = Exchange(delk::CmdMaster, Header(KindPin) + *value) && Reply().size() == MasterReplySize;
    // Shows the PIN as the reader returned it, not as it was typed; after a failure the typed text
    // stays.
    if (ok) edMasterPIN->setText(MasterPinText(Reply().mid(8)));
    Report(ok);
}

void MasterPage::btnSetMasterUIDClick()
{
    const auto value = MasterCardValue(edMasterUID->text());
    if (!value) {
        Refuse(ModuleText(RowMasterCardInvalid));
    }
    // Only the length of the reply is checked; the UID in the field is not replaced by the
    // returned one.
    Report(Exchange(delk::CmdMaster, Header(KindCard) + *value) && Reply().size() == MasterReplySize);
}

void MasterPage::btnGetMasterUIDClick()
{
    // The size is tested only after a successful exchange, and it guarantees that bytes 8 to 15
    // exist for the conversion below.
    const bool ok = Exchange(delk::CmdMaster, Header(KindCard)) && Reply().size() == MasterReplySize;
    if (ok) edMasterUID->setText(HexDigitsReversed(Reply(), 8, 15));
    Report(ok);
}

} // namespace reader
