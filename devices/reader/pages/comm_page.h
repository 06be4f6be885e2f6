/*
 * Declares the page as a set of public control pointers with one click handler per button. The
 * constructor fills the pointers and connects the handlers, which then work on the same controls
 * as the groups returned by Tables.
 */
#pragma once
// COMM. page: the reader's own serial line (0x0004), its communication delays
// (0x0005), and the Auto Mode (0x0110), Engineer Mode (0x0032) and Scan Device
// (0x0031) tabs of pnCommDevice.
#include "devices/reader/engine/settings_page.h"

// Forward declarations are enough, since only pointers to these classes are held here.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace reader {

class CommPage : public SettingsPage {
public:
    explicit CommPage(TfrmModule* window);
    std::vector<NamedGroup> Tables() const override;

    // The pointers are null until the constructor has filled them. The widgets belong to their Qt
    // parents, so the page does not delete them itself.
    QGroupBox* gbComm = nullptr;
    QComboBox *cmbSetBaud = nullptr, *cmbSetParity = nullptr, *cmbSetData = nullptr, *cmbSetStop = nullptr;
    QPushButton *btnSetBaudrate = nullptr, *btnGetBaudrate = nullptr, *btnComm19200 = nullptr, *btnComm115200 = nullptr;
    QLineEdit *edCommTimeout = nullptr, *edCommTxDelay = nullptr, *edCommRxDelay = nullptr, *edCommEof1 = nullptr,
        *edCommEof2 = nullptr;
    QPushButton *btnSetCommDelay = nullptr, *btnGetCommDelay = nullptr;

    QTabWidget* pnCommDevice = nullptr;
    QWidget *tsAutoMode = nullptr, *tsEngineerMode = nullptr, *tsScanDevice = nullptr;
    QCheckBox *chkAutoEN = nullptr, *chkAutoID = nullptr, *chkAutoSN = nullptr, *chkAutoPIN = nullptr,
        *chkAutoASC = nullptr, *chkAutoDI = nullptr, *chkAutoTIME = nullptr, *chkAutoEXIT = nullptr,
        *chkAutoCLR = nullptr, *chkAutoBCC = nullptr, *chkAutoCRC = nullptr;
    QComboBox* cmbAutoEncrypt = nullptr;
    QLineEdit *edAutoModeDelay = nullptr, *edAutoHeartbeat = nullptr;
    QPushButton *btnAutoMode = nullptr, *btnGetAutoMode = nullptr, *btnAutoG2 = nullptr, *btnAutoG1 = nullptr;
    QComboBox* cmbEngineerMode = nullptr;
    QLineEdit* edEngineerModeDelay = nullptr;
    QPushButton *btnEngineerMode = nullptr, *btnEngineerModeStop = nullptr;
    QComboBox* cmbScan = nullptr;
    // edScanMask is input; edScanDevice is read-only and holds the result of the last scan.
    QLineEdit *edScanMask = nullptr, *edScanDevice = nullptr;
    QPushButton* btnScanDevice = nullptr;

    // The last four handlers only fill controls and btnAutoModeClick has an empty body; the others
    // exchange a command with the reader.
    void btnSetBaudrateClick();
    void btnGetBaudrateClick();
    void btnSetCommDelayClick();
    void btnGetCommDelayClick();
    void btnAutoModeClick();
    void btnGetAutoModeClick();
    void btnEngineerModeClick();
    void btnEngineerModeStopClick();
    void btnScanDeviceClick();
    void btnComm19200Click();
    void btnComm115200Click();
    void btnAutoG2Click();
    void btnAutoG1Click();
};

} // namespace reader
