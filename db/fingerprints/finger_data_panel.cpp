/*
 * Builds the fingerprint panel's widgets at fixed pixel positions, ties its grid to the database
 * module's data set and ends by creating the object that handles the panel's events. The
 * constructor runs straight through: filters, grid, buttons and fields, then the data binding, the
 * two status pictures and the handlers. It reads the window's card-holder group and database
 * module, so both must exist before the panel is constructed.
 */
#include "db/fingerprints/finger_data_panel.h"

#include "app/module.h"
#include "db/data_source.h"
#include "db/db_module.h"
#include "db/grid_wheel.h"
#include "db/layout.h"
#include "db/fingerprints/finger_data_handlers.h"

#include <QGroupBox>
#include <QPainter>

namespace {

// A tick for 1, a cross for any other value, on white.
QLabel* Picture(QWidget* parent, const char* name, bool ok)
{
    QPixmap p(26, 26);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(ok ? QColor(0, 128, 0) : QColor(200, 0, 0), 3));
    if (ok) {
        g.drawLine(6, 13, 11, 19);
        g.drawLine(11, 19, 20, 7);
    } else {
        g.drawLine(7, 7, 19, 19);
        g.drawLine(19, 7, 7, 19);
    }
    // Painting ends before the label takes its copy, as a pixmap should not be copied while a
    // painter is active on it.
    g.end();
    QLabel* l = Make<QLabel>(parent, name, 0, 0, 26, 26);
    l->setPixmap(p);
    // Hidden explicitly, so that showing the parent later does not show the label in its top left
    // corner.
    l->hide();
    return l;
}

} // namespace

using namespace delk;

TFingerDataPanel::TFingerDataPanel(TfrmModule* w) : TCardHolderPanel(w, "pnlFingerData", 21)
{
    QWidget* p = this;
    const FilterControls filters =
        Filters(p, "labFingerprintDept", "cmbFingerDept", "labFingerprintHolder", "cmbFingerHolder", 140);
    labFingerprintDept = filters.deptLabel;
    cmbFingerDept = filters.dept;
    labFingerprintHolder = filters.holderLabel;
    cmbFingerHolder = filters.holder;
    dbgFingerData = Grid(p, "dbgFingerData", 5, 35, 465, 180);
    // The middle column starts at 478, clear of the grid's right edge at 5 + 465 = 470, and ends
    // at 478 + 186 = 664, before the last column at 670.
    btnSelectAll = MakeButton(p, "btnSelectAll", "All", 478, 4, 60, 26);
    btnCancelAll = MakeButton(p, "btnCancelAll", "None", 543, 4, 60, 26);
    labFingerprintRange = MakeLabel(p, "labFingerprintRange", "Fingerprint Range", 478, 37, 186);
    edtFstart = MakeEdit(p, "edtFstart", "1", 8, 478, 60, 88);
    edtFend = MakeEdit(p, "edtFend", "100", 8, 576, 60, 88);
    labFingerTimer = MakeLabel(p, "labFingerTimer", "Timer:", 478, 93, 50);
    edtFingerTimer = MakeEdit(p, "edtFingerTimer", "1000", 8, 533, 91, 80);
    prbFingerCount = Progress(p, "prbFingerCount", 478, 122, 186);
    btnTemplateToDB = MakeButton(p, "btnTemplateToDB", "Download Template into DB", 478, 145, 186, 30);
    btnDBtoDevice = MakeButton(p, "btnDBtoDevice", "Upload Template to Devices", 478, 180, 186, 30);
    btnDelFingerData = MakeButton(p, "btnDelFingerData", "Del The FingerPrint(Device)", 670, 5, 258);
    btnDelFingerDataDB = MakeButton(p, "btnDelFingerDataDB", "Delete Fingerprint(Device+DB)", 670, 38, 258);
    btnDelAllFinger = MakeButton(p, "btnDelAllFinger", "Del All FingerPrints(Device)", 670, 71, 258);
    btnDelAllFingerDB = MakeButton(p, "btnDelAllFingerDB", "Delete All Fingerprint(Device+DB)", 670, 104, 258);
    btnClearTable = MakeButton(p, "btnClearTable", "Clear Database Only", 670, 137, 258);
    // Parented to the group, not to this panel, so hiding the panel leaves its switch button
    // visible.
    btnFingerData = MakeButton(w->grbCardHolder, "btnFingerData", "Fingerprint Data", 510, 250, 150, 30);

    TDbModule* db = w->dbModule;
    db->dasFingerData->Bind(dbgFingerData);
    InstallWheelHook(dbgFingerData, db->adoFingerData);
    imgOk = Picture(p, "imgOk", true);
    imgCancel = Picture(p, "imgCancel", false);
    // Created last, because it receives this panel and the widget pointers are set by now.
    handlers = new TFingerDataHandlers(w, this);
}
