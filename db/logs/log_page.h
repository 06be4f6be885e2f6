#pragma once
// The LOG page (tsLog) on the hidden command pages: the fields of the last log
// reply read and the index of a single read. The download and the log exports
// fill them; the window never shows them.
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QTabWidget;

class TLogPage : public QWidget {
public:
    // Adds itself to pages as the "LOG" page.
    explicit TLogPage(QTabWidget* pages);

    QLabel* pnLogFormat = nullptr;
    QLabel* pnLogDateTime = nullptr;
    QLabel* pnLogUID = nullptr;
    QLabel* pnLogID = nullptr;
    QLabel* pnLogCH = nullptr;
    QLabel* pnLogStatus = nullptr;
    QLabel* pnLogType = nullptr;
    QLabel* pnLogRet = nullptr;
    QLabel* pnLogIndex = nullptr;
    QLabel* pnLogDoor = nullptr;
    QLabel* pnLogDI = nullptr;
    QLabel* pnLogDO = nullptr;
    QLabel* pnLogTotal = nullptr;
    QLineEdit* edLogGetIndex = nullptr;

    // The result panels the download and the exports clear, in that order.
    std::array<QLabel*, 10> ClearedPanels() const;
    // The panels whose texts make the body of a device export line, in its order.
    std::array<QLabel*, 5> ExportLinePanels() const;
};
