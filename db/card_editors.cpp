// Filling the validity editors from a card row, and the validity buttons of
// the fingerprint group: Card Valid Day, Update One Card, Update All Cards.
#include "db/card_editors.h"

#include "app/form_helpers.h"
#include "app/long_task.h"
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
#include "db/query_support.h"
#include "db/repo/cards.h"
#include "devices/controller/card_fields.h"
#include "devices/controller/card_record.h"
#include "devices/reader/fingerprint_group.h"
#include "platform/dialogs.h"
#include "platform/errors.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <optional>

using namespace delk;

namespace {

const QDate kFirstShownDate(1900, 1, 1);

// A stored validity as the pickers take it. Unset: NULL, empty or the zero
// date. A value that is set but cannot be shown as it is gets a note.
struct ShownDate {
    QDateTime value;   // invalid: not set
    QString note;
    QString stored;    // the stored value as text, when there is a note
};

ShownDate ReadShownDate(const TField& field, const QDateEdit* picker)
{
    DbDateStatus status = DbDateStatus::NotSet;
    const QDateTime dt = ReadDbDate(field.Value(), &status);
    if (status == DbDateStatus::NotSet) return {};
    if (status == DbDateStatus::Unreadable)
        return {{}, ModuleText(RowNotADate).arg(TrimBlanks(field.AsString())), field.AsString()};
    const QDate minimum = std::max(picker->minimumDate(), kFirstShownDate);
    const QDate shown = NearestShownDate(dt.date(), minimum, picker->maximumDate());
    if (shown == dt.date()) return {dt, {}};
    return {WallClock(shown, dt.time()),
            ModuleText(RowDateOutside).arg(ValidityText(dt), minimum.toString(QStringLiteral("yyyy/MM/dd")),
                                           picker->maximumDate().toString(QStringLiteral("yyyy/MM/dd"))),
            ValidityText(dt)};
}

// The picker shows the date (keeping its time of day) or the default in
// lime; the time edit's change handler then copies its time into the picker.
void ShowInPicker(QDateEdit* picker, QLineEdit* time, const QDateTime& value, const QDate& fallback)
{
    const QColor color = value.isValid() ? WindowColor() : BgrColor(ClLime);
    picker->setDate(value.isValid() ? value.date() : fallback);
    SetGroundColor(picker, color);
    time->setText(value.isValid() ? QString::asprintf("%02d:%02d", value.time().hour(), value.time().minute())
                                  : QStringLiteral("00:00"));
    SetGroundColor(time, color);
}

// The picker's date with the time of its time edit (copied into the picker
// first); nothing when the edit's text is no time of day.
std::optional<QDateTime> PickerWithTime(QDateEdit* picker, const QLineEdit* time)
{
    QTime t;
    if (!ParseTimeOfDay(time->text(), &t)) return std::nullopt;
    picker->setTime(t);
    return WallClock(picker->date(), QTime(t.hour(), t.minute()));
}

// Runs the query's statement again and returns to the slot that was current.
void Requery(TDataSet* ds)
{
    const QVariant cardNo = ds->IsEmpty() ? QVariant() : ds->FieldByName(QStringLiteral("CardNo")).Value();
    ds->Open();
    if (!cardNo.isNull()) LocateNoCase(ds, QStringLiteral("CardNo"), cardNo.toInt());
}

void Notice(const QString& text, int icon) { Dialogs::MessageBox(text, Dialogs::MessageCaption(), Dialogs::MbOk | icon); }

// A validity time that is no time of day: nothing was written, and the
// field and its text are named as the card writes name them.
void RefuseTime(int fieldRow, const QString& text)
{
    Notice(ModuleText(RowValidityNotWritten).arg(ModuleText(RowInvalidValue).arg(ModuleText(fieldRow), text)),
           Dialogs::MbIconStop);
}

} // namespace

void delk::ShowCardValidity(TfrmModule* w, TDataSet* dataSet, bool writeEndText)
{
    TCardFields* f = w->gbCard;
    const ShownDate start = ReadShownDate(dataSet->FieldByName(QStringLiteral("EffectiveDate")), f->dtpCardAddStart);
    const ShownDate end = ReadShownDate(dataSet->FieldByName(QStringLiteral("ExpireDate")), f->dtpCardAddEnd);
    ShowInPicker(f->dtpCardAddStart, f->mdCardAddStartTime, start.value, QDate(2017, 1, 1));
    ShowInPicker(f->dtpCardAddEnd, f->mdCardAddEndTime, end.value, QDate(2047, 1, 1));
    if (writeEndText) {
        f->edCardAddEnd->setText(end.value.isValid() ? ValidityText(end.value)
                                                     : ValidityText(QDateTime(QDate(2047, 1, 1), QTime(23, 59))));
        SetGroundColor(f->edCardAddEnd, GroundColor(f->dtpCardAddEnd));
    }
    // Each stored value is told once while the program runs, not at every
    // start-up step, list and panel that shows the same slot again.
    QSet<QString>& warned = w->gbFingerprint->validityWarned;
    QStringList notes;
    auto note = [&](const ShownDate& d, int row) {
        if (d.note.isEmpty() || warned.contains(d.stored)) return;
        warned.insert(d.stored);
        notes << ModuleText(row).arg(d.note);
    };
    note(start, RowValidityStartNote);
    note(end, RowValidityEndNote);
    if (!notes.isEmpty())
        Notice(ModuleText(RowValidityNotShown).arg(notes.join(QLatin1Char('\n'))),
               Dialogs::MbIconWarning);
}

void TFingerprintGroup::ShowCardRow(TDataSet* dataSet, bool writeEndText, bool trimCardId)
{
    const QString cardId = dataSet->FieldByName(QStringLiteral("CardID")).AsString();
    holderUid_ = cardId;
    holderName_ = dataSet->FieldByName(QStringLiteral("HolderName")).AsString();
    edFingerUID->setText(trimCardId ? TrimBlanks(cardId) : cardId);
    edFingerUIDChange();

    ShowCardValidity(w_, dataSet, writeEndText);
}

void TFingerprintGroup::edFingerUIDChange()
{
    const bool same = delk::CardIdKey(edFingerUID->text()).compare(delk::CardIdKey(holderUid_), Qt::CaseInsensitive) == 0;
    labHolderName->setText(same ? holderName_ : QString());
}

// ------------------------------------------------------------ the buttons

void TFingerprintGroup::btnCardAddDayClick()
{
    w_->gbCard->dtpCardAddStart->setDate(QDate(2017, 1, 1));
    w_->gbCard->dtpCardAddEnd->setDate(QDate(2047, 1, 1));
}

bool TFingerprintGroup::ReadValidity(QDateTime* start, QDateTime* end) const
{
    // A time the mask lets through but no day has (25:00) is refused, as the
    // card writes refuse it: nothing is written with the time it had before.
    TCardFields* f = w_->gbCard;
    const std::optional<QDateTime> from = PickerWithTime(f->dtpCardAddStart, f->mdCardAddStartTime);
    if (!from) {
        RefuseTime(RowFieldStartTime, f->mdCardAddStartTime->text());
        return false;
    }
    const std::optional<QDateTime> to = PickerWithTime(f->dtpCardAddEnd, f->mdCardAddEndTime);
    if (!to) {
        RefuseTime(RowFieldEndTime, f->mdCardAddEndTime->text());
        return false;
    }
    *start = *from;
    *end = *to;
    return true;
}

void TFingerprintGroup::RefreshListedCards()
{
    if (!w_->pnlAutoAddCard->isHidden()) {
        Requery(w_->dbModule->adoAutoAdd);
        w_->pnlAutoAddCard->dbgAutoAddCardCellClick();
    } else if (!w_->pnlCardView->isHidden()) {
        Requery(w_->dbModule->adoCardHolder);
    }
}

void TFingerprintGroup::btnUpdateOneClick()
{
    if (!WorkingDatabaseOpen(w_)) return;
    // The slot the user selected, by its number: free slots share one card id.
    TDataSet* shown = !w_->pnlAutoAddCard->isHidden() ? w_->dbModule->adoAutoAdd
                      : !w_->pnlCardView->isHidden()  ? w_->dbModule->adoCardHolder
                                                      : nullptr;
    QDateTime start, end;
    if (!ReadValidity(&start, &end)) return;
    if (shown && shown->Active() && !shown->IsEmpty()) {
        const int cardNo = shown->FieldByName(QStringLiteral("CardNo")).AsInteger();
        if (repo::SetSlotValidity(*w_->dbModule->adoConn, cardNo, start, end)) RefreshListedCards();
    }
    Notice(ModuleText(399), Dialogs::MbIconInformation);
}

void TFingerprintGroup::btnUpdateAllClick()
{
    if (!WorkingDatabaseOpen(w_)) return;
    QDateTime start, end;
    if (!ReadValidity(&start, &end)) return;
    TConnection& conn = *w_->dbModule->adoConn;
    TDataSet* view = w_->dbModule->adoCardHolder;
    try {
        const LongTask task(*w_->Link);
        // The slots that hold a card, or the holder-card view as it was last filtered.
        if (!w_->pnlAutoAddCard->isHidden()) {
            repo::SetValidityOfSlotsWithCards(conn, start, end);
        } else {
            if (view->SQL().isEmpty()) repo::OpenHolderCards(*view);
            repo::SetListedValidity(conn, view->SQL(), view->Params(), start, end);
        }
    } catch (const DelkError& e) {
        Notice(ModuleText(RowValidityNotWritten).arg(e.text()), Dialogs::MbIconStop);
        return;
    }
    RefreshListedCards();
    Notice(ModuleText(399), Dialogs::MbIconInformation);
}
