#pragma once
// The log group's handlers: the log total and the download into the
// database, the I/O monitor (show, tick, hide, mark shown, the card panel,
// the status words) and the log exports with the month buttons. They find
// the controls they use by name, so they work whichever part of the window
// holds them.
#include <QObject>
#include <QStyledItemDelegate>
#include <QtGlobal>

class QAbstractButton;
class TfrmModule;
namespace delk { struct ControllerLogRecord; }

namespace delk {

// Draws the I/O monitor's status column as its word where the status has one.
class IoStatusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

} // namespace delk

class LogHandlers : public QObject {
public:
    explicit LogHandlers(TfrmModule* window);

    // The controller's log total: LogTotal and pnLogTotal, NoAnswerTotal when
    // the controller gave no log reply.
    static constexpr int NoAnswerTotal = 1244736;
    int LogTotal = 0;
    void btnGetLogTotalClick();
    void btnDownloadLogClick();
    bool Downloading() const { return downloading_; }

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
    template <class T>
    T* Find(const char* name) const;
    void BuildControls();
    void ClearLogPanels();
    // Shows a log reply's header and, when it holds one, its first record on the LOG page.
    void ShowLogReply(const delk::ControllerLogRecord& reply);
    void ShowMonitor();
    void RefreshMonitor();
    void DeviceExport(bool csv);
    void DatabaseExport(bool csv);

    TfrmModule* w_;
    bool downloading_ = false;
};
