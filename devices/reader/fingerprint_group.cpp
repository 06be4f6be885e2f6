#include "devices/reader/fingerprint_group.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "db/dataset.h"
#include "db/query_support.h"
#include "db/schema.h"
#include "platform/errors.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace delk;

namespace {

QColor WindowColor() { return QApplication::palette().color(QPalette::Base); }

QString ValidityText(const QDateTime& dt)
{
    return QString::asprintf("%04d/%02d/%02d %02d:%02d", dt.date().year(), dt.date().month(), dt.date().day(),
                             dt.time().hour(), dt.time().minute());
}

// Shows one validity end in its picker and time edit: the set date (the
// picker keeps its time of day) or, when not set, the default date and 00:00
// in lime. A date the picker cannot hold raises and leaves both unchanged.
void ShowValidityEnd(QDateEdit* picker, QLineEdit* time, const QDateTime& value, const QDate& fallback)
{
    if (value.isValid() && (value.date() > picker->maximumDate() || value.date() < picker->minimumDate()))
        throw DelkError(QStringLiteral("%1 is not within the range of %2 (%3 to %4)")
                            .arg(value.date().toString(QStringLiteral("yyyy/MM/dd")), picker->objectName(),
                                 picker->minimumDate().toString(QStringLiteral("yyyy/MM/dd")),
                                 picker->maximumDate().toString(QStringLiteral("yyyy/MM/dd"))));
    const QColor color = value.isValid() ? WindowColor() : BgrColor(0x00FF00);
    picker->setDate(value.isValid() ? value.date() : fallback);
    SetGroundColor(picker, color);
    time->setText(value.isValid() ? QString::asprintf("%02d:%02d", value.time().hour(), value.time().minute())
                                  : QStringLiteral("00:00"));
    SetGroundColor(time, color);
}

} // namespace

TFingerprintGroup::TFingerprintGroup(TfrmModule* window, QWidget* parent) : QGroupBox(parent), w_(window)
{
    setObjectName(QStringLiteral("gbFingerprint"));
    setTitle(QStringLiteral("Fingerprint"));
    setGeometry(2, 552, 945, 144);
    // The left part of the group; the validity pickers stand to its right.
    QWidget* g = this;
    lblFingerNo = MakeLabel(g, "lblFingerNo", QStringLiteral("Finger No:"), 10, 22, 80);
    lblFingerUID = MakeLabel(g, "lblFingerUID", QStringLiteral("UID:"), 10, 52, 40);
    edFingerUID = MakeEdit(g, "edFingerUID", QString::fromLatin1(EmptyCardID), 16, 55, 50, 160);
    labHolderName = MakeLabel(g, "labHolderName", QString(), 225, 52, 240);
    btnAddFinger = MakeButton(g, "btnAddFinger", QStringLiteral("Add FingerPrint"), 10, 80, 130);
    btnSetFingerID = MakeButton(g, "btnSetFingerID", QStringLiteral("Set Finger UID"), 145, 80, 130);
    chkPersist = MakeCheck(g, "chkPersist", QStringLiteral("Continue Add Fingerprint"), 280, 84, 188, 22);
    chkPersist->setChecked(false);
    btnCardAddDay = MakeButton(g, "btnCardAddDay", QStringLiteral("Card Valid Day"), 10, 112, 130, 26);
    btnUpdateOne = MakeButton(g, "btnUpdateOne", QStringLiteral("Update One Card"), 145, 112, 130, 26);
    btnUpdateAll = MakeButton(g, "btnUpdateAll", QStringLiteral("Update All Cards"), 280, 112, 130, 26);
}

void TFingerprintGroup::ShowCardRow(TDataSet* dataSet, bool writeEndText, bool trimCardId)
{
    TfrmModule* w = w_;
    const QString cardId = dataSet->FieldByName(QStringLiteral("CardID")).AsString();
    edFingerUID->setText(trimCardId ? TrimBlanks(cardId) : cardId);
    labHolderName->setText(dataSet->FieldByName(QStringLiteral("HolderName")).AsString());

    const QDateTime start = dataSet->FieldByName(QStringLiteral("EffectiveDate")).AsDateTime();
    ShowValidityEnd(w->dtpCardAddStart, w->mdCardAddStartTime, start, QDate(2017, 1, 1));

    const QDateTime end = dataSet->FieldByName(QStringLiteral("ExpireDate")).AsDateTime();
    ShowValidityEnd(w->dtpCardAddEnd, w->mdCardAddEndTime, end, QDate(2047, 1, 1));
    if (!writeEndText) return;
    w->edCardAddEnd->setText(end.isValid() ? ValidityText(end)
                                           : ValidityText(QDateTime(QDate(2047, 1, 1), QTime(23, 59))));
    SetGroundColor(w->edCardAddEnd, GroundColor(w->dtpCardAddEnd));
}
