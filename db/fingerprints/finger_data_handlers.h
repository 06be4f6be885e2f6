#pragma once
// The fingerprint panel's handlers (pnlFingerData): the view of the stored
// templates with its filters, sorting and Selected toggle, the template
// transfers between the reader and the database, the deletions on the reader
// and in the database, and the "Continue Add Fingerprint" box of the
// fingerprint group, which picks the next free finger number.
#include "db/fingerprints/finger_transfer.h"

#include <QObject>
#include <QString>

class TfrmModule;
class TFingerDataPanel;
class TDataSet;
class TConnection;

class TFingerDataHandlers : public QObject {
public:
    TFingerDataHandlers(TfrmModule* window, TFingerDataPanel* panel);

    void btnFingerDataClick();
    void cmbFingerDeptCloseUp();
    void cmbFingerHolderCloseUp();
    void dbgFingerDataTitleClick(int column);
    void dbgFingerDataCellClick(int column);
    void btnSelectAllClick();
    void btnCancelAllClick();
    void btnDelFingerDataClick();
    void btnDelFingerDataDBClick();
    void btnDelAllFingerClick();
    void btnDelAllFingerDBClick();
    void btnClearTableClick();
    void chkPersistClick();
    void btnTemplateToDBClick();
    void btnDBtoDeviceClick();

    // The pauses the transfers keep between their steps (a benchmark sets
    // them to zero to measure the program's own work).
    delk::FingerPauses pauses;
    // What the last transfer did.
    delk::FingerTransferResult lastResult;
    // A download shows its progress and the record read at most this often.
    static constexpr int ShowEveryMs = 50;

private:
    TConnection& Conn() const;
    TDataSet& View() const;
    // Shows the panel with its holder list, unfiltered (the view is left to the caller).
    void ShowPanel();
    // Opens the view with the current filter and sort.
    void OpenView();
    // Opens it again and keeps the current row where it was.
    void ReopenView();
    void SetSelectedOfListed(int from, int to);
    // The finger number of the view's current row; 0 for an empty view.
    int CurrentFingerNo() const;
    // The ready check and its pause, then the deletion; true when the reader confirmed.
    bool DeleteOnReader(int fingerNo);
    bool DeleteAllOnReader();
    int Ask(int row) const;
    void Notice(int row, int icon) const;
    void SendCardData();
    // Refills the department lists when the database holds departments they
    // do not list, keeping the fingerprint filter's choice.
    void OfferNewDepartments();

    TfrmModule* w_;
    TFingerDataPanel* p_;
    int filter_ = 0;   // delk::repo::FingerViewFilter
    QString key_;
    QString sort_;     // a field name, with " DESC" when descending
};
