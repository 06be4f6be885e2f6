// The card fields of the window: the values a card record is built from and
// the place a record read from a controller is shown.
#include "app/form_helpers.h"
#include "app/globals.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "devices/reader/fingerprint_group.h"
#include "devices/controller/card_record.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

using namespace delk;

namespace {

void CopyTimeToPicker(const QLineEdit* timeEdit, QDateEdit* picker)
{
    QTime t;
    if (ParseTimeOfDay(timeEdit->text(), &t)) picker->setTime(t);
}

void ToScratch(const CardDateTime& dt)
{
    DateTimeScratch.year = quint16(dt.year);
    DateTimeScratch.month = quint16(dt.month);
    DateTimeScratch.day = quint16(dt.day);
    DateTimeScratch.hour = quint16(dt.hour);
    DateTimeScratch.minute = quint16(dt.minute);
}

CardDateTime FromScratch()
{
    return {DateTimeScratch.year, DateTimeScratch.month, DateTimeScratch.day, DateTimeScratch.hour,
            DateTimeScratch.minute};
}

// Puts a record's validity into a picker and its time edit, when the picker
// can hold it; false (and both unchanged) when it cannot.
bool ShowValidity(QDateEdit* picker, QLineEdit* timeEdit, const CardDateTime& dt, const QString& timeText)
{
    const QDateTime value = ToDateTime(dt);
    if (!value.isValid() || value < picker->minimumDateTime() || value > picker->maximumDateTime()) return false;
    picker->setDateTime(value);
    timeEdit->setText(timeText);
    return true;
}

} // namespace

void TfrmModule::BuildCardFields()
{
    // The hidden group on the command pages; its fields only hold values.
    tsCard = pcCommand->findChild<QWidget*>(QStringLiteral("tsCard"));
    if (!tsCard) {
        tsCard = new QWidget;
        tsCard->setObjectName(QStringLiteral("tsCard"));
        pcCommand->addTab(tsCard, QStringLiteral("CARD"));
    }
    gbCard = Make<QGroupBox>(tsCard, "gbCard", 4, 4, 900, 180);
    gbCard->setTitle(QStringLiteral("Card"));
    gbCard->hide();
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
    QWidget* client = centralWidget();
    edCardAddStart = MakeEdit(client, "edCardAddStart", QStringLiteral("2017/01/01 00:00"), 16, 0, 900, 120);
    edCardAddStart->hide();
    edCardAddEnd = MakeEdit(client, "edCardAddEnd", QStringLiteral("2048/01/01 00:00"), 16, 0, 900, 120);
    edCardAddEnd->hide();

    // Visible in gbFingerprint, on its right; its left part is the fingerprint's.
    lblCardAddStart = MakeLabel(gbFingerprint, "lblCardAddStart", QStringLiteral("Start:"), 480, 22, 50);
    const QTime midnight(0, 0);
    dtpCardAddStart = MakeDatePicker(gbFingerprint, "dtpCardAddStart", QDateTime(QDate(2017, 1, 1), midnight), 535, 20);
    mdCardAddStartTime = MakeEdit(gbFingerprint, "mdCardAddStartTime", QString(), 5, 650, 20, 50);
    lblCardAddEnd = MakeLabel(gbFingerprint, "lblCardAddEnd", QStringLiteral("End:"), 480, 52, 50);
    dtpCardAddEnd = MakeDatePicker(gbFingerprint, "dtpCardAddEnd", QDateTime(QDate(2048, 1, 1), midnight), 535, 50);
    dtpCardAddEnd->setMaximumDate(QDate(2048, 1, 1));
    mdCardAddEndTime = MakeEdit(gbFingerprint, "mdCardAddEndTime", QString(), 5, 650, 50, 50);
    for (QLineEdit* e : {mdCardAddStartTime, mdCardAddEndTime}) {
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

    connect(mdCardAddStartTime, &QLineEdit::textChanged, this, [this] { mdCardAddStartTimeChange(); });
    connect(mdCardAddEndTime, &QLineEdit::textChanged, this, [this] { mdCardAddEndTimeChange(); });
}

void TfrmModule::mdCardAddStartTimeChange() { CopyTimeToPicker(mdCardAddStartTime, dtpCardAddStart); }

void TfrmModule::mdCardAddEndTimeChange() { CopyTimeToPicker(mdCardAddEndTime, dtpCardAddEnd); }

CardRecordInputs TfrmModule::CardInputsFromFields()
{
    CardRecordInputs in;
    if (!ParseCardNumber(edCardAddNo->text(), &in.number))
        in.invalid = ModuleText(RowInvalidValue).arg(ModuleText(RowFieldCardNumber), edCardAddNo->text());
    in.uid = edCardAddUID->text();
    in.pin = edCardAddPIN->text();

    // Both validity ends pass through DateTimeScratch, each read back at once.
    const QDateTime start = dtpCardAddStart->dateTime();
    ToScratch({start.date().year(), start.date().month(), start.date().day(), start.time().hour(),
               start.time().minute()});
    in.start = FromScratch();
    CardDateTime end;
    if (ParseCardDateTime(edCardAddEnd->text(), &end)) {
        ToScratch(end);
        in.end = FromScratch();
    } else if (in.invalid.isEmpty()) {
        in.invalid = ModuleText(RowInvalidValue).arg(ModuleText(RowFieldEndDate), edCardAddEnd->text());
    }

    in.access = edCardAccess->text();
    // Admin(VIP) when its box is ticked, a user card otherwise.
    in.admin = chkCardAddAdmin->isChecked();
    in.blacklisted = chkCardAddBlack->isChecked();
    in.disabled = chkCardAddDis->isChecked();
    in.week = edCardWeekH->text();
    in.ts1 = edCardTS1->text();
    in.te1 = edCardTE1->text();
    in.ts2 = edCardTS2->text();
    in.te2 = edCardTE2->text();
    in.ts3 = edCardTS3->text();
    in.te3 = edCardTE3->text();
    in.name = edCardAddText->text();
    in.withFloor = chkFloor->isChecked();
    in.floor = edFloor->text();
    return in;
}

QString TfrmModule::ShowCardRecord(const quint8* reply, int length)
{
    if (ClassifyCardReadReply(length) == CardReplyKind::EmptySlot) return {};
    CardRecordView v;
    if (!DecodeCardRecord(reply, length, &v)) return ModuleText(RowCardRecordLength).arg(length);

    edCardAddNo->setText(v.number);
    edCardAddUID->setText(v.uid);
    edCardAddPIN->setText(v.pin);
    QStringList problems;
    if (!ShowValidity(dtpCardAddStart, mdCardAddStartTime, v.start, v.startTime))
        problems << ModuleText(RowInvalidValue).arg(ModuleText(RowFieldStartDate), CardDateTimeText(v.start));
    if (!ShowValidity(dtpCardAddEnd, mdCardAddEndTime, v.end, v.endTime))
        problems << ModuleText(RowInvalidValue).arg(ModuleText(RowFieldEndDate), CardDateTimeText(v.end));
    chkCardAddDis->setChecked(v.disabled);
    chkCardAddBlack->setChecked(v.blacklisted);
    chkCardAddUser->setChecked(v.user);
    chkCardAddAdmin->setChecked(v.admin);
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
    return problems.join(QStringLiteral("; "));
}
