/*
 * Builds the SECURITY tab and turns its buttons into device commands for the PIN, the encryption
 * type and the keys. Get PIN sends no data; the other commands start with an 8-byte block, which
 * the key commands extend with the key itself. Exchange does the transfer, Reply gives the answer
 * and Report gets the outcome. The PIN shown and the keys start from a registry value or a
 * built-in default, and the Default buttons load the same key settings again before sending them.
 */
#include "devices/reader/pages/security_page.h"
#include "app/module_texts.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "app/setting_defaults.h"
#include "link/command_codes.h"
#include "platform/registry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace reader {

// The registry is read on every call, so a changed key setting is picked up the next time a
// Default button is pressed. A value that exists wins over the factory text whatever it holds,
// because its content is not checked here; the key handlers check the text when they send it.
QString ReaderSetting(const char* name, const char* factory)
{
    TRegistry reg;
    const QString value = QString::fromLatin1(name);
    if (reg.OpenKeyReadOnly(QStringLiteral("\\Software\\NARVO\\DELKCommandTools")) && reg.ValueExists(value))
        return reg.ReadString(value);
    return QString::fromLatin1(factory);
}

SecurityPage::SecurityPage(TfrmModule* window) : SettingsPage(window, "tsSecurity", QStringLiteral("SECURITY"))
{
    MakeLabel(this, "lblSetPIN", QStringLiteral("PIN:"), 10, 14, 35);
    edSetPIN = MakeValueEdit(this, "edSetPIN", QStringLiteral("00"), 2, 45, 10, 40);
    MakeLabel(this, "lblSetPINHex", QStringLiteral("(Hex)"), 88, 14, 40);
    btnSetPIN = MakeButton(this, "btnSetPIN", QStringLiteral("Set PIN"), 130, 8, 90);
    MakeLabel(this, "lblGetPIN", QStringLiteral("PIN:"), 240, 14, 35);
    edGetPIN = MakeValueEdit(this, "edGetPIN", ReaderSetting("DevicePIN", DefaultDevicePinHex), 4, 275, 10, 60);
    MakeLabel(this, "lblGetPINHex", QStringLiteral("(Hex)"), 338, 14, 40);
    btnGetPIN = MakeButton(this, "btnGetPIN", QStringLiteral("Get PIN"), 380, 8, 90);

    rbEncNone = MakeRadio(this, "rbEncNone", QStringLiteral("None"), 10, 46, 80, 20);
    rbEncNone->setChecked(true);
    // Hidden like the VRS tab below but still needed: btnEncTypeClick tests this button, and
    // btnSetVRSClick reads the edits on that tab.
    rbEncVRS = MakeRadio(this, "rbEncVRS", QStringLiteral("VRS-NARVO"), 95, 46, 100, 20);
    rbEncVRS->hide();
    rbEncAES = MakeRadio(this, "rbEncAES", QStringLiteral("AES-128"), 200, 46, 90, 20);
    btnEncType = MakeButton(this, "btnEncType", QStringLiteral("Set Encrypt Type"), 300, 42, 130);

    pcEncrypt = Make<QTabWidget>(this, "pcEncrypt", 4, 80, 700, 130);
    // The two tab pages are made without a parent; addTab hands them to pcEncrypt, which owns them
    // from then on.
    tsVRS = new QWidget;
    tsVRS->setObjectName(QStringLiteral("tsVRS"));
    tsAES = new QWidget;
    tsAES->setObjectName(QStringLiteral("tsAES"));
    pcEncrypt->addTab(tsVRS, QStringLiteral("VRS-NARVO"));
    pcEncrypt->addTab(tsAES, QStringLiteral("AES-128"));
    // Index 0 is tsVRS because it was added first, so this index depends on the order of the
    // addTab calls.
    pcEncrypt->setTabVisible(0, false);
    pcEncrypt->setCurrentWidget(tsAES);
    MakeLabel(tsAES, "lblAESKey", QStringLiteral("Key:"), 10, 14, 35);
    edAESKey = MakeValueEdit(tsAES, "edAESKey", ReaderSetting("AESKey", DefaultAesKeyHex), 32, 45, 10, 300);
    MakeLabel(tsAES, "lblAESKeyHex", QStringLiteral("(Hex)"), 350, 14, 40);
    btnSetAES = MakeButton(tsAES, "btnSetAES", QStringLiteral("Set AES-128"), 10, 44, 120);
    btnClearAES = MakeButton(tsAES, "btnClearAES", QStringLiteral("Default AES-128"), 135, 44, 130);
    MakeLabel(tsVRS, "lblVRSKey", QStringLiteral("Key:"), 10, 14, 70);
    edVRSKey = MakeValueEdit(tsVRS, "edVRSKey", ReaderSetting("VRSKey", DefaultVrsKeyHex), 16, 85, 10, 180);
    MakeLabel(tsVRS, "lblVRSPub", QStringLiteral("Public Key:"), 10, 44, 70);
    edVRSPub = MakeValueEdit(tsVRS, "edVRSPub", ReaderSetting("VRSPublicKey", DefaultVrsPublicKeyHex), 16, 85, 40,
                             180);
    btnSetVRS = MakeButton(tsVRS, "btnSetVRS", QStringLiteral("Set VRS"), 280, 8, 100);
    btnClearVRS = MakeButton(tsVRS, "btnClearVRS", QStringLiteral("Default VRS"), 280, 40, 100);

    TfrmModule* w = Window();
    w->OnDeviceCommand(btnSetPIN, [this] { btnSetPINClick(); });
    w->OnDeviceCommand(btnGetPIN, [this] { btnGetPINClick(); });
    w->OnDeviceCommand(btnEncType, [this] { btnEncTypeClick(); });
    w->OnDeviceCommand(btnSetAES, [this] { btnSetAESClick(); });
    w->OnDeviceCommand(btnClearAES, [this] { btnClearAESClick(); });
    w->OnDeviceCommand(btnSetVRS, [this] { btnSetVRSClick(); });
    w->OnDeviceCommand(btnClearVRS, [this] { btnClearVRSClick(); });
}

// The device PIN of a reply into edGetPIN and the frame's edPIN (which turns the PIN option on).
void SecurityPage::ShowDevicePin()
{
    // Reads bytes 0 and 1, so callers must have checked the reply length first. The quint8 casts
    // keep bytes of 0x80 and above from turning negative. Bytes 0x12 and 0x34 give 0x1200 | 0x34,
    // shown as "1234".
    const QByteArray r = Reply();
    const QString pin = QString::asprintf("%04X", (quint8(r[0]) << 8) | quint8(r[1]));
    edGetPIN->setText(pin);
    Window()->edPIN->setText(pin);
}

// The request holds the serial number in bytes 0 to 3, high byte first, and the new PIN in byte 4;
// bytes 5 to 7 stay zero. Serial 0x01020304 is shifted by 24, 16, 8 and 0 and goes out as 01 02 03
// 04. The PIN has a single byte, hence the limit of 0xFF.
void SecurityPage::btnSetPINClick()
{
    // A serial number or PIN that is no number is refused, never sent as 0.
    const auto serial = HexValue(Window()->edSN->text());
    const auto pin = HexValue(edSetPIN->text());
    if (!serial || !pin || *pin > 0xFF) {
        Refuse(ModuleText(RowSerialPinNotHex));
    }
    QByteArray request(8, '\0');
    for (int i = 0; i < 4; ++i) request[i] = char(quint32(*serial) >> (24 - 8 * i));
    request[4] = char(*pin);
    const bool ok = Exchange(delk::CmdDevicePin, request) && Reply().size() == 8;
    if (ok) ShowDevicePin();
    Report(ok);
}

void SecurityPage::btnGetPINClick()
{
    // The same command as Set PIN, but with empty data it asks for the PIN instead of changing it.
    const bool ok = Exchange(delk::CmdDevicePin, QByteArray()) && Reply().size() == 8;
    if (ok) ShowDevicePin();
    Report(ok);
}

void SecurityPage::btnEncTypeClick()
{
    QByteArray request(8, '\0');
    // The type numbers 1 and 2 are the ones SendKeys gets for the VRS and AES keys, so the two
    // must stay in step.
    request[0] = char(rbEncAES->isChecked() ? 2 : rbEncVRS->isChecked() ? 1 : 0);
    // Unlike the PIN commands, success here means a reply without data.
    Report(Exchange(delk::CmdEncryptType, request) && Reply().isEmpty());
}

// Puts an 8-byte header with the type in byte 0 before the keys. Success is what Exchange returns;
// the reply's length plays no part.
void SecurityPage::SendKeys(quint8 type, const QByteArray& keys)
{
    QByteArray request(8, '\0');
    request[0] = char(type);
    Report(Exchange(delk::CmdEncryptKeys, request + keys));
}

// Keys must be whole: a short key padded with zeros would leave the device
// (and the link's AES frames) with a key nobody typed.
void SecurityPage::btnSetAESClick()
{
    const auto key = ExactHex(edAESKey->text(), 32);
    if (!key) {
        Refuse(ModuleText(RowAesKeyLength));
    }
    SendKeys(2, *key);
}

void SecurityPage::btnSetVRSClick()
{
    const auto key = ExactHex(edVRSKey->text(), 16);
    const auto pub = ExactHex(edVRSPub->text(), 16);
    if (!key || !pub) {
        Refuse(ModuleText(RowVrsKeyLength));
    }
    // The key comes first and the public key second, joined without a separator.
    SendKeys(1, *key + *pub);
}

// Sends through btnSetAESClick, which reads the key back from the edit, so the text must be
// replaced before that call.
void SecurityPage::btnClearAESClick()
{
    edAESKey->setText(ReaderSetting("AESKey", DefaultAesKeyHex));
    ProcessMessages();
    btnSetAESClick();
}

void SecurityPage::btnClearVRSClick()
{
    edVRSKey->setText(ReaderSetting("VRSKey", DefaultVrsKeyHex));
    edVRSPub->setText(ReaderSetting("VRSPublicKey", DefaultVrsPublicKeyHex));
    ProcessMessages();
    btnSetVRSClick();
}

} // namespace reader
