#include "db/fingerprints/finger_data_handlers.h"

#include "app/form_helpers.h"
#include "app/long_task.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "db/cards/card_transfer.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/fingerprints/finger_data_panel.h"
#include "db/fingerprints/finger_transfer.h"
#include "db/logs/log_group.h"
#include "db/panels/card_view_panel.h"
#include "db/panels/dept_panel.h"
#include "db/panels/holder_panel.h"
#include "db/query_support.h"
#include "db/repo/fingerprints.h"
#include "db/repo/departments.h"
#include "db/repo/holders.h"
#include "devices/reader/fingerprint_commands.h"
#include "devices/reader/fingerprint_group.h"
#include "link/device_link.h"
#include "platform/dialogs.h"
#include "platform/error_display.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <utility>
#include <vector>

using namespace delk;

namespace {

// Columns of the grid, as the data source shows them.
const QStringList ViewFields = {QStringLiteral("HolderNo"),   QStringLiteral("Selected"), QStringLiteral("Finished"),
                                QStringLiteral("HolderName"), QStringLiteral("FingerNo"), QStringLiteral("CardID")};
constexpr int ColSelected = 1;
constexpr int ColFinished = 2;

// dbgFingerDataDrawColumnCell: draws the picture of imgOk (value 1) or imgCancel (any other value) over
// the Selected and Finished cells: 13 pixels left of the cell's middle, the
// picture's width, the cell's height.
class FingerCellDelegate : public QStyledItemDelegate {
public:
    FingerCellDelegate(QLabel* ok, QLabel* cancel, QObject* parent) : QStyledItemDelegate(parent), ok_(ok), cancel_(cancel) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != ColSelected && index.column() != ColFinished) return;
        const bool one = index.data(Qt::DisplayRole).toString().trimmed() == QLatin1String("1");
        const QPixmap p = (one ? ok_ : cancel_)->pixmap();
        const QRect r = option.rect;
        painter->drawPixmap(QRect(r.center().x() - 13, r.top(), p.width(), r.height()), p);
    }

private:
    QLabel* ok_;
    QLabel* cancel_;
};

// A decimal number from an edit, or the conversion error naming its text.
int Decimal(const QLineEdit* edit)
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok, 10);
    if (!ok) throw DelkError(ModuleText(RowNotAnInteger).arg(edit->text()));
    return v;
}

} // namespace

TFingerDataHandlers::TFingerDataHandlers(TfrmModule* window, TFingerDataPanel* panel)
    : QObject(panel), w_(window), p_(panel)
{
    setObjectName(QStringLiteral("FingerDataHandlers"));
    QTableView* grid = p_->dbgFingerData;
    grid->setItemDelegate(new FingerCellDelegate(p_->imgOk, p_->imgCancel, grid));
    grid->horizontalHeader()->setSectionsClickable(true);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { RunGuarded([this, c] { dbgFingerDataTitleClick(c); }); });
    connect(grid, &QTableView::clicked, this,
            [this](const QModelIndex& i) { RunGuarded([this, i] { dbgFingerDataCellClick(i.column()); }); });
    connect(p_->cmbFingerDept, &QComboBox::activated, this, [this] { RunGuarded([this] { cmbFingerDeptCloseUp(); }); });
    connect(p_->cmbFingerHolder, &QComboBox::activated, this, [this] { RunGuarded([this] { cmbFingerHolderCloseUp(); }); });
    OnClick(w_->gbFingerprint->chkPersist, [this] { chkPersistClick(); });
    OnClick(p_->btnFingerData, [this] { btnFingerDataClick(); });
    OnClick(p_->btnSelectAll, [this] { btnSelectAllClick(); });
    OnClick(p_->btnCancelAll, [this] { btnCancelAllClick(); });
    OnClick(p_->btnClearTable, [this] { btnClearTableClick(); });
    const struct {
        QPushButton* button;
        void (TFingerDataHandlers::*handler)();
    } deviceWork[] = {
        {p_->btnDelFingerData, &TFingerDataHandlers::btnDelFingerDataClick},
        {p_->btnDelFingerDataDB, &TFingerDataHandlers::btnDelFingerDataDBClick},
        {p_->btnDelAllFinger, &TFingerDataHandlers::btnDelAllFingerClick},
        {p_->btnDelAllFingerDB, &TFingerDataHandlers::btnDelAllFingerDBClick},
        {p_->btnTemplateToDB, &TFingerDataHandlers::btnTemplateToDBClick},
        {p_->btnDBtoDevice, &TFingerDataHandlers::btnDBtoDeviceClick},
    };
    for (const auto& d : deviceWork) w_->OnDeviceCommand(d.button, [this, h = d.handler] { (this->*h)(); });
}

TConnection& TFingerDataHandlers::Conn() const { return *w_->dbModule->adoConn; }

TDataSet& TFingerDataHandlers::View() const { return *w_->dbModule->adoFingerData; }

void TFingerDataHandlers::OpenView()
{
    repo::OpenFingerView(View(), repo::FingerViewFilter(filter_), key_, sort_);
}

void TFingerDataHandlers::ReopenView()
{
    const int row = View().RecNo();
    OpenView();
    if (row >= 0 && row < View().HeldRows()) View().MoveTo(row);
}

int TFingerDataHandlers::Ask(int row) const
{
    return Dialogs::MessageBox(ModuleText(row), Dialogs::MessageCaption(), Dialogs::MbYesNo | Dialogs::MbIconQuestion);
}

void TFingerDataHandlers::Notice(int row, int icon) const
{
    Dialogs::MessageBox(ModuleText(row), Dialogs::MessageCaption(), Dialogs::MbOk | icon);
}

void TFingerDataHandlers::btnFingerDataClick()
{
    ShowPanel();
    OpenView();
}

void TFingerDataHandlers::ShowPanel()
{
    w_->gbLog->btnRealTimeOffClick();
    ShowCardHolderPanel(w_, p_->btnFingerData, p_, 21);
    repo::ResetFingerFinished(Conn());
    filter_ = int(repo::FingerViewFilter::None);
    key_.clear();
    QComboBox* holders = p_->cmbFingerHolder;
    holders->clear();
    QStringList items{QString()};
    for (const repo::Holder& h : repo::ListHolders(Conn())) items << TrimBlanks(h.no) + QStringLiteral(" : ") + TrimBlanks(h.name);
    holders->addItems(items);   // at once: one by one, thousands of holders take a while
    holders->setCurrentIndex(0);
}

void TFingerDataHandlers::cmbFingerDeptCloseUp()
{
    repo::ResetFingerFinished(Conn());
    const QString key = TextBeforeSeparator(p_->cmbFingerDept->currentText(), QStringLiteral(":"));
    const bool all = key.isEmpty() || key == QLatin1String("All");
    filter_ = int(all ? repo::FingerViewFilter::None : repo::FingerViewFilter::Department);
    key_ = all ? QString() : key;
    OpenView();
    if (p_->cmbFingerHolder->count() > 0) p_->cmbFingerHolder->setCurrentIndex(0);
}

void TFingerDataHandlers::cmbFingerHolderCloseUp()
{
    repo::ResetFingerFinished(Conn());
    const QString key = TextBeforeSeparator(p_->cmbFingerHolder->currentText(), QStringLiteral(":"));
    filter_ = int(key.isEmpty() ? repo::FingerViewFilter::None : repo::FingerViewFilter::Holder);
    key_ = key;
    OpenView();
}

void TFingerDataHandlers::dbgFingerDataTitleClick(int column)
{
    if (column < 0 || column >= ViewFields.size()) return;
    const QString field = ViewFields[column];
    sort_ = sort_.contains(QLatin1String("DESC")) ? field : field + QStringLiteral(" DESC");
    OpenView();
}

void TFingerDataHandlers::dbgFingerDataCellClick(int column)
{
    TDataSet& view = View();
    if (column == ColSelected && view.Active() && !view.IsEmpty()) {
        const int selected = view.FieldByName(QStringLiteral("Selected")).Value().toInt();
        repo::SetFingerSelected(Conn(), {CurrentFingerNo()}, selected == 0 ? 1 : 0);
        ReopenView();
    }
    QTableView* grid = p_->dbgFingerData;
    if (grid->model() && view.RecNo() >= 0) grid->setCurrentIndex(grid->model()->index(view.RecNo(), 0));
}

void TFingerDataHandlers::SetSelectedOfListed(int from, int to)
{
    TDataSet& view = View();
    if (!view.Active()) return;
    const int fNo = view.FieldIndex(QStringLiteral("FingerNo")), fSel = view.FieldIndex(QStringLiteral("Selected"));
    QList<int> change;
    for (int i = 0; i < view.HeldRows(); ++i)
        if (view.Value(i, fSel).toInt() == from) change << view.Value(i, fNo).toInt();
    repo::SetFingerSelected(Conn(), change, to);
    ReopenView();
}

void TFingerDataHandlers::btnSelectAllClick() { SetSelectedOfListed(0, 1); }
void TFingerDataHandlers::btnCancelAllClick() { SetSelectedOfListed(1, 0); }

int TFingerDataHandlers::CurrentFingerNo() const
{
    TDataSet& view = View();
    if (!view.Active() || view.IsEmpty()) return 0;
    return view.FieldByName(QStringLiteral("FingerNo")).Value().toInt();
}

bool TFingerDataHandlers::DeleteOnReader(int fingerNo)
{
    w_->gbFingerprint->commands->btnCheckFingerClick();
    WaitProcessing(500);
    return w_->SendCommand(CmdFinger, FingerRequest(FingerOp::DeleteOne, quint32(fingerNo), 0)) == 1
           && w_->Link->ReplyDataLength == FingerReplySize(FingerOp::DeleteOne);
}

bool TFingerDataHandlers::DeleteAllOnReader()
{
    w_->gbFingerprint->commands->btnCheckFingerClick();
    WaitProcessing(500);
    return w_->SendCommand(CmdFinger, FingerDeleteAllRequest()) == 1
           && w_->Link->ReplyDataLength == FingerReplySize(FingerOp::DeleteAll);
}

void TFingerDataHandlers::btnDelFingerDataClick()
{
    // An empty view names no finger: nothing is asked or sent.
    const int finger = CurrentFingerNo();
    if (!w_->Link->PortOpen || finger <= 0) return;
    if (Ask(396) != Dialogs::IdYes) return;
    DeleteOnReader(finger);
}

void TFingerDataHandlers::btnDelFingerDataDBClick()
{
    const int finger = CurrentFingerNo();
    if (!w_->Link->PortOpen || finger <= 0) return;
    if (Ask(397) != Dialogs::IdYes) return;
    if (!DeleteOnReader(finger)) return;
    repo::DeleteFingerTemplate(Conn(), finger);
    ReopenView();
}

void TFingerDataHandlers::btnDelAllFingerClick()
{
    if (!w_->Link->PortOpen) return;
    const bool done = Ask(386) == Dialogs::IdYes && DeleteAllOnReader();
    done ? Notice(388, Dialogs::MbIconInformation) : Notice(389, Dialogs::MbIconStop);
}

void TFingerDataHandlers::btnDelAllFingerDBClick()
{
    if (!w_->Link->PortOpen) return;
    w_->gbFingerprint->commands->btnCheckFingerClick();
    WaitProcessing(500);
    bool done = false;
    if (Ask(387) == Dialogs::IdYes) {
        done = DeleteAllOnReader();
        // The database follows the reader only once the reader has cleared.
        if (done) {
            repo::DeleteAllFingerTemplates(Conn());
            WaitProcessing(100);
            OpenView();
        }
    }
    done ? Notice(388, Dialogs::MbIconInformation) : Notice(389, Dialogs::MbIconStop);
}

void TFingerDataHandlers::btnClearTableClick()
{
    repo::DeleteAllFingerTemplates(Conn());
    WaitProcessing(100);
    OpenView();
}

void TFingerDataHandlers::chkPersistClick()
{
    TFingerprintGroup* g = w_->gbFingerprint;
    const bool on = g->chkPersist->isChecked();
    g->pnl2->setVisible(!on);
    g->pnl3->setText(on ? QStringLiteral("2") : QStringLiteral("3"));
    g->pnl4->setText(on ? QStringLiteral("3") : QStringLiteral("4"));
    g->pnl5->setText(on ? QStringLiteral("4") : QStringLiteral("5"));
    if (!on) {
        g->sbFingerNo->setValue(1);
        return;
    }
    // The number after the highest one stored or enrolled last: the finger
    // the reader holds from the last enrolment is never proposed again.
    int last = g->lastEnrolledFinger;
    if (const std::optional<int> stored = repo::LastFingerNo(Conn())) last = std::max(last, *stored);
    if (last > 0) g->ProposeFingerAfter(last);
}

void TFingerDataHandlers::btnTemplateToDBClick()
{
    // The range and the wait are read before anything is sent; a range that
    // is no range of finger numbers is refused.
    const FingerRange range = ParseFingerRange(p_->edtFstart->text(), p_->edtFend->text());
    if (!range.ok) {
        const QString text = ModuleText(RowFingerRangeInvalid).arg(p_->edtFstart->text().trimmed(), p_->edtFend->text().trimmed());
        w_->ShowMessageText(0, text);
        Dialogs::MessageBox(text, Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconStop);
        return;
    }
    const int first = range.first, last = range.last;
    const int wait = Decimal(p_->edtFingerTimer);
    // Without a port every number would fail at once, and the run would end
    // blaming a reader that was never asked.
    if (!w_->Link->PortOpen) {
        w_->ShowMessageText(0, ModuleText(393));
        Dialogs::MessageBox(ModuleText(393), Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconStop);
        return;
    }
    TFingerprintCommands* commands = w_->gbFingerprint->commands;
    commands->btnCheckFingerClick();
    WaitProcessing(100);
    w_->gbFingerprint->moFingerTemp->clear();
    ProcessMessages();
    QProgressBar* bar = p_->prbFingerCount;
    bar->setRange(0, last);
    bar->setValue(std::min(first, last));

    FingerTransferResult r;
    const LinkWatch linkWatch(*w_->Link);
    {
        LongTask task(*w_->Link, {w_}, true, LongTask::Stoppable::Yes);
        // The window shows the number being read and the last record read
        // (a 520-byte one all but its UID, a 400-byte one its UID too) at
        // most every ShowEveryMs, and where the run ended; the hidden memo
        // gets the last record's text once, at the end.
        std::optional<TemplateEntry> lastRead;
        int position = bar->value();
        QElapsedTimer shown;
        const auto show = [&](bool end) {
            bar->setValue(position);
            if (lastRead) commands->ShowTemplate(*lastRead, lastRead->sfm, end);
        };
        FingerTransferHooks hooks;
        hooks.pause = [](int ms) { if (ms > 0) WaitProcessing(ms); };
        hooks.progress = [&](int n) {
            position = n;
            if (shown.isValid() && shown.elapsed() < ShowEveryMs) return;
            shown.start();
            show(false);
        };
        hooks.recordRead = [&](const TemplateEntry& e) { lastRead = e; };
        hooks.stop = [&task] { return task.StopAsked(); };
        try {
            r = CopyTemplatesToDatabase(*w_->Link, Conn(), first, last, wait, hooks, pauses);
        } catch (const DelkError& e) {
            // The database failed before the first template (its first
            // transaction): the summary says so.
            r.databaseError = e.text();
        }
        show(true);
    }
    lastResult = r;
    // The window catches up between the closing steps (each can take tens
    // of milliseconds with thousands of rows). A database that went away
    // (the server) fails them too: the summary still comes, and says why.
    QString refreshError;
    try {
        ProcessMessages();
        btnFingerDataClick();
        ProcessMessages();
        OfferNewDepartments();
    } catch (const DelkError& e) {
        refreshError = e.text();
    }
    const bool ok = r.read > 0 && r.Complete() && refreshError.isEmpty();
    QString text = TemplatesToDatabaseText(r) + linkWatch.LostNote();
    if (!refreshError.isEmpty() && refreshError != r.databaseError) text += QLatin1Char('\n') + refreshError;
    w_->ShowMessageText(ok ? 1 : 0, text);
    // The result field is not shown in the window: the summary goes into a
    // box, a warning when the run did not do all it was asked.
    if (r.range > 0)
        Dialogs::MessageBox(text, Dialogs::MessageCaption(),
                            Dialogs::MbOk | (ok ? Dialogs::MbIconInformation : Dialogs::MbIconWarning));
}

void TFingerDataHandlers::OfferNewDepartments()
{
    // A download may have made the import department: the department lists
    // offer it, and the fingerprint filter keeps what it had chosen.
    QStringList numbers;
    for (const repo::Department& d : repo::ListDepartments(Conn())) numbers << TrimBlanks(d.no);
    const std::unique_ptr<QStringList>& listed = w_->dbModule->DeptNoList;
    if (listed && *listed == numbers) return;
    QComboBox* dept = p_->cmbFingerDept;
    const QString chosen = dept->currentIndex() >= 0 ? dept->currentText() : QString();
    w_->pnlAdd->pnlDeptAdd->RefillDepartmentLists();
    if (!chosen.isEmpty()) dept->setCurrentIndex(dept->findText(chosen));
}

void TFingerDataHandlers::SendCardData()
{
    // Every assigned card as the database holds it now, not the card view as
    // it was last shown (filtered, or from before the cards this upload's
    // templates were read with): the view is read afresh, unfiltered.
    w_->pnlCardView->btnHolderCardClick();
    w_->cardTransfer->btnSendCardDataClick();
}

void TFingerDataHandlers::btnDBtoDeviceClick()
{
    // The panel shown with the rows to send in its view (read once), whose
    // finger numbers the upload takes; it reads their templates a page at a
    // time as it writes them.
    // The window handles its events between the two (the window held): with
    // thousands of templates each is a stretch of its own.
    const QString dept = TextBeforeSeparator(p_->cmbFingerDept->currentText(), QStringLiteral(":"));
    TDataSet& view = View();
    std::vector<int> numbers;
    {
        LongTask reading(*w_->Link, {w_});
        ShowPanel();
        ProcessMessages();
        repo::OpenTemplatesToSend(view, dept);
        numbers.reserve(size_t(view.HeldRows()));
        const int fingerNo = view.FieldIndex(QStringLiteral("FingerNo"));
        for (int i = 0; i < view.HeldRows(); ++i) numbers.push_back(view.Value(i, fingerNo).toInt());
    }
    TemplatesToSend rows(Conn(), std::move(numbers));
    if (rows.IsEmpty()) {
        // Nothing to write: the reader keeps its templates.
        Decimal(p_->edtFstart);
        if (Decimal(p_->edtFend) > 0) p_->edtFend->setText(QStringLiteral("0"));
        w_->ShowMessageText(0, ModuleText(RowNoTemplateChosen));
        SendCardData();
        return;
    }
    if (!w_->Link->PortOpen) {
        // Nothing is cleared or written; the card sending refuses with its notice.
        SendCardData();
        return;
    }
    const int wait = Decimal(p_->edtFingerTimer);
    QProgressBar* bar = p_->prbFingerCount;
    bar->setRange(0, rows.Count());
    bar->setValue(1);
    // A reader that is not ready is not cleared; the card data still go out.
    if (w_->gbFingerprint->commands->btnCheckFingerClick() != FingerReady::Ready) {
        Dialogs::MessageBox(ModuleText(RowReaderNotReady),
                            Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconWarning);
        SendCardData();
        return;
    }
    FingerTransferResult r;
    const LinkWatch linkWatch(*w_->Link);
    {
        LongTask task(*w_->Link, {w_}, true, LongTask::Stoppable::Yes);
        WaitProcessing(pauses.beforeClear);
        FingerTransferHooks hooks;
        hooks.pause = [](int ms) { if (ms > 0) WaitProcessing(ms); };
        hooks.progress = [bar](int i) { bar->setValue(i); };
        hooks.stop = [&task] { return task.StopAsked(); };
        r = CopyTemplatesToDevice(*w_->Link, Conn(), rows, wait, hooks, pauses);
    }
    lastResult = r;
    const int row = view.RecNo();
    repo::OpenTemplatesToSend(view, dept);
    if (row >= 0 && row < view.HeldRows()) view.MoveTo(row);
    // A run that stopped (a silent reader, or the user) sends no card data.
    const QString text = TemplatesToDeviceText(r) + linkWatch.LostNote();
    w_->ShowMessageText(r.Complete() ? 1 : 0, text);
    // The result field is not shown: a run that did not write everything, or
    // could not mark it, says so in a box before the card data go out.
    if (!r.Complete()) Dialogs::MessageBox(text, Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconWarning);
    if (!r.Stopped()) SendCardData();
}
