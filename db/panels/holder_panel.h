#pragma once
// Holder panel of the card-holder area (pnlAdd): the holder search and list,
// the holder editors with their department, the holder's cards and the card
// assignment, and the department panel over it.
#include "db/repo/holders.h"

#include <optional>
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

    // Shows the panel (realtime polling off) in view mode with the listed
    // holders and the free cards; also how add and edit mode are left.
    void btnAddClick();
    // Shows the current holder: view mode, its number, name, cards and
    // department.
    void dbgHolderCellClick();
    void dbgHolderTitleClick(int column);
    // Shows the current free card's id and validity.
    void dbgCardCellClick();
    void dbgCardTitleClick(int column);
    // Add mode with the proposal of a new number; saving a new holder.
    void btnAddHolderClick();
    void btnAddHolderConfirmClick();
    void SpeedButton6Click();
    // Edit mode for the shown holder; saving it.
    void btnEditHolderClick();
    void btnEditHolderConfirmClick();
    void SpeedButton14Click();
    // Deletes the shown holder unless a card names it.
    void btnDelHolderClick();
    // Moves the holder list to a holder whose name contains the key.
    void btnHolderSearchClick();

    // Steps of showing a holder without the mode: the holder list's current
    // row in the editors, that holder's cards and its department.
    void RefreshHolderRow();

private:
    // The department chosen in cmbDept (its number).
    QString ChosenDepartment() const;
    // Selects the entry of a department number in cmbDept; none when it is not listed.
    void ShowDepartment(const QString& departmentNo);
    // The holder shown in the editors as the holder list holds it (its
    // current row when that is the number shown); nothing otherwise.
    std::optional<delk::repo::Holder> ShownHolderRow() const;
    void SetHolderEditable(QLineEdit* edit, bool writable);
    void SetDeptEditable(bool editable);
};
