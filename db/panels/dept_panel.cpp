/*
 * Adds and deletes departments and keeps the department lists of the panels in step with the
 * database. After either change RefillDepartmentLists rebuilds the combo boxes and dbModule's
 * DeptNoList together, from one reading of the departments. It reaches the holder, card-view and
 * fingerprint panels through the window, so these must exist before it runs. Without a working
 * database adding and deleting do nothing, while a refill leaves just the fixed "All" entries.
 */
#include "db/panels/dept_panel.h"

#include "app/module.h"
#include "app/module_texts.h"
#include "db/card_holder_rules.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/layout.h"
#include "db/fingerprints/finger_data_panel.h"
#include "db/panels/card_holder_panel.h"
#include "db/panels/card_view_panel.h"
#include "db/panels/holder_panel.h"
#include "db/query_support.h"
#include "db/repo/departments.h"
#include "platform/dialogs.h"

#include <QSignalBlocker>

using namespace delk;

TDeptPanel::TDeptPanel(TfrmModule* window, QWidget* parent) : w_(window)
{
    SetUpPanel(this, parent, "pnlDeptAdd", 235, 32, 374, 88);
    labAddDept = MakeLabel(this, "labAddDept", "Dept. Name:", 8, 8, 90);
    edtDeptName = MakeEdit(this, "edtDeptName", "", 16, 100, 5, 170);
    btnDeptAdd = MakeButton(this, "btnDeptAdd", "Add", 275, 4, 90, 26);
    labEraseDept = MakeLabel(this, "labEraseDept", "Erase Dept.:", 8, 40, 90);
    cmbDeptDel = Combo(this, "cmbDeptDel", 100, 37, 170, true);
    btnDeptDel = MakeButton(this, "btnDeptDel", "Delete", 275, 36, 90, 26);
    SpeedButton1 = MakeButton(this, "SpeedButton1", "X", 340, 63, 25, 22);
    OnClick(SpeedButton1, [this] { SpeedButton1Click(); });
    OnClick(btnDeptAdd, [this] { btnDeptAddClick(); });
    OnClick(btnDeptDel, [this] { btnDeptDelClick(); });
}

void TDeptPanel::RefillDepartmentLists()
{
    QComboBox* cmbDept = w_->pnlAdd->cmbDept;
    QComboBox* cmbCardDept = w_->pnlCardView->cmbCardDept;
    QComboBox* cmbFingerDept = w_->pnlFingerData->cmbFingerDept;
    const QString all = QStringLiteral("All : All Users");
    // Filled by the program: the lists' own change handling does not run.
    const QSignalBlocker quiet1(cmbDept), quiet2(cmbCardDept), quiet3(cmbDeptDel), quiet4(cmbFingerDept);
    // The holder box keeps its department (a holder in Edit keeps the one it
    // has), also "none listed"; a box filled for the first time, or whose
    // department is gone, starts on the first department.
    const bool wasFilled = cmbDept->count() > 0;
    // Taken before the clear below, which drops the selection. Only the key is kept, so a
    // department whose name has changed is still found.
    const QString kept = cmbDept->currentIndex() >= 0 ? EntryKey(cmbDept->currentText()) : QString();
    cmbDept->clear();
    cmbCardDept->clear();
    cmbDeptDel->clear();
    cmbCardDept->addItem(all);
    cmbFingerDept->clear();
    cmbFingerDept->addItem(all);
    std::unique_ptr<QStringList>& numbers = w_->dbModule->DeptNoList;
    // Assigning the new list frees the old one, so a pointer taken from DeptNoList earlier is no
    // longer valid.
    numbers = std::make_unique<QStringList>();
    if (WorkingDatabaseOpen(w_)) {
        for (const repo::Department& d : repo::ListDepartments(*w_->dbModule->adoConn)) {
            const QString entry = DepartmentEntry(d.no, d.name);
            for (QComboBox* list : {cmbDept, cmbCardDept, cmbFingerDept, cmbDeptDel}) list->addItem(entry);
            // Appended in step with cmbDept, which has no "All" entry, so position i here is item
            // i in that box; the search below depends on it.
            numbers->append(TrimBlanks(d.no));
        }
    }
    // The other lists keep no selection.
    cmbCardDept->setCurrentIndex(-1);
    cmbFingerDept->setCurrentIndex(-1);
    cmbDeptDel->setCurrentIndex(-1);
    // The fallback when no match is found: 0 on a first fill or when a department had been chosen,
    // -1 when a filled box had none. With 3 kept and the numbers 1, 3, 5, the loop then changes 0
    // to 1.
    int index = !wasFilled || !kept.isEmpty() ? 0 : -1;
    if (!kept.isEmpty())
        for (int i = 0; i < numbers->size(); ++i)
            if (numbers->at(i).compare(kept, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
    // With no departments, 0 is not below a count of 0, so nothing is selected.
    cmbDept->setCurrentIndex(index < cmbDept->count() ? index : -1);
}

void TDeptPanel::btnDeptClick()
{
    setGeometry(235, 32, 374, 88);
    show();
    raise();
}

void TDeptPanel::SpeedButton1Click()
{
    hide();
    edtDeptName->clear();
}

void TDeptPanel::btnDeptAddClick()
{
    if (!WorkingDatabaseOpen(w_)) return;
    const QString name = TrimBlanks(edtDeptName->text());
    if (name.isEmpty()) return;
    repo::AddDepartment(*w_->dbModule->adoConn, name);
    RefillDepartmentLists();
    SpeedButton1Click();
}

void TDeptPanel::btnDeptDelClick()
{
    if (!WorkingDatabaseOpen(w_)) return;
    if (TrimBlanks(cmbDeptDel->currentText()).isEmpty()) return;
    const QString key = EntryKey(cmbDeptDel->currentText());
    TConnection& conn = *w_->dbModule->adoConn;
    // A department still in use is kept: the message appears and the panel stays open, with
    // nothing deleted or refilled.
    if (repo::DepartmentInUse(conn, key)) {
        Dialogs::MessageBox(ModuleText(398), Dialogs::MessageCaption(), Dialogs::MbYesNo | Dialogs::MbIconQuestion);
        return;
    }
    repo::DeleteDepartment(conn, key);
    RefillDepartmentLists();
    {
        const QSignalBlocker quiet(cmbDeptDel);
        cmbDeptDel->setEditText(QString());
    }
    hide();
}
