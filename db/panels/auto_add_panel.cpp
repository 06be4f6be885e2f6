/*
 * Lets the operator browse the card slots and put the controller into auto-add mode. The buttons
 * for all, unused and used slots end in ShowSlotList, which reopens the shared adoAutoAdd dataset
 * with the chosen list and passes its current row to gbFingerprint for display. Grid clicks and
 * wheel moves take that last step alone, while a title click re-sorts the dataset. Without a
 * working database no list is opened, but the panel still shows.
 */
#include "db/panels/auto_add_panel.h"

#include "app/module.h"
#include "db/data_source.h"
#include "db/db_module.h"
#include "db/grid_wheel.h"
#include "db/layout.h"
#include "db/logs/log_group.h"
#include "db/pg_statement.h"
#include "db/repo/cards.h"
#include "devices/reader/fingerprint_group.h"
#include "link/command_codes.h"
#include "link/device_link.h"

#include <QGroupBox>

using namespace delk;

TAutoAddPanel::TAutoAddPanel(TfrmModule* w) : TCardHolderPanel(w, "pnlAutoAddCard", 21)
{
    QWidget* p = this;
    dbgAutoAddCard = Grid(p, "dbgAutoAddCard", 5, 5, 560, 210);
    btnAllCardData = MakeButton(p, "btnAllCardData", "Show All Card Data", 575, 5, 170);
    btnUnusedCard = MakeButton(p, "btnUnusedCard", "Show Unused Card", 575, 37, 170);
    btnUsedCard = MakeButton(p, "btnUsedCard", "Show Used Card", 575, 69, 170);
    btnAutoGetCard = MakeButton(p, "btnAutoGetCard", "Auto Add Card", 575, 110, 170);
    labCardRange = MakeLabel(p, "labCardRange", "Card Range", 755, 5, 170);
    edtCS = MakeEdit(p, "edtCS", "1", 8, 755, 28, 80);
    edtCE = MakeEdit(p, "edtCE", "100", 8, 845, 28, 80);
    btnImportCard = MakeButton(p, "btnImportCard", "Import Card ID", 755, 58, 170);
    prgAutoAdd = Progress(p, "prgAutoAdd", 755, 92, 170);
    labDuplicated = MakeLabel(p, "labDuplicated", "", 755, 116, 170);
    btnAutoAdd = MakeButton(w->grbCardHolder, "btnAutoAdd", "Auto Add Card", 5, 250, 150, 30);

    TDbModule* db = w->dbModule;
    db->dasAutoAdd->Bind(dbgAutoAddCard);
    InstallWheelHook(dbgAutoAddCard, db->adoAutoAdd, [this] { dbgAutoAddCardCellClick(); });
    OnClick(btnAutoAdd, [this] { btnAutoAddClick(); });
    // Shares the switch button's handler, so this button also stops polling and fills missing
    // slots before it lists them.
    OnClick(btnAllCardData, [this] { btnAutoAddClick(); });
    OnClick(btnUnusedCard, [this] { btnUnusedCardClick(); });
    OnClick(btnUsedCard, [this] { btnUsedCardClick(); });
    w->OnDeviceCommand(btnAutoGetCard, [this] { btnAutoGetCardClick(); });
    OnCellClick(dbgAutoAddCard, [this] { dbgAutoAddCardCellClick(); });
    OnTitleClick(dbgAutoAddCard, [this](int column) { dbgAutoAddCardTitleClick(column); });
}

void TAutoAddPanel::btnAutoAddClick()
{
    w_->gbLog->btnRealTimeOffClick();
    ShowCardHolderPanel(w_, btnAutoAdd, this, 21);
    if (!WorkingDatabaseOpen(w_)) return;
    // Must come before ShowSlotList, or slots created here would be missing from the list it
    // opens.
    repo::FillMissingCardSlots(*w_->dbModule->adoConn);
    // The window's events between filling the slots and reading them all
    // back, when it is waiting on the server (the first start).
    ServerWaitTicks::Tick();
    ShowSlotList(repo::SlotList::All);
}

void TAutoAddPanel::btnUnusedCardClick() { ShowSlotList(repo::SlotList::Unused); }

void TAutoAddPanel::btnUsedCardClick() { ShowSlotList(repo::SlotList::Used); }

void TAutoAddPanel::ShowSlotList(repo::SlotList which)
{
    if (!WorkingDatabaseOpen(w_)) return;
    repo::OpenCardSlots(*w_->dbModule->adoAutoAdd, which);
    dbgAutoAddCardCellClick();
}

void TAutoAddPanel::btnAutoGetCardClick()
{
    w_->edCardMsg->clear();
    // The length is given because the bytes contain zeros; built from the bare literal, QByteArray
    // would stop after the first byte.
    static const QByteArray request("\x02\x00\x00\x00\x00\x00\x00\x00", 8);
    // Both conditions must hold: a call that returns 1 but whose reply is not 24 bytes long is
    // shown as a failure.
    const bool ok = w_->SendCommand(CmdCardAutoAdd, request, 0) == 1 && w_->Link->ReplyDataLength == 24;
    w_->ShowResult(ok ? 1 : 0);
}

void TAutoAddPanel::dbgAutoAddCardCellClick()
{
    TDataSet* slotList = w_->dbModule->adoAutoAdd;
    // Until a list has been opened there is no row to show, so a click does nothing.
    if (slotList->Active()) w_->gbFingerprint->ShowCardRow(slotList, true, false);
}

void TAutoAddPanel::dbgAutoAddCardTitleClick(int column) { SortByColumn(dbgAutoAddCard, column); }
