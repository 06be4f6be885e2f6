/*
 * Lays out the I/O monitor, a grid over the database module's events with a hidden card panel on
 * top, and binds it at once, so the window's database module must exist before this constructor
 * runs.
 */
#include "db/logs/io_monitor_panel.h"

#include "app/module.h"
#include "db/data_source.h"
#include "db/db_module.h"
#include "db/grid_wheel.h"
#include "db/layout.h"
#include "db/logs/log_lines.h"

using namespace delk;

QString delk::IoStatusDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // An empty word means the status has none; the raw value is then drawn, and the model's data
    // never changes.
    const QString word = StatusWord(value.toString());
    return word.isEmpty() ? QStyledItemDelegate::displayText(value, locale) : word;
}

TIOMonitorPanel::TIOMonitorPanel(TfrmModule* window)
{
    SetUpPanel(this, window->centralWidget(), "pnlIOMonitor", 2, 264, 945, 430);
    dbgIOMonitor = Grid(this, "dbgIOMonitor", 5, 5, 935, 385);
    btnFlashIOData = MakeButton(this, "btnFlashIOData", "Mark as Shown", 840, 395, 100, 28);
    window->dbModule->dasIO->Bind(dbgIOMonitor);
    InstallWheelHook(dbgIOMonitor, window->dbModule->adoIOShow);
    // Columns count from 0. A view takes no ownership of its delegate, so the grid is made its
    // parent.
    dbgIOMonitor->setItemDelegateForColumn(8, new IoStatusDelegate(dbgIOMonitor));
    dbgIOMonitor->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgIOMonitor->setSelectionBehavior(QAbstractItemView::SelectRows);

    pnlInvalidCardID = MakePanel(this, "pnlInvalidCardID", QFrame::Panel | QFrame::Raised, 216, 128, 417, 51);
    edtInvalidCardID = MakeEdit(pnlInvalidCardID, "edtInvalidCardID", QString(), 32, 10, 13, 300);
    edtInvalidCardID->setReadOnly(true);
    SpeedButton13 = MakeButton(pnlInvalidCardID, "SpeedButton13", QStringLiteral("Exit"), 320, 12, 80, 26);
    pnlInvalidCardID->hide();
}
