// Included inside the declaration of TfrmModule: the card-holder database
// (connections, settings, schema upgrade, card-holder area). Defined in db/.
public:
    QLabel* labDB = nullptr;
    // Department numbers parallel to the department lists; made by the show steps.
    std::unique_ptr<QStringList> DeptNoList;

    // The show steps' database part: reads the database settings into the
    // SOFTDB tab, opens the working database and brings it up to date.
    // Returns false when the remaining show steps must not run.
    void ReadDatabaseSettings();
    bool OpenWorkingDatabase();
    void btnAutoAddClick();
    void btnUpdateCardFlagClick();
    void RefillDepartmentLists();
    void CloseWorkingDatabase();

private:
    void BuildDatabaseArea();
