#pragma once
// The card-holder area, the group box grbCardHolder: five panels in one place
// (pnlAutoAddCard, pnlCardView, pnlAdd, pnlFingerData and the touch-sensor
// panel pnlIR), each shown by its own switch button below them. The window
// makes the panels once, in that order.
#include <QColor>
#include <QFrame>
#include <functional>

class QPushButton;
class QTableView;
class TfrmModule;

// A panel of the area: hidden and framed at (5, top, 933, 220) until its
// switch shows it. Panels that own controls derive from it.
class TCardHolderPanel : public QFrame {
public:
    TCardHolderPanel(TfrmModule* window, const char* name, int top);

protected:
    TfrmModule* w_;
};

// The switch: the group takes the button's caption, panel shows at
// (5, top, 933, 220) and the area's other panels hide.
void ShowCardHolderPanel(TfrmModule* window, QPushButton* button, QWidget* panel, int top);

// Makes the five panels of the area with their controls.
void BuildCardHolderArea(TfrmModule* window);

// True when a working database is set up. Without one the area's database
// handlers do nothing.
bool WorkingDatabaseOpen(const TfrmModule* window);

// The ground of writable editors; read-only ones are sky blue (ClSkyBlue).
QColor WindowColor();

// Column-title clicks of a grid run handler(column), guarded.
void OnTitleClick(QTableView* grid, std::function<void(int)> handler);
// Sorts the grid's query by the clicked column: descending first, then each
// further click, on any column, flips the direction.
void SortByColumn(QTableView* grid, int column);
