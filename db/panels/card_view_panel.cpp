/*
 * Shows the holders' cards in a grid and narrows them by department or by holder. The full list
 * and both filters open their rows in the shared adoCardHolder dataset, so each replaces what the
 * last one put there. A view with rows also writes its row count to the export range's end and to
 * labCardNum. The filter boxes react to any text change, so the methods here block a box's signals
 * before setting it; otherwise a reset would start a filter and overwrite the view.
 */
#include "db/panels/card_view_panel.h"

#include "app/module.h"
#include "db/data_source.h"
#include "db/db_module.h"
#include "db/grid_wheel.h"
#include "db/card_holder_rules.h"
#include "db/layout.h"
#include "db/logs/log_group.h"
#include "db/panels/export_card_panel.h"
#include "db/query_support.h"
#include "db/repo/cards.h"
#include "db/repo/holders.h"
#include "devices/reader/fingerprint_group.h"
#include "platform/error_display.h"

#include <QGroupBox>
#include <QSignalBlocker>

using namespace delk;

TCardViewPanel::TCardViewPanel(TfrmModule* w) : TCardHolderPanel(w, "pnlCardView", 21)
{
    QWidget* p = this;
    const FilterControls filters = Filters(p, "labCardDept", "cmbCardDept", "labCardHolder", "cmbCardHolder", 180);
    labCardDept = filters.deptLabel;
    cmbCardDept = filters.dept;
    labCardHolder = filters.holderLabel;
    cmbCardHolder = filters.holder;
    dbgShow = Grid(p, "dbgShow", 5, 35, 560, 180);
    btnHolderCard = MakeButton(p, "btnHolderCard", "Card Holder Data", 575, 5, 170);
    btnSendCardData = MakeButton(p, "btnSendCardData", "Send Card Data", 575, 37, 170);
    chkClearFirst = MakeCheck(p, "chkClearFirst", QStringLiteral("Clear Card Data First"), 575, 69, 170, 22);
    chkClearFirst->setChecked(true);
    labSendCardTimer = MakeLabel(p, "labSendCardTimer", "Timer:", 575, 96, 50);
    edtSendCardTimer = MakeEdit(p, "edtSendCardTimer", "1000", 8, 630, 94, 70);
    labPercent = MakeLabel(p, "labPercent", "0/0", 575, 122, 170);
    prbSendCard = Progress(p, "prbSendCard", 575, 146, 170);
    btnClearAllCard = MakeButton(p, "btnClearAllCard", "Clear All Card(Device)", 755, 5, 170);
    btnReturnCard = MakeButton(p, "btnReturnCard", "ReturnCard", 755, 37, 170);
    btnActiveExport = MakeButton(p, "btnActiveExport", "Export Card", 755, 69, 170);
    btnUpdateCardFlag = MakeButton(p, "btnUpdateCardFlag", "", 918, 208, 11, 7);
    btnUpdateCardFlag->setFlat(true);
    labCardNum = MakeLabel(p, "labCardNum", "", 755, 100, 170);
    labCardNum->hide();
    pnlExportCard = new TExportCardPanel(w, p);
    btnCardView = MakeButton(w->grbCardHolder, "btnCardView", "Card Data View Upload", 160, 250, 190, 30);

    TDbModule* db = w->dbModule;
    db->dasCardHolder->Bind(dbgShow);
    // The wheel passes true, false to ShowCardRow, whereas a click in dbgShowCellClick passes
    // false, true, so the two handlers are not interchangeable.
    InstallWheelHook(dbgShow, db->adoCardHolder, [this] { w_->gbFingerprint->ShowCardRow(w_->dbModule->adoCardHolder, true, false); });
    OnClick(btnHolderCard, [this] { btnHolderCardClick(); });
    OnClick(btnUpdateCardFlag, [this] { btnUpdateCardFlagClick(); });
    OnClick(btnCardView, [this] { btnCardViewClick(); });
    OnCellClick(dbgShow, [this] { dbgShowCellClick(); });
    OnTitleClick(dbgShow, [this](int column) { dbgShowTitleClick(column); });
    // Choosing or typing in a filter runs it.
    connect(cmbCardDept, &QComboBox::currentTextChanged, this, [this] { RunGuarded([this] { cmbCardDeptCloseUp(); }); });
    connect(cmbCardHolder, &QComboBox::currentTextChanged, this, [this] { RunGuarded([this] { cmbCardHolderCloseUp(); }); });
}

void TCardViewPanel::btnCardViewClick()
{
    w_->gbLog->btnRealTimeOffClick();
    ShowCardHolderPanel(w_, btnCardView, this, 21);
    if (!WorkingDatabaseOpen(w_)) return;
    // Opens the full list and resets the department box, so the view matches the blank holder
    // entry selected below.
    btnHolderCardClick();
    // The blank first entry stands for no chosen holder; cmbCardDeptCloseUp relies on it being at
    // index 0.
    QStringList entries{QString()};
    // Number 7 with the name Ann becomes "7 : Ann"; cmbCardHolderCloseUp later takes its filter
    // key from this text through EntryKey.
    for (const repo::Holder& h : repo::ListHolders(*w_->dbModule->adoConn))
        entries << TrimBlanks(h.no) + QStringLiteral(" : ") + TrimBlanks(h.name);
    // Filled by the program: the list's own change handling does not run.
    const QSignalBlocker quiet(cmbCardHolder);
    // Clearing and refilling can change the current text, and without the blocker that would run
    // the holder filter over the list just opened.
    cmbCardHolder->clear();
    cmbCardHolder->addItems(entries);
    cmbCardHolder->setCurrentIndex(0);
}

void TCardViewPanel::btnHolderCardClick()
{
    if (!WorkingDatabaseOpen(w_)) return;
    {
        // Chosen by the program: the list's own change handling does not run.
        const QSignalBlocker quiet(cmbCardDept);
        if (cmbCardDept->count() > 0) cmbCardDept->setCurrentIndex(0);
    }
    TDataSet* view = w_->dbModule->adoCardHolder;
    repo::OpenHolderCards(*view);
    // An empty view returns early, so the range's end and labCardNum keep the figures of the last
    // view that had rows.
    if (view->IsEmpty()) return;
    const QString count = QString::number(view->RecordCount());
    pnlExportCard->edCardNoE->setText(count);
    labCardNum->setText(count);
}

void TCardViewPanel::btnUpdateCardFlagClick()
{
    if (WorkingDatabaseOpen(w_)) repo::RepairCardFlags(*w_->dbModule->adoConn);
}

void TCardViewPanel::dbgShowCellClick()
{
    TDataSet* view = w_->dbModule->adoCardHolder;
    if (view->Active()) w_->gbFingerprint->ShowCardRow(view, false, true);
}

void TCardViewPanel::dbgShowTitleClick(int column) { SortByColumn(dbgShow, column); }

void TCardViewPanel::ShowFilteredView(bool byDepartment, const QString& key)
{
    TDataSet* view = w_->dbModule->adoCardHolder;
    // The key is read as a department or as a holder, according to byDepartment, so the two
    // filters never combine.
    repo::OpenFilteredHolderCards(*view, byDepartment ? repo::CardViewFilter::Department : repo::CardViewFilter::Holder, key);
    if (view->IsEmpty()) return;
    const QString count = QString::number(view->RecordCount());
    pnlExportCard->edCardNoE->setText(count);
    labCardNum->setText(count);
}

void TCardViewPanel::cmbCardDeptCloseUp()
{
    if (!WorkingDatabaseOpen(w_)) return;
    const QString key = EntryKey(cmbCardDept->currentText());
    // RefillDepartmentLists puts "All : All Users" first in this box; its key, All, is passed on
    // as an empty key, while a department's own key goes through unchanged.
    ShowFilteredView(true, key == QStringLiteral("All") ? QString() : key);
    // Chosen by the program: the holder filter does not run.
    const QSignalBlocker quiet(cmbCardHolder);
    // Returns the holder box to its blank entry, so it does not name a holder while the view is
    // filtered by department. Unblocked, the change would run cmbCardHolderCloseUp and replace the
    // department's rows.
    if (cmbCardHolder->count() > 0) cmbCardHolder->setCurrentIndex(0);
}

void TCardViewPanel::cmbCardHolderCloseUp()
{
    if (WorkingDatabaseOpen(w_)) ShowFilteredView(false, EntryKey(cmbCardHolder->currentText()));
}
