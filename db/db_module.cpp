// The working database's components and the SOFTDB tab's controls.
#include "db/db_module.h"

#include "app/module.h"
#include "db/data_source.h"
#include "db/layout.h"
#include "db/panels/card_view_panel.h"
#include "db/repo/io_log.h"
#include "db/working_db.h"
#include "link/port_pages.h"
#include "platform/error_display.h"

#include <QGroupBox>
#include <QLockFile>

using namespace delk;

TDbModule::TDbModule(TfrmModule* window) : QObject(window), w_(window)
{
    setObjectName(QStringLiteral("dbModule"));
    BuildQueries();
    BuildSoftDbTab();
}

TDbModule::~TDbModule() = default;

void TDbModule::BuildQueries()
{
    adoConn = new TConnection("adoConn", this);
    adcMain = new TConnection("adcMain", this);
    auto query = [this](const char* name) { return new TDataSet(adoConn, name, this); };
    adoSource = query("adoSource");
    adoDept = query("adoDept");
    adoSearch = query("adoSearch");
    adoCardHolder = query("adoCardHolder");
    adoAutoAdd = query("adoAutoAdd");
    adoHolder = query("adoHolder");
    adoCard = query("adoCard");
    adoFingerData = query("adoFingerData");
    adoIOShow = query("adoIOShow");
    // The I/O monitor reads the events it shows, a page at a time as its grid
    // scrolls: after a download of tens of thousands of events it neither
    // holds them all nor stops the window to read them.
    adoIOShow->SetPageRows(repo::IoMonitorPageRows);
    adoGetCards = query("adoGetCards");
    adoTemp = query("adoTemp");
    adoDB = query("adoDB");

    auto source = [this](TDataSet* ds, const QStringList& fields) { return new TDataSource(ds, fields, this); };
    const QColor yellow = BgrColor(ClYellow);
    // The holder-card view shows its six columns; a department filter's
    // query adds DepartmentNo to filter by, which is not shown.
    dasCardHolder = source(adoCardHolder, {QStringLiteral("CardNo"), QStringLiteral("CardID"), QStringLiteral("HolderNo"),
                                           QStringLiteral("HolderName"), QStringLiteral("EffectiveDate"),
                                           QStringLiteral("ExpireDate")});
    dasAutoAdd = source(adoAutoAdd, {QStringLiteral("CardNo"), QStringLiteral("CardID"), QStringLiteral("HolderNo"),
                                     QStringLiteral("HolderName")});
    dasAutoAdd->SetColumnColor(1, yellow);
    dasAutoAdd->SetColumnColor(3, yellow);
    dasAutoAdd->SetColumnWidths({70, 150, 110, 190});
    dasCardHolder->SetColumnWidths({60, 150, 100, 120});
    dasHolder = source(adoHolder, {QStringLiteral("HolderNo"), QStringLiteral("HolderName")});
    dasHolder->SetColumnWidths({80, 150});
    dasCard = source(adoCard, {QStringLiteral("CardNo"), QStringLiteral("CardID")});
    dasCard->SetColumnWidths({70, 180});
    dasGetCards = source(adoGetCards, {QStringLiteral("CardNo"), QStringLiteral("CardID")});
    dasGetCards->SetColumnWidths({50, 115});
    dasFingerData = source(adoFingerData, {QStringLiteral("HolderNo"), QStringLiteral("Selected"), QStringLiteral("Finished"),
                                           QStringLiteral("HolderName"), QStringLiteral("FingerNo"), QStringLiteral("CardID")});
    dasFingerData->SetColumnWidths({61, 35, 45, 114, 68, 165});
    // The tick and cross pictures (26 pixels, db/fingerprints/finger_data_panel.cpp)
    // stand over the middle of the Selected and Finished cells.
    dasFingerData->SetColumnPicture(1, 26);
    dasFingerData->SetColumnPicture(2, 26);
    const QColor skyBlue = BgrColor(ClSkyBlue);
    dasFingerData->SetColumnColor(3, skyBlue);
    dasFingerData->SetColumnColor(5, skyBlue);
    dasIO = source(adoIOShow, {QStringLiteral("DeviceNo"), QStringLiteral("DeviceName"), QStringLiteral("DoorNo"),
                               QStringLiteral("CardNo"), QStringLiteral("HolderNo"), QStringLiteral("HolderName"),
                               QStringLiteral("IODate"), QStringLiteral("IOTime"), QStringLiteral("IOStatus")});
    dasIO->SetColumnWidths({64, 93, 76, 58, 122, 88, 151, 120, 110});
    // DeviceName, CardNo, HolderName and IOTime on money green; the status words centred.
    const QColor moneyGreen = BgrColor(ClMoneyGreen);
    for (int column : {1, 3, 5, 7}) dasIO->SetColumnColor(column, moneyGreen);
    dasIO->SetColumnAlignment(8, Qt::AlignCenter);
}

void TDbModule::BuildSoftDbTab()
{
    tsSOFTDB = new QWidget;
    tsSOFTDB->setObjectName(QStringLiteral("tsSOFTDB"));
    w_->pcPort->addTab(tsSOFTDB, QStringLiteral("SOFTDB"));
    QWidget* tab = tsSOFTDB;
    lblSQLIP = MakeLabel(tab, "lblSQLIP", "SQL Server IP:", 6, 10, 96);
    edSQLIP = MakeEdit(tab, "edSQLIP", "", 80, 104, 8, 128);
    lblSQLID = MakeLabel(tab, "lblSQLID", "Login ID:", 6, 38, 96);
    edSQLID = MakeEdit(tab, "edSQLID", "", 40, 104, 36, 128);
    lblSQLPassword = MakeLabel(tab, "lblSQLPassword", "Password:", 6, 66, 96);
    edSQLPassword = MakeEdit(tab, "edSQLPassword", "", 40, 104, 64, 128);
    edSQLPassword->setEchoMode(QLineEdit::Password);
    lblSQLDatabase = MakeLabel(tab, "lblSQLDatabase", "SQL Database:", 6, 94, 96);
    edSQLDatabase = MakeEdit(tab, "edSQLDatabase", "", 40, 104, 92, 128);
    chkDefaultDB = MakeCheck(tab, "chkDefaultDB", QStringLiteral("Set as Default DB"), 238, 8, 272, 22);
    chkWinSec = MakeCheck(tab, "chkWinSec", QStringLiteral("Use Windows NT Integrated Security"), 238, 34, 272, 22);
    chkWinSec->setChecked(true);
    btnTestMSSQL = MakeButton(tab, "btnTestMSSQL", "Connection Test", 238, 64, 160);
    btnSaveDBSetting = MakeButton(tab, "btnSaveDBSetting", "Save DB Setting", 238, 98, 160);
    // Integrated login is on in the form: the login edits wait for a SQL login.
    edSQLID->setEnabled(false);
    edSQLPassword->setEnabled(false);

    // Which database is in use, under the clocks of the top panel.
    labDB = MakeLabel(w_->grbSycDevice, "labDB", "", 10, 140, 280);

    connect(chkWinSec, &QCheckBox::toggled, this, [this] { RunGuarded([this] { chkWinSecClick(); }); });
    // A new connection is brought up to date as at start before it is used.
    OnClick(btnTestMSSQL, [this] {
        btnTestMSSQLClick();
        if (adoConn->IsSetUp() && BringWorkingDatabaseUpToDate(*w_)) w_->pnlCardView->btnHolderCardClick();
    });
    OnClick(btnSaveDBSetting, [this] { btnSaveDBSettingClick(); });
}
