/*
 * Builds the export panel with a starting range of 1 to 100 and lets its exit button hide it; the
 * card view later overwrites the range's end with its row count.
 */
#include "db/panels/export_card_panel.h"

#include "db/layout.h"

using namespace delk;

TExportCardPanel::TExportCardPanel(TfrmModule*, QWidget* parent)
{
    SetUpPanel(this, parent, "pnlExportCard", 184, 9, 580, 204);
    labExportCardRange = MakeLabel(this, "labExportCardRange", "Export Card Range", 10, 10, 200);
    edCardNoS = MakeEdit(this, "edCardNoS", "1", 8, 10, 40, 100);
    edCardNoE = MakeEdit(this, "edCardNoE", "100", 8, 120, 40, 100);
    btnExportCard = MakeButton(this, "btnExportCard", "Export Card", 10, 80, 150, 30);
    btnExportCard1 = MakeButton(this, "btnExportCard1", "Export Card", 170, 80, 150, 30);
    btnExportCard1->hide();
    // The ampersand makes x the button's shortcut, Alt+X.
    btnExitPnl = MakeButton(this, "btnExitPnl", "E&xit", 330, 80, 100, 30);
    OnClick(btnExitPnl, [this] { btnExitPnlClick(); });
}

void TExportCardPanel::btnExitPnlClick() { hide(); }
