#include "db/logs/log_handlers.h"

#include "app/form_helpers.h"
#include "app/long_task.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "app/shape.h"
#include "db/dataset.h"
#include "db/export/csv.h"
#include "db/db_module.h"
#include "db/logs/io_monitor_panel.h"
#include "db/logs/log_group.h"
#include "db/logs/log_download.h"
#include "db/logs/log_lines.h"
#include "db/logs/registration.h"
#include "db/query_support.h"
#include "db/repo/devices.h"
#include "db/repo/io_log.h"
#include "db/sql_exec.h"
#include "devices/controller/log_record.h"
#include "link/command_codes.h"
#include "link/link_state.h"
#include "platform/dialogs.h"
#include "platform/errors.h"

#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

using namespace delk;

QString delk::IoStatusDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    const QString word = StatusWord(value.toString());
    return word.isEmpty() ? QStyledItemDelegate::displayText(value, locale) : word;
}

namespace {

// The LOG page's result panels, in the order the download and the exports clear them.
const char* const LogPanels[] = {"pnLogFormat", "pnLogDateTime", "pnLogUID", "pnLogID", "pnLogCH",
                                 "pnLogStatus", "pnLogType",     "pnLogRet", "pnLogIndex", "pnLogTotal"};

// Marks the download as running for as long as it lives, on every way out.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

} // namespace

LogHandlers::LogHandlers(TfrmModule* window) : QObject(window), w_(window)
{
    setObjectName(QStringLiteral("logHandlers"));
    BuildControls();
}

template <class T>
T* LogHandlers::Find(const char* name) const
{
    T* c = w_->findChild<T*>(QString::fromLatin1(name));
    if (!c) throw DelkError(QStringLiteral("The control %1 is missing.").arg(QString::fromLatin1(name)));
    return c;
}

void LogHandlers::BuildControls()
{
    QWidget* g = Find<QGroupBox>("gbLog");
    // The month buttons beside the date range.
    for (int m = 1; m <= 12; ++m) {
        const QByteArray name = "btn" + QByteArray::number(m);
        QPushButton* b = MakeButton(g, name.constData(), QString::number(m), 650 + (m - 1) % 6 * 24,
                                    m <= 6 ? 56 : 84, 22, 24);
        OnClick(b, [this, b] { btn1Click(b); });
    }
    // The device log exports and the lone record read: kept, never shown.
    QPushButton* exportTxt = MakeButton(g, "btnExportLog2", QStringLiteral("Export LOG (.txt)"), 0, 0, 0, 0);
    QPushButton* exportCsv = MakeButton(g, "brnSaveLog1", QStringLiteral("Export LOG (.csv)"), 0, 0, 0, 0);
    QPushButton* one = MakeButton(g, "SpeedButton7", QStringLiteral("Get"), 0, 0, 0, 0);
    QPushButton* showNvtc = MakeButton(g, "SpeedButton4", QStringLiteral("+"), 0, 0, 0, 0);
    QPushButton* hideNvtc = MakeButton(g, "SpeedButton5", QStringLiteral("-"), 0, 0, 0, 0);
    QPushButton* total = MakeButton(g, "btnGetLogTotal", QStringLiteral("GetTotalLogNum"), 0, 0, 0, 0);
    for (QPushButton* b : {exportTxt, exportCsv, one, showNvtc, hideNvtc, total}) b->hide();
    OnClick(exportTxt, [this] { btnExportLog2Click(); });
    OnClick(exportCsv, [this] { brnSaveLog1Click(); });
    OnClick(one, [this] { SpeedButton7Click(); });
    OnClick(showNvtc, [this] { SpeedButton4Click(); });
    OnClick(hideNvtc, [this] { SpeedButton5Click(); });
    OnClick(total, [this] { btnGetLogTotalClick(); });

    OnClick(Find<QPushButton>("btnDownloadLog"), [this] { btnDownloadLogClick(); });
    OnClick(Find<QPushButton>("btnShowIO"), [this] { btnShowIOClick(); });
    OnClick(Find<QPushButton>("btnHide"), [this] { btnHideClick(); });
    OnClick(Find<QPushButton>("btnFlashIOData"), [this] { btnFlashIODataClick(); });
    OnClick(Find<QPushButton>("brnSaveLog"), [this] { brnSaveLogClick(); });
    OnClick(Find<QPushButton>("btnExportLog"), [this] { btnExportLogClick(); });

    // The monitor's card panel and its status words.
    QFrame* monitor = Find<QFrame>("pnlIOMonitor");
    QFrame* cardPanel = MakePanel(monitor, "pnlInvalidCardID", QFrame::Panel | QFrame::Raised, 216, 128, 417, 51);
    MakeEdit(cardPanel, "edtInvalidCardID", QString(), 32, 10, 13, 300)->setReadOnly(true);
    OnClick(MakeButton(cardPanel, "SpeedButton13", QStringLiteral("Exit"), 320, 12, 80, 26), [this] { SpeedButton13Click(); });
    cardPanel->hide();
    QTableView* grid = Find<QTableView>("dbgIOMonitor");
    grid->setItemDelegateForColumn(8, new IoStatusDelegate(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(grid, &QTableView::doubleClicked, this, [this] { RunGuarded([this] { dbgIOMonitorDblClick(); }); });

    // The LOG page's result panels and index edit, on the command pages.
    QTabWidget* pages = Find<QTabWidget>("pcCommand");
    QWidget* tsLog = FindOrMake(pages, "tsLog", [pages] {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("tsLog"));
        pages->addTab(page, QStringLiteral("LOG"));
        return page;
    });
    int x = 4;
    for (const char* name : {"pnLogFormat", "pnLogDateTime", "pnLogUID", "pnLogID", "pnLogCH", "pnLogStatus", "pnLogType",
                             "pnLogRet", "pnLogIndex", "pnLogDoor", "pnLogDI", "pnLogDO", "pnLogTotal"}) {
        FindOrMake(tsLog, name, [&] { return MakeTextPanel(tsLog, name, x, 40, 140, 24); });
        x += 70;
    }
    FindOrMake(tsLog, "edLogGetIndex", [&] { return MakeEdit(tsLog, "edLogGetIndex", QStringLiteral("1"), 8, 4, 8, 80); });
}

void LogHandlers::ClearLogPanels()
{
    for (const char* name : LogPanels) Find<QLabel>(name)->clear();
}

void LogHandlers::ShowLogReply(const ControllerLogRecord& reply)
{
    const ControllerLogTexts t = LogTexts(reply);
    Find<QLabel>("pnLogType")->setText(t.type);
    Find<QLabel>("pnLogRet")->setText(t.returnCount);
    Find<QLabel>("pnLogIndex")->setText(t.index);
    Find<QLabel>("pnLogTotal")->setText(t.total);
    Find<QLabel>("pnLogDoor")->setText(t.door);
    Find<QLabel>("pnLogDI")->setText(t.di);
    Find<QLabel>("pnLogDO")->setText(t.dout);
    if (!reply.hasEntry) return;
    Find<QLabel>("pnLogFormat")->setText(t.format);
    Find<QLabel>("pnLogDateTime")->setText(t.dateTime);
    Find<QLabel>("pnLogUID")->setText(t.uid);
    Find<QLabel>("pnLogID")->setText(t.id);
    Find<QLabel>("pnLogCH")->setText(t.channel);
    Find<QLabel>("pnLogStatus")->setText(t.status);
}

// ---------------------------------------------------------------- download

// One log record read by index: the decoded reply, or nothing without a log reply.
static std::optional<ControllerLogRecord> ReadLogIndex(TfrmModule* w, quint32 index)
{
    if (w->SendCommand(CmdLogRead, LogGetByIndexRequest(index)) != 1) return std::nullopt;
    ControllerLogRecord rec;
    if (!DecodeControllerLog(w->Link->ReplyData, w->Link->ReplyDataLength, &rec)) return std::nullopt;
    return rec;
}

void LogHandlers::btnGetLogTotalClick()
{
    WaitProcessing(100);
    // Any index the controller answers carries the total in its header.
    const std::optional<ControllerLogRecord> rec = ReadLogIndex(w_, 1);
    LogTotal = rec ? int(rec->header.total) : NoAnswerTotal;
    Find<QLabel>("pnLogTotal")->setText(QString::number(LogTotal));
}

void LogHandlers::btnDownloadLogClick()
{
    if (downloading_ || w_->RefuseWhileBusy()) return;
    RunningFlag running(downloading_);
    LongTask task(*w_->Link, {}, false);
    QTimer* timer = w_->gbLog->tmChkLogC;

    btnGetLogTotalClick();
    WaitProcessing(1000);
    const int total = Find<QLabel>("pnLogTotal")->text().toInt();
    if (total == NoAnswerTotal) {
        Dialogs::MessageBox(ModuleText(383), Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconInformation);
        w_->gbLog->btnHideIOClick();
        return;
    }
    timer->stop();

    // Nothing new: the same total as the last download of this device, every index stored.
    const DeviceEndpoint endpoint = LinkedEndpoint(w_);
    TConnection& db = *w_->dbModule->adoConn;
    const int knownDevice = endpoint.key.isEmpty() || !w_->Link->PortOpen ? -1 : repo::FindDeviceByEndpoint(db, endpoint.key).value_or(-1);
    if (knownDevice >= 0 && LogPositions().contains(knownDevice)
        && PlanDownload(&LogPositions()[knownDevice], quint32(total)).nothingNew) {
        LastLogTotal = total;
        w_->gbLog->RealtimeCountdown = 10;
        if (Find<QPushButton>("btnShowIO")->isHidden()) timer->start();
        w_->gbLog->PollReady = 1;
        return;
    }

    QProgressBar* progress = Find<QProgressBar>("prgLog");
    progress->setMaximum(qMax(total, 1));
    progress->setValue(0);
    ClearLogPanels();

    if (!w_->Link->PortOpen || endpoint.key.isEmpty()) {
        Dialogs::MessageBox(ModuleText(393), QStringLiteral("System Error"), Dialogs::MbOk | Dialogs::MbIconStop);
        return;
    }
    const repo::DownloadDevice device = repo::RegisterForDownload(db, LinkedIdentity(w_, endpoint));
    w_->gbLog->CurrentDeviceNo = device.deviceNo;

    DownloadReport report;
    {
        LongTask busyWindow(*w_->Link, {w_});
        QLineEdit* indexEdit = Find<QLineEdit>("edLogGetIndex");
        report = RunDownload(
            db, device.deviceNo, device.doorNo, quint32(total), LogPositions()[device.deviceNo],
            [this](quint32 index) { return ReadLogIndex(w_, index); },
            [&](quint32 index, const ControllerLogRecord* reply) {
                progress->setValue(int(qMin<quint32>(index, quint32(progress->maximum()))));
                indexEdit->setText(QString::number(index));
                if (reply) ShowLogReply(*reply);
            });
        RefreshMonitor();
    }
    WaitProcessing(100);
    w_->gbLog->PollReady = 1;
    ShowMonitor();
    LastDownloadEnd = total;
    LastLogTotal = total;
    w_->gbLog->RealtimeCountdown = 10;
    if (report.silentStop) {
        // Polling stays off until the user starts it again; the rest is read next time.
        Dialogs::MessageBox(QStringLiteral("The controller did not answer log records %1 to %2, so the download "
                                           "stopped. The records read are stored; the others are read by the next "
                                           "download.")
                                .arg(report.silentFrom)
                                .arg(report.silentTo),
                            Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconWarning);
        return;
    }
    timer->start();
}

// ---------------------------------------------------------------- I/O monitor

void LogHandlers::RefreshMonitor()
{
    RunQuery(w_->dbModule->adoIOShow, repo::IoMonitorSql(), {w_->gbLog->CurrentDeviceNo});
}

void LogHandlers::ShowMonitor()
{
    QFrame* monitor = Find<QFrame>("pnlIOMonitor");
    monitor->setGeometry(monitor->x(), 264, 945, 430);
    monitor->show();
    monitor->raise();
}

void LogHandlers::btnShowIOClick()
{
    // The device's events not yet shown; fails (and nothing opens) without a database.
    RefreshMonitor();
    ShowMonitor();
    w_->gbLog->PollReady = 1;
    w_->gbLog->btnRealTimeOnClick();
    Find<QPushButton>("btnShowIO")->hide();
    Find<QPushButton>("btnHideIO")->show();
}

void LogHandlers::tmChkLogCTimer()
{
    Find<QLabel>("labDO")->setText(QString::number(w_->gbLog->RealtimeCountdown));
    --w_->gbLog->RealtimeCountdown;
    if (w_->gbLog->RealtimeCountdown == 0 && w_->gbLog->PollReady == 1) {
        w_->gbLog->PollReady = 0;
        btnDownloadLogClick();
    }
    if (w_->gbLog->RealtimeCountdown < 0) w_->gbLog->RealtimeCountdown = 10;
}

void LogHandlers::btnHideClick()
{
    Find<QFrame>("pnlIOMonitor")->hide();
}

void LogHandlers::btnFlashIODataClick()
{
    repo::MarkIoEventsShown(*w_->dbModule->adoConn, w_->gbLog->CurrentDeviceNo);
    RefreshMonitor();
}

void LogHandlers::dbgIOMonitorDblClick()
{
    QFrame* panel = Find<QFrame>("pnlInvalidCardID");
    panel->setGeometry(216, 128, 417, 51);
    panel->show();
    panel->raise();
    TDataSet* rows = w_->dbModule->adoIOShow;
    if (!rows->Active() || rows->IsEmpty()) return;
    const QString holder = TrimBlanks(rows->FieldByName(QStringLiteral("HolderNo")).AsString());
    const QString card = TrimBlanks(rows->FieldByName(QStringLiteral("CardNo")).AsString());
    if (!holder.isEmpty() || card.isEmpty()) Find<QLineEdit>("edtInvalidCardID")->setText(holder);
}

void LogHandlers::SpeedButton13Click()
{
    Find<QFrame>("pnlInvalidCardID")->hide();
}

void LogHandlers::SpeedButton4Click()
{
    if (w_->grbNVTC->isHidden()) w_->grbNVTC->show();
}

void LogHandlers::SpeedButton5Click()
{
    if (!w_->grbNVTC->isHidden()) w_->grbNVTC->hide();
}

void LogHandlers::SpeedButton7Click()
{
    bool ok = false;
    const quint32 index = Find<QLineEdit>("edLogGetIndex")->text().trimmed().toUInt(&ok);
    const std::optional<ControllerLogRecord> rec = ReadLogIndex(w_, ok ? index : 1);
    if (rec) ShowLogReply(*rec);
    w_->ShowResult(rec ? 1 : 0);
}

// ---------------------------------------------------------------- exports

namespace {

[[noreturn]] void RaiseNotWritten(const CsvFileWriter& file, const QString& path)
{
    throw DelkError(QStringLiteral("The file %1 could not be written: %2").arg(path, file.ErrorText()));
}

void Open(CsvFileWriter& file, const QString& path)
{
    if (!file.Open()) RaiseNotWritten(file, path);
}

// Renames the written export over the chosen name; raises when anything
// failed on the way (the chosen name then stays as it was).
void Commit(CsvFileWriter& file, const QString& path)
{
    if (!file.Commit()) RaiseNotWritten(file, path);
}

// Asks for the file to write; empty when cancelled.
QString ChooseExportFile(bool csv, const QString& proposedName)
{
    const QString filter = csv ? QStringLiteral("CSV files (*.CSV)") : QStringLiteral("Txt files (*.txt)");
    return Dialogs::SaveFileName(QString(), QDir::current().filePath(proposedName), filter);
}

} // namespace

void LogHandlers::DeviceExport(bool csv)
{
    if (csv) btnGetLogTotalClick();
    const std::optional<IndexRange> range =
        ParseIndexRange(Find<QLineEdit>("edLogGetIndexS")->text(), Find<QLineEdit>("edLogGetIndexE")->text());
    if (!range) {
        Dialogs::MessageBox(IndexRangeRefusal(), Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconInformation);
        return;
    }
    quint32 end = range->end;
    if (csv && end > quint32(LogTotal)) end = quint32(LogTotal);
    QProgressBar* progress = Find<QProgressBar>("prgLog");
    progress->setMaximum(int(qMin<quint32>(end, INT_MAX)));
    progress->setValue(0);
    ClearLogPanels();

    const QString path = ChooseExportFile(csv, csv ? QStringLiteral("LOG.CSV") : QStringLiteral("DELKLOG.txt"));
    if (path.isEmpty()) return;
    CsvFileWriter file(path);
    Open(file, path);
    ProcessMessages();
    LongTask busy(*w_->Link, {w_});
    file.WriteLine(QString::fromLatin1(DeviceLogHeader));
    QLineEdit* indexEdit = Find<QLineEdit>("edLogGetIndex");
    DeviceLogLines lines;
    const char* const bodyPanels[] = {"pnLogDateTime", "pnLogUID", "pnLogID", "pnLogCH", "pnLogStatus"};
    for (quint32 i = range->start; i >= range->start && i <= end; ++i) {
        progress->setValue(int(qMin<quint32>(i, INT_MAX)));
        indexEdit->setText(QString::number(i));
        ProcessMessages();
        if (w_->SendCommand(CmdLogRead, LogGetByIndexRequest(i)) != 1) continue;
        ControllerLogRecord rec;
        if (DecodeControllerLog(w_->Link->ReplyData, w_->Link->ReplyDataLength, &rec)) ShowLogReply(rec);
        QStringList body;
        for (const char* name : bodyPanels) body << Find<QLabel>(name)->text();
        file.WriteLine(lines.Line(i, body));
        if (i == UINT_MAX) break;
    }
    Commit(file, path);
}

void LogHandlers::btnExportLog2Click()
{
    DeviceExport(false);
}

void LogHandlers::brnSaveLog1Click()
{
    DeviceExport(true);
}

void LogHandlers::DatabaseExport(bool csv)
{
    const bool byDate = Find<QRadioButton>("rabByDate")->isChecked();
    IndexRange range;
    QVariantList params;
    if (!byDate) {
        const std::optional<IndexRange> r =
            ParseIndexRange(Find<QLineEdit>("edLogGetIndexS")->text(), Find<QLineEdit>("edLogGetIndexE")->text());
        if (!r) {
            Dialogs::MessageBox(IndexRangeRefusal(), Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconInformation);
            return;
        }
        range = *r;
    } else {
        params = repo::IoExportDateParams(Find<QDateEdit>("dtExportFrom")->date(), Find<QDateEdit>("dtExportTo")->date());
    }

    // Every row of the result, in its order.
    QList<DatabaseLogRow> rows;
    {
        QSqlQuery q(w_->dbModule->adoConn->Database());
        q.setForwardOnly(true);
        ExecSql(q, repo::IoExportSql(byDate), params);
        auto text = [&q](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
        while (q.next()) rows.append({text(6), text(7), text(2), TrimBlanks(text(3)), text(4), text(1), text(8)});
    }
    if (rows.isEmpty()) return;
    if (byDate) range = {1, quint32(rows.size())};
    const quint32 end = qMin<quint32>(range.end, quint32(rows.size()));

    QProgressBar* progress = Find<QProgressBar>("prgLog");
    progress->setMaximum(int(end));
    progress->setValue(0);
    ClearLogPanels();
    const QString path = ChooseExportFile(csv, csv ? QStringLiteral("DELKLOG.CSV") : QStringLiteral("DELKLOG.txt"));
    if (path.isEmpty()) return;
    CsvFileWriter file(path);
    Open(file, path);
    ProcessMessages();
    LongTask busy(*w_->Link, {w_});
    file.WriteLine(QString::fromLatin1(DatabaseLogHeader));
    // Row i of the result under its own number i.
    for (quint32 i = range.start; i <= end; ++i) file.WriteLine(DatabaseLogLine(i, rows[int(i - 1)]));
    Commit(file, path);
    if (range.start > end) return;
    const DatabaseLogRow& last = rows[int(end - 1)];
    progress->setValue(int(end));
    Find<QLineEdit>("edLogGetIndex")->setText(QString::number(end));
    Find<QLabel>("pnLogDoor")->setText(last.doorNo);
    Find<QLabel>("pnLogUID")->setText(last.cardId.isEmpty() ? last.holderNo : last.cardId);
    Find<QLabel>("pnLogID")->setText(last.cardNo);
    Find<QLabel>("pnLogCH")->setText(last.doorNo);
    Find<QLabel>("pnLogStatus")->setText(last.status);
}

void LogHandlers::brnSaveLogClick()
{
    DatabaseExport(true);
}

void LogHandlers::btnExportLogClick()
{
    DatabaseExport(false);
}

void LogHandlers::btn1Click(QAbstractButton* sender)
{
    Find<QRadioButton>("rabByDate")->setChecked(true);
    bool ok = false;
    const int month = sender ? sender->text().toInt(&ok) : 0;
    if (!ok || month < 1 || month > 12) return;
    QDateEdit* from = Find<QDateEdit>("dtExportFrom");
    QDateEdit* to = Find<QDateEdit>("dtExportTo");
    const auto [first, last] = MonthRange(from->date().year(), month);
    from->setDateTime(QDateTime(first, from->dateTime().time()));
    to->setDateTime(QDateTime(last, to->dateTime().time()));
}
