#pragma once
// The fingerprint group (gbFingerprint) below the card-holder area: the
// fingerprint reader's enrolment and finger-UID commands with the card UID
// and holder they work on, and the card editors that the card-holder panels
// fill from a card row. The validity pickers, access, week and first time
// segment on its right belong to the controller's card fields, which the
// controller group puts into this box.
#include <QGroupBox>

class QCheckBox;
class QDateTime;
class QLabel;
class QLineEdit;
class QPushButton;
class TDataSet;
class TfrmModule;

class TFingerprintGroup : public QGroupBox {
public:
    TFingerprintGroup(TfrmModule* window, QWidget* parent);

    QLabel* lblFingerNo = nullptr;
    QLabel* lblFingerUID = nullptr;
    QLineEdit* edFingerUID = nullptr;
    QLabel* labHolderName = nullptr;
    QPushButton* btnAddFinger = nullptr;
    QPushButton* btnSetFingerID = nullptr;
    QCheckBox* chkPersist = nullptr;
    QPushButton* btnCardAddDay = nullptr;
    QPushButton* btnUpdateOne = nullptr;
    QPushButton* btnUpdateAll = nullptr;

    // Shows the current row of a card query (CardID, HolderName,
    // EffectiveDate, ExpireDate) in the card editors; with writeEndText the
    // validity end also goes into edCardAddEnd (db/card_editors.h).
    void ShowCardRow(TDataSet* dataSet, bool writeEndText, bool trimCardId);

    // The validity buttons (db/card_editors.cpp): the default days, and the
    // validity of the pickers written to the card selected in the shown slot
    // list or card view, or to every card listed there.
    void btnCardAddDayClick();
    void btnUpdateOneClick();
    void btnUpdateAllClick();

private:
    void ReadValidity(QDateTime* start, QDateTime* end) const;
    // Lists the shown panel's cards again.
    void RefreshListedCards();

    TfrmModule* w_;
};
