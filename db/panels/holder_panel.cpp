#include "db/panels/holder_panel.h"

#include "app/module.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/grid_wheel.h"
#include "db/layout.h"
#include "db/panels/dept_panel.h"
#include "db/query_support.h"
#include "db/repo/cards.h"
#include "db/schema.h"

#include <QGroupBox>

using namespace delk;

THolderPanel::THolderPanel(TfrmModule* w) : TCardHolderPanel(w, "pnlAdd", 20)
{
    QWidget* p = this;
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
    pnlDeptAdd = new TDeptPanel(w, p);
    btnAdd = Button(w->grbCardHolder, "btnAdd", "Add Card Data", 355, 250, 150, 30);

    TDbModule* db = w->dbModule;
    db->dasHolder->Bind(dbgHolder);
    db->dasCard->Bind(dbgCard);
    db->dasGetCards->Bind(dbgGetCards);
    InstallWheelHook(dbgHolder, db->adoHolder, [this] { RefreshHolderRow(); });
    InstallWheelHook(dbgCard, db->adoCard, [this] {
        edtAddCardID->setText(w_->dbModule->adoCard->FieldByName(QStringLiteral("CardID")).AsString());
    });
    InstallWheelHook(dbgGetCards, db->adoGetCards);
}

void THolderPanel::RefreshHolderRow()
{
    TDbModule* db = w_->dbModule;
    edtHolderNo->setText(db->adoHolder->FieldByName(QStringLiteral("HolderNo")).AsString());
    edtHolderName->setText(db->adoHolder->FieldByName(QStringLiteral("HolderName")).AsString());
    repo::OpenCardsOfHolder(*db->adoGetCards, TrimBlanks(edtHolderNo->text()));
    const QString dept = TrimBlanks(db->adoHolder->FieldByName(QStringLiteral("DepartmentNo")).AsString());
    int index = -1;
    if (db->DeptNoList) {
        for (int i = 0; i < db->DeptNoList->size() && index < 0; ++i)
            if (db->DeptNoList->at(i).compare(dept, Qt::CaseInsensitive) == 0) index = i;
    }
    cmbDept->setCurrentIndex(index);
}
