#pragma once
// Fingerprint panel of the card-holder area (pnlFingerData): the stored
// templates with their filters and selection, and the template transfers
// between readers and the database.
#include "db/panels/card_holder_panel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class TFingerDataHandlers;

class TFingerDataPanel : public TCardHolderPanel {
public:
    explicit TFingerDataPanel(TfrmModule* window);

    // Its switch button, below the panels.
    QPushButton* btnFingerData = nullptr;

    QLabel* labFingerprintDept = nullptr;
    QComboBox* cmbFingerDept = nullptr;
    QLabel* labFingerprintHolder = nullptr;
    QComboBox* cmbFingerHolder = nullptr;
    QTableView* dbgFingerData = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnCancelAll = nullptr;
    QLabel* labFingerprintRange = nullptr;
    QLineEdit* edtFstart = nullptr;
    QLineEdit* edtFend = nullptr;
    QLabel* labFingerTimer = nullptr;
    QLineEdit* edtFingerTimer = nullptr;
    QProgressBar* prbFingerCount = nullptr;
    QPushButton* btnTemplateToDB = nullptr;
    QPushButton* btnDBtoDevice = nullptr;
    QPushButton* btnDelFingerData = nullptr;
    QPushButton* btnDelFingerDataDB = nullptr;
    QPushButton* btnDelAllFinger = nullptr;
    QPushButton* btnDelAllFingerDB = nullptr;
    QPushButton* btnClearTable = nullptr;
    // Hidden: the pictures the grid draws for 1 and for any other value.
    QLabel* imgOk = nullptr;
    QLabel* imgCancel = nullptr;

    TFingerDataHandlers* handlers = nullptr;
};
