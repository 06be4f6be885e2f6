#pragma once
// Holder panel of the card-holder area (pnlAdd): the holder search and list,
// the holder editors with their department, the holder's cards and the card
// assignment, and the department panel over it.
#include "db/panels/card_holder_panel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class TDeptPanel;

class THolderPanel : public TCardHolderPanel {
public:
    explicit THolderPanel(TfrmModule* window);

    // Its switch button, below the panels.
    QPushButton* btnAdd = nullptr;

    QLineEdit* edtKeyWord = nullptr;
    QPushButton* btnHolderSearch = nullptr;
    QTableView* dbgHolder = nullptr;
    QLabel* labAddHolderNo = nullptr;
    QLineEdit* edtHolderNo = nullptr;
    QLabel* labAddHolderName = nullptr;
    QLineEdit* edtHolderName = nullptr;
    QLabel* labDept = nullptr;
    QComboBox* cmbDept = nullptr;
    QPushButton* btnDept = nullptr;
    QPushButton* btnAddHolder = nullptr;
    QPushButton* btnAddHolderConfirm = nullptr;
    QPushButton* SpeedButton6 = nullptr;
    QPushButton* btnEditHolder = nullptr;
    QPushButton* btnEditHolderConfirm = nullptr;
    QPushButton* SpeedButton14 = nullptr;
    QPushButton* btnDelHolder = nullptr;
    QTableView* dbgGetCards = nullptr;
    QLabel* labAddCardID = nullptr;
    QLineEdit* edtAddCardID = nullptr;
    QPushButton* btnGetCard = nullptr;
    QPushButton* btnAddCard = nullptr;
    QPushButton* btnDelCard = nullptr;
    QTableView* dbgCard = nullptr;
    TDeptPanel* pnlDeptAdd = nullptr;

    // Shows the holder list's current row in the editors, lists that
    // holder's cards and selects the holder's department.
    void RefreshHolderRow();
};
