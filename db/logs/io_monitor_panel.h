#pragma once
// The I/O monitor (pnlIOMonitor): the access events of the linked device,
// hidden over the lower part of the window until Show I/O View.
#include <QFrame>

class QPushButton;
class QTableView;
class TfrmModule;

class TIOMonitorPanel : public QFrame {
public:
    explicit TIOMonitorPanel(TfrmModule* window);

    QTableView* dbgIOMonitor = nullptr;
    QPushButton* btnFlashIOData = nullptr;
};
