#pragma once
// Cards between the card-holder database and the connected controller: the
// assignment side of the holder panel (Get Card, Add Card, Delete Card), the
// return of a card from the holder-card view, sending every card of that view
// to the controller and clearing all cards, the import of a controller's cards
// into the card slots, and the card CSV export. The handlers keep their
// window names and reach the controls through the typed members of the panels
// that own them. The window keeps the one object (TfrmModule::cardTransfer), so
// other handlers call its handlers directly.
#include "devices/controller/card_fields.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

struct CardRecordInputs;

class TfrmModule;
class QWidget;
namespace delk {
struct CardRange;
}

class CardTransfer : public QObject {
public:
    // Made once every panel stands; connects the buttons of the panels.
    explicit CardTransfer(TfrmModule* window);

    // Assignment and return.
    void btnGetCardClick();
    void btnAddCardClick();
    void btnDelCardClick();
    void btnReturnCardClick();
    // Sending and clearing.
    void btnSendCardDataClick();
    void btnClearAllCardClick();
    // Import.
    void btnImportCardClick();
    // Export.
    void btnActiveExportClick();   // the panel's own Exit hides it again
    void btnExportCardClick();
    void btnExportCard1Click();

    // Puts the validity the database keeps for the card of in.uid into in
    // (in.invalid when a stored date is no date); false when no slot holds
    // the card or no database is open.
    bool TakeStoredValidity(CardRecordInputs& in);

    // Said once, when the working database is first shown: the cards that sit
    // in more than one slot (files of earlier versions).
    void SayCardsInSeveralSlots();

private:
    void Notice(const QString& text, int icon);
    // True when card is a card id for Get Card and Add Card; otherwise says
    // why not (not hexadecimal, or zero: the free marker).
    bool IsCardId(const QString& card);
    // Why the last card command did not succeed, in the user's language: no
    // port, no answer, or a refusal.
    QString NotDoneReason() const;
    // Clears all cards on the controller; true only when it says it did
    // (NotDoneReason says why not).
    bool ClearController(int waitMs);

    // Sends one request; true when a reply of expectedLength came back
    // (any length when expectedLength is 0).
    bool Exchange(quint16 command, const QByteArray& request, int waitMs, int expectedLength);
    // Reads records first..last into a CSV file at path.
    // The card fields are put back through kept once the walk ends.
    void ExportRecords(const QString& path, quint32 first, quint32 last, bool withHolder, TCardFields::KeepShown& kept);
    QString ChooseExportFile();
    // Empties the fields an export fills from each record.
    void ClearShownRecord();
    // Runs the query of a data set again when it is open.
    static void Requery(class TDataSet* ds);

    TfrmModule* w_;
    bool severalSlotsSaid_ = false;
};
