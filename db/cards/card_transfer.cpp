#include "db/cards/card_transfer.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "db/card_holder_rules.h"
#include "db/cards/card_rules.h"
#include "db/dataset.h"
#include "db/db_dates.h"
#include "db/db_module.h"
#include "db/panels/auto_add_panel.h"
#include "db/panels/card_holder_panel.h"
#include "db/panels/card_view_panel.h"
#include "db/panels/export_card_panel.h"
#include "db/panels/holder_panel.h"
#include "db/export/card_csv.h"
#include "db/export/csv.h"
#include "db/query_support.h"
#include "db/write_statement.h"
#include "db/repo/cards.h"
#include "db/repo/fingerprints.h"
#include "db/repo/holders.h"
#include "db/schema.h"
#include "devices/controller/card_fields.h"
#include "app/long_task.h"
#include "link/device_link.h"
#include "platform/dialogs.h"
#include "platform/errors.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <optional>

using namespace delk;

namespace {

const QString& EmptyId()
{
    static const QString id = QString::fromLatin1(EmptyCardID);
    return id;
}

// A run over card numbers (import, export, sending) ends after this many
// numbers in a row without any reply.
constexpr int SilentNumberLimit = 3;

} // namespace

CardTransfer::CardTransfer(TfrmModule* window) : QObject(window), w_(window)
{
    setObjectName(QStringLiteral("CardTransfer"));
    const struct {
        QAbstractButton* button;
        void (CardTransfer::*handler)();
    } wiring[] = {
        {w_->pnlAdd->btnGetCard, &CardTransfer::btnGetCardClick},
        {w_->pnlAdd->btnAddCard, &CardTransfer::btnAddCardClick},
        {w_->pnlAdd->btnDelCard, &CardTransfer::btnDelCardClick},
        {w_->pnlCardView->btnReturnCard, &CardTransfer::btnReturnCardClick},
        {w_->pnlCardView->btnSendCardData, &CardTransfer::btnSendCardDataClick},
        {w_->pnlCardView->btnClearAllCard, &CardTransfer::btnClearAllCardClick},
        {w_->pnlAutoAddCard->btnImportCard, &CardTransfer::btnImportCardClick},
        {w_->pnlCardView->btnActiveExport, &CardTransfer::btnActiveExportClick},
        {w_->pnlCardView->pnlExportCard->btnExportCard, &CardTransfer::btnExportCardClick},
        {w_->pnlCardView->pnlExportCard->btnExportCard1, &CardTransfer::btnExportCard1Click},
    };
    for (const auto& w : wiring) w_->OnDeviceCommand(w.button, [this, h = w.handler] { (this->*h)(); });
}

void CardTransfer::Notice(const QString& text, int icon)
{
    Dialogs::MessageBox(text, Dialogs::MessageCaption(), Dialogs::MbOk | icon);
}

void CardTransfer::Requery(TDataSet* ds)
{
    if (ds && ds->Active()) ds->Open();
}

bool CardTransfer::Exchange(quint16 command, const QByteArray& request, int waitMs, int expectedLength)
{
    if (w_->SendCommand(command, request, waitMs) != 1) return false;
    return expectedLength == 0 || w_->Link->ReplyDataLength == expectedLength;
}

// ---------------------------------------------------------------- assignment

void CardTransfer::btnGetCardClick()
{
    const QString card = w_->pnlAdd->edtAddCardID->text().trimmed();
    const QString holderNo = w_->pnlAdd->edtHolderNo->text().trimmed();
    if (holderNo.isEmpty() || w_->pnlAdd->edtHolderName->text().trimmed().isEmpty()) return;
    if (!IsCardId(card)) return;

    // Everything the record needs is checked before anything is written.
    // The validity chosen in the pickers is stored, and the record carries
    // the very same.
    const CardRecordInputs in = w_->gbCard->CardInputsFromFields(card, CardValidityFrom::Pickers);
    const BuiltBytes request = CardWriteRequest(in);
    if (!request.ok()) {
        Notice(ModuleText(RowCardNotAssigned).arg(card, request.error), Dialogs::MbIconStop);
        return;
    }
    TConnection& conn = *w_->dbModule->adoConn;
    // The card takes the holder's number as the holder table keeps it, so
    // every view that joins the two finds it whatever case was typed; a
    // number not found as typed is looked for as Save would store it ("12"
    // as "0012").
    std::optional<QString> holder = repo::StoredHolderNo(conn, holderNo);
    if (!holder) {
        try {
            holder = repo::StoredHolderNo(conn, delk::StoredHolderNo(holderNo));
        } catch (const DelkError&) {
            // Not a number Save would store: not found.
        }
    }
    if (!holder) {
        Notice(ModuleText(RowHolderMissing).arg(holderNo), Dialogs::MbIconStop);
        return;
    }
    // A card another holder's fingerprint template is linked to stays with
    // that holder: the fingerprint view and the log would go on naming the
    // wrong person. Refused as Return Card refuses it.
    if (repo::CardUsedByOtherHoldersFingerprint(conn, card, *holder)) {
        Notice(ModuleText(431), Dialogs::MbIconInformation);
        return;
    }
    // The slot selected in the free-card list when it holds this card (a file
    // of an earlier version may hold a card in several slots), else the
    // lowest that holds it.
    std::optional<int> cardNo;
    TDataSet* free = w_->dbModule->adoCard;
    if (free->Active() && !free->IsEmpty()
        && CardIdKey(free->FieldByName(QStringLiteral("CardID")).AsString()).compare(CardIdKey(card), Qt::CaseInsensitive) == 0)
        cardNo = free->FieldByName(QStringLiteral("CardNo")).AsInteger();
    else if (const auto slot = repo::FindCard(conn, card))
        cardNo = slot->cardNo;
    if (!cardNo) {
        // No slot holds the card: nothing is assigned or sent, and the user
        // is told why.
        Notice(ModuleText(RowCardInNoSlot).arg(card), Dialogs::MbIconWarning);
        return;
    }
    // Only a slot that still holds the typed card is written: another program
    // may have changed the slot since it was read. The card is then looked
    // for again; when no slot holds it, nothing is assigned or sent.
    const QDateTime start = WallClock(ToDateTime(in.start)), end = WallClock(ToDateTime(in.end));
    int assigned = repo::AssignCard(conn, *cardNo, card, *holder, start, end);
    if (assigned == 0)
        if (const auto slot = repo::FindCard(conn, card)) assigned = repo::AssignCard(conn, slot->cardNo, card, *holder, start, end);
    Requery(free);
    if (assigned == 0) {
        w_->pnlAdd->dbgCardCellClick();
        Notice(ModuleText(RowGetCardSlotChanged).arg(card).arg(*cardNo), Dialogs::MbIconWarning);
        return;
    }

    w_->edCardMsg->setText(QString());
    WaitProcessing(300);
    const bool answered = Exchange(CmdCardWrite, request.bytes, 0, CardVerdictReplySize);
    const bool stored = answered && ClassifyCardVerdict(w_->Link->ReplyData, w_->Link->ReplyDataLength) == CardVerdict::Accepted;
    if (answered) w_->edCardMsg->setText(stored ? QStringLiteral("OK") : QStringLiteral("ERROR"));
    // A refusal is an error, not "Command ok.".
    w_->ShowResult(stored ? 1 : 0);
    // The card side shows the free card that is now current: its id and validity.
    w_->pnlAdd->dbgCardCellClick();
    // The card is assigned in the database whatever the controller did: the
    // user is told when the controller does not hold it.
    if (!stored)
        Notice(ModuleText(RowCardNotStoredOnController).arg(card, *holder, NotDoneReason()), Dialogs::MbIconWarning);
}

bool CardTransfer::TakeStoredValidity(CardRecordInputs& in)
{
    if (!WorkingDatabaseOpen(w_)) return false;
    const auto stored = repo::FindCardValidity(*w_->dbModule->adoConn, in.uid.trimmed());
    if (!stored) return false;
    QString why;
    if (!StoredCardValidity(stored->first, stored->second, &in.start, &in.end, &why) && in.invalid.isEmpty())
        in.invalid = why;
    return true;
}

bool CardTransfer::ClearController(int waitMs)
{
    // A reply of the right length may still be a refusal: only byte 0 = 1 is
    // a clearing.
    return Exchange(CmdCardDelete, ClearAllCardsRequest(), waitMs, CardVerdictReplySize)
           && ClassifyCardVerdict(w_->Link->ReplyData, w_->Link->ReplyDataLength) == CardVerdict::Accepted;
}

QString CardTransfer::NotDoneReason() const
{
    if (!w_->Link->PortOpen) return ModuleText(RowNoPortOpen);
    if (!w_->Link->ReplyArrived) return ModuleText(RowControllerSilent);
    return ModuleText(RowControllerRefused);
}

bool CardTransfer::IsCardId(const QString& card)
{
    if (!IsCardIdText(card)) {
        Notice(ModuleText(RowCardIdInvalid).arg(card), Dialogs::MbIconStop);
        return false;
    }
    // Zero marks a free slot: it is no card.
    if (IsZeroCardId(card)) {
        Notice(ModuleText(RowCardIdIsZero).arg(card), Dialogs::MbIconStop);
        return false;
    }
    return true;
}

void CardTransfer::btnAddCardClick()
{
    const QString card = w_->pnlAdd->edtAddCardID->text().trimmed();
    if (!IsCardId(card)) return;
    if (repo::PlaceCard(*w_->dbModule->adoConn, card).outcome == repo::PlaceOutcome::Added) Requery(w_->dbModule->adoCard);
}

void CardTransfer::btnDelCardClick()
{
    const QString card = w_->pnlAdd->edtAddCardID->text().trimmed();
    if (IsZeroCardId(card)) {
        Notice(ModuleText(RowCardIdIsZero).arg(card), Dialogs::MbIconStop);
        return;
    }
    if (repo::DeleteFreeCard(*w_->dbModule->adoConn, card)) Requery(w_->dbModule->adoCard);
}

void CardTransfer::btnReturnCardClick()
{
    TDataSet* view = w_->dbModule->adoCardHolder;
    if (!view->Active() || view->IsEmpty()) return;
    const QString stored = view->FieldByName(QStringLiteral("CardID")).AsString();
    const QString card = stored.trimmed();
    // The selected row's slot: a file of an earlier version may hold the
    // card in several slots.
    const int cardNo = view->FieldByName(QStringLiteral("CardNo")).AsInteger();
    TConnection& conn = *w_->dbModule->adoConn;
    if (repo::CardUsedByFingerprint(conn, card)) {
        Notice(ModuleText(431), Dialogs::MbIconInformation);
        return;
    }
    // A card id that is no card number (stored by an earlier version, or
    // zero) cannot be deleted on the controller; it can still be returned.
    QString undeletable;
    BuiltBytes selector;
    const bool noPort = !w_->Link->PortOpen;
    if (noPort) {
        // Without a port nothing can confirm the delete: said as it is, not
        // as a controller that did not confirm.
        undeletable = ModuleText(RowNoPortOpen);
    } else if (IsZeroCardId(card)) {
        undeletable = ModuleText(RowCardIdZeroReason);
    } else if (!IsCardIdText(card)) {
        undeletable = ModuleText(RowCardIdNotHex);
    } else {
        selector = CardUidSelector(card);
        if (!selector.ok()) undeletable = selector.error;
    }

    // The controller forgets the card first; the database follows when it
    // confirmed. Its answer cannot tell a card it does not hold (assigned
    // without a link, or after a clear of the device only) from a refusal,
    // and without a port the delete fails as well: the user decides then,
    // No being the default.
    bool deleted = false;
    if (undeletable.isEmpty()) {
        w_->edCardMsg->setText(QString());
        const bool answered = Exchange(CmdCardDelete, selector.bytes, 0, CardVerdictReplySize);
        deleted = answered && ClassifyCardVerdict(w_->Link->ReplyData, w_->Link->ReplyDataLength) == CardVerdict::Accepted;
        if (answered) w_->edCardMsg->setText(deleted ? QStringLiteral("OK") : QStringLiteral("ERROR"));
        w_->ShowResult(deleted ? 1 : 0);
    }
    if (!deleted) {
        const QString question = undeletable.isEmpty() ? ModuleText(RowReturnAskDatabaseOnly).arg(card)
                                                       : ModuleText(RowReturnAskNotDeletable).arg(card, undeletable);
        if (Dialogs::MessageBox(question, Dialogs::MessageCaption(),
                                Dialogs::MbYesNo | Dialogs::MbIconQuestion | Dialogs::MbDefButton2)
            != Dialogs::IdYes)
            return;
    }
    // Only while the slot still holds the card the view showed.
    const bool returned = repo::ReturnCard(conn, cardNo, stored) == 1;
    Requery(view);
    if (!returned)
        Notice(ModuleText(RowReturnSlotChanged).arg(card).arg(cardNo), Dialogs::MbIconWarning);
    else if (!deleted && (undeletable.isEmpty() || noPort))
        Notice(ModuleText(RowReturnedInDatabaseOnly).arg(card), Dialogs::MbIconInformation);
}

void CardTransfer::SayCardsInSeveralSlots()
{
    if (severalSlotsSaid_ || !WorkingDatabaseOpen(w_)) return;
    severalSlotsSaid_ = true;
    // A box names at most this many; an ellipsis says there are more.
    constexpr int Named = 20;
    QStringList cards;
    const QList<repo::CardInSlots> several = repo::CardsInSeveralSlots(*w_->dbModule->adoConn);
    for (const repo::CardInSlots& c : several.mid(0, Named)) {
        QStringList numbers;
        for (int n : c.cardNos) numbers << QString::number(n);
        cards << ModuleText(RowCardSlotsList).arg(c.cardId, numbers.join(QStringLiteral(", ")));
    }
    if (several.size() > Named) cards << QStringLiteral("…");
    if (!cards.isEmpty())
        Notice(ModuleText(RowCardsInSeveralSlots).arg(cards.join(QStringLiteral("; "))), Dialogs::MbIconWarning);
}

// ----------------------------------------------------------- send and clear

void CardTransfer::btnSendCardDataClick()
{
    if (!w_->Link->PortOpen) {
        Notice(ModuleText(393), Dialogs::MbIconStop);
        return;
    }
    // Without the card database there is nothing to send: the controller is
    // not cleared either.
    TDataSet* view = w_->dbModule->adoCardHolder;
    if (!WorkingDatabaseOpen(w_) || !view->Active()) {
        Notice(ModuleText(RowSendCardsNoDatabase), Dialogs::MbIconStop);
        return;
    }
    const QString waitText = w_->pnlCardView->edtSendCardTimer->text().trimmed();
    bool waitOk = false;
    const int clearWait = waitText.toInt(&waitOk, 10);
    if (!waitOk) {
        Notice(ModuleText(RowClearWaitInvalid).arg(waitText), Dialogs::MbIconStop);
        return;
    }

    // Every record is built before anything is sent: a bad field stops the
    // sending before the controller is touched. A stored card id that is no
    // card number (an earlier version stored ids as typed, or zero) is
    // skipped and named at the end; the other cards are sent. Each card
    // carries its own stored validity; the other fields are the card
    // fields', the same for every card.
    const int viewRows = view->HeldRows();
    const int idField = view->FieldIndex(QStringLiteral("CardID"));
    const int startField = view->FieldIndex(QStringLiteral("EffectiveDate"));
    const int endField = view->FieldIndex(QStringLiteral("ExpireDate"));
    const CardRecordInputs shared = w_->gbCard->CardInputsFromFields(QString(), CardValidityFrom::Stored);
    std::vector<QByteArray> requests;
    requests.reserve(size_t(viewRows));
    QStringList skipped, sentIds;
    for (int row = 0; row < viewRows; ++row) {
        CardRecordInputs in = shared;
        in.uid = view->Value(row, idField).toString().trimmed();
        if (!IsCardIdText(in.uid) || IsZeroCardId(in.uid)) {
            skipped << in.uid;
            continue;
        }
        QString why;
        if (!StoredCardValidity(view->Value(row, startField), view->Value(row, endField), &in.start, &in.end, &why)
            && in.invalid.isEmpty())
            in.invalid = why;
        const BuiltBytes request = CardWriteRequest(in);
        if (!request.ok()) {
            Notice(ModuleText(RowCardNothingSent).arg(in.uid, request.error), Dialogs::MbIconStop);
            return;
        }
        requests.push_back(request.bytes);
        sentIds << in.uid;
    }
    const int rows = int(requests.size());
    // A clearing removes from the controller every assigned card the view
    // does not write back (a view filtered by department or holder, or
    // loaded before cards were assigned), and one with nothing to write back
    // leaves it without cards: only when the user says so (default No).
    bool clear = w_->pnlCardView->chkClearFirst->isChecked();
    if (clear) {
        const ClearedCards left = CardsLeftOffByClearing(sentIds, repo::HolderCardIds(*w_->dbModule->adoConn));
        if (rows == 0 || left.gone > 0) {
            const QString ask = left.gone > 0
                                    ? ModuleText(RowSendClearOthersAsk).arg(left.inView).arg(left.assigned).arg(left.gone)
                                    : ModuleText(RowSendClearNothingAsk);
            clear = Dialogs::MessageBox(ask, Dialogs::MessageCaption(),
                                        Dialogs::MbYesNo | Dialogs::MbIconQuestion | Dialogs::MbDefButton2)
                    == Dialogs::IdYes;
        }
    }

    int refused = 0, unanswered = 0;
    int sent = 0;      // cards sent, whatever came back
    QString stopped;   // why the sending ended before the last card
    QString notCleared;   // why the clearing did not happen, when it was asked for
    const LinkWatch linkWatch(*w_->Link);
    {
        LongTask busy(*w_->Link, {w_}, true, LongTask::Stoppable::Yes);
        auto* percent = w_->pnlCardView->labPercent;
        auto* bar = w_->pnlCardView->prbSendCard;
        // The cards are sent whether or not the controller cleared its own:
        // writing them does no harm, and the summary says it was not cleared.
        if (clear) {
            if (ClearController(clearWait)) percent->setText(QStringLiteral("Clear Done"));
            else notCleared = ModuleText(RowSendClearNotDone).arg(NotDoneReason());
        }

        w_->edCardMsg->setText(QString());
        bar->setValue(0);
        if (rows > 0) bar->setMaximum(rows);
        if (rows > 0) WaitProcessing(500);
        int silent = 0;
        for (int i = 1; i <= rows; ++i) {
            if (busy.StopAsked()) {
                stopped = ModuleText(RowStoppedByUser);
                break;
            }
            bar->setValue(i);
            percent->setText(QStringLiteral("%1/%2").arg(i).arg(rows));
            bool stored = false;
            sent = i;
            if (Exchange(CmdCardWrite, requests[size_t(i - 1)], 0, CardVerdictReplySize)) {
                stored = ClassifyCardVerdict(w_->Link->ReplyData, w_->Link->ReplyDataLength) == CardVerdict::Accepted;
                w_->edCardMsg->setText(stored ? QStringLiteral("OK") : QStringLiteral("ERROR"));
            }
            // A controller that does not answer has not refused the card;
            // three cards in a row without any reply end the sending.
            if (!w_->Link->ReplyArrived) {
                ++unanswered;
                if (++silent < SilentNumberLimit) continue;
                stopped = ModuleText(RowSendSilentStop).arg(i - SilentNumberLimit + 1).arg(i).arg(rows);
                break;
            }
            silent = 0;
            if (!stored) ++refused;
        }
        if (rows > 0) view->Last();
    }
    // The guard has ended: no wait cursor or disabled window behind the box.
    QStringList said;
    if (!notCleared.isEmpty()) said << notCleared;
    if (refused) said << ModuleText(RowCardsNotStored).arg(refused).arg(rows);
    if (unanswered) said << ModuleText(RowCardsUnanswered).arg(unanswered).arg(rows);
    if (!stopped.isEmpty()) said << stopped;
    if (!stopped.isEmpty() && sent < rows) said << ModuleText(RowCardsNotSent).arg(sent + 1).arg(rows).arg(rows);
    if (!skipped.isEmpty()) said << ModuleText(RowCardsSkipped).arg(skipped.join(QStringLiteral(", ")));
    if (!said.isEmpty()) Notice(said.join(QLatin1Char('\n')) + linkWatch.LostNote(), Dialogs::MbIconWarning);
}

void CardTransfer::btnClearAllCardClick()
{
    if (!w_->Link->PortOpen) return;
    const int yesNo = Dialogs::MbYesNo | Dialogs::MbIconQuestion;
    bool cleared = false;
    if (Dialogs::MessageBox(ModuleText(378), Dialogs::MessageCaption(), yesNo) == Dialogs::IdYes) {
        w_->edCardMsg->setText(QString());
        cleared = ClearController(1000);
    }
    if (!cleared) {
        Notice(ModuleText(381), Dialogs::MbIconStop);
        return;
    }
    WaitProcessing(2000);   // the device's own pause after the clear (with the wait cursor)
    // Without a working database there is nothing to ask about: the box
    // says so, where the question would lead to the database's raw error.
    if (!WorkingDatabaseOpen(w_)) {
        Notice(ModuleText(RowClearAllNoDatabase), Dialogs::MbIconWarning);
        return;
    }
    if (Dialogs::MessageBox(ModuleText(379), Dialogs::MessageCaption(), yesNo) != Dialogs::IdYes) return;
    TConnection& conn = *w_->dbModule->adoConn;
    repo::ClearAllCards(conn);
    w_->pnlCardView->btnHolderCardClick();
    // The fingerprint templates go only on a second, explicit Yes.
    if (Dialogs::MessageBox(ModuleText(448), Dialogs::MessageCaption(), yesNo | Dialogs::MbDefButton2) != Dialogs::IdYes)
        return;
    repo::DeleteAllFingerTemplates(conn);
    RunQuery(w_->dbModule->adoFingerData, QStringLiteral("SELECT * FROM FingerDataV2 ORDER BY FingerNo"));
}

// ------------------------------------------------------------------- import

namespace {

// Stores the cards an import reads, with a commit per batch, so that a
// failure costs only the open batch. A card counts as added or present once
// its batch is committed. The first database error ends the run: what is
// open is committed if the database still can, and error holds the
// database's text.
// A card is placed by at most one write: on SQLite a refused statement undoes
// only itself and the transaction goes on, while on the server it spoils the
// whole transaction, so there each card goes in a savepoint of its own (on
// SQLite a savepoint per card would cost more than the write itself).
// Batches: on the server other clients wait for the slots an open batch has
// written, so batches stay short. A local file has only this program as its
// user (its lock file), and there a commit's flush to the disk costs more
// than a few hundred cards' writes: batches are larger.
// Groups: in a local file, a write between two exchanges costs several times
// what it costs among other writes (the database's pages and the program's
// code are no longer at hand, and the device's side of the link has gone to
// sleep meanwhile), so there the cards read are written a group at a time:
// when a group is full, when the open batch would be full with it (a batch
// still ends with the card that fills it), a second after the group's first
// card, and at the end. A failure is therefore seen up to a group later, and
// the cards read after the failing one count as not stored.
class ImportStore {
public:
    static constexpr int ServerBatchSize = 200;
    static constexpr int FileBatchSize = 2000;
    static constexpr int FileGroupSize = 250;
    static constexpr int FileGroupMs = 1000;

    explicit ImportStore(TConnection& conn) : conn_(conn) {}
    // Starts the first batch; false (and error set) when the database refuses.
    bool Begin()
    {
        try {
            batch_.emplace(conn_, conn_.engine() == Engine::PostgreSQL ? ServerBatchSize : FileBatchSize);
            return true;
        } catch (const DelkError& e) {
            error = e.text();
            return false;
        }
    }
    // Takes the card id read at card number n: written at once on the
    // server, in a group in a local file. False when the database failed or
    // had no free slot left (the run ends); failedAt is then the card number
    // whose write failed.
    bool Place(quint64 n, const QString& uid)
    {
        if (conn_.engine() == Engine::PostgreSQL) return Write(n, uid);
        if (group_.empty()) sinceGroup_.start();
        group_.push_back({n, uid});
        const int size = int(group_.size());
        if (size < FileGroupSize && size < batch_->Left() && sinceGroup_.elapsed() < FileGroupMs) return true;
        return WriteGroup();
    }
    // Writes the open group and commits what is open; the cards of a batch
    // that cannot be committed stay uncounted. After a database failure
    // the open group is not written. A commit that fails here belongs to no
    // single card: failedAt is then lastRead, the number the run ended at.
    void Finish(quint64 lastRead)
    {
        if (!batch_) return;
        if (!Failed()) WriteGroup();
        try {
            batch_->Finish();
            Settle();
        } catch (const DelkError& e) {
            if (error.isEmpty()) {
                error = e.text();
                if (!full) failedAt = lastRead;
            }
            Lose();
        }
        batch_.reset();
    }
    // The database failed, or had no free slot left.
    bool Failed() const { return full || !error.isEmpty(); }
    // Why the run ended at the failure, the run's last card number being lastRead.
    QString StopText(quint64 lastRead) const;

    int added = 0, present = 0;
    quint64 failedAt = 0;
    // The first card of a batch the database could not commit (0: none):
    // the cards counted in it are lost with it, whatever card failed.
    quint64 lostFrom = 0;
    QString error;
    bool full = false;   // no free slot was left for the card read at failedAt

private:
    bool WriteGroup()
    {
        std::vector<std::pair<quint64, QString>> group;
        group.swap(group_);
        for (const auto& [n, uid] : group)
            if (!Write(n, uid)) return false;
        return true;
    }
    // Places one card id; false when the database failed.
    bool Write(quint64 n, const QString& uid)
    {
        failedAt = n;
        try {
            repo::PlaceOutcome outcome = repo::PlaceOutcome::NoFreeSlot;
            QString refusal;
            auto place = [&] {
                try {
                    if (!placer_) placer_.emplace(conn_);
                    outcome = placer_->Place(uid).outcome;
                } catch (const DelkError& e) {
                    refusal = e.text();
                    throw;
                }
            };
            bool placed = true;
            if (conn_.engine() == Engine::PostgreSQL) {
                placed = InSavepoint(conn_, place);
            } else {
                try {
                    place();
                } catch (const DelkError&) {
                    placed = false;
                }
            }
            if (!placed) {
                error = refusal;
                // SQLite ends the whole transaction on some failures (a full
                // disk): the open batch is lost with it.
                if (!TransactionOpen(conn_)) Lose();
                return false;
            }
            // No free slot left: every later card would fail the same way.
            if (outcome == repo::PlaceOutcome::NoFreeSlot) {
                full = true;
                return false;
            }
            if (outcome == repo::PlaceOutcome::NotACard) return true;   // zero: never stored
            if (openFrom_ == 0) openFrom_ = n;
            ++(outcome == repo::PlaceOutcome::Added ? pendingAdded_ : pendingPresent_);
            if (batch_->Step()) Settle();
            return true;
        } catch (const DelkError& e) {
            error = e.text();
            Lose();
            return false;
        }
    }
    void Settle()
    {
        added += pendingAdded_;
        present += pendingPresent_;
        pendingAdded_ = pendingPresent_ = 0;
        openFrom_ = 0;
    }
    void Lose()
    {
        if (openFrom_ != 0 && lostFrom == 0) lostFrom = openFrom_;
        openFrom_ = 0;
        pendingAdded_ = pendingPresent_ = 0;
        placer_.reset();   // what it remembers of the lost batch is wrong now
    }

    TConnection& conn_;
    std::optional<BatchedTransaction> batch_;
    std::optional<repo::CardPlacer> placer_;
    int pendingAdded_ = 0, pendingPresent_ = 0;
    quint64 openFrom_ = 0;   // the first card counted in the open batch (0: none)
    std::vector<std::pair<quint64, QString>> group_;   // card number and id, not yet written
    QElapsedTimer sinceGroup_;
};

// Why the import ended at a database failure: the card number whose write
// failed, when cards were read after it the last one read, and when a batch
// that could not be committed held cards read before it (a full disk takes
// the whole open transaction), the first card not stored.
QString DatabaseStop(quint64 failedAt, quint64 lastRead, quint64 lostFrom, const QString& error)
{
    QString where;
    if (lostFrom != 0 && lostFrom < failedAt)
        where = ModuleText(RowImportDatabaseLostBatch).arg(failedAt).arg(lastRead).arg(lostFrom);
    else if (failedAt < lastRead)
        where = ModuleText(RowImportDatabaseStopAfter).arg(failedAt).arg(lastRead);
    else
        where = ModuleText(RowImportDatabaseStop).arg(failedAt);
    return where + QLatin1Char('\n') + error;
}

QString ImportStore::StopText(quint64 lastRead) const
{
    if (!full) return DatabaseStop(failedAt, lastRead, lostFrom, error);
    const QString noSlot = ModuleText(RowImportNoFreeSlot).arg(failedAt).arg(lastRead);
    return error.isEmpty() ? noSlot : noSlot + QLatin1Char('\n') + DatabaseStop(failedAt, lastRead, lostFrom, error);
}

// The shown record and the progress bar follow the import at most this often.
constexpr int ShowEveryMs = 50;

} // namespace

void CardTransfer::btnImportCardClick()
{
    // The range is checked before the question, which names it.
    const CardRange range = ParseCardRange(w_->pnlAutoAddCard->edtCS->text(), w_->pnlAutoAddCard->edtCE->text());
    if (!range.ok()) {
        Notice(ModuleText(RowNothingImported).arg(range.error), Dialogs::MbIconStop);
        return;
    }
    // Without a port every number would fail at once, and the run would end
    // blaming a controller that was never asked.
    if (!w_->Link->PortOpen) {
        Notice(ModuleText(RowNothingImported).arg(ModuleText(393)), Dialogs::MbIconStop);
        return;
    }
    if (Dialogs::MessageBox(ModuleText(RowImportQuestion).arg(range.first).arg(range.last), Dialogs::MessageCaption(),
                            Dialogs::MbYesNo | Dialogs::MbIconQuestion)
        != Dialogs::IdYes)
        return;
    auto* bar = w_->pnlAutoAddCard->prgAutoAdd;
    bar->setRange(0, int(qMin<quint32>(range.last, quint32(INT_MAX))));
    bar->setValue(0);

    int read = 0, unreadable = 0, added = 0, present = 0;
    int icon = Dialogs::MbIconInformation;
    QString stopped;   // why the run ended before the last number
    // A database that refuses the first batch is told before the guard starts.
    ImportStore store(*w_->dbModule->adoConn);
    if (!store.Begin()) {
        Notice(ModuleText(RowNothingImported).arg(store.error), Dialogs::MbIconStop);
        return;
    }
    const LinkWatch linkWatch(*w_->Link);
    {
        LongTask busy(*w_->Link, {w_}, true, LongTask::Stoppable::Yes);
        // The card fields show the records as they are read, and what they
        // showed before once the run ends.
        TCardFields::KeepShown kept(w_->gbCard);
        // Laying out some twenty fields per card would cost more than the
        // card's own exchange: the window shows the current record and
        // number every ShowEveryMs, and always the last ones. Only then is
        // the record decoded beyond its UID; the window handles its events
        // at the same pace (the exchanges handle them while they wait).
        // A floor record leaves its floor in the fields until the next one:
        // a record shown later carries the floor of the last one skipped.
        std::vector<quint8> unshown, unshownFloor;
        quint64 lastNumber = range.first;
        QElapsedTimer sinceShown;
        auto show = [&](quint64 n) {
            bar->setValue(int(qMin<quint64>(n, quint64(INT_MAX))));
            CardRecordView v;
            if (!unshown.empty() && DecodeCardRecord(unshown.data(), int(unshown.size()), &v)) {
                CardRecordView floor;
                if (!v.hasFloor && !unshownFloor.empty()
                    && DecodeCardRecord(unshownFloor.data(), int(unshownFloor.size()), &floor)) {
                    v.hasFloor = true;
                    v.floor = floor.floor;
                }
                w_->gbCard->ShowCardRecord(v, {.pickers = true, .zeroValidityAsDefault = true});
            }
            unshown.clear();
            unshownFloor.clear();
            sinceShown.start();
            ProcessMessages();
        };
        int silent = 0, empty = 0;
        bool userStop = false;   // the user stopped the run before number n
        quint64 n = range.first;
        for (; n <= range.last; ++n) {
            if (busy.StopAsked()) {
                userStop = true;
                break;
            }
            lastNumber = n;
            if (!sinceShown.isValid() || sinceShown.elapsed() >= ShowEveryMs) show(n);
            if (!Exchange(CmdCardRead, CardNumberSelector(quint32(n)), 0, 0)) {
                ++unreadable;
                empty = 0;
                // An error reply is an answer; only silence counts towards the stop.
                silent = w_->Link->ReplyArrived ? 0 : silent + 1;
                if (silent < SilentNumberLimit) continue;
                stopped = ModuleText(RowImportSilentStop).arg(n - SilentNumberLimit + 1).arg(n);
                break;
            }
            silent = 0;
            const int length = w_->Link->ReplyDataLength;
            const CardReplyKind kind = ClassifyCardReadReply(length);
            // A device that answers every number as empty would keep a wide
            // range going for days: a long enough run of empty numbers ends it.
            if (kind == CardReplyKind::EmptySlot) {
                if (++empty < EmptyRunLimit) continue;
                stopped = ModuleText(RowCardEmptyStop).arg(n - EmptyRunLimit + 1).arg(n);
                if (n < range.last) stopped += QLatin1Char('\n') + ModuleText(RowCardNumbersNotRead).arg(n + 1).arg(range.last);
                break;
            }
            empty = 0;
            if (kind != CardReplyKind::Record) {
                ++unreadable;
                continue;
            }
            ++read;
            const quint8* record = w_->Link->ReplyData;
            unshown.assign(record, record + length);
            if (length == CardRecordFloorSize) unshownFloor = unshown;
            const QString uid = CardRecordUid(record);
            if (uid == EmptyId()) continue;   // a UID of zeros would read as a free slot: not stored
            if (!store.Place(n, uid)) break;
        }
        if (userStop)
            stopped = ModuleText(RowStoppedByUser) + QLatin1Char('\n') + ModuleText(RowCardNumbersNotRead).arg(n).arg(range.last);
        const quint64 lastRead = qMin<quint64>(userStop ? n - 1 : n, range.last);
        store.Finish(lastRead);
        // A failed write or commit, or no slot left for a card: said once
        // Finish has settled what the database kept (a failed write may take
        // the open batch with it), after any other reason the run ended.
        if (store.Failed()) {
            const QString failure = store.StopText(lastRead);
            stopped = stopped.isEmpty() ? failure : stopped + QLatin1Char('\n') + failure;
        }
        show(lastNumber);
        added = store.added;
        present = store.present;
        const bool complete = read == added + present && unreadable == 0 && stopped.isEmpty();
        w_->edCardMsg->setText(complete ? QStringLiteral("OK") : QStringLiteral("ERROR"));
        icon = complete ? Dialogs::MbIconInformation : Dialogs::MbIconWarning;
    }
    // The slot list is read again after the guard: showing a slot can warn
    // about a date the pickers cannot show.
    try {
        w_->pnlAutoAddCard->btnAutoAddClick();
    } catch (const DelkError& e) {
        // The slot list could not be read again; the summary still comes.
        if (stopped.isEmpty()) stopped = e.text();
        icon = Dialogs::MbIconWarning;
    }
    // Every card read is added, already present or not stored.
    const QString summary = ModuleText(RowImportCounts)
                                .arg(read)
                                .arg(added)
                                .arg(present)
                                .arg(read - added - present)
                                .arg(unreadable);
    Notice((stopped.isEmpty() ? summary : summary + QLatin1Char('\n') + stopped) + linkWatch.LostNote(), icon);
}

// ------------------------------------------------------------------- export

void CardTransfer::btnActiveExportClick()
{
    auto* panel = w_->pnlCardView->pnlExportCard;
    panel->resize(580, 204);
    panel->show();
    panel->raise();
}

void CardTransfer::ClearShownRecord()
{
    const TCardFields* f = w_->gbCard;
    for (QLineEdit* e : {f->edCardAddUID, f->edCardAddPIN, f->edCardAddText, w_->edCardMsg, f->edFloor}) e->clear();
}

QString CardTransfer::ChooseExportFile()
{
    return Dialogs::SaveFileName(ModuleText(210), QDir::current().filePath(QStringLiteral("CARD.CSV")),
                                 QStringLiteral("CSV files (*.CSV)"));
}

void CardTransfer::btnExportCardClick()
{
    const CardRange range = ParseCardRange(w_->pnlCardView->pnlExportCard->edCardNoS->text(), w_->pnlCardView->pnlExportCard->edCardNoE->text());
    if (!range.ok()) {
        Notice(ModuleText(RowNothingExported).arg(range.error), Dialogs::MbIconStop);
        return;
    }
    // Without a port the file would hold only its header, and the walk would
    // end blaming a controller that was never asked.
    if (!w_->Link->PortOpen) {
        Notice(ModuleText(RowNothingExported).arg(ModuleText(393)), Dialogs::MbIconStop);
        return;
    }
    // The card fields show the records as they are read, and what they
    // showed before once the export ends, however it ends.
    TCardFields::KeepShown kept(w_->gbCard);
    ClearShownRecord();
    const QString path = ChooseExportFile();
    if (path.isEmpty()) return;
    ExportRecords(path, range.first, range.last, false, kept);
}

void CardTransfer::btnExportCard1Click()
{
    TDataSet* view = w_->dbModule->adoCardHolder;
    CardRange range;
    if (view->Active() && view->HeldRows() > 0) {
        range.first = 1;
        range.last = quint32(view->HeldRows());
    } else {
        range = ParseCardRange(w_->pnlCardView->pnlExportCard->edCardNoS->text(), w_->pnlCardView->pnlExportCard->edCardNoE->text());
    }
    TCardFields::KeepShown kept(w_->gbCard);
    ClearShownRecord();
    if (!w_->Link->PortOpen) {
        Notice(ModuleText(393), Dialogs::MbIconStop);
        return;
    }
    if (!range.ok()) {
        Notice(ModuleText(RowNothingExported).arg(range.error), Dialogs::MbIconStop);
        return;
    }
    const QString path = ChooseExportFile();
    if (path.isEmpty()) return;
    ExportRecords(path, range.first, range.last, true, kept);
}

void CardTransfer::ExportRecords(const QString& path, quint32 first, quint32 last, bool withHolder,
                                 TCardFields::KeepShown& kept)
{
    // The holder of each card of the holder-card view, by card id in its
    // stored form (a slot may hold it in an older one).
    QHash<QString, std::pair<QString, QString>> holders;
    TDataSet* view = w_->dbModule->adoCardHolder;
    if (withHolder && view->Active()) {
        const int id = view->FieldIndex(QStringLiteral("CardID"));
        const int no = view->FieldIndex(QStringLiteral("HolderNo"));
        const int name = view->FieldIndex(QStringLiteral("HolderName"));
        for (int row = view->HeldRows() - 1; row >= 0; --row)
            holders.insert(CardIdKey(view->Value(row, id).toString()).toUpper(),
                           {view->Value(row, no).toString(), view->Value(row, name).toString()});
    }

    CsvFileWriter file(path);
    if (!file.Open()) {
        Notice(ModuleText(RowFileNotCreated).arg(QDir::toNativeSeparators(path), file.ErrorText()), Dialogs::MbIconStop);
        return;
    }
    bool written = false;
    int lines = 0;
    QString stopped;   // why the export ended before the last number
    const LinkWatch linkWatch(*w_->Link);
    {
        LongTask busy(*w_->Link, {w_}, true, LongTask::Stoppable::Yes);
        file.WriteLine(CardCsvHeader(withHolder));
        file.Flush();
        // Three numbers in a row without any reply, or a long run of empty
        // numbers, end the walk; so does the user. The records read are kept.
        // Each line goes to the file as it is read, so a write that fails (a
        // full disk) ends the walk at once.
        int silent = 0, empty = 0;
        for (quint64 n = first; n <= last && !file.Failed(); ++n) {
            w_->Link->HandleEventsWhenDue();
            const auto notRead = [&](quint64 from) {
                if (from <= last) stopped += QLatin1Char('\n') + ModuleText(RowCardNumbersNotRead).arg(from).arg(last);
            };
            if (busy.StopAsked()) {
                stopped = ModuleText(RowStoppedByUser);
                notRead(n);
                break;
            }
            const bool answered = Exchange(CmdCardRead, CardNumberSelector(quint32(n)), 0, 0);
            silent = w_->Link->ReplyArrived ? 0 : silent + 1;
            empty = answered && ClassifyCardReadReply(w_->Link->ReplyDataLength) == CardReplyKind::EmptySlot ? empty + 1 : 0;
            if (silent >= SilentNumberLimit || empty >= EmptyRunLimit) {
                stopped = silent ? ModuleText(RowExportSilentStop).arg(n - SilentNumberLimit + 1).arg(n)
                                 : ModuleText(RowCardEmptyStop).arg(n - EmptyRunLimit + 1).arg(n);
                notRead(n + 1);
                break;
            }
            if (!answered) continue;
            CardRecordView v;
            if (!DecodeCardRecord(w_->Link->ReplyData, w_->Link->ReplyDataLength, &v)) continue;
            ++lines;
            w_->gbCard->ShowCardRecord(v, {.pickers = withHolder});
            if (withHolder) {
                const auto holder = holders.value(v.uid);
                file.WriteLine(CardCsvHolderLine(holder.first, holder.second, v));
            } else {
                file.WriteLine(CardCsvLine(v));
            }
            file.Flush();
        }
        written = file.Commit();
        kept.Restore();
    }
    // The view is loaded again after the guard: showing its row can warn
    // about a date the pickers cannot show. A database gone meanwhile (the
    // server) fails it: the file's box still comes, with that failure.
    if (withHolder) {
        try {
            w_->pnlCardView->btnHolderCardClick();
            w_->pnlCardView->dbgShowCellClick();
        } catch (const DelkError& e) {
            stopped = stopped.isEmpty() ? e.text() : stopped + QLatin1Char('\n') + e.text();
        }
    }
    if (!written)
        Notice(ModuleText(RowFileNotWritten).arg(QDir::toNativeSeparators(path), file.ErrorText()),
               Dialogs::MbIconStop);
    else if (!stopped.isEmpty())
        Notice(stopped + QLatin1Char('\n') + ModuleText(RowFileHoldsRecords).arg(lines) + linkWatch.LostNote(),
               Dialogs::MbIconWarning);
}
