#include "db/logs/io_monitor_panel.h"

#include "app/module.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/grid_wheel.h"
#include "db/layout.h"

using namespace delk;

TIOMonitorPanel::TIOMonitorPanel(TfrmModule* window)
{
    SetUpPanel(this, window->centralWidget(), "pnlIOMonitor", 2, 264, 945, 430);
    dbgIOMonitor = Grid(this, "dbgIOMonitor", 5, 5, 935, 385);
    btnFlashIOData = Button(this, "btnFlashIOData", "Clear", 840, 395, 100, 28);
    window->dbModule->dasIO->Bind(dbgIOMonitor);
    InstallWheelHook(dbgIOMonitor, window->dbModule->adoIOShow);
}
