#pragma once
// The COMMON group (gbCommon): the identity of the device on the open link,
// the commands every device answers, the device clock in the Sync Device
// group, the confirmed actions (initialise, the device's web page, with the
// TCP page's web controls) and the registration button beside the name.
// Handlers in devices/identify/: identify.cpp (identification and model
// profile), common_commands.cpp, confirmed_actions.cpp.
#include <QGroupBox>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TfrmModule;

class TIdentityGroup : public QGroupBox {
public:
    // Made after the port pages: the web controls go on the TCP page.
    TIdentityGroup(TfrmModule* window, QWidget* parent);

    // Identity panels (sunken labels) and their captions.
    QLabel* lblDeviceModel = nullptr;
    QLabel* pnDeviceModel = nullptr;
    QLabel* pnModelName = nullptr;
    QLabel* lblDeviceSN = nullptr;
    QLabel* pnDeviceSN = nullptr;
    QLabel* lblDeviceVER = nullptr;
    QLabel* pnDeviceVER = nullptr;
    QLabel* pnDeviceID = nullptr;
    QLabel* pnFRAM = nullptr;
    QLabel* pnFLASH = nullptr;
    // The linked device's name; the registration button beside it stores it
    // (its handler is the log group's btnUpdateDoorNameClick).
    QLineEdit* edtDeviceName = nullptr;
    QPushButton* btnUpdateDoorName = nullptr;

    // Commands.
    QPushButton* btnGetSN = nullptr;
    QPushButton* btnSetID = nullptr;
    QLineEdit* edSetID = nullptr;
    QPushButton* btnGetID = nullptr;
    QPushButton* btnGetVersion = nullptr;
    QPushButton* btnWarmStart = nullptr;
    QPushButton* btnInitialPassword = nullptr;
    QPushButton* btnNetInitial = nullptr;
    QPushButton* btnNetSave2 = nullptr;
    QPushButton* btnNetFactory2 = nullptr;
    QPushButton* btnMemory = nullptr;    // hidden: runs only inside the identification
    QPushButton* btnInitial = nullptr;   // hidden: runs only after a confirmation

    // Sync Device group: the device clock.
    QLabel* lblDeviceClock = nullptr;
    QLineEdit* edGetClock = nullptr;
    QPushButton* btnGetClock = nullptr;
    QPushButton* btnSetClock = nullptr;

    // Confirmation of the initialise.
    QFrame* pnlInitPassword = nullptr;
    QLineEdit* edtInitPassword = nullptr;
    QLabel* pnlReturn = nullptr;
    QPushButton* SpeedButton8 = nullptr;
    QPushButton* SpeedButton10 = nullptr;

    // Confirmation of the device's web page.
    QFrame* pnlWebSetting = nullptr;
    QLineEdit* edtWebSettingPassword = nullptr;
    QLabel* pnlWebPassword = nullptr;
    QPushButton* SpeedButton11 = nullptr;
    QPushButton* SpeedButton12 = nullptr;

    // TCP page: the web page button and the note with the web login.
    QPushButton* btnWebConfig = nullptr;
    QPushButton* btnWebConfigGo = nullptr;   // hidden: runs only after a confirmation
    QPlainTextEdit* moNote = nullptr;

    // Identification.
    void btnGetSNClick();
    // Empties the identity panels, the device name and the device clock: the
    // link to the device they describe went away.
    void ClearIdentity();
    void IdentifyDevice();
    void btnGetVersionClick();
    void btnMemoryClick();
    // What follows an identification (the device's stored name and its
    // registration), set by the window: it needs the database, which the
    // identification does not know. Runs after the identity and memory
    // panels are filled, whatever the identification's outcome.
    std::function<void()> DeviceIdentified;

    // Model profile.
    void ResetDeviceUI(int selectCommon);
    void ApplyModelProfile(quint16 modelCode);

    // Common commands.
    void btnSetIDClick();
    void btnGetIDClick();
    void btnWarmStartClick();
    void btnInitialClick();
    void btnNetInitialClick();
    void btnNetFactoryClick();
    void btnNetSaveClick();
    void btnGetClockClick();
    void btnSetClockClick();
    void DeviceActionCommand(quint8 subCode, int timeoutMs);

    // Confirmed actions.
    void btnInitialPasswordClick();
    void SpeedButton8Click();
    void SpeedButton10Click();
    void btnWebConfigClick();
    void SpeedButton11Click();
    void SpeedButton12Click();
    void btnWebConfigGoClick();

    // The device command buttons: enabled while a link is open.
    void SetDeviceCommandButtonsEnabled(bool enabled);

private:
    TfrmModule* w_;
    void BuildConfirmPanels(QWidget* client);
    void ShowDeviceClockReply();
    void ShowDeviceIdReply();
    // A confirmation panel's OK: true when the typed text matches the serial
    // number shown; otherwise the panel says so and stays open.
    bool ConfirmSerialTyped(QFrame* panel, QLineEdit* edit, QLabel* message);
};
