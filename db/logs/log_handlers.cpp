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
#include "db/logs/log_page.h"
#include "db/logs/registration.h"
#include "db/query_support.h"
#include "db/repo/devices.h"
#include "db/repo/io_log.h"
#include "db/schema.h"
#include "db/sql_exec.h"
#include "db/forward_rows.h"
#include "devices/controller/log_record.h"
#include "link/command_codes.h"
#include "link/link_state.h"
#include "platform/dialogs.h"
#include "platform/error_display.h"

#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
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

namespace {

// The download shows where it is at most this often.
constexpr int ShowEveryMs = 50;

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

LogHandlers::LogHandlers(TfrmModule* window)
    : QObject(window), w_(window), g_(window->gbLog), page_(window->gbLog->tsLog), monitor_(window->pnlIOMonitor)
{
    setObjectName(QStringLiteral("logHandlers"));
    for (QPushButton* b : g_->btnMonth) OnClick(b, [this, b] { btn1Click(b); });
    OnClick(g_->btnExportLog2, [this] { btnExportLog2Click(); });
    OnClick(g_->brnSaveLog1, [this] { brnSaveLog1Click(); });
    OnClick(g_->SpeedButton7, [this] { SpeedButton7Click(); });
    OnClick(g_->SpeedButton4, [this] { SpeedButton4Click(); });
    OnClick(g_->SpeedButton5, [this] { SpeedButton5Click(); });
    OnClick(g_->btnGetLogTotal, [this] { btnGetLogTotalClick(); });
    OnClick(g_->btnDownloadLog, [this] { btnDownloadLogClick(); });
    OnClick(g_->btnShowIO, [this] { btnShowIOClick(); });
    OnClick(g_->btnHide, [this] { btnHideClick(); });
    OnClick(monitor_->btnFlashIOData, [this] { btnFlashIODataClick(); });
    OnClick(g_->brnSaveLog, [this] { brnSaveLogClick(); });
    OnClick(g_->btnExportLog, [this] { btnExportLogClick(); });
    OnClick(monitor_->SpeedButton13, [this] { SpeedButton13Click(); });
    connect(monitor_->dbgIOMonitor, &QTableView::doubleClicked, this,
            [this] { RunGuarded([this] { dbgIOMonitorDblClick(); }); });
}

void LogHandlers::ClearLogPanels()
{
    for (QLabel* panel : page_->ClearedPanels()) panel->clear();
}

void LogHandlers::ShowLogReply(const ControllerLogRecord& reply)
{
    const ControllerLogTexts t = LogTexts(reply);
    page_->pnLogType->setText(t.type);
    page_->pnLogRet->setText(t.returnCount);
    page_->pnLogIndex->setText(t.index);
    page_->pnLogTotal->setText(t.total);
    page_->pnLogDoor->setText(t.door);
    page_->pnLogDI->setText(t.di);
    page_->pnLogDO->setText(t.dout);
    if (!reply.hasEntry) return;
    page_->pnLogFormat->setText(t.format);
    page_->pnLogDateTime->setText(t.dateTime);
    page_->pnLogUID->setText(t.uid);
    page_->pnLogID->setText(t.id);
    page_->pnLogCH->setText(t.channel);
    page_->pnLogStatus->setText(t.status);
}

// ---------------------------------------------------------------- download

// One log record read by index: the decoded reply; none when the controller
// gave no answer, or an answer that is no log reply.
static IndexReply ReadLogIndex(TfrmModule* w, quint32 index)
{
    if (w->SendCommand(CmdLogRead, LogGetByIndexRequest(index)) != 1) return {};
    ControllerLogRecord rec;
    if (!DecodeControllerLog(w->Link->ReplyData, w->Link->ReplyDataLength, &rec)) return {std::nullopt, true};
    return {rec, false};
}

void LogHandlers::btnGetLogTotalClick()
{
    WaitProcessing(100);
    // Any index the controller answers carries the total in its header.
    const std::optional<ControllerLogRecord> rec = ReadLogIndex(w_, 1).record;
    LogTotal = rec ? int(rec->header.total) : NoAnswerTotal;
    page_->pnLogTotal->setText(QString::number(LogTotal));
}

void LogHandlers::btnDownloadLogClick()
{
    // Pressed while the realtime download or a command runs: downloads once
    // that has ended.
    if (w_->PutOffWhileBusy(g_->btnDownloadLog, [this] { btnDownloadLogClick(); })) return;
    Download(false);
}

// Runs the download and then tells its outcome: in a message box when the
// user started it, in the status field when the realtime tick did, so a
// background check never stops the user with a box. Boxes come after the
// download's guards have ended. Polling never stops unseen: whenever the
// download leaves the timer off, the lamp turns red. A download that read
// everything takes away what an earlier one left in the status field.
// Without the monitor opened by Show I/O View, polling checks once after a
// download: a check the tick started leaves the timer off, whatever it read.
void LogHandlers::Download(bool byTick)
{
    if (downloading_ || w_->RefuseWhileBusy()) return;
    RunningFlag running(downloading_);
    QTimer* timer = g_->tmChkLogC;
    DownloadEnd end;
    try {
        end = DownloadSteps();
    } catch (const std::exception& e) {
        g_->btnRealTimeOffClick();
        if (!byTick) throw;
        ShowInStatus(ErrorDisplayText(e));
        return;
    }
    if (!end.text.isEmpty()) {
        if (byTick)
            ShowInStatus(end.text);
        else
            Dialogs::MessageBox(end.text, end.caption, end.flags);
    } else {
        ShowInStatus(QString());
    }
    if (end.hideMonitor) g_->btnHideIOClick();
    if (end.startTimer && (!byTick || g_->monitorPolling)) timer->start();
    if (!timer->isActive()) g_->btnRealTimeOffClick();
}

void LogHandlers::ShowInStatus(const QString& text)
{
    QLineEdit* status = w_->edStatus;
    if (text.isEmpty()) {
        // Only the download's own text goes; another one written since stays.
        if (!statusText_.isEmpty() && status->text() == statusText_) status->clear();
    } else {
        status->setText(text);
    }
    statusText_ = text;
}

static LogPositionPlace PlaceOf(const DeviceEndpoint& endpoint)
{
    return LogPositionPlaceOf(endpoint.key, endpoint.type == QLatin1String(repo::PortTypeSerial));
}

// Whether the working database holds the event a position ends at.
static bool HoldsPositionEnd(TConnection& db, int deviceNo, const DeviceLogPosition& position)
{
    if (position.end == 0) return true;
    const QStringList key = position.endKey.split(QLatin1Char('|'));
    return key.size() >= 2 && repo::IoEventStored(db, deviceNo, key[0], key[1]);
}

// A position is good for the working database it was taken on. The first
// download of a device since the start, or since the database was opened
// again (a language switch reopens it; it may be another one now), keeps or
// takes from the settings only a position whose end event the database
// holds (another or a restored database gets the whole log). A position from
// the settings is unverified, so the device's end index is read again first.
static void RestorePosition(TConnection& db, int deviceNo, const DeviceEndpoint& endpoint)
{
    const auto held = LogPositions().find(deviceNo);
    if (held != LogPositions().end()) {
        if (held->dbOpening == db.Opening()) return;
        if (HoldsPositionEnd(db, deviceNo, *held)) {
            held->dbOpening = db.Opening();
            return;
        }
        LogPositions().erase(held);
    }
    std::optional<DeviceLogPosition> saved = LoadLogPosition(PlaceOf(endpoint));
    if (!saved || !HoldsPositionEnd(db, deviceNo, *saved)) return;
    saved->verified = false;
    saved->dbOpening = db.Opening();
    LogPositions().insert(deviceNo, *saved);
}

LogHandlers::DownloadEnd LogHandlers::DownloadSteps()
{
    // Busy and under the wait cursor from the first request on.
    LongTask task(*w_->Link);
    QTimer* timer = g_->tmChkLogC;

    btnGetLogTotalClick();
    WaitProcessing(1000);
    const int total = page_->pnLogTotal->text().toInt();
    if (total == NoAnswerTotal)
        return {ModuleText(383), Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconInformation, true, false};
    timer->stop();

    // Nothing new: the same total as the last download of this device, every index stored.
    const DeviceEndpoint endpoint = LinkedEndpoint(w_);
    TConnection& db = *w_->dbModule->adoConn;
    const int knownDevice = endpoint.key.isEmpty() || !w_->Link->PortOpen ? -1 : repo::FindDeviceByEndpoint(db, endpoint.key).value_or(-1);
    if (knownDevice >= 0) RestorePosition(db, knownDevice, endpoint);
    if (knownDevice >= 0 && LogPositions().contains(knownDevice)
        && PlanDownload(&LogPositions()[knownDevice], quint32(total)).nothingNew) {
        LastLogTotal = total;
        g_->RealtimeCountdown = 10;
        if (g_->monitorPolling) timer->start();
        g_->PollReady = 1;
        return {};
    }

    QProgressBar* progress = g_->prgLog;
    progress->setMaximum(qMax(total, 1));
    progress->setValue(0);
    ClearLogPanels();

    if (!w_->Link->PortOpen || endpoint.key.isEmpty())
        return {ModuleText(393), QStringLiteral("System Error"), Dialogs::MbOk | Dialogs::MbIconStop, false, false};
    const repo::DownloadDevice device = repo::RegisterForDownload(db, LinkedIdentity(w_, endpoint));
    g_->CurrentDeviceNo = device.deviceNo;
    RestorePosition(db, device.deviceNo, endpoint);

    DownloadReport report;
    const LinkWatch linkWatch(*w_->Link);
    {
        LongTask busyWindow(*w_->Link, {w_}, true, LongTask::Stoppable::Yes);
        QLineEdit* indexEdit = page_->edLogGetIndex;
        // The bar, the index and the last record read are shown at most
        // every ShowEveryMs, and as the run ended: setting a dozen texts for
        // each of tens of thousands of events would cost more than reading it.
        quint32 lastIndex = 0;
        std::optional<ControllerLogRecord> lastReply;
        QElapsedTimer shown;
        const auto show = [&] {
            progress->setValue(int(qMin<quint32>(lastIndex, quint32(progress->maximum()))));
            indexEdit->setText(QString::number(lastIndex));
            if (lastReply) ShowLogReply(*lastReply);
            lastReply.reset();
            shown.start();
        };
        report = RunDownload(
            db, device.deviceNo, device.doorNo, quint32(total), LogPositions()[device.deviceNo],
            [this](quint32 index) { return ReadLogIndex(w_, index); },
            [&](quint32 index, const ControllerLogRecord* reply) {
                lastIndex = index;
                if (reply) lastReply = *reply;
                if (!shown.isValid() || shown.elapsed() >= ShowEveryMs) show();
            },
            [&busyWindow] { return busyWindow.StopAsked(); });
        if (lastIndex != 0) show();
        SaveLogPosition(PlaceOf(endpoint), LogPositions()[device.deviceNo]);
        // The monitor reads the first page of the events not shown yet: the
        // window handles its events first, so that the last batch's store
        // and the read do not add up to one long stretch without them.
        ProcessMessages();
        // After a database failure the monitor still shows what was stored
        // when the database can be read (a full disk); when it cannot (a
        // server gone), the box says what happened, once.
        if (report.databaseError.isEmpty()) {
            RefreshMonitor();
        } else {
            try {
                RefreshMonitor();
            } catch (const DelkError&) {
            }
        }
    }
    WaitProcessing(100);
    g_->PollReady = 1;
    ShowMonitor();
    LastDownloadEnd = total;
    LastLogTotal = total;
    g_->RealtimeCountdown = 10;
    // The final end always polls on; what was not read is read by the next download.
    DownloadEnd done;
    done.startTimer = true;
    if (!report.databaseError.isEmpty())
        done.text = DatabaseStopText(report);
    else if (report.silentStop)
        done.text = SilentStopText(report.silentRun);
    else if (report.emptyStop)
        done.text = ModuleText(RowLogEmptyStop).arg(report.emptyFrom).arg(report.emptyTo);
    else if (report.userStop)
        done.text = ModuleText(RowStoppedByUser) + QLatin1Char('\n') + ModuleText(RowLogReadNext).arg(report.stoppedAt);
    if (!done.text.isEmpty()) {
        done.text += linkWatch.LostNote();
        done.caption = Dialogs::MessageCaption();
        done.flags = Dialogs::MbOk | Dialogs::MbIconWarning;
    }
    return done;
}

// ---------------------------------------------------------------- I/O monitor

void LogHandlers::RefreshMonitor()
{
    RunQuery(w_->dbModule->adoIOShow, repo::IoMonitorSql(w_->dbModule->adoConn->engine()), {g_->CurrentDeviceNo});
}

void LogHandlers::ShowMonitor()
{
    QFrame* monitor = monitor_;
    monitor->setGeometry(monitor->x(), 264, 945, 430);
    monitor->show();
    monitor->raise();
    // The buttons say what the window shows: the monitor is open.
    g_->btnShowIO->hide();
    g_->btnHideIO->show();
}

void LogHandlers::btnShowIOClick()
{
    // The device's events not yet shown; fails (and nothing opens) without a database.
    RefreshMonitor();
    ShowMonitor();
    g_->monitorPolling = true;
    g_->PollReady = 1;
    g_->btnRealTimeOnClick();
}

void LogHandlers::tmChkLogCTimer()
{
    g_->labDO->setText(QString::number(g_->RealtimeCountdown));
    --g_->RealtimeCountdown;
    if (g_->RealtimeCountdown == 0 && g_->PollReady == 1) {
        if (downloading_ || w_->RefuseWhileBusy()) {
            // The link is busy with another command or task: stay armed and
            // try again at the next tick.
            g_->RealtimeCountdown = 1;
            return;
        }
        g_->PollReady = 0;
        Download(true);
    }
    if (g_->RealtimeCountdown < 0) g_->RealtimeCountdown = 10;
}

void LogHandlers::btnHideClick()
{
    // Only the panel goes (polling goes on); the buttons say that it is hidden.
    monitor_->hide();
    g_->btnShowIO->show();
    g_->btnHideIO->hide();
}

void LogHandlers::btnFlashIODataClick()
{
    repo::MarkIoEventsShown(*w_->dbModule->adoConn, g_->CurrentDeviceNo);
    RefreshMonitor();
}

void LogHandlers::dbgIOMonitorDblClick()
{
    QFrame* panel = monitor_->pnlInvalidCardID;
    panel->setGeometry(216, 128, 417, 51);
    panel->show();
    panel->raise();
    TDataSet* rows = w_->dbModule->adoIOShow;
    if (!rows->Active() || rows->IsEmpty()) return;
    const QString holder = TrimBlanks(rows->FieldByName(QStringLiteral("HolderNo")).AsString());
    const QString card = TrimBlanks(rows->FieldByName(QStringLiteral("CardNo")).AsString());
    if (!holder.isEmpty() || card.isEmpty()) monitor_->edtInvalidCardID->setText(holder);
}

void LogHandlers::SpeedButton13Click()
{
    monitor_->pnlInvalidCardID->hide();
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
    const quint32 index = page_->edLogGetIndex->text().trimmed().toUInt(&ok);
    const std::optional<ControllerLogRecord> rec = ReadLogIndex(w_, ok ? index : 1).record;
    if (rec) ShowLogReply(*rec);
    w_->ShowResult(rec ? 1 : 0);
}

// ---------------------------------------------------------------- exports

namespace {

// A long export lets the window repaint at least this often.
constexpr int RepaintEveryMs = 40;

[[noreturn]] void RaiseNotWritten(const CsvFileWriter& file, const QString& path)
{
    throw DelkError(ModuleText(RowFileNotWritten).arg(path, file.ErrorText()));
}

void Open(CsvFileWriter& file, const QString& path)
{
    if (!file.Open()) RaiseNotWritten(file, path);
}

// Renames the written export over the chosen name; raises when anything
// failed on the way (the chosen name then stays as it was). The window
// repaints while a large file goes to the disk.
void Commit(CsvFileWriter& file, const QString& path)
{
    if (!file.Commit(ProcessMessages, RepaintEveryMs)) RaiseNotWritten(file, path);
}

// Copies text into a buffer that keeps its room from row to row.
void Keep(QByteArray& to, QByteArrayView from)
{
    to.resize(from.size());
    std::copy(from.begin(), from.end(), to.data());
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
        ParseIndexRange(g_->edLogGetIndexS->text(), g_->edLogGetIndexE->text());
    if (!range) {
        Dialogs::MessageBox(IndexRangeRefusal(), Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconInformation);
        return;
    }
    quint32 end = range->end;
    if (csv && end > quint32(LogTotal)) end = quint32(LogTotal);
    QProgressBar* progress = g_->prgLog;
    progress->setMaximum(int(qMin<quint32>(end, INT_MAX)));
    progress->setValue(0);
    ClearLogPanels();

    const QString path = ChooseExportFile(csv, csv ? QStringLiteral("LOG.CSV") : QStringLiteral("DELKLOG.txt"));
    if (path.isEmpty()) return;
    CsvFileWriter file(path);
    Open(file, path);
    ProcessMessages();
    QString stopped;   // why the export ended before the last index
    int written = 0;
    const LinkWatch linkWatch(*w_->Link);
    {
        LongTask busy(*w_->Link, {w_}, true, LongTask::Stoppable::Yes);
        file.WriteLine(QString::fromLatin1(DeviceLogHeader));
        file.Flush();
        QLineEdit* indexEdit = page_->edLogGetIndex;
        DeviceLogLines lines;
        // Three indexes in a row without any reply, or a long run of indexes
        // answered without an event, end the walk; so does the user. The
        // lines written are kept. Each line goes to the file as it is read (a
        // write costs nothing beside an exchange), so a write that fails (a
        // full disk) ends the walk at once.
        int silent = 0, empty = 0;
        for (quint32 i = range->start; i >= range->start && i <= end && !file.Failed(); ++i) {
            if (busy.StopAsked()) {
                stopped = ModuleText(RowStoppedByUser) + QLatin1Char('\n') + ModuleText(RowLogRecordsNotRead).arg(i).arg(end);
                break;
            }
            progress->setValue(int(qMin<quint32>(i, INT_MAX)));
            indexEdit->setText(QString::number(i));
            w_->Link->HandleEventsWhenDue();
            const bool answered = w_->SendCommand(CmdLogRead, LogGetByIndexRequest(i)) == 1;
            ControllerLogRecord rec;
            const bool decoded = answered && DecodeControllerLog(w_->Link->ReplyData, w_->Link->ReplyDataLength, &rec);
            silent = w_->Link->ReplyArrived ? 0 : silent + 1;
            empty = decoded && !rec.hasEntry ? empty + 1 : 0;
            if (silent >= SilentIndexLimit || empty >= EmptyRunLimit) {
                stopped = silent ? ModuleText(RowLogExportSilentStop).arg(i - SilentIndexLimit + 1).arg(i)
                                 : ModuleText(RowLogEmptyStop).arg(i - EmptyRunLimit + 1).arg(i);
                if (i < end) stopped += QLatin1Char('\n') + ModuleText(RowLogRecordsNotRead).arg(i + 1).arg(end);
                break;
            }
            if (!answered) continue;
            if (decoded) ShowLogReply(rec);
            QStringList body;
            for (QLabel* panel : page_->ExportLinePanels()) body << panel->text();
            file.WriteLine(lines.Line(i, body));
            file.Flush();
            ++written;
            if (i == UINT_MAX) break;
        }
        Commit(file, path);
    }
    // After the guard: no wait cursor or disabled window behind the box.
    if (!stopped.isEmpty())
        Dialogs::MessageBox(stopped + QLatin1Char('\n') + ModuleText(RowFileHoldsRecords).arg(written) + linkWatch.LostNote(),
                            Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconWarning);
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
    const bool byDate = g_->rabByDate->isChecked();
    IndexRange range;
    QVariantList params;
    if (!byDate) {
        const std::optional<IndexRange> r =
            ParseIndexRange(g_->edLogGetIndexS->text(), g_->edLogGetIndexE->text());
        if (!r) {
            Dialogs::MessageBox(IndexRangeRefusal(), Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconInformation);
            return;
        }
        range = *r;
    } else {
        params = repo::IoExportDateParams(g_->dtExportFrom->date(), g_->dtExportTo->date());
    }

    TConnection& db = *w_->dbModule->adoConn;
    // Nothing to export ends here, before the dialog.
    const quint32 rowCount = quint32(repo::CountIoExportRows(db, byDate, params));
    if (rowCount == 0) return;
    // By date every row is written, however many the query gives by then.
    const quint32 end = byDate ? UINT_MAX : range.end;

    QProgressBar* progress = g_->prgLog;
    // By date the bar runs over every row; by index up to the range's end.
    progress->setMaximum(int(qMin<quint32>(byDate ? rowCount : qMin(range.end, rowCount), INT_MAX)));
    progress->setValue(0);
    ClearLogPanels();
    const QString path = ChooseExportFile(csv, csv ? QStringLiteral("DELKLOG.CSV") : QStringLiteral("DELKLOG.txt"));
    if (path.isEmpty()) return;
    CsvFileWriter file(path);
    Open(file, path);
    ProcessMessages();
    LongTask busy(*w_->Link, {w_});
    // The window repaints as disabled now, not in the first turn of the rows.
    ProcessMessages();
    file.WriteLine(QString::fromLatin1(DatabaseLogHeader));

    // Row i of the result under its own number i, written as the forward-only
    // query gives it: no more than one row is held at a time. The window
    // repaints (its input is off) every few dozen milliseconds.
    ForwardRows rows(db.Database(), repo::IoExportSql(db.engine(), byDate), params);
    // The last row written, shown in the panels at the end.
    struct {
        QByteArray cardNo, uid, doorNo, status;
    } last;
    QByteArray line;
    quint32 lastIndex = 0;
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    // A write that failed (a full disk) ends the rows: nothing more can be kept.
    for (quint32 i = 1; i <= end && !file.Failed() && rows.Next(); ++i) {
        if (i >= range.start) {
            const DatabaseLogBytes row{rows.Text(6), rows.Text(7), rows.Text(2), TrimBlankBytes(rows.Text(3)),
                                       rows.Text(4), rows.Text(1), rows.Text(8)};
            line.resize(0);
            AppendDatabaseLogLine(line, i, row);
            file.WriteUtf8Line(line);
            Keep(last.cardNo, row.cardNo);
            Keep(last.uid, row.cardId.isEmpty() ? row.holderNo : row.cardId);
            Keep(last.doorNo, row.doorNo);
            Keep(last.status, row.status);
            lastIndex = i;
        }
        // Counted from the start of the last turn: the repaint's own time
        // does not stretch the time between two turns.
        if (sinceRepaint.elapsed() >= RepaintEveryMs) {
            sinceRepaint.restart();
            progress->setValue(int(qMin<quint32>(i, INT_MAX)));
            ProcessMessages();
        }
        if (i == UINT_MAX) break;
    }
    Commit(file, path);
    if (lastIndex == 0) return;
    progress->setValue(int(qMin<quint32>(lastIndex, INT_MAX)));
    page_->edLogGetIndex->setText(QString::number(lastIndex));
    page_->pnLogDoor->setText(QString::fromUtf8(last.doorNo));
    page_->pnLogUID->setText(QString::fromUtf8(last.uid));
    page_->pnLogID->setText(QString::fromUtf8(last.cardNo));
    page_->pnLogCH->setText(QString::fromUtf8(last.doorNo));
    page_->pnLogStatus->setText(QString::fromUtf8(last.status));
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
    g_->rabByDate->setChecked(true);
    bool ok = false;
    const int month = sender ? sender->text().toInt(&ok) : 0;
    if (!ok || month < 1 || month > 12) return;
    QDateEdit* from = g_->dtExportFrom;
    QDateEdit* to = g_->dtExportTo;
    const auto [first, last] = MonthRange(from->date().year(), month);
    from->setDateTime(QDateTime(first, from->dateTime().time()));
    to->setDateTime(QDateTime(last, to->dateTime().time()));
}
