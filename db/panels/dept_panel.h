#pragma once
// The department panel (pnlDeptAdd) over the holder panel: adding and
// erasing departments, and the department lists of every panel.
#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmModule;

class TDeptPanel : public QFrame {
public:
    TDeptPanel(TfrmModule* window, QWidget* parent);

    QLabel* labAddDept = nullptr;
    QLineEdit* edtDeptName = nullptr;
    QPushButton* btnDeptAdd = nullptr;
    QLabel* labEraseDept = nullptr;
    QComboBox* cmbDeptDel = nullptr;
    QPushButton* btnDeptDel = nullptr;
    QPushButton* SpeedButton1 = nullptr;

    // Fills the department lists of the holder, card-view, fingerprint and
    // department panels ("All : All Users" first where a list filters) and a
    // new DeptNoList from the departments in the database.
    void RefillDepartmentLists();
    // Shows the panel over the holder panel; SpeedButton1 hides it again.
    void btnDeptClick();
    void SpeedButton1Click();
    // Adds a department under the next number; deletes one no holder uses.
    void btnDeptAddClick();
    void btnDeptDelClick();

private:
    TfrmModule* w_;
};
