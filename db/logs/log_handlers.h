#pragma once
// The log group's handlers: the log total and the download into the
// database, the I/O monitor (show, tick, hide, mark shown, the card panel,
// the status words) and the log exports with the month buttons. The controls
// are the typed members of the log group, the LOG page and the I/O monitor,
// which make them; these handlers connect to them.
#include <QObject>
#include <QString>
#include <QtGlobal>

class QAbstractButton;
class TfrmModule;
class TIOMonitorPanel;
class TLogGroup;
class TLogPage;
namespace delk { struct ControllerLogRecord; }

class LogHandlers : public QObject {
public:
    // Made once the log group, its LOG page and the I/O monitor stand.
    explicit LogHandlers(TfrmModule* window);

    // The controller's log total: LogTotal and pnLogTotal, NoAnswerTotal when
    // the controller gave no log reply.
    static constexpr int NoAnswerTotal = 1244736;
    int LogTotal = 0;
    void btnGetLogTotalClick();
    void btnDownloadLogClick();

    void btnShowIOClick();
    void tmChkLogCTimer();
    void btnHideClick();
    void btnFlashIODataClick();
    void dbgIOMonitorDblClick();
    void SpeedButton13Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton7Click();

    void btnExportLog2Click();
    void brnSaveLog1Click();
    void brnSaveLogClick();
    void btnExportLogClick();
    void btn1Click(QAbstractButton* sender);

private:
    void ClearLogPanels();
    // Shows a log reply's header and, when it holds one, its first record on the LOG page.
    void ShowLogReply(const delk::ControllerLogRecord& reply);
    void ShowMonitor();
    // How a download ended: what to tell the user (nothing when empty), and
    // what then becomes of the monitor and the polling timer.
    struct DownloadEnd {
        QString text;
        QString caption;
        int flags = 0;
        bool hideMonitor = false;   // the monitor is hidden and polling stops
        bool startTimer = false;    // polling goes on
    };
    // The download started by the button (byTick false) or by the realtime tick.
    void Download(bool byTick);
    // Writes a download's outcome into the status field; empty: takes away
    // the one written before, when the field still shows it.
    void ShowInStatus(const QString& text);
    DownloadEnd DownloadSteps();
    void RefreshMonitor();
    void DeviceExport(bool csv);
    void DatabaseExport(bool csv);

    TfrmModule* w_;
    TLogGroup* g_;
    TLogPage* page_;
    TIOMonitorPanel* monitor_;
    bool downloading_ = false;
    QString statusText_;   // what the last download wrote into the status field
};
