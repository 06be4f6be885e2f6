#pragma once
// The card export panel (pnlExportCard) over the holder-card view: the range
// of card numbers and the export buttons.
#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;
class TfrmModule;

class TExportCardPanel : public QFrame {
public:
    TExportCardPanel(TfrmModule* window, QWidget* parent);

    QPushButton* btnExitPnl = nullptr;
    QLabel* labExportCardRange = nullptr;
    QLineEdit* edCardNoS = nullptr;
    QLineEdit* edCardNoE = nullptr;
    QPushButton* btnExportCard = nullptr;
    QPushButton* btnExportCard1 = nullptr;

    void btnExitPnlClick();
};
