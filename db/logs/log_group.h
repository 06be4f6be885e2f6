#pragma once
// The log group (gbLog): the realtime polling timer with its lamp, the I/O
// monitor's show and hide buttons, the log download and the log exports; and
// the registration of the linked device in the database (its Save button
// stands beside the device name in the COMMON group).
#include <QGroupBox>

#include <array>

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class TShape;
class TfrmModule;
class LogHandlers;
class TLogPage;

class TLogGroup : public QGroupBox {
public:
    TLogGroup(TfrmModule* window, QWidget* parent);

    // Realtime polling: ticks until the next download, and whether the tick
    // may start it.
    int RealtimeCountdown = 0;
    quint8 PollReady = 0;
    // The monitor was opened with Show I/O View (and not hidden since): the
    // realtime check then keeps polling. A download shows the monitor too,
    // with the buttons saying so, but polls on only for one more check.
    bool monitorPolling = false;
    // The registered number of the linked device.
    int CurrentDeviceNo = 0;

    QTimer* tmChkLogC = nullptr;
    TShape* shpGreen = nullptr;
    QLabel* labDO = nullptr;
    QPushButton* btnShowIO = nullptr;
    QPushButton* btnHideIO = nullptr;
    QPushButton* btnHide = nullptr;
    QPushButton* btnRealTimeOn = nullptr;
    QPushButton* btnRealTimeOff = nullptr;
    QPushButton* btnDownloadLog = nullptr;
    QProgressBar* prgLog = nullptr;

    // Log exports.
    QRadioButton* rabByIndex = nullptr;
    QRadioButton* rabByDate = nullptr;
    QLineEdit* edLogGetIndexS = nullptr;
    QLineEdit* edLogGetIndexE = nullptr;
    QDateEdit* dtExportFrom = nullptr;
    QDateEdit* dtExportTo = nullptr;
    QPushButton* brnSaveLog = nullptr;
    QPushButton* btnExportLog = nullptr;
    // The month buttons btn1 to btn12 beside the date range.
    std::array<QPushButton*, 12> btnMonth{};
    // The device log exports, the lone record read, the NVTC switches and the
    // log total: kept, never shown.
    QPushButton* btnExportLog2 = nullptr;
    QPushButton* brnSaveLog1 = nullptr;
    QPushButton* SpeedButton7 = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QPushButton* SpeedButton5 = nullptr;
    QPushButton* btnGetLogTotal = nullptr;

    // The LOG page on the hidden command pages; the window makes it once
    // pcCommand stands.
    TLogPage* tsLog = nullptr;

    // The log download, the I/O monitor and the log exports (db/logs/log_handlers.h).
    LogHandlers* logHandlers = nullptr;

    void btnRealTimeOnClick();
    void btnRealTimeOffClick();
    void btnHideIOClick();
    void tmChkLogCTimer();
    // The TCP link to address (as typed) is about to close: the device's log
    // position is kept under the address's key, and a shown I/O monitor is
    // hidden. The window calls it from the port pages.
    void TcpLinkClosing(const QString& address);
    // Registers the linked device, its endpoint and its door; sets
    // CurrentDeviceNo. Does nothing without a database or a device ID. The
    // Save button beside the name in the COMMON group runs it.
    void btnUpdateDoorNameClick();
    // After an identification: the device's stored name into the name edit,
    // then the device registered as btnUpdateDoorNameClick does.
    void DeviceIdentified();

private:
    void LookUpDeviceName();

    TfrmModule* w_;
};
