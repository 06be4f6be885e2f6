// The card fields of the window (the group gbCard): its controls, the reader
// that makes a card of them and the shower that puts a record into them.
#include "devices/controller/card_fields.h"

#include "app/form_helpers.h"
#include "app/globals.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "devices/reader/fingerprint_group.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

using namespace delk;

namespace {

// Runs both when a time edit changes and when a card is read from the fields. The picker keeps its
// date and takes only the time of day; a half-typed text such as "8:" fails ParseTimeOfDay and
// changes nothing.
void CopyTimeToPicker(const QLineEdit* timeEdit, QDateEdit* picker)
{
    QTime t;
    if (ParseTimeOfDay(timeEdit->text(), &t)) picker->setTime(t);
}

// A validity date passes through the shared date record and is read back at once.
CardDateTime ThroughScratch(const CardDateTime& dt)
{
    // DateTimeScratch is shared, so it is written and read back in one go, and the next call
    // overwrites it. CardInputsFromFields passes the start and then the end, which leaves the end
    // in the record.
    DateTimeScratch.year = quint16(dt.year);
    DateTimeScratch.month = quint16(dt.month);
    DateTimeScratch.day = quint16(dt.day);
    DateTimeScratch.hour = quint16(dt.hour);
    DateTimeScratch.minute = quint16(dt.minute);
    return {DateTimeScratch.year, DateTimeScratch.month, DateTimeScratch.day, DateTimeScratch.hour,
            DateTimeScratch.minute};
}

// All five parts must be zero. Midnight of a real date is not zero, since its month and day are at
// least 1.
bool IsZero(const CardDateTime& dt) { return dt == CardDateTime{0, 0, 0, 0, 0}; }

// The CARD page of the command pages, which holds the group.
QWidget* NewCardPage(QTabWidget* pages)
{
    // The tab widget takes the page over in addTab and the group becomes the page's child, so
    // neither needs deleting by hand.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCard"));
    pages->addTab(page, QStringLiteral("CARD"));
    return page;
}

} // namespace

// The page has to exist before the base class is built, because it is the group's parent. That is
// why it is made in the initializer and tsCard is read back from parentWidget() in the body. The
// window's pcCommand, gbFingerprint and central widget must all be there by then.
TCardFields::TCardFields(TfrmModule* window) : QGroupBox(NewCardPage(window->pcCommand))
{
    // The hidden group on the command pages; its fields only hold values.
    tsCard = parentWidget();
    setObjectName(QStringLiteral("gbCard"));
    setGeometry(4, 4, 900, 180);
    setTitle(QStringLiteral("Card"));
    hide();
    QWidget* gbCard = this;
    edCardAddNo = MakeEdit(gbCard, "edCardAddNo", QStringLiteral("1"), 6, 10, 20, 80);
    edCardAddUID = MakeEdit(gbCard, "edCardAddUID", QStringLiteral("0000000099B7B334"), 16, 100, 20, 160);
    edCardAddPIN = MakeEdit(gbCard, "edCardAddPIN", QString(), 16, 270, 20, 160);
    edCardAddText = MakeEdit(gbCard, "edCardAddText", QString(), 32, 440, 20, 260);
    chkCardAddUser = MakeCheck(gbCard, "chkCardAddUser", QStringLiteral("User"), 10, 50, 80);
    chkCardAddAdmin = MakeCheck(gbCard, "chkCardAddAdmin", QStringLiteral("Admin(VIP)"), 100, 50, 100);
    chkCardAddBlack = MakeCheck(gbCard, "chkCardAddBlack", QStringLiteral("Black"), 210, 50, 80);
    chkCardAddDis = MakeCheck(gbCard, "chkCardAddDis", QStringLiteral("Disable"), 300, 50, 80);
    chkFloor = MakeCheck(gbCard, "chkFloor", QStringLiteral("Floor"), 10, 80, 80);
    edFloor = MakeEdit(gbCard, "edFloor", QStringLiteral("FF000000000000000000000000000000"), 32, 100, 78, 300);
    edCardTS2 = MakeEdit(gbCard, "edCardTS2", QStringLiteral("00:00"), 5, 10, 110, 50);
    edCardTE2 = MakeEdit(gbCard, "edCardTE2", QStringLiteral("00:00"), 5, 70, 110, 50);
    edCardTS3 = MakeEdit(gbCard, "edCardTS3", QStringLiteral("00:00"), 5, 130, 110, 50);
    edCardTE3 = MakeEdit(gbCard, "edCardTE3", QStringLiteral("00:00"), 5, 190, 110, 50);

    // Validity texts, hidden on the window itself.
    QWidget* client = window->centralWidget();
    // These two lie outside the hidden group, so each has to be hidden by itself.
    edCardAddStart = MakeEdit(client, "edCardAddStart", QStringLiteral("2017/01/01 00:00"), 16, 0, 900, 120);
    edCardAddStart->hide();
    edCardAddEnd = MakeEdit(client, "edCardAddEnd", QStringLiteral("2048/01/01 00:00"), 16, 0, 900, 120);
    edCardAddEnd->hide();

    // Visible in gbFingerprint, on its right; its left part is the fingerprint's.
    QWidget* gbFingerprint = window->gbFingerprint;
    lblCardAddStart = MakeLabel(gbFingerprint, "lblCardAddStart", QStringLiteral("Start:"), 480, 22, 50);
    const QTime midnight(0, 0);
    dtpCardAddStart = MakeDatePicker(gbFingerprint, "dtpCardAddStart", QDateTime(QDate(2017, 1, 1), midnight), 535, 20);
    mdCardAddStartTime = MakeEdit(gbFingerprint, "mdCardAddStartTime", QString(), 5, 650, 20, 50);
    lblCardAddEnd = MakeLabel(gbFingerprint, "lblCardAddEnd", QStringLiteral("End:"), 480, 52, 50);
    dtpCardAddEnd = MakeDatePicker(gbFingerprint, "dtpCardAddEnd", QDateTime(QDate(2048, 1, 1), midnight), 535, 50);
    // ShowCardRecord tests against this limit: a record that ends later, in 2050 say, leaves the
    // end picker as it was.
    dtpCardAddEnd->setMaximumDate(QDate(2048, 1, 1));
    mdCardAddEndTime = MakeEdit(gbFingerprint, "mdCardAddEndTime", QString(), 5, 650, 50, 50);
    for (QLineEdit* e : {mdCardAddStartTime, mdCardAddEndTime}) {
        // The mask admits digits around a fixed colon but does not check their range: 99:99 can
        // still be typed, and it is ParseTimeOfDay that turns it down.
        e->setInputMask(QStringLiteral("90:00"));
        e->setText(QStringLiteral("00:00"));
    }
    labAccessDoor = MakeLabel(gbFingerprint, "labAccessDoor", QStringLiteral("Access:"), 715, 22, 60);
    edCardAccess = MakeEdit(gbFingerprint, "edCardAccess", QStringLiteral("001"), 3, 780, 20, 50);
    labWeek = MakeLabel(gbFingerprint, "labWeek", QStringLiteral("Week:"), 715, 52, 60);
    edCardWeekH = MakeEdit(gbFingerprint, "edCardWeekH", QStringLiteral("FF"), 2, 780, 50, 50);
    labTimer1 = MakeLabel(gbFingerprint, "labTimer1", QStringLiteral("Timer:"), 480, 82, 50);
    edCardTS1 = MakeEdit(gbFingerprint, "edCardTS1", QStringLiteral("00:00"), 5, 535, 80, 55);
    edCardTE1 = MakeEdit(gbFingerprint, "edCardTE1", QStringLiteral("23:59"), 5, 595, 80, 55);

    // Connected after the starting texts are set, so building the fields calls neither handler.
    // textChanged also fires on setText, so showing or restoring a record reaches the pickers too.
    // With this object as context the connections end when it is destroyed.
    connect(mdCardAddStartTime, &QLineEdit::textChanged, this, [this] { mdCardAddStartTimeChange(); });
    connect(mdCardAddEndTime, &QLineEdit::textChanged, this, [this] { mdCardAddEndTimeChange(); });
}

void TCardFields::mdCardAddStartTimeChange() { CopyTimeToPicker(mdCardAddStartTime, dtpCardAddStart); }

void TCardFields::mdCardAddEndTimeChange() { CopyTimeToPicker(mdCardAddEndTime, dtpCardAddEnd); }

// Takes a snapshot of the fields, lets CardInputsFromTexts apply the validity rule to it, and then
// passes both dates through the scratch record. A refusal travels in the result's invalid text;
// nothing is raised or shown here.
CardRecordInputs TCardFields::CardInputsFromFields(const QString& uid, CardValidityFrom validity)
{
    // The values go in by position and nearly all are texts, so two swapped neighbours would still
    // compile and would put, say, an end time where a start time belongs.
    const CardFieldTexts texts{edCardAddPIN->text(), edCardAddText->text(), dtpCardAddStart->dateTime(),
                               dtpCardAddEnd->dateTime(), mdCardAddStartTime->text(), mdCardAddEndTime->text(),
                               edCardAddEnd->text(), edCardAccess->text(), edCardWeekH->text(), edCardTS1->text(),
                               edCardTE1->text(), edCardTS2->text(), edCardTE2->text(), edCardTS3->text(),
                               edCardTE3->text()};
    CardRecordInputs in = CardInputsFromTexts(uid, texts, validity);
    // The time edits give the pickers their time of day.
    if (validity == CardValidityFrom::Pickers) {
        // The inputs were taken from the snapshot above, so this changes what the pickers hold and
        // not the card being returned.
        CopyTimeToPicker(mdCardAddStartTime, dtpCardAddStart);
        CopyTimeToPicker(mdCardAddEndTime, dtpCardAddEnd);
    }
    in.start = ThroughScratch(in.start);
    in.end = ThroughScratch(in.end);
    return in;
}

void TCardFields::ShowCardRecord(const CardRecordView& v, CardShowOptions options)
{
    edCardAddNo->setText(v.number);
    edCardAddUID->setText(v.uid);
    edCardAddPIN->setText(v.pin);
    auto validity = [&](const CardDateTime& dt, const QString& timeText, QLineEdit* text, QDateEdit* picker,
                        QLineEdit* timeEdit, const char* defaultText) {
        // Without the default an all-zero date would show as 0000/00/00 00:00.
        const bool useDefault = options.zeroValidityAsDefault && IsZero(dt);
        const QString shown = useDefault ? QString::fromLatin1(defaultText) : CardDateTimeText(dt);
        text->setText(shown);
        if (!options.pickers) return;
        CardDateTime value = dt;
        // The default goes through the same parser as typed dates, so the text and the picker's
        // value come from one string; "2017/1/1 00:00" needs no leading zeros.
        if (useDefault) ParseCardDateTime(shown, &value);
        const QDateTime when = ToDateTime(value);
        // A record may hold anything, month 13 for instance, which ToDateTime returns as invalid.
        // The validity text above already shows such a date as read; only the picker and its time
        // edit are left alone.
        if (!when.isValid() || when < picker->minimumDateTime() || when > picker->maximumDateTime()) return;
        picker->setDateTime(when);
        timeEdit->setText(timeText);
    };
    validity(v.start, v.startTime, edCardAddStart, dtpCardAddStart, mdCardAddStartTime, "2017/1/1 00:00");
    validity(v.end, v.endTime, edCardAddEnd, dtpCardAddEnd, mdCardAddEndTime, "2047/1/1 23:59");
    edCardAccess->setText(v.access);
    edCardWeekH->setText(v.week);
    edCardTS1->setText(v.ts1);
    edCardTE1->setText(v.te1);
    edCardTS2->setText(v.ts2);
    edCardTE2->setText(v.te2);
    edCardTS3->setText(v.ts3);
    edCardTE3->setText(v.te3);
    edCardAddText->setText(v.name);
    if (v.hasFloor) {
        chkFloor->setChecked(true);
        edFloor->show();
        edFloor->setText(v.floor);
    }
}

// Covers the controls ShowCardRecord writes. One added there must be added here as well, or a run
// leaves its last record in it. The keeper holds plain pointers, so the fields must outlive it.
TCardFields::KeepShown::KeepShown(TCardFields* f) : f_(f)
{
    for (QLineEdit* e : {f->edCardAddNo, f->edCardAddUID, f->edCardAddPIN, f->edCardAddText, f->edFloor, f->edCardTS2,
                         f->edCardTE2, f->edCardTS3, f->edCardTE3, f->edCardAddStart, f->edCardAddEnd,
                         f->mdCardAddStartTime, f->mdCardAddEndTime, f->edCardAccess, f->edCardWeekH, f->edCardTS1,
                         f->edCardTE1})
        texts_.emplace_back(e, e->text());
    start_ = f->dtpCardAddStart->dateTime();
    end_ = f->dtpCardAddEnd->dateTime();
    floorChecked_ = f->chkFloor->isChecked();
    // isHidden reads the edit's own flag. isVisible would be false whenever the group around it is
    // hidden, whatever the edit's own state.
    floorHidden_ = f->edFloor->isHidden();
}

void TCardFields::KeepShown::Restore()
{
    // After an explicit Restore the destructor calls this again; the flag keeps that second call
    // from overwriting what was entered in between.
    if (restored_) return;
    restored_ = true;
    // The time edits give their pickers a time of day as they change: the
    // pickers are put back after them.
    for (const auto& [edit, text] : texts_) edit->setText(text);
    f_->dtpCardAddStart->setDateTime(start_);
    f_->dtpCardAddEnd->setDateTime(end_);
    f_->chkFloor->setChecked(floorChecked_);
    f_->edFloor->setHidden(floorHidden_);
}
