// Included inside the declaration of TfrmModule: the card-holder database
// (connections, settings, schema upgrade, query support and the card-holder
// area with its panels and grids). Defined in db/.
public:
    // The working connection, the upgrade's source connection and the
    // queries, all on the working connection.
    TConnection* adoConn = nullptr;
    TConnection* adcMain = nullptr;
    TDataSet* adoSource = nullptr;
    TDataSet* adoDept = nullptr;
    TDataSet* adoSearch = nullptr;
    TDataSet* adoCardHolder = nullptr;
    TDataSet* adoAutoAdd = nullptr;
    TDataSet* adoHolder = nullptr;
    TDataSet* adoCard = nullptr;
    TDataSet* adoFingerData = nullptr;
    TDataSet* adoIOShow = nullptr;
    TDataSet* adoGetCards = nullptr;
    TDataSet* adoTemp = nullptr;
    TDataSet* adoDB = nullptr;
    // What the grids show.
    class TDataSource* dasCardHolder = nullptr;
    class TDataSource* dasAutoAdd = nullptr;
    class TDataSource* dasHolder = nullptr;
    class TDataSource* dasCard = nullptr;
    class TDataSource* dasFingerData = nullptr;
    class TDataSource* dasIO = nullptr;
    class TDataSource* dasGetCards = nullptr;

    // Database texts. DBConnectionString names the working connection's
    // target for the user; it never holds the password.
    QString DBConnectionString;
    QString SQLLoginID;
    QString SQLLoginPassword;
    QString SQLServerAddress;
    QString SQLDatabaseName;
    QString DBFolder;
    // 0 integrated login (the logged-in user), 1 login with ID and password.
    int SQLLoginMode = 0;

    // The database label: which database is in use.
    QLabel* labDB = nullptr;
    // Department numbers parallel to the department lists; made by the show steps.
    std::unique_ptr<QStringList> DeptNoList;

    // SOFTDB tab.
    QLabel* lblSQLIP = nullptr;
    QLineEdit* edSQLIP = nullptr;
    QLabel* lblSQLID = nullptr;
    QLineEdit* edSQLID = nullptr;
    QLabel* lblSQLPassword = nullptr;
    QLineEdit* edSQLPassword = nullptr;
    QLabel* lblSQLDatabase = nullptr;
    QLineEdit* edSQLDatabase = nullptr;
    QCheckBox* chkDefaultDB = nullptr;
    QCheckBox* chkWinSec = nullptr;
    QPushButton* btnTestMSSQL = nullptr;
    QPushButton* btnSaveDBSetting = nullptr;

    // The card-holder area: four panels of grbCardHolder (the fifth, pnlIR,
    // is the touch-sensor one) and the buttons that switch between them.
    QFrame* pnlAutoAddCard = nullptr;
    QFrame* pnlCardView = nullptr;
    QFrame* pnlAdd = nullptr;
    QFrame* pnlFingerData = nullptr;
    QPushButton* btnAutoAdd = nullptr;
    QPushButton* btnCardView = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnFingerData = nullptr;

    // "Auto Add Card" panel: the card slots and the card import.
    QTableView* dbgAutoAddCard = nullptr;
    QPushButton* btnAllCardData = nullptr;
    QPushButton* btnUnusedCard = nullptr;
    QPushButton* btnUsedCard = nullptr;
    QPushButton* btnAutoGetCard = nullptr;
    QLabel* labCardRange = nullptr;
    QLineEdit* edtCS = nullptr;
    QLineEdit* edtCE = nullptr;
    QPushButton* btnImportCard = nullptr;
    QProgressBar* prgAutoAdd = nullptr;
    QLabel* labDuplicated = nullptr;

    // Holder-card view panel: filters, sending, clearing, return and export.
    QLabel* labCardDept = nullptr;
    QComboBox* cmbCardDept = nullptr;
    QLabel* labCardHolder = nullptr;
    QComboBox* cmbCardHolder = nullptr;
    QTableView* dbgShow = nullptr;
    QPushButton* btnHolderCard = nullptr;
    QPushButton* btnSendCardData = nullptr;
    QCheckBox* chkClearFirst = nullptr;
    QLabel* labSendCardTimer = nullptr;
    QLineEdit* edtSendCardTimer = nullptr;
    QLabel* labPercent = nullptr;
    QProgressBar* prbSendCard = nullptr;
    QPushButton* btnClearAllCard = nullptr;
    QPushButton* btnReturnCard = nullptr;
    QPushButton* btnActiveExport = nullptr;
    QPushButton* btnUpdateCardFlag = nullptr;
    QLabel* labCardNum = nullptr;
    QFrame* pnlExportCard = nullptr;
    QPushButton* btnExitPnl = nullptr;
    QLabel* labExportCardRange = nullptr;
    QLineEdit* edCardNoS = nullptr;
    QLineEdit* edCardNoE = nullptr;
    QPushButton* btnExportCard = nullptr;
    QPushButton* btnExportCard1 = nullptr;

    // Holder panel: holders, departments and card assignment.
    QLineEdit* edtKeyWord = nullptr;
    QPushButton* btnHolderSearch = nullptr;
    QTableView* dbgHolder = nullptr;
    QLabel* labAddHolderNo = nullptr;
    QLineEdit* edtHolderNo = nullptr;
    QLabel* labAddHolderName = nullptr;
    QLineEdit* edtHolderName = nullptr;
    QLabel* labDept = nullptr;
    QComboBox* cmbDept = nullptr;
    QPushButton* btnDept = nullptr;
    QPushButton* btnAddHolder = nullptr;
    QPushButton* btnAddHolderConfirm = nullptr;
    QPushButton* SpeedButton6 = nullptr;
    QPushButton* btnEditHolder = nullptr;
    QPushButton* btnEditHolderConfirm = nullptr;
    QPushButton* SpeedButton14 = nullptr;
    QPushButton* btnDelHolder = nullptr;
    QTableView* dbgGetCards = nullptr;
    QLabel* labAddCardID = nullptr;
    QLineEdit* edtAddCardID = nullptr;
    QPushButton* btnGetCard = nullptr;
    QPushButton* btnAddCard = nullptr;
    QPushButton* btnDelCard = nullptr;
    QTableView* dbgCard = nullptr;
    QFrame* pnlDeptAdd = nullptr;
    QLabel* labAddDept = nullptr;
    QLineEdit* edtDeptName = nullptr;
    QPushButton* btnDeptAdd = nullptr;
    QLabel* labEraseDept = nullptr;
    QComboBox* cmbDeptDel = nullptr;
    QPushButton* btnDeptDel = nullptr;
    QPushButton* SpeedButton1 = nullptr;

    // Fingerprint panel.
    QLabel* labFingerprintDept = nullptr;
    QComboBox* cmbFingerDept = nullptr;
    QLabel* labFingerprintHolder = nullptr;
    QComboBox* cmbFingerHolder = nullptr;
    QTableView* dbgFingerData = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnCancelAll = nullptr;
    QLabel* labFingerprintRange = nullptr;
    QLineEdit* edtFstart = nullptr;
    QLineEdit* edtFend = nullptr;
    QLabel* labFingerTimer = nullptr;
    QLineEdit* edtFingerTimer = nullptr;
    QProgressBar* prbFingerCount = nullptr;
    QPushButton* btnTemplateToDB = nullptr;
    QPushButton* btnDBtoDevice = nullptr;
    QPushButton* btnDelFingerData = nullptr;
    QPushButton* btnDelFingerDataDB = nullptr;
    QPushButton* btnDelAllFinger = nullptr;
    QPushButton* btnDelAllFingerDB = nullptr;
    QPushButton* btnClearTable = nullptr;

    // The fingerprint group's card editors (left part of gbFingerprint).
    QLabel* lblFingerNo = nullptr;
    QLabel* lblFingerUID = nullptr;
    QLineEdit* edFingerUID = nullptr;
    QLabel* labHolderName = nullptr;
    QPushButton* btnAddFinger = nullptr;
    QPushButton* btnSetFingerID = nullptr;
    QCheckBox* chkPersist = nullptr;
    QPushButton* btnCardAddDay = nullptr;
    QPushButton* btnUpdateOne = nullptr;
    QPushButton* btnUpdateAll = nullptr;

    // The show steps' database part: reads the database settings into the
    // SOFTDB tab, opens the working database and brings it up to date.
    // Returns false when the remaining show steps must not run.
    void ReadDatabaseSettings();
    bool OpenWorkingDatabase();
    void CloseWorkingDatabase();

    // Database settings and connections.
    void btnTestMSSQLClick();
    void ReopenDatabase();
    void chkWinSecClick();
    void btnSaveDBSettingClick();

    // Card slots, the holder-card view and the department lists.
    void btnAutoAddClick();
    void btnHolderCardClick();
    void btnUpdateCardFlagClick();
    void RefillDepartmentLists();
    void dbgAutoAddCardCellClick();
    void dbgShowCellClick();

    // Shows the current row of a card query (CardID, HolderName,
    // EffectiveDate, ExpireDate) in the card editors; with writeEndText the
    // validity end also goes into edCardAddEnd.
    void ShowCardRow(TDataSet* dataSet, bool writeEndText, bool trimCardId);

private:
    void BuildDatabaseArea();
    void BuildSoftDbTab();
    void BuildCardHolderPanels();
    void BuildAutoAddPanel();
    void BuildCardViewPanel();
    void BuildHolderPanel();
    void BuildFingerDataPanel();
    void BuildFingerprintEditors();
    void BuildQueries();
    // One wheel step over a grid moves its query one row, then refreshes
    // the editors that show that grid's current row.
    void InstallGridWheelHooks();
    void RefreshHolderRow();
    // The panel switch of the card-holder area: the group takes the
    // button's caption, panel shows at (5, top, 933, 220), the others hide.
    void ShowCardHolderPanel(QPushButton* button, QWidget* panel, int top);
    // Creates a missing server database (a plain name only); errors ignored.
    void CreateServerDatabase();
