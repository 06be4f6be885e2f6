// Included inside the declaration of TfrmModule: the device link's part of the
// window (port pages, frame options, request/response fields, the command
// executor and the outcome report, the device search). Defined in link/.
public:
    // Serial page.
    QLabel* lblComPort = nullptr;
    QComboBox* cmbComPort = nullptr;
    QLabel* lblComSpeed = nullptr;
    QComboBox* cmbComBaud = nullptr;
    QComboBox* cmbComParity = nullptr;
    QComboBox* cmbComData = nullptr;
    QComboBox* cmbComStop = nullptr;
    QPushButton* btn19200 = nullptr;
    QPushButton* btn115200 = nullptr;
    QPushButton* btnComOpen = nullptr;
    QPushButton* btnCloseCOM = nullptr;

    // TCP page.
    QLabel* lblTcpServerIP = nullptr;
    QComboBox* cmbTcpServerIP = nullptr;
    QLabel* lblTcpServerPort = nullptr;
    QLineEdit* edTcpServerPort = nullptr;
    QPushButton* btnTcpServerConnect = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnSearch = nullptr;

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
    QTimer* tmeSearch = nullptr;

    // The device link: the open port, the exchange of one command, the reply
    // of the last command and the busy state. Owned by the window.
    delk::DeviceLink* Link = nullptr;

    // Device search.
    QStringList SearchIPList;
    QUdpSocket* SearchServer = nullptr;

    quint8 OpenPort();
    void ClosePort();
    // What follows the link opening and closing (the log group's and the
    // identity group's part), set by the window so that the port pages need
    // not know them: LinkStateChanged when OpenPort succeeded (true) and as
    // ClosePort starts (false), before the port page changes; LinkOpened
    // after every attempt to open, and it runs the first commands;
    // TcpLinkClosing before the TCP link closes, with the server address as
    // typed; LinkClosed after either link closed.
    std::function<void(bool open)> LinkStateChanged;
    std::function<void()> LinkOpened;
    std::function<void(const QString& address)> TcpLinkClosing;
    std::function<void()> LinkClosed;
    void btnComOpenClick();
    void btnTcpServerConnectClick();
    void btnCloseCOMClick();
    void btnCloseClick();
    void btn19200Click();
    void btn115200Click();

    // One device command through the link (see delk::DeviceLink::SendCommand).
    quint8 SendCommand(quint16 command, const quint8* data, int length, int timeoutMs = 0);
    quint8 SendCommand(quint16 command, const QByteArray& data, int timeoutMs = 0);
    void ShowResult(int ok);
    void ShowMessageText(int ok, const QString& text);
    void tmrMsgClearTimer();

    void btnSearchClick();
    void tmeSearchTimer();
    void SearchUDPRead();

    // The one busy check: true while a command waits or a long task runs.
    // Port open and close, the language switch, exit and window close are
    // then refused, device command buttons do nothing and timers skip.
    bool RefuseWhileBusy() const;
    // Connects a device command button: its handler runs guarded, and a
    // click while the link is busy does nothing.
    void OnDeviceCommand(QAbstractButton* button, std::function<void()> handler);

private:
    void BuildPortPages();
    // Gives the link what it shows in the window (request and response
    // fields, progress bar, disabled pages while a command waits).
    void ConnectLinkView();
    QList<QWidget*> PortControls() const;
