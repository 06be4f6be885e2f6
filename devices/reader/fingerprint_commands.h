#pragma once
// The fingerprint group's reader commands (gbFingerprint): the ready check,
// enrolment, deleting one template, reading and linking the finger's card UID
// (with the card record written to the same device first), the facility code,
// reading and writing one template record, and the finger number's panel.
// The handlers keep their window names and work on the group's controls.
#include "devices/reader/fingerprint_protocol.h"

#include <QObject>
#include <QString>
#include <functional>

class TfrmModule;
class TFingerprintGroup;
struct CardRecordInputs;

class TFingerprintCommands : public QObject {
public:
    TFingerprintCommands(TfrmModule* window, TFingerprintGroup* group);

    // Shows "Is Ready." / "Not ready!" or the failure, and says which; the
    // handlers that only show it go on whatever it says.
    delk::FingerReady btnCheckFingerClick();
    void btnAddFingerClick();
    void btnDelFingerClick();
    void btnGetFingerIDClick();
    void btnSetFingerIDClick();
    void btnFingerFacilityClick();
    void btnGetFingerFacilityClick();
    void sbFingerNoChange();
    void btnGetTemplateClick();
    void btnPutTemplateClick();

    // Shows a record read from a reader in the group's fields (its UID only
    // with showUid, its template text only with showText).
    void ShowTemplate(const delk::TemplateEntry& e, bool showUid = true, bool showText = true);

    // Shows the outcome of the finger card's write in the database panel's
    // label too (labDB); set by the window, which knows that panel.
    std::function<void(const QString& text)> ShowInDatabaseLabel;
    // Puts the validity the database keeps for the card of in.uid into in;
    // false when the database holds no such card. Set by the window, which
    // knows the database.
    std::function<bool(CardRecordInputs& in)> TakeStoredValidity;

private:
    int FingerNo() const;
    quint8 DuressY() const;
    // Shows why a text was refused, in the result field and a box; nothing is sent.
    void Refuse(const QString& text);
    // One exchange: true when the reply came back with expectLength bytes.
    bool Exchange(quint16 command, const QByteArray& data, int waitMs, int expectLength);

    TfrmModule* w_;
    TFingerprintGroup* g_;
};
