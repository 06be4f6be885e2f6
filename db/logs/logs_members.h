// Included inside the declaration of TfrmModule: fingerprint and log database,
// the realtime polling switch and device registration. Defined in db/logs/.
public:
    // Realtime polling: ticks until the next download, and whether the tick
    // may start it.
    int RealtimeCountdown = 0;
    quint8 PollReady = 0;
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

    // The I/O monitor over the lower part of the window.
    QFrame* pnlIOMonitor = nullptr;
    QTableView* dbgIOMonitor = nullptr;
    QPushButton* btnFlashIOData = nullptr;

    // Registration of the linked device beside its name in the COMMON group.
    QPushButton* btnUpdateDoorName = nullptr;

    // The log download, the I/O monitor and the log exports (db/logs/log_handlers.h).
    class LogHandlers* logHandlers = nullptr;

    void btnRealTimeOnClick();
    void btnRealTimeOffClick();
    void btnHideIOClick();
    void btnUpdateDoorNameClick();
    void tmChkLogCTimer();

private:
    void BuildLogArea();
