/*
 * Lists card holders and lets the user add, edit, search for and delete them, beside the free
 * cards and the cards of the current holder. Saves and deletes work from the number in the
 * editors, not from the grid's row: showing a row copies it into the editors, and the handlers
 * read it back from there. View, add and edit mode have no variable of their own; they exist only
 * as hidden buttons and writable editors. Each write goes straight to the connection, and the
 * holder list is then opened again to show it.
 */
#include "db/panels/holder_panel.h"

#include "app/module.h"
#include "app/module_texts.h"
#include "db/card_editors.h"
#include "db/card_holder_rules.h"
#include "db/data_source.h"
#include "db/db_module.h"
#include "db/grid_wheel.h"
#include "db/layout.h"
#include "db/logs/log_group.h"
#include "db/panels/dept_panel.h"
#include "db/query_support.h"
#include "db/repo/cards.h"
#include "db/repo/holders.h"
#include "db/schema.h"
#include "platform/dialogs.h"

#include <QGroupBox>

using namespace delk;

THolderPanel::THolderPanel(TfrmModule* w) : TCardHolderPanel(w, "pnlAdd", 20)
{
    QWidget* p = this;
    edtKeyWord = MakeEdit(p, "edtKeyWord", "", 16, 5, 5, 180);
    btnHolderSearch = MakeButton(p, "btnHolderSearch", "Search", 190, 4, 65, 26);
    dbgHolder = Grid(p, "dbgHolder", 5, 35, 250, 180);
    labAddHolderNo = MakeLabel(p, "labAddHolderNo", "No:", 265, 8, 70);
    edtHolderNo = MakeEdit(p, "edtHolderNo", "", 16, 340, 5, 150);
    labAddHolderName = MakeLabel(p, "labAddHolderName", "Name:", 265, 38, 70);
    edtHolderName = MakeEdit(p, "edtHolderName", "", 16, 340, 35, 150);
    labDept = MakeLabel(p, "labDept", "Dept.:", 265, 68, 70);
    cmbDept = Combo(p, "cmbDept", 340, 65, 150, false);
    btnDept = MakeButton(p, "btnDept", "...", 495, 65, 26, 24);
    // Each start button lies over the Save and cancel pair it reveals.
    btnAddHolderConfirm = MakeButton(p, "btnAddHolderConfirm", "Save", 265, 97, 110);
    SpeedButton6 = MakeButton(p, "SpeedButton6", "X", 380, 97, 50);
    // Created after its Save and cancel pair because Qt stacks a later sibling on top; made first,
    // it would lie under them. Its width covers both: 265 + 165 = 430, which is also the cancel
    // button's right edge at 380 + 50.
    btnAddHolder = MakeButton(p, "btnAddHolder", "Add Holder", 265, 97, 165);
    btnEditHolderConfirm = MakeButton(p, "btnEditHolderConfirm", "Save", 265, 129, 110);
    SpeedButton14 = MakeButton(p, "SpeedButton14", "X", 380, 129, 50);
    btnEditHolder = MakeButton(p, "btnEditHolder", "Edit Holder", 265, 129, 165);
    btnDelHolder = MakeButton(p, "btnDelHolder", "Delete Holder", 265, 161, 165);
    dbgGetCards = Grid(p, "dbgGetCards", 440, 97, 175, 118);
    labAddCardID = MakeLabel(p, "labAddCardID", "Card ID:", 625, 8, 60);
    edtAddCardID = MakeEdit(p, "edtAddCardID", EmptyCardID, 16, 690, 5, 150);
    btnGetCard = MakeButton(p, "btnGetCard", "Get Card", 845, 4, 83, 26);
    btnAddCard = MakeButton(p, "btnAddCard", "Add Card", 625, 35, 150, 26);
    btnDelCard = MakeButton(p, "btnDelCard", "Delete Card", 780, 35, 148, 26);
    dbgCard = Grid(p, "dbgCard", 625, 66, 303, 149);
    pnlDeptAdd = new TDeptPanel(w, p);
    // A child of the group box, not of this panel, so hiding the panel does not hide the button
    // that brings it back.
    btnAdd = MakeButton(w->grbCardHolder, "btnAdd", "Add Card Data", 355, 250, 150, 30);

    TDbModule* db = w->dbModule;
    db->dasHolder->Bind(dbgHolder);
    db->dasCard->Bind(dbgCard);
    db->dasGetCards->Bind(dbgGetCards);
    // Calls RefreshHolderRow and not dbgHolderCellClick, which would also show the start buttons
    // and lock the editors; the wheel refreshes the row's data and leaves the mode alone.
    InstallWheelHook(dbgHolder, db->adoHolder, [this] { RefreshHolderRow(); });
    InstallWheelHook(dbgCard, db->adoCard, [this] {
        edtAddCardID->setText(w_->dbModule->adoCard->FieldByName(QStringLiteral("CardID")).AsString());
    });
    InstallWheelHook(dbgGetCards, db->adoGetCards);

    OnClick(btnAdd, [this] { btnAddClick(); });
    OnClick(btnAddHolder, [this] { btnAddHolderClick(); });
    OnClick(btnAddHolderConfirm, [this] { btnAddHolderConfirmClick(); });
    OnClick(SpeedButton6, [this] { SpeedButton6Click(); });
    OnClick(btnEditHolder, [this] { btnEditHolderClick(); });
    OnClick(btnEditHolderConfirm, [this] { btnEditHolderConfirmClick(); });
    OnClick(SpeedButton14, [this] { SpeedButton14Click(); });
    OnClick(btnDelHolder, [this] { btnDelHolderClick(); });
    OnClick(btnHolderSearch, [this] { btnHolderSearchClick(); });
    OnClick(btnDept, [this] { pnlDeptAdd->btnDeptClick(); });
    OnCellClick(dbgHolder, [this] { dbgHolderCellClick(); });
    OnCellClick(dbgCard, [this] { dbgCardCellClick(); });
    OnTitleClick(dbgHolder, [this](int column) { dbgHolderTitleClick(column); });
    OnTitleClick(dbgCard, [this](int column) { dbgCardTitleClick(column); });
}

QString THolderPanel::ChosenDepartment() const { return EntryKey(cmbDept->currentText()); }

// The position found in DeptNoList is used directly as the position in cmbDept, so both must hold
// the departments in the same order. With 01, 02, 03 listed, department 02 selects index 1. A
// missing list or an unlisted number gives -1, which clears the selection;
// btnEditHolderConfirmClick relies on that to tell that none was chosen.
void THolderPanel::ShowDepartment(const QString& departmentNo)
{
    const QString dept = TrimBlanks(departmentNo);
    const std::unique_ptr<QStringList>& listed = w_->dbModule->DeptNoList;
    int index = -1;
    if (listed) {
        for (int i = 0; i < listed->size() && index < 0; ++i)
            if (listed->at(i).compare(dept, Qt::CaseInsensitive) == 0) index = i;
    }
    cmbDept->setCurrentIndex(index);
}

// The editors and the list's current row can differ, for example once another number is typed in
// add mode. Comparing the numbers keeps callers from taking the name or department of a different
// holder.
std::optional<repo::Holder> THolderPanel::ShownHolderRow() const
{
    TDataSet* holders = w_->dbModule->adoHolder;
    if (!holders->Active() || holders->IsEmpty()) return std::nullopt;
    repo::Holder row{holders->FieldByName(QStringLiteral("HolderNo")).AsString(),
                     holders->FieldByName(QStringLiteral("HolderName")).AsString(),
                     holders->FieldByName(QStringLiteral("DepartmentNo")).AsString()};
    // Blanks around the number and letter case do not count: a7 and A7 are the same holder here.
    if (TrimBlanks(row.no).compare(TrimBlanks(edtHolderNo->text()), Qt::CaseInsensitive) != 0) return std::nullopt;
    return row;
}

// Read-only rather than disabled, so the text can still be selected and copied; the ground colour
// shows the state.
void THolderPanel::SetHolderEditable(QLineEdit* edit, bool writable)
{
    edit->setReadOnly(!writable);
    SetGroundColor(edit, writable ? WindowColor() : BgrColor(ClSkyBlue));
}

// A combo box has no read-only state, so it is disabled instead.
void THolderPanel::SetDeptEditable(bool editable)
{
    SetGroundColor(cmbDept, editable ? WindowColor() : BgrColor(ClSkyBlue));
    cmbDept->setEnabled(editable);
}

void THolderPanel::btnAddClick()
{
    w_->gbLog->btnRealTimeOffClick();
    ShowCardHolderPanel(w_, btnAdd, this, 20);
    TDbModule* db = w_->dbModule;
    // Stays false when the database is not open or the list is empty; only then does the
    // department box fall back to its first entry.
    bool holderShown = false;
    if (WorkingDatabaseOpen(w_)) {
        repo::OpenListedHolders(*db->adoHolder);
        repo::OpenFreeCards(*db->adoCard);
        edtAddCardID->setText(db->adoCard->FieldByName(QStringLiteral("CardID")).AsString());
        // Both cell handlers read the current row of their list, so they have to run after the two
        // lists are opened.
        dbgCardCellClick();
        dbgHolderCellClick();
        holderShown = !db->adoHolder->IsEmpty();
    }
    SetHolderEditable(edtHolderNo, false);
    SetHolderEditable(edtHolderName, false);
    SetDeptEditable(false);
    // The box keeps the department of the holder shown: an Edit Holder saved
    // without a change must not move the holder to the first department.
    if (!holderShown && cmbDept->count() > 0) cmbDept->setCurrentIndex(0);
}

void THolderPanel::dbgCardCellClick()
{
    TDataSet* free = w_->dbModule->adoCard;
    if (!free->Active()) return;
    edtAddCardID->setText(free->FieldByName(QStringLiteral("CardID")).AsString());
    ShowCardValidity(w_, free, true);
}

void THolderPanel::dbgCardTitleClick(int column) { SortByColumn(dbgCard, column); }

// Loads the editors after the sort, from whichever row is current then. Like a click on a row,
// this also leaves add or edit mode.
void THolderPanel::dbgHolderTitleClick(int column)
{
    SortByColumn(dbgHolder, column);
    dbgHolderCellClick();
}

void THolderPanel::dbgHolderCellClick()
{
    btnAddHolder->show();
    btnEditHolder->show();
    SetHolderEditable(edtHolderNo, false);
    SetHolderEditable(edtHolderName, false);
    RefreshHolderRow();
}

void THolderPanel::RefreshHolderRow()
{
    TDbModule* db = w_->dbModule;
    if (!db->adoHolder->Active()) return;
    edtHolderNo->setText(db->adoHolder->FieldByName(QStringLiteral("HolderNo")).AsString());
    edtHolderName->setText(db->adoHolder->FieldByName(QStringLiteral("HolderName")).AsString());
    // Reads the number back from the editor filled just above; moved before that, it would open
    // the cards of the holder shown previously.
    repo::OpenCardsOfHolder(*db->adoGetCards, TrimBlanks(edtHolderNo->text()));
    ShowDepartment(db->adoHolder->FieldByName(QStringLiteral("DepartmentNo")).AsString());
}

void THolderPanel::btnAddHolderClick()
{
    if (!WorkingDatabaseOpen(w_)) return;
    if (cmbDept->count() > 0) cmbDept->setCurrentIndex(0);
    // When there is no proposal, the editor keeps the number it showed and the user types over it.
    if (const auto proposal = ProposedHolderNo(repo::HolderNumbers(*w_->dbModule->adoConn))) edtHolderNo->setText(*proposal);
    edtHolderName->clear();
    SetHolderEditable(edtHolderNo, true);
    SetHolderEditable(edtHolderName, true);
    // Hiding the start button is what uncovers Save and cancel beneath it.
    btnAddHolder->hide();
    cmbDept->setEnabled(true);
}

void THolderPanel::btnAddHolderConfirmClick()
{
    if (!WorkingDatabaseOpen(w_)) return;
    const QString taken = TrimBlanks(edtHolderNo->text());
    const QString name = TrimBlanks(edtHolderName->text());
    if (taken.isEmpty() || name.isEmpty()) return;
    // A numeric number that is no whole number is refused here, before anything is written.
    const QString stored = StoredHolderNo(taken);
    TConnection& conn = *w_->dbModule->adoConn;
    // Checked and written in one step: another program may add the number meanwhile.
    if (!repo::InsertHolder(conn, {stored, name, ChosenDepartment()})) {
        Dialogs::MessageBox(QStringLiteral("Dupliated HolderNo ->") + taken, Dialogs::MessageCaption(),
                            Dialogs::MbOk | Dialogs::MbIconStop);
        // The number was refused, so a fresh proposal replaces it. The name and add mode stay, and
        // the next Save tries again with the new number.
        if (const auto proposal = ProposedHolderNo(repo::HolderNumbers(conn))) {
            Dialogs::MessageBox(QStringLiteral("New HolderNo ->") + *proposal, Dialogs::MessageCaption(),
                                Dialogs::MbOk | Dialogs::MbIconInformation);
            edtHolderNo->setText(*proposal);
        }
        return;
    }
    TDataSet* holders = w_->dbModule->adoHolder;
    repo::OpenListedHolders(*holders);
    LocateText(holders, QStringLiteral("HolderNo"), stored);
    // Add mode continues for the next holder: after 41 is saved, the editor offers 42. This number
    // is not looked up first; InsertHolder decides when it is saved. A number without a numeric
    // value stays in the editor.
    if (const auto value = HolderNoValue(stored)) edtHolderNo->setText(FormatHolderNo(*value + 1));
    edtHolderName->clear();
}

void THolderPanel::SpeedButton6Click()
{
    btnAddClick();
    // Needed when the database is not open: btnAddClick then skips dbgHolderCellClick, which
    // otherwise shows this button.
    btnAddHolder->show();
}

void THolderPanel::btnEditHolderClick()
{
    if (TrimBlanks(edtHolderNo->text()).isEmpty() || TrimBlanks(edtHolderName->text()).isEmpty()) return;
    // The number stays locked because UpdateHolder finds the holder by it; a changed number would
    // aim the save at another holder.
    SetHolderEditable(edtHolderNo, false);
    SetHolderEditable(edtHolderName, true);
    btnEditHolder->hide();
    // The edit starts from the holder's own department.
    if (const std::optional<repo::Holder> shown = ShownHolderRow()) ShowDepartment(shown->departmentNo);
    SetDeptEditable(true);
}

void THolderPanel::btnEditHolderConfirmClick()
{
    if (!WorkingDatabaseOpen(w_)) return;
    const QString number = TrimBlanks(edtHolderNo->text());
    const QString name = TrimBlanks(edtHolderName->text());
    if (number.isEmpty() || name.isEmpty()) return;
    // A department the box does not list (none chosen) stays as stored, and
    // a save that changes nothing writes nothing.
    const std::optional<repo::Holder> shown = ShownHolderRow();
    // The stored department is kept only when nothing is selected and the row is still the holder
    // shown; in all other cases the box decides.
    const QString dept = cmbDept->currentIndex() < 0 && shown ? TrimBlanks(shown->departmentNo) : ChosenDepartment();
    // Without a matching row this is false, so the update is attempted. The name is compared with
    // its letter case, so Lee changed to LEE is written.
    const bool unchanged = shown && TrimBlanks(shown->name) == name && TrimBlanks(shown->departmentNo) == dept;
    // Written by number: the holder shown, never whichever row is current.
    if (!unchanged && repo::UpdateHolder(*w_->dbModule->adoConn, {number, name, dept}) > 0) {
        TDataSet* holders = w_->dbModule->adoHolder;
        repo::OpenListedHolders(*holders);
        LocateText(holders, QStringLiteral("HolderNo"), number);
        edtHolderNo->clear();
        edtHolderName->clear();
    }
    // Reached whether or not something was written. An update that touched no row also ends edit
    // mode, and the last call fills the editors from the list again.
    SetHolderEditable(edtHolderName, false);
    btnEditHolder->show();
    SetDeptEditable(false);
    dbgHolderCellClick();
}

void THolderPanel::SpeedButton14Click()
{
    btnAddClick();
    // Shown here as well for the case where the database is not open and btnAddClick does not get
    // as far as the row handler.
    btnEditHolder->show();
}

void THolderPanel::btnDelHolderClick()
{
    if (!WorkingDatabaseOpen(w_)) return;
    const QString number = TrimBlanks(edtHolderNo->text());
    if (number.isEmpty() || TrimBlanks(edtHolderName->text()).isEmpty()) return;
    TConnection& conn = *w_->dbModule->adoConn;
    // Asked before deleting, so a holder who still has cards is refused with a message and nothing
    // is changed.
    if (repo::HolderHasCards(conn, number)) {
        Dialogs::MessageBox(ModuleText(395), Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconStop);
        return;
    }
    repo::DeleteListedHolder(conn, number);
    TDataSet* holders = w_->dbModule->adoHolder;
    repo::OpenListedHolders(*holders);
    // The deleted number must not stay in the editors, since the next edit or delete takes its
    // holder from them; they get the row that is current after reopening.
    edtHolderNo->setText(holders->FieldByName(QStringLiteral("HolderNo")).AsString());
    edtHolderName->setText(holders->FieldByName(QStringLiteral("HolderName")).AsString());
}

void THolderPanel::btnHolderSearchClick()
{
    TDataSet* holders = w_->dbModule->adoHolder;
    if (!WorkingDatabaseOpen(w_) || !holders->Active()) return;
    // The database finds the holder, and the list is then moved to that number. An empty result
    // leaves the list on its row.
    const QString found = repo::FindHolderByName(*w_->dbModule->adoConn, TrimBlanks(edtKeyWord->text()));
    if (!found.isEmpty()) LocateText(holders, QStringLiteral("HolderNo"), found);
}
