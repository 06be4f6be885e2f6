#pragma once
// Holder-card view panel of the card-holder area (pnlCardView): the cards
// of every holder with their filters, sending and clearing cards on the
// device, returning a card, the flag repair and the card export panel.
#include "db/panels/card_holder_panel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class TExportCardPanel;

class TCardViewPanel : public TCardHolderPanel {
public:
    explicit TCardViewPanel(TfrmModule* window);

    // Its switch button, below the panels.
    QPushButton* btnCardView = nullptr;

    QLabel* labCardDept = nullptr;
    QComboBox* cmbCardDept = nullptr;
    QLabel* labCardHolder = nullptr;
    QComboBox* cmbCardHolder = nullptr;
    QTableView* dbgShow = nullptr;
    QPushButton* btnHolderCard = nullptr;
    QPushButton* btnSendCardData = nullptr;
    QCheckBox* chkClearFirst = nullptr;
    QLabel* labSendCardTimer = nullptr;
    QLineEdit* edtSendCardTimer = nullptr;
    QLabel* labPercent = nullptr;
    QProgressBar* prbSendCard = nullptr;
    QPushButton* btnClearAllCard = nullptr;
    QPushButton* btnReturnCard = nullptr;
    QPushButton* btnActiveExport = nullptr;
    QPushButton* btnUpdateCardFlag = nullptr;
    QLabel* labCardNum = nullptr;
    TExportCardPanel* pnlExportCard = nullptr;

    // Shows the panel (realtime polling off) with every holder's cards and
    // the holder filter filled.
    void btnCardViewClick();
    // Lists every holder's cards; their count goes to the export range's end.
    void btnHolderCardClick();
    // Clears the flag of every card slot not stopped.
    void btnUpdateCardFlagClick();
    void dbgShowCellClick();
    void dbgShowTitleClick(int column);
    // The view filtered by the chosen department or holder.
    void cmbCardDeptCloseUp();
    void cmbCardHolderCloseUp();

private:
    void ShowFilteredView(bool byDepartment, const QString& key);
};
