#include "devices/reader/fingerprint_group.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "db/card_editors.h"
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
    OnClick(btnCardAddDay, [this] { btnCardAddDayClick(); });
    OnClick(btnUpdateOne, [this] { btnUpdateOneClick(); });
    OnClick(btnUpdateAll, [this] { btnUpdateAllClick(); });
}

void TFingerprintGroup::ShowCardRow(TDataSet* dataSet, bool writeEndText, bool trimCardId)
{
    TfrmModule* w = w_;
    const QString cardId = dataSet->FieldByName(QStringLiteral("CardID")).AsString();
    edFingerUID->setText(trimCardId ? TrimBlanks(cardId) : cardId);
    labHolderName->setText(dataSet->FieldByName(QStringLiteral("HolderName")).AsString());

    ShowCardValidity(w, dataSet, writeEndText);
}
