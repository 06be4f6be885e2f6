#pragma once
// SECURITY page: the device PIN (0x003F), the encryption type the device uses
// (0x0011) and its keys (0x0012: the AES-128 key or the two VRS keys).
#include "devices/reader/engine/settings_page.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace reader {

class SecurityPage : public SettingsPage {
public:
    explicit SecurityPage(TfrmModule* window);

    QLineEdit *edSetPIN = nullptr, *edGetPIN = nullptr;
    QPushButton *btnSetPIN = nullptr, *btnGetPIN = nullptr;
    QRadioButton *rbEncNone = nullptr, *rbEncVRS = nullptr, *rbEncAES = nullptr;
    QPushButton* btnEncType = nullptr;
    QTabWidget* pcEncrypt = nullptr;
    QWidget *tsVRS = nullptr, *tsAES = nullptr;
    QLineEdit *edAESKey = nullptr, *edVRSKey = nullptr, *edVRSPub = nullptr;
    QPushButton *btnSetAES = nullptr, *btnClearAES = nullptr, *btnSetVRS = nullptr, *btnClearVRS = nullptr;

    void btnSetPINClick();
    void btnGetPINClick();
    void btnEncTypeClick();
    void btnSetAESClick();
    void btnClearAESClick();
    void btnSetVRSClick();
    void btnClearVRSClick();

private:
    void ShowDevicePin();
    void SendKeys(quint8 type, const QByteArray& keys);
};

// A setting of the reader pages (string value under \Software\NARVO\DELKCommandTools),
// its factory value when the setting is absent.
QString ReaderSetting(const char* name, const char* factory);

} // namespace reader
