// Included inside the declaration of TfrmModule: fingerprint and log database,
// the realtime polling switch and device registration. Defined in db/logs/.
public:
    QTimer* tmChkLogC = nullptr;
    TShape* shpGreen = nullptr;
    QPushButton* btnShowIO = nullptr;
    QPushButton* btnHideIO = nullptr;

    void btnHideIOClick();
    void btnRealTimeOffClick();
    void btnUpdateDoorNameClick();
    void tmChkLogCTimer();

private:
    void BuildLogArea();
