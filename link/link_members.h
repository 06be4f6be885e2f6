// Included inside the declaration of TfrmModule: the device link's part of the
// window (frame options, request/response fields, the command executor and
// the outcome report, the busy check). Defined in link/; the port pages are
// a class of their own (link/port_pages.h).
public:
    // The common Stop button's panel (hidden).
    QFrame* pnStop = nullptr;
    QPushButton* btnStop = nullptr;

    // Frame options (on the hidden pnFlags): they keep their form state.
    QCheckBox* chkResponse = nullptr;
    QCheckBox* chkDeviceID = nullptr;
    QLineEdit* edDeviceID = nullptr;
    QCheckBox* chkSN = nullptr;
    QLineEdit* edSN = nullptr;
    QCheckBox* chkPIN = nullptr;
    QLineEdit* edPIN = nullptr;
    QCheckBox* chkCRC = nullptr;
    QCheckBox* chkAES = nullptr;

    // Request and response fields (on the hidden pnResp) and the card-message mirror.
    QLineEdit* edRequest = nullptr;
    QLineEdit* edResponse = nullptr;
    QLineEdit* edCardMsg = nullptr;

    QTimer* tmrMsgClear = nullptr;

    // The device link: the open port, the exchange of one command, the reply
    // of the last command and the busy state. Owned by the window.
    delk::DeviceLink* Link = nullptr;

    // One device command through the link (see delk::DeviceLink::SendCommand).
    quint8 SendCommand(quint16 command, const quint8* data, int length, int timeoutMs = 0);
    quint8 SendCommand(quint16 command, const QByteArray& data, int timeoutMs = 0);
    void ShowResult(int ok);
    void ShowMessageText(int ok, const QString& text);
    void tmrMsgClearTimer();

    // The one busy check: true while a command waits or a long task runs.
    // Port open and close, the language switch, exit and device command
    // buttons are then put off until the link is idle (PutOffWhileBusy);
    // timers skip.
    bool RefuseWhileBusy() const;
    // Connects a device command button: its handler runs guarded, and a
    // click while the link is busy runs once the link is idle.
    void OnDeviceCommand(QAbstractButton* button, std::function<void()> handler);

private:
    // The hidden Stop panel, frame options, request and response fields.
    void BuildLinkControls();
    // Gives the link what it shows in the window (request and response
    // fields, progress bar, disabled pages while a command waits).
    void ConnectLinkView();
    // What the request and response fields get when the long task ends.
    QByteArray lastRequest_;
    QByteArray lastResponse_;
    QString lastResponseNote_;
    bool requestPending_ = false;
    bool responsePending_ = false;
    // A wait of a long task showed the progress bar; it is hidden at the end.
    bool waitBarPending_ = false;
