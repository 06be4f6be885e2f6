#pragma once
// The working database's side of the window, made once before any panel: the
// working connection and the upgrade's source connection, the queries and the
// data sources that the panels' grids show, the department numbers, and the
// SOFTDB tab with the database settings, the connection test and the database
// label. The panels reach the database through these components and the
// functions of db/repo/.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TConnection;
class TDataSet;
class TDataSource;
class TfrmModule;

class TDbModule : public QObject {
public:
    explicit TDbModule(TfrmModule* window);
    ~TDbModule() override;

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
    // What the grids show; each panel binds its grid to its source.
    TDataSource* dasCardHolder = nullptr;
    TDataSource* dasAutoAdd = nullptr;
    TDataSource* dasHolder = nullptr;
    TDataSource* dasCard = nullptr;
    TDataSource* dasFingerData = nullptr;
    TDataSource* dasIO = nullptr;
    TDataSource* dasGetCards = nullptr;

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

    // SOFTDB tab: the third page of the port pages.
    QWidget* tsSOFTDB = nullptr;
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

private:
    void BuildQueries();
    void BuildSoftDbTab();
    // Creates a missing server database (a plain name only); errors ignored.
    void CreateServerDatabase();
    // Claims the local database file for this instance with a lock file
    // beside it. False when another running instance holds it (its process
    // id in *holder); true when this one holds it or the folder takes no
    // lock file.
    bool HoldLocalDatabase(const QString& path, qint64* holder);

    TfrmModule* w_;
    std::unique_ptr<QLockFile> localLock_;   // held while the program runs
};
