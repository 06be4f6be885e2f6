/*
 * Builds the fingerprint panel in its constructor: filters and grid on the left, range and
 * transfer controls in the middle, deletion buttons on the right. The grid is then bound to the
 * module's fingerprint data, and the wheel hook moves through that same dataset. The window's
 * dbModule and grbCardHolder must exist before this runs, because both are used here.
 */
#include "db/logs/finger_data_panel.h"

#include "app/module.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/grid_wheel.h"
#include "db/layout.h"

#include <QGroupBox>

using namespace delk;

TFingerDataPanel::TFingerDataPanel(TfrmModule* w) : TCardHolderPanel(w, "pnlFingerData", 21)
{
    QWidget* p = this;
    // A department width of 140 makes the holder list end at 470, level with the right edge of the
    // grid below (5 + 465).
    const FilterControls filters =
        Filters(p, "labFingerprintDept", "cmbFingerDept", "labFingerprintHolder", "cmbFingerHolder", 140);
    labFingerprintDept = filters.deptLabel;
    cmbFingerDept = filters.dept;
    labFingerprintHolder = filters.holderLabel;
    cmbFingerHolder = filters.holder;
    dbgFingerData = Grid(p, "dbgFingerData", 5, 35, 465, 180);
    btnSelectAll = Button(p, "btnSelectAll", "All", 478, 4, 60, 26);
    btnCancelAll = Button(p, "btnCancelAll", "None", 543, 4, 60, 26);
    labFingerprintRange = Label(p, "labFingerprintRange", "Fingerprint Range", 478, 37, 186);
    edtFstart = Edit(p, "edtFstart", "1", 8, 478, 60, 88);
    // Ends at 576 + 88 = 664, the right edge of the middle column, where the 186 wide controls
    // starting at 478 end too.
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
    // Placed on the window's group box instead of this panel, so it does not disappear when the
    // panel is hidden.
    btnFingerData = Button(w->grbCardHolder, "btnFingerData", "Fingerprint Data", 510, 250, 150, 30);

    TDbModule* db = w->dbModule;
    db->dasFingerData->Bind(dbgFingerData);
    // No refresh is passed, so after a wheel step the hook only moves the dataset's current row.
    InstallWheelHook(dbgFingerData, db->adoFingerData);
}
