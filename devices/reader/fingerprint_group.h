#pragma once
// The fingerprint group (gbFingerprint) below the card-holder area: the
// fingerprint reader's enrolment and finger-UID commands with the card UID
// and holder they work on, and the card editors that the card-holder panels
// fill from a card row. The validity pickers, access, week and first time
// segment on its right belong to the controller's card fields, which the
// controller group puts into this box.
#include <QGroupBox>
#include <QSet>
#include <QString>

class QCheckBox;
class QDateTime;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class TDataSet;
class TfrmModule;
class TFingerprintCommands;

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

    // The finger number and the reader's own controls.
    QScrollBar* sbFingerNo = nullptr;
    QLabel* pnFingerNo = nullptr;
    QCheckBox* chkSFM = nullptr;
    QCheckBox* chkFingerDuress = nullptr;   // never shown
    // The step numbers beside the controls of an enrolment ("1" stands
    // beside btnFingerData in the card-holder area).
    QLabel* pnl1 = nullptr;
    QLabel* pnl2 = nullptr;
    QLabel* pnl3 = nullptr;
    QLabel* pnl4 = nullptr;
    QLabel* pnl5 = nullptr;
    // Never shown; other handlers run some of them.
    QLineEdit* edFingerFacility = nullptr;
    QPushButton* btnDelFinger = nullptr;
    QPushButton* btnGetFingerID = nullptr;
    QPushButton* btnCheckFinger = nullptr;
    QPushButton* btnFingerFacility = nullptr;
    QPushButton* btnGetFingerFacility = nullptr;
    QPushButton* btnGetTemplate = nullptr;
    QPushButton* btnPutTemplate = nullptr;
    QPlainTextEdit* moFingerTemp = nullptr;

    // The handlers of the group's reader commands.
    TFingerprintCommands* commands = nullptr;
    // The finger number the last enrolment asked the reader for (0: none yet):
    // "Continue Add Fingerprint" never proposes it again.
    int lastEnrolledFinger = 0;
    // Continue Add Fingerprint: sbFingerNo := last + 1. After the scroll
    // bar's last number there is none to propose: a box says so and the
    // number stays. False then.
    bool ProposeFingerAfter(int last);

    // Shows the current row of a card query (CardID, HolderName,
    // EffectiveDate, ExpireDate) in the card editors; with writeEndText the
    // validity end also goes into edCardAddEnd (db/card_editors.cpp).
    void ShowCardRow(TDataSet* dataSet, bool writeEndText, bool trimCardId);
    // labHolderName names the holder of the card row shown last while
    // edFingerUID holds that row's card id (in any of its forms), and is
    // empty once another UID is typed (db/card_editors.cpp).
    void edFingerUIDChange();
    // The stored validity values the user was told cannot be shown as they
    // are: each is told once while the program runs.
    QSet<QString> validityWarned;

    // The validity buttons (db/card_editors.cpp): the default days, and the
    // validity of the pickers written to the card selected in the shown slot
    // list or card view, or to every card listed there.
    void btnCardAddDayClick();
    void btnUpdateOneClick();
    void btnUpdateAllClick();

private:
    QString holderUid_;    // the card id of the row whose holder labHolderName names
    QString holderName_;
    // The pickers' validity with the time of their time edits; false, after
    // telling the user which time is no time of day, when one is not.
    bool ReadValidity(QDateTime* start, QDateTime* end) const;
    // Lists the shown panel's cards again.
    void RefreshListedCards();

    TfrmModule* w_;
};
