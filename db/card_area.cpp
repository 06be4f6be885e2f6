// The card-holder database's part of the window: the SOFTDB tab, the panels
// of the card-holder area with their grids, the card editors of the
// fingerprint group, the connection and query components, and the grids'
// wheel hooks.
#include "app/module.h"
#include "db/working_db.h"
#include "db/dataset.h"
#include "db/grid_wheel.h"
#include "db/layout.h"
#include "db/query_support.h"
#include "db/repo/cards.h"
#include "db/schema.h"
#include "platform/errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QProgressBar>
#include <QTabWidget>
#include <tuple>

using namespace delk;

namespace {

// The editable flag is set inside the callback, so it takes effect only when FindOrMake calls it.
// With true the user may type text that is not in the list; with false the box accepts only its
// own items and shows nothing at index -1.
QComboBox* Combo(QWidget* parent, const char* name, int left, int top, int width, bool editable)
{
    return FindOrMake(parent, name, [&] {
        auto* c = Make<QComboBox>(parent, name, left, top, width, 24);
        c->setEditable(editable);
        return c;
    });
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption, int left, int top, int width, bool checked)
{
    // The caption is read as Latin-1, so a UTF-8 literal with characters outside ASCII would show
    // wrongly. The starting state is set before a caller can connect to the box, so setting it
    // runs no handler of theirs.
    return FindOrMake(parent, name, [&] {
        QCheckBox* c = MakeCheck(parent, name, QString::fromLatin1(caption), left, top, width, 22);
        c->setChecked(checked);
        return c;
    });
}

// The range of 0 to 100 is only the starting one. QProgressBar ignores a value outside its range,
// so code that counts items past 100 has to set a larger maximum first.
QProgressBar* Progress(QWidget* parent, const char* name, int left, int top, int width)
{
    return FindOrMake(parent, name, [&] {
        auto* p = Make<QProgressBar>(parent, name, left, top, width, 16);
        p->setRange(0, 100);
        p->setValue(0);
        p->setTextVisible(false);
        return p;
    });
}

// The department and holder filters above a panel's grid.
std::tuple<QLabel*, QComboBox*, QLabel*, QComboBox*> Filters(QWidget* parent, const char* deptLabel, const char* dept,
                                                             const char* holderLabel, const char* holder, int deptWidth)
{
    // The department box starts at 60 and the holder label follows 10 pixels after its end. With
    // deptWidth 180 the box ends at 240, the label starts at 250 and the holder box covers 310 to
    // 510.
    const int holderLeft = 70 + deptWidth;
    // The order must match the std::tie of the callers. Two labels and two combo boxes have the
    // same types, so a swapped pair would still compile and put the filters in the wrong members.
    // The braces also fix the order of evaluation, left to right.
    return {Label(parent, deptLabel, "Dept.:", 5, 8, 50), Combo(parent, dept, 60, 5, deptWidth, true),
            Label(parent, holderLabel, "Holder:", holderLeft, 8, 55), Combo(parent, holder, holderLeft + 60, 5, 200, true)};
}

} // namespace

// The order matters. BuildQueries binds its sources to grids that BuildCardHolderPanels makes, and
// InstallGridWheelHooks needs both the grids and the data sets. Handlers wired in the earlier
// steps capture only the window and read its members when they run, so they may name adoConn
// before BuildQueries has made it.
void TfrmModule::BuildDatabaseArea()
{
    BuildSoftDbTab();
    BuildCardHolderPanels();
    BuildFingerprintEditors();
    BuildQueries();
    InstallGridWheelHooks();
}

void TfrmModule::BuildSoftDbTab()
{
    QWidget* tab = tsSOFTDB;
    lblSQLIP = Label(tab, "lblSQLIP", "SQL Server IP:", 6, 10, 96);
    edSQLIP = Edit(tab, "edSQLIP", "", 80, 104, 8, 128);
    lblSQLID = Label(tab, "lblSQLID", "Login ID:", 6, 38, 96);
    edSQLID = Edit(tab, "edSQLID", "", 40, 104, 36, 128);
    lblSQLPassword = Label(tab, "lblSQLPassword", "Password:", 6, 66, 96);
    edSQLPassword = Edit(tab, "edSQLPassword", "", 40, 104, 64, 128);
    edSQLPassword->setEchoMode(QLineEdit::Password);
    lblSQLDatabase = Label(tab, "lblSQLDatabase", "SQL Database:", 6, 94, 96);
    edSQLDatabase = Edit(tab, "edSQLDatabase", "", 40, 104, 92, 128);
    chkDefaultDB = Check(tab, "chkDefaultDB", "Set as Default DB", 238, 8, 272, false);
    // The starting state here and the two disabled login edits below belong together; changing one
    // means changing the other.
    chkWinSec = Check(tab, "chkWinSec", "Use Windows NT Integrated Security", 238, 34, 272, true);
    btnTestMSSQL = Button(tab, "btnTestMSSQL", "Connection Test", 238, 64, 160);
    btnSaveDBSetting = Button(tab, "btnSaveDBSetting", "Save DB Setting", 238, 98, 160);
    // Integrated login is on in the form: the login edits wait for a SQL login.
    edSQLID->setEnabled(false);
    edSQLPassword->setEnabled(false);

    // Which database is in use, under the clocks of the top panel.
    labDB = Label(grbSycDevice, "labDB", "", 10, 140, 280);

    // Connected after the box got its starting state, so building the tab does not run
    // chkWinSecClick. The toggled signal also fires when code changes the box, not just on a
    // user's click, so the handler runs in both cases.
    connect(chkWinSec, &QCheckBox::toggled, this, [this] { RunGuarded([this] { chkWinSecClick(); }); });
    // A new connection is brought up to date as at start before it is used.
    OnClick(btnTestMSSQL, [this] {
        btnTestMSSQLClick();
        // Each condition guards the next step: without a connection that is set up nothing is
        // brought up to date, and the holder cards are listed again only when that update reports
        // success.
        if (adoConn->IsSetUp() && BringWorkingDatabaseUpToDate(*this)) btnHolderCardClick();
    });
    OnClick(btnSaveDBSetting, [this] { btnSaveDBSettingClick(); });
}

// The four panels take the same place in the group, one over the other, and the row of buttons
// below them starts at 250, under their lower edge at 241. The panels are made first because the
// Build calls that follow use them as parents for their controls.
void TfrmModule::BuildCardHolderPanels()
{
    QWidget* area = grbCardHolder;
    pnlAutoAddCard = Panel(area, "pnlAutoAddCard", 5, 21, 933, 220);
    pnlCardView = Panel(area, "pnlCardView", 5, 21, 933, 220);
    pnlAdd = Panel(area, "pnlAdd", 5, 20, 933, 220);
    pnlFingerData = Panel(area, "pnlFingerData", 5, 21, 933, 220);
    btnAutoAdd = Button(area, "btnAutoAdd", "Auto Add Card", 5, 250, 150, 30);
    btnCardView = Button(area, "btnCardView", "Card Data View Upload", 160, 250, 190, 30);
    btnAdd = Button(area, "btnAdd", "Add Card Data", 355, 250, 150, 30);
    btnFingerData = Button(area, "btnFingerData", "Fingerprint Data", 510, 250, 150, 30);
    BuildAutoAddPanel();
    BuildCardViewPanel();
    BuildHolderPanel();
    BuildFingerDataPanel();
    OnClick(btnAutoAdd, [this] { btnAutoAddClick(); });
}

void TfrmModule::BuildAutoAddPanel()
{
    QWidget* p = pnlAutoAddCard;
    dbgAutoAddCard = Grid(p, "dbgAutoAddCard", 5, 5, 560, 210);
    btnAllCardData = Button(p, "btnAllCardData", "Show All Card Data", 575, 5, 170);
    btnUnusedCard = Button(p, "btnUnusedCard", "Show Unused Card", 575, 37, 170);
    btnUsedCard = Button(p, "btnUsedCard", "Show Used Card", 575, 69, 170);
    btnAutoGetCard = Button(p, "btnAutoGetCard", "Auto Add Card", 575, 110, 170);
    labCardRange = Label(p, "labCardRange", "Card Range", 755, 5, 170);
    edtCS = Edit(p, "edtCS", "1", 8, 755, 28, 80);
    edtCE = Edit(p, "edtCE", "100", 8, 845, 28, 80);
    btnImportCard = Button(p, "btnImportCard", "Import Card ID", 755, 58, 170);
    prgAutoAdd = Progress(p, "prgAutoAdd", 755, 92, 170);
    labDuplicated = Label(p, "labDuplicated", "", 755, 116, 170);
    // This button shares its handler with btnAutoAdd, which opens the panel, so a change to
    // btnAutoAddClick affects both the opening and the full listing.
    OnClick(btnAllCardData, [this] { btnAutoAddClick(); });
    // A click on a cell and the mouse wheel are separate ways to reach a row. The wheel's part is
    // set in InstallGridWheelHooks, so a change to what follows a row change concerns both places.
    OnCellClick(dbgAutoAddCard, [this] { dbgAutoAddCardCellClick(); });
}

void TfrmModule::BuildCardViewPanel()
{
    QWidget* p = pnlCardView;
    // At a department width of 180 the holder box ends at 510, inside the grid's right edge at 565
    // and clear of the button column at 575.
    std::tie(labCardDept, cmbCardDept, labCardHolder, cmbCardHolder) =
        Filters(p, "labCardDept", "cmbCardDept", "labCardHolder", "cmbCardHolder", 180);
    dbgShow = Grid(p, "dbgShow", 5, 35, 560, 180);
    btnHolderCard = Button(p, "btnHolderCard", "Card Holder Data", 575, 5, 170);
    btnSendCardData = Button(p, "btnSendCardData", "Send Card Data", 575, 37, 170);
    chkClearFirst = Check(p, "chkClearFirst", "Clear Card Data First", 575, 69, 170, true);
    labSendCardTimer = Label(p, "labSendCardTimer", "Timer:", 575, 96, 50);
    edtSendCardTimer = Edit(p, "edtSendCardTimer", "1000", 8, 630, 94, 70);
    labPercent = Label(p, "labPercent", "0/0", 575, 122, 170);
    prbSendCard = Progress(p, "prbSendCard", 575, 146, 170);
    btnClearAllCard = Button(p, "btnClearAllCard", "Clear All Card(Device)", 755, 5, 170);
    btnReturnCard = Button(p, "btnReturnCard", "ReturnCard", 755, 37, 170);
    btnActiveExport = Button(p, "btnActiveExport", "Export Card", 755, 69, 170);
    // With 11 by 7 pixels, no caption and, being flat, no raised frame, this button is hardly
    // visible in the lower right corner (it ends at 929 of 933 across), yet it still takes clicks.
    btnUpdateCardFlag = Button(p, "btnUpdateCardFlag", "", 918, 208, 11, 7);
    btnUpdateCardFlag->setFlat(true);
    labCardNum = Label(p, "labCardNum", "", 755, 100, 170);
    // An explicit hide lasts when the parent panel is shown later, so the label stays out of sight
    // until code shows it.
    labCardNum->hide();

    // Made after the other controls of the card view, so Qt stacks it above them. When shown it
    // covers 184 to 764 across, which is most of the grid and the first button column.
    pnlExportCard = Panel(p, "pnlExportCard", 184, 9, 580, 204);
    labExportCardRange = Label(pnlExportCard, "labExportCardRange", "Export Card Range", 10, 10, 200);
    edCardNoS = Edit(pnlExportCard, "edCardNoS", "1", 8, 10, 40, 100);
    edCardNoE = Edit(pnlExportCard, "edCardNoE", "100", 8, 120, 40, 100);
    btnExportCard = Button(pnlExportCard, "btnExportCard", "Export Card", 10, 80, 150, 30);
    btnExportCard1 = Button(pnlExportCard, "btnExportCard1", "Export Card", 170, 80, 150, 30);
    // It has the same caption as btnExportCard and is hidden on its own account, so showing
    // pnlExportCard reveals only the first of the two.
    btnExportCard1->hide();
    btnExitPnl = Button(pnlExportCard, "btnExitPnl", "E&xit", 330, 80, 100, 30);
    pnlExportCard->hide();
    // Closing only hides the panel; the range typed into its edits is still there at the next
    // opening.
    OnClick(btnExitPnl, [this] { pnlExportCard->hide(); });

    OnClick(btnHolderCard, [this] { btnHolderCardClick(); });
    OnClick(btnUpdateCardFlag, [this] { btnUpdateCardFlagClick(); });
    OnCellClick(dbgShow, [this] { dbgShowCellClick(); });
}

void TfrmModule::BuildHolderPanel()
{
    QWidget* p = pnlAdd;
    edtKeyWord = Edit(p, "edtKeyWord", "", 16, 5, 5, 180);
    btnHolderSearch = Button(p, "btnHolderSearch", "Search", 190, 4, 65, 26);
    dbgHolder = Grid(p, "dbgHolder", 5, 35, 250, 180);
    labAddHolderNo = Label(p, "labAddHolderNo", "No:", 265, 8, 70);
    edtHolderNo = Edit(p, "edtHolderNo", "", 16, 340, 5, 150);
    labAddHolderName = Label(p, "labAddHolderName", "Name:", 265, 38, 70);
    edtHolderName = Edit(p, "edtHolderName", "", 16, 340, 35, 150);
    labDept = Label(p, "labDept", "Dept.:", 265, 68, 70);
    cmbDept = Combo(p, "cmbDept", 340, 65, 150, false);
    btnDept = Button(p, "btnDept", "...", 495, 65, 26, 24);
    // Each start button lies over the Save and cancel pair it reveals.
    btnAddHolderConfirm = Button(p, "btnAddHolderConfirm", "Save", 265, 97, 110);
    SpeedButton6 = Button(p, "SpeedButton6", "X", 380, 97, 50);
    // It must be made after the Save and X buttons, since a later sibling lies on top. Its width
    // covers them exactly: 110 for Save, a gap of 5 and 50 for X make 165, from 265 to 430. The
    // edit row below is built the same way.
    btnAddHolder = Button(p, "btnAddHolder", "Add Holder", 265, 97, 165);
    btnEditHolderConfirm = Button(p, "btnEditHolderConfirm", "Save", 265, 129, 110);
    SpeedButton14 = Button(p, "SpeedButton14", "X", 380, 129, 50);
    btnEditHolder = Button(p, "btnEditHolder", "Edit Holder", 265, 129, 165);
    btnDelHolder = Button(p, "btnDelHolder", "Delete Holder", 265, 161, 165);
    dbgGetCards = Grid(p, "dbgGetCards", 440, 97, 175, 118);
    labAddCardID = Label(p, "labAddCardID", "Card ID:", 625, 8, 60);
    edtAddCardID = Edit(p, "edtAddCardID", EmptyCardID, 16, 690, 5, 150);
    btnGetCard = Button(p, "btnGetCard", "Get Card", 845, 4, 83, 26);
    btnAddCard = Button(p, "btnAddCard", "Add Card", 625, 35, 150, 26);
    btnDelCard = Button(p, "btnDelCard", "Delete Card", 780, 35, 148, 26);
    dbgCard = Grid(p, "dbgCard", 625, 66, 303, 149);

    // Made last so that it lies above the holder fields: it spans 235 to 609 across and 32 to 120
    // down, over the name and department rows. Controls added to the holder panel after it would
    // show through on top.
    pnlDeptAdd = Panel(p, "pnlDeptAdd", 235, 32, 374, 88);
    labAddDept = Label(pnlDeptAdd, "labAddDept", "Dept. Name:", 8, 8, 90);
    edtDeptName = Edit(pnlDeptAdd, "edtDeptName", "", 16, 100, 5, 170);
    btnDeptAdd = Button(pnlDeptAdd, "btnDeptAdd", "Add", 275, 4, 90, 26);
    labEraseDept = Label(pnlDeptAdd, "labEraseDept", "Erase Dept.:", 8, 40, 90);
    cmbDeptDel = Combo(pnlDeptAdd, "cmbDeptDel", 100, 37, 170, true);
    btnDeptDel = Button(pnlDeptAdd, "btnDeptDel", "Delete", 275, 36, 90, 26);
    SpeedButton1 = Button(pnlDeptAdd, "SpeedButton1", "X", 340, 63, 25, 22);
}

void TfrmModule::BuildFingerDataPanel()
{
    QWidget* p = pnlFingerData;
    // The narrower 140 is needed here: the holder box then ends at 470, just before btnSelectAll
    // at 478. With the 180 of the card view it would end at 510 and run into that button.
    std::tie(labFingerprintDept, cmbFingerDept, labFingerprintHolder, cmbFingerHolder) =
        Filters(p, "labFingerprintDept", "cmbFingerDept", "labFingerprintHolder", "cmbFingerHolder", 140);
    dbgFingerData = Grid(p, "dbgFingerData", 5, 35, 465, 180);
    btnSelectAll = Button(p, "btnSelectAll", "All", 478, 4, 60, 26);
    btnCancelAll = Button(p, "btnCancelAll", "None", 543, 4, 60, 26);
    labFingerprintRange = Label(p, "labFingerprintRange", "Fingerprint Range", 478, 37, 186);
    edtFstart = Edit(p, "edtFstart", "1", 8, 478, 60, 88);
    edtFend = Edit(p, "edtFend", "100", 8, 576, 60, 88);
    labFingerTimer = Label(p, "labFingerTimer", "Timer:", 478, 93, 50);
    edtFingerTimer = Edit(p, "edtFingerTimer", "1000", 8, 533, 91, 80);
    prbFingerCount = Progress(p, "prbFingerCount", 478, 122, 186);
    btnTemplateToDB = Button(p, "btnTemplateToDB", "Download Template into DB", 478, 145, 186, 30);
    btnDBtoDevice = Button(p, "btnDBtoDevice", "Upload Template to Devices", 478, 180, 186, 30);
    btnDelFingerData = Button(p, "btnDelFingerData", "Del The FingerPrint(Device)", 670, 5, 258);
    btnDelFingerDataDB = Button(p, "btnDelFingerDataDB", "Delete Fingerprint(Device+DB)", 670, 38, 258);
    btnDelAllFinger = Button(p, "btnDelAllFinger", "Del All FingerPrints(Device)", 670, 71, 258);
    btnDelAllFingerDB = Button(p, "btnDelAllFingerDB", "Delete All Fingerprint(Device+DB)", 670, 104, 258);
    btnClearTable = Button(p, "btnClearTable", "Clear Database Only", 670, 137, 258);
}

void TfrmModule::BuildFingerprintEditors()
{
    // The left part of the fingerprint group; the validity pickers stand to its right.
    QWidget* g = gbFingerprint;
    lblFingerNo = Label(g, "lblFingerNo", "Finger No:", 10, 22, 80);
    lblFingerUID = Label(g, "lblFingerUID", "UID:", 10, 52, 40);
    edFingerUID = Edit(g, "edFingerUID", EmptyCardID, 16, 55, 50, 160);
    labHolderName = Label(g, "labHolderName", "", 225, 52, 240);
    btnAddFinger = Button(g, "btnAddFinger", "Add FingerPrint", 10, 80, 130);
    btnSetFingerID = Button(g, "btnSetFingerID", "Set Finger UID", 145, 80, 130);
    chkPersist = Check(g, "chkPersist", "Continue Add Fingerprint", 280, 84, 188, false);
    btnCardAddDay = Button(g, "btnCardAddDay", "Card Valid Day", 10, 112, 130, 26);
    btnUpdateOne = Button(g, "btnUpdateOne", "Update One Card", 145, 112, 130, 26);
    btnUpdateAll = Button(g, "btnUpdateAll", "Update All Cards", 280, 112, 130, 26);
}

// Makes the connections first, then the data sets, then the sources that link data sets to grids,
// as each step takes objects from the one before. All are given the window as their owner.
void TfrmModule::BuildQueries()
{
    adoConn = new TConnection("adoConn", this);
    adcMain = new TConnection("adcMain", this);
    // Every data set made through this helper works on adoConn, so pointing that connection at
    // another database concerns them all. None of them uses adcMain.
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
    adoGetCards = query("adoGetCards");
    adoTemp = query("adoTemp");
    adoDB = query("adoDB");

    // The field list names the columns and their order. A null grid leaves the source unbound, for
    // a caller that binds it later through the returned pointer.
    auto source = [this](TDataSet* ds, QTableView* grid, const QStringList& fields) {
        auto* das = new TDataSource(ds, fields, this);
        if (grid) das->Bind(grid);
        return das;
    };
    // The value is in blue, green, red order: 0x00FFFF has blue 00, green FF and red FF, which is
    // yellow. Read as RGB it would be cyan.
    const QColor yellow = BgrColor(0x00FFFF);
    // The holder-card view shows every column of its query.
    dasCardHolder = source(adoCardHolder, dbgShow, {});
    dasAutoAdd = source(adoAutoAdd, dbgAutoAddCard,
                        {QStringLiteral("CardNo"), QStringLiteral("CardID"), QStringLiteral("HolderNo"),
                         QStringLiteral("HolderName")});
    // Columns are counted from 0 in the field list above, so 1 is CardID and 3 is HolderName.
    // Reordering that list moves the colour to other fields unless these numbers follow.
    dasAutoAdd->SetColumnColor(1, yellow);
    dasAutoAdd->SetColumnColor(3, yellow);
    dasAutoAdd->SetColumnWidths({70, 150, 110, 190});
    // Four widths for a grid whose columns come from the query: they go by position, so a change
    // to the order of the selected columns gives the widths to other fields.
    dasCardHolder->SetColumnWidths({60, 150, 100, 120});
    // The grid shows two fields, but RefreshHolderRow also reads DepartmentNo from adoHolder, so
    // the query behind it has to select that column as well.
    dasHolder = source(adoHolder, dbgHolder, {QStringLiteral("HolderNo"), QStringLiteral("HolderName")});
    dasHolder->SetColumnWidths({80, 150});
    dasCard = source(adoCard, dbgCard, {QStringLiteral("CardNo"), QStringLiteral("CardID")});
    dasCard->SetColumnWidths({70, 180});
    dasGetCards = source(adoGetCards, dbgGetCards, {QStringLiteral("CardNo"), QStringLiteral("CardID")});
    dasGetCards->SetColumnWidths({50, 115});
    dasFingerData = source(adoFingerData, dbgFingerData,
                           {QStringLiteral("HolderNo"), QStringLiteral("Selected"), QStringLiteral("Finished"),
                            QStringLiteral("HolderName"), QStringLiteral("FingerNo"), QStringLiteral("CardID")});
    // The six widths add up to 453 in a grid 465 wide, which leaves 12 pixels. Widening a column
    // soon brings a horizontal scroll bar.
    dasFingerData->SetColumnWidths({52, 58, 58, 92, 58, 135});
    // The I/O monitor's grid belongs to the log group, made after this area.
    dasIO = source(adoIOShow, nullptr,
                   {QStringLiteral("DeviceNo"), QStringLiteral("DeviceName"), QStringLiteral("DoorNo"),
                    QStringLiteral("CardNo"), QStringLiteral("HolderNo"), QStringLiteral("HolderName"),
                    QStringLiteral("IODate"), QStringLiteral("IOTime"), QStringLiteral("IOStatus")});
    // Nine widths for nine fields, matched by position; a field added to the list needs its width
    // at the same place.
    dasIO->SetColumnWidths({64, 93, 76, 58, 122, 88, 151, 120, 110});
}

// The callbacks refill the edit fields from the data set's current row, so that the fields agree
// with the grid after scrolling. The last two grids have no such fields to refill and pass no
// callback.
void TfrmModule::InstallGridWheelHooks()
{
    InstallWheelHook(dbgShow, adoCardHolder, [this] { ShowCardRow(adoCardHolder, true, false); });
    InstallWheelHook(dbgAutoAddCard, adoAutoAdd, [this] { ShowCardRow(adoAutoAdd, true, false); });
    InstallWheelHook(dbgHolder, adoHolder, [this] { RefreshHolderRow(); });
    InstallWheelHook(dbgCard, adoCard, [this] { edtAddCardID->setText(adoCard->FieldByName(QStringLiteral("CardID")).AsString()); });
    InstallWheelHook(dbgFingerData, adoFingerData);
    InstallWheelHook(dbgGetCards, adoGetCards);
}

// Brings the holder editor in line with the current row of adoHolder: number and name, then the
// holder's cards, then the department.
void TfrmModule::RefreshHolderRow()
{
    edtHolderNo->setText(adoHolder->FieldByName(QStringLiteral("HolderNo")).AsString());
    edtHolderName->setText(adoHolder->FieldByName(QStringLiteral("HolderName")).AsString());
    // The number comes from the edit filled above, so this has to stay after that line; earlier,
    // it would list the cards of the holder shown before.
    repo::OpenCardsOfHolder(*adoGetCards, TrimBlanks(edtHolderNo->text()));
    // Blanks around the stored number are removed so they cannot prevent a match. Only this side
    // is trimmed, so the entries of DeptNoList must carry none.
    const QString dept = TrimBlanks(adoHolder->FieldByName(QStringLiteral("DepartmentNo")).AsString());
    // Stays -1 when the list does not exist yet or holds no such department; the box then shows no
    // selection instead of the previous holder's department.
    int index = -1;
    if (DeptNoList) {
        // The first match ends the loop, so of duplicate numbers the earlier one counts. With the
        // list 1, 5, 7 and department 5 the index becomes 1.
        for (int i = 0; i < DeptNoList->size() && index < 0; ++i)
            if (DeptNoList->at(i).compare(dept, Qt::CaseInsensitive) == 0) index = i;
    }
    // The position in DeptNoList is used directly as the position in cmbDept, so both must be
    // filled in the same order with the same number of entries.
    cmbDept->setCurrentIndex(index);
}
