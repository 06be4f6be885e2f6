// Included inside the declaration of TfrmModule: the application shell's part
// of the window (menus, containers of the client area, clock, languages,
// start-up and show steps). Defined in app/.
public:
    // Menus.
    QMenu* mnuFile = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuLanguage = nullptr;
    QAction* mnuEnglish = nullptr;
    QAction* mnuSimplified = nullptr;
    QAction* mnuTraditional = nullptr;
    QAction* mnuAbout = nullptr;

    // Containers of the client area, top to bottom.
    QFrame* pnlTop = nullptr;
    TPortPages* pcPort = nullptr;   // made after the shell
    QGroupBox* grbSycDevice = nullptr;
    QLineEdit* edClock = nullptr;
    QPushButton* btnExit = nullptr;
    TIdentityGroup* gbCommon = nullptr;   // made after the port pages
    QGroupBox* grbCardHolder = nullptr;
    TFingerprintGroup* gbFingerprint = nullptr;
    TLogGroup* gbLog = nullptr;
    QFrame* pnMessage = nullptr;
    QLineEdit* edStatus = nullptr;
    QLineEdit* edMessage = nullptr;
    QProgressBar* pbMain = nullptr;

    // Containers that exist but are never shown: they only hold values.
    QTabWidget* pcCommand = nullptr;
    QGroupBox* grbNVTC = nullptr;
    QFrame* pnFlags = nullptr;
    QFrame* pnResp = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnAdv = nullptr;

    QTimer* tmrClock = nullptr;

    // Start, show and stop.
    void FormCreate();
    void FormShow();
    void FormClose();
    void mnuExitClick();
    void btnExitClick();
    // Exit (or closing the window) asked for while one command waits for its
    // reply or a long task runs that the user cannot stop (the start-up
    // steps, a connect, the realtime download): done once the work has ended,
    // not dropped. During a run over device numbers closing asks whether to
    // stop it instead. True when it was put off.
    bool ExitAfterWait(std::function<void()> exit);
    // A press that cannot act while the link is busy (a command waits, a long
    // task runs) is carried out once the link is idle, never dropped: press
    // runs then, guarded. A second press of the same control (key) while the
    // first waits is the same press. False when the link is idle: the caller
    // acts at once.
    bool PutOffWhileBusy(const void* key, std::function<void()> press);
    void mnuAboutClick();
    void tmrClockTimer();

    // Languages.
    void mnuEnglishClick();
    void mnuSimplifiedClick();
    void mnuTraditionalClick();
    void ApplyLanguageFont(QWidget* control);
    void ApplyCaptionTable();
    // Exactly one language item ticked: the one in force.
    void SyncLanguageTicks();

    // Stored settings.
    void SavePortSettings();
    void SaveLanguageFlag();
    // LanguageFlag and LanguageIndex as stored; English when nothing is.
    void ReadStoredLanguage();

private:
    bool shownOnce_ = false;
    // The presses put off until the link is idle, by control.
    QSet<const void*> putOff_;
    // The language chosen last while the switch was put off.
    quint32 pendingLanguage_ = 0;
    QString pendingLanguageFlag_;
    void BuildShell();
    // The system's serial ports, looked up on a thread of their own while
    // the window is being made (the lookup walks every device of the system).
    std::future<QStringList> serialPorts_;
    void SwitchLanguage(quint32 index, const QString& flag);
