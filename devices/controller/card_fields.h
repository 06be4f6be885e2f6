#pragma once
// The card fields of the window, the group gbCard: the values a card record
// is built from and the place a record read from a controller is shown. It
// owns the one reader that turns the fields into a card and the one shower
// that puts a record into them; every card write and every card read of the
// program goes through these two.
//
// The fields lie in three places: the hidden group gbCard on the command page
// tsCard holds values only; the validity texts edCardAddStart and
// edCardAddEnd are hidden on the window itself; the validity pickers, access
// and week masks and the first time segment stand visible on the right of
// gbFingerprint, whose left part is the fingerprint's.
#include "devices/controller/card_record.h"

#include <QDateTime>
#include <QGroupBox>
#include <QString>
#include <utility>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class TfrmModule;

namespace delk {

// How a record read from a controller is shown; every way writes the number,
// UID, PIN, the validity texts edCardAddStart and edCardAddEnd, the access
// and week masks, the time segments, the name, and the floor of a record that
// carries one (a record without leaves chkFloor and edFloor as they were).
// The status byte is not shown.
struct CardShowOptions {
    // Also the validity pickers and their time edits. A date a picker cannot
    // hold (no valid date, or after its latest date) leaves that picker and
    // its time edit as they were.
    bool pickers = false;
    // An all-zero validity shows as 2017/1/1 00:00 and 2047/1/1 23:59 (the
    // texts and the pickers; the time edits show the record's 00:00).
    bool zeroValidityAsDefault = false;
};

} // namespace delk

class TCardFields : public QGroupBox {
public:
    // Made once the window's shell stands (pcCommand, gbFingerprint).
    explicit TCardFields(TfrmModule* window);

    // The CARD page of the command pages, which holds this group.
    QWidget* tsCard = nullptr;
    // Fields that only hold values.
    QLineEdit* edCardAddNo = nullptr;
    QLineEdit* edCardAddUID = nullptr;
    QLineEdit* edCardAddPIN = nullptr;
    QLineEdit* edCardAddText = nullptr;
    QCheckBox* chkCardAddUser = nullptr;
    QCheckBox* chkCardAddAdmin = nullptr;
    QCheckBox* chkCardAddBlack = nullptr;
    QCheckBox* chkCardAddDis = nullptr;
    QCheckBox* chkFloor = nullptr;
    QLineEdit* edFloor = nullptr;
    QLineEdit* edCardTS2 = nullptr;
    QLineEdit* edCardTE2 = nullptr;
    QLineEdit* edCardTS3 = nullptr;
    QLineEdit* edCardTE3 = nullptr;
    // Validity texts, hidden on the window itself; Set Finger UID sends the
    // end held here.
    QLineEdit* edCardAddStart = nullptr;
    QLineEdit* edCardAddEnd = nullptr;

    // Shown in gbFingerprint. The pickers hold a date and a time of day; the
    // time edits beside them keep that time in step.
    QLabel* lblCardAddStart = nullptr;
    QDateEdit* dtpCardAddStart = nullptr;
    QLineEdit* mdCardAddStartTime = nullptr;
    QLabel* lblCardAddEnd = nullptr;
    QDateEdit* dtpCardAddEnd = nullptr;
    QLineEdit* mdCardAddEndTime = nullptr;
    QLabel* labAccessDoor = nullptr;
    QLineEdit* edCardAccess = nullptr;
    QLabel* labWeek = nullptr;
    QLineEdit* edCardWeekH = nullptr;
    QLabel* labTimer1 = nullptr;
    QLineEdit* edCardTS1 = nullptr;
    QLineEdit* edCardTE1 = nullptr;

    // Copy the typed time into the picker's time of day; a text that is not a
    // time leaves the picker as it was.
    void mdCardAddStartTimeChange();
    void mdCardAddEndTimeChange();

    // The card the fields describe, for the card whose UID the caller supplies:
    // a user card (status 0x11) without floor bitmap, in the slot the controller
    // chooses (number 0), with the PIN, access and week masks, time segments and
    // name of the fields and the validity of the rule. Both validity ends pass
    // through DateTimeScratch, each read back at once. A field the rule reads that
    // does not convert is named in the inputs' invalid text (the first one only),
    // so the builder refuses the card.
    delk::CardRecordInputs CardInputsFromFields(const QString& uid, delk::CardValidityFrom validity);
    // Shows a record read from a controller (CardShowOptions).
    void ShowCardRecord(const delk::CardRecordView& record, delk::CardShowOptions options);

    // What the fields show while a run reads a controller's cards into them
    // (the import, the exports): kept when it is made and put back by
    // Restore or at the end of its scope, so that the cards written later
    // carry the fields the user set, not the last record read.
    class KeepShown {
    public:
        explicit KeepShown(TCardFields* fields);
        ~KeepShown() { Restore(); }
        KeepShown(const KeepShown&) = delete;
        KeepShown& operator=(const KeepShown&) = delete;
        // Puts the kept values back (once).
        void Restore();

    private:
        TCardFields* f_;
        bool restored_ = false;
        std::vector<std::pair<QLineEdit*, QString>> texts_;
        QDateTime start_, end_;
        bool floorChecked_ = false, floorHidden_ = false;
    };
};
