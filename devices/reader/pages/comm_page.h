#pragma once
// COMM. page: the reader's own serial line (0x0004), its communication delays
// (0x0005), and the Auto Mode (0x0110), Engineer Mode (0x0032) and Scan Device
// (0x0031) tabs of pnCommDevice.
#include "devices/reader/engine/settings_page.h"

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

    QGroupBox* gbComm;
    QComboBox *cmbSetBaud, *cmbSetParity, *cmbSetData, *cmbSetStop;
    QPushButton *btnSetBaudrate, *btnGetBaudrate, *btnComm19200, *btnComm115200;
    QLineEdit *edCommTimeout, *edCommTxDelay, *edCommRxDelay, *edCommEof1, *edCommEof2;
    QPushButton *btnSetCommDelay, *btnGetCommDelay;

    QTabWidget* pnCommDevice;
    QWidget *tsAutoMode, *tsEngineerMode, *tsScanDevice;
    QCheckBox *chkAutoEN, *chkAutoID, *chkAutoSN, *chkAutoPIN, *chkAutoASC, *chkAutoDI, *chkAutoTIME, *chkAutoEXIT,
        *chkAutoCLR, *chkAutoBCC, *chkAutoCRC;
    QComboBox* cmbAutoEncrypt;
    QLineEdit *edAutoModeDelay, *edAutoHeartbeat;
    QPushButton *btnAutoMode, *btnGetAutoMode, *btnAutoG2, *btnAutoG1;
    QComboBox* cmbEngineerMode;
    QLineEdit* edEngineerModeDelay;
    QPushButton *btnEngineerMode, *btnEngineerModeStop;
    QComboBox* cmbScan;
    QLineEdit *edScanMask, *edScanDevice;
    QPushButton* btnScanDevice;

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
