/*
 * Holds what the panels of the card-holder area share: their common base, the switch between them,
 * the database check and sorting by column title. The panels occupy the same place, so
 * ShowCardHolderPanel hides the others before it shows the chosen one. It calls through the
 * window's panel pointers, so BuildCardHolderArea must have run before the first switch.
 */
#include "db/panels/card_holder_panel.h"

#include "app/module.h"
#include "db/card_holder_rules.h"
#include "db/data_source.h"
#include "db/db_module.h"
#include "db/layout.h"
#include "db/fingerprints/finger_data_panel.h"
#include "db/panels/auto_add_panel.h"
#include "db/panels/card_view_panel.h"
#include "db/panels/holder_panel.h"
#include "db/panels/touch_sensor_panel.h"

#include "platform/error_display.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableView>

using namespace delk;

TCardHolderPanel::TCardHolderPanel(TfrmModule* window, const char* name, int top) : w_(window)
{
    SetUpPanel(this, window->grbCardHolder, name, 5, top, 933, 220);
}

void ShowCardHolderPanel(TfrmModule* w, QPushButton* button, QWidget* panel, int top)
{
    w->grbCardHolder->setTitle(button->text());
    for (QWidget* other : std::initializer_list<QWidget*>{w->pnlAutoAddCard, w->pnlCardView, w->pnlAdd,
                                                          w->pnlFingerData, w->pnlIR})
        if (other != panel) other->hide();
    panel->setGeometry(5, top, 933, 220);
    panel->show();
}

void BuildCardHolderArea(TfrmModule* w)
{
    w->pnlAutoAddCard = new TAutoAddPanel(w);
    w->pnlCardView = new TCardViewPanel(w);
    w->pnlAdd = new THolderPanel(w);
    w->pnlFingerData = new TFingerDataPanel(w);
    w->pnlIR = new TTouchSensorPanel(w);
}

bool WorkingDatabaseOpen(const TfrmModule* w) { return w->dbModule->adoConn->IsSetUp(); }

QColor WindowColor() { return QApplication::palette().color(QPalette::Base); }

void OnTitleClick(QTableView* grid, std::function<void(int)> handler)
{
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    // The grid is the context object, so the connection ends with it; the lambda owns the handler
    // for that time.
    QObject::connect(header, &QHeaderView::sectionClicked, grid,
                     [handler = std::move(handler)](int column) { RunGuarded([&] { handler(column); }); });
}

void SortByColumn(QTableView* grid, int column)
{
    // The cast is unchecked, so the grid's model must be a TDataSource.
    auto* source = static_cast<TDataSource*>(grid->model());
    TDataSet* ds = source->DataSet();
    const QString field = source->ColumnField(column);
    // A closed dataset or a column without a field leaves the order alone; otherwise the new sort
    // text is worked out from the current one.
    if (ds->Active() && !field.isEmpty()) ds->SetSort(NextSortText(ds->Sort(), field));
}
