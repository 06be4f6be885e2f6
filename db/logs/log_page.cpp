/*
 * Builds the log page's text panels and index field, and hands out fixed groups of those panels
 * for clearing and exporting.
 */
#include "db/logs/log_page.h"

#include "app/form_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

TLogPage::TLogPage(QTabWidget* pages)
{
    setObjectName(QStringLiteral("tsLog"));
    // addTab makes the tab widget the page's parent, which then owns it.
    pages->addTab(this, QStringLiteral("LOG"));
    int x = 4;
    // x is captured by reference, so call order sets position: 4, 74, 144 and so on.
    auto panel = [&](const char* name) {
        QLabel* p = MakeTextPanel(this, name, x, 40, 140, 24);
        x += 70;
        return p;
    };
    pnLogFormat = panel("pnLogFormat");
    pnLogDateTime = panel("pnLogDateTime");
    pnLogUID = panel("pnLogUID");
    pnLogID = panel("pnLogID");
    pnLogCH = panel("pnLogCH");
    pnLogStatus = panel("pnLogStatus");
    pnLogType = panel("pnLogType");
    pnLogRet = panel("pnLogRet");
    pnLogIndex = panel("pnLogIndex");
    pnLogDoor = panel("pnLogDoor");
    pnLogDI = panel("pnLogDI");
    pnLogDO = panel("pnLogDO");
    pnLogTotal = panel("pnLogTotal");
    edLogGetIndex = MakeEdit(this, "edLogGetIndex", QStringLiteral("1"), 8, 4, 8, 80);
}

std::array<QLabel*, 10> TLogPage::ClearedPanels() const
{
    // Door, DI and DO are not in this list, so clearing it leaves their texts standing.
    return {pnLogFormat, pnLogDateTime, pnLogUID, pnLogID, pnLogCH, pnLogStatus, pnLogType, pnLogRet, pnLogIndex, pnLogTotal};
}

std::array<QLabel*, 5> TLogPage::ExportLinePanels() const
{
    // This order must match the columns after INDEX in DeviceLogHeader.
    return {pnLogDateTime, pnLogUID, pnLogID, pnLogCH, pnLogStatus};
}
