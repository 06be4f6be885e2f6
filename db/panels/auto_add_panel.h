#pragma once
// "Auto Add Card" panel of the card-holder area (pnlAutoAddCard): the card
// slots with their holders, the slot filters and the card import.
#include "db/panels/card_holder_panel.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
namespace delk::repo {
enum class SlotList;
}

class TAutoAddPanel : public TCardHolderPanel {
public:
    explicit TAutoAddPanel(TfrmModule* window);

    // Its switch button, below the panels.
    QPushButton* btnAutoAdd = nullptr;

    QTableView* dbgAutoAddCard = nullptr;
    QPushButton* btnAllCardData = nullptr;
    QPushButton* btnUnusedCard = nullptr;
    QPushButton* btnUsedCard = nullptr;
    QPushButton* btnAutoGetCard = nullptr;
    QLabel* labCardRange = nullptr;
    QLineEdit* edtCS = nullptr;
    QLineEdit* edtCE = nullptr;
    QPushButton* btnImportCard = nullptr;
    QProgressBar* prgAutoAdd = nullptr;
    QLabel* labDuplicated = nullptr;

    // Shows the panel (realtime polling off), makes sure every card slot
    // exists and lists them, and shows the first in the card editors.
    void btnAutoAddClick();
    // The free or the assigned slots only; the panel stays as it is.
    void btnUnusedCardClick();
    void btnUsedCardClick();
    // Puts the connected controller into its auto-add-card mode.
    void btnAutoGetCardClick();
    void dbgAutoAddCardCellClick();
    void dbgAutoAddCardTitleClick(int column);

private:
    void ShowSlotList(delk::repo::SlotList which);
};
