/*
 * Turns the buttons of the fingerprint group into exchanges with the reader and shows how each one
 * ended. The constructor ties the buttons to the handlers. A handler takes the finger number,
 * duress flag and texts from the group's controls, builds its request with the protocol functions,
 * sends it and reads the answer out of the link's reply buffer. That buffer has to be read before
 * the next command goes out, and only after the reply length has been checked, because the UID,
 * flag and code are taken from fixed offsets. Texts that do not convert end a handler before
 * anything is sent.
 */
#include "devices/reader/fingerprint_commands.h"
#include "app/module_texts.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/controller/card_fields.h"
#include "devices/reader/fingerprint_group.h"
#include "devices/reader/fingerprint_protocol.h"
#include "link/device_link.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace delk;

TFingerprintCommands::TFingerprintCommands(TfrmModule* window, TFingerprintGroup* group)
    : QObject(group), w_(window), g_(group)
{
    setObjectName(QStringLiteral("FingerprintCommands"));
    const struct {
        QPushButton* button;
        void (TFingerprintCommands::*handler)();
    } wiring[] = {
        {g_->btnAddFinger, &TFingerprintCommands::btnAddFingerClick},
        {g_->btnDelFinger, &TFingerprintCommands::btnDelFingerClick},
        {g_->btnGetFingerID, &TFingerprintCommands::btnGetFingerIDClick},
        {g_->btnSetFingerID, &TFingerprintCommands::btnSetFingerIDClick},
        {g_->btnFingerFacility, &TFingerprintCommands::btnFingerFacilityClick},
        {g_->btnGetFingerFacility, &TFingerprintCommands::btnGetFingerFacilityClick},
        {g_->btnGetTemplate, &TFingerprintCommands::btnGetTemplateClick},
        {g_->btnPutTemplate, &TFingerprintCommands::btnPutTemplateClick},
    };
    // The handler pointer is copied into the lambda because the wiring table is local and is gone
    // when the constructor returns; capturing c by reference would leave the buttons with a
    // dangling reference.
    for (const auto& c : wiring) w_->OnDeviceCommand(c.button, [this, h = c.handler] { (this->*h)(); });
    // Stands outside the table because this handler returns a FingerReady and so does not fit the
    // table's void member pointer.
    w_->OnDeviceCommand(g_->btnCheckFinger, [this] { btnCheckFingerClick(); });
    connect(g_->sbFingerNo, &QScrollBar::valueChanged, this, [this] { sbFingerNoChange(); });
}

// The group limits the scroll bar to 1 to FingerMax, so the value is never negative and the casts
// to quint32 in the handlers keep it.
int TFingerprintCommands::FingerNo() const { return g_->sbFingerNo->value(); }

// Gives 2 when the box is checked and 1 otherwise, never 0; it becomes byte 7 of the enrol and
// link requests.
quint8 TFingerprintCommands::DuressY() const { return g_->chkFingerDuress->isChecked() ? FingerDuress : FingerNormal; }

void TFingerprintCommands::Refuse(const QString& text)
{
    // The result field is not shown in the window; the box is what the user sees.
    w_->ShowMessageText(0, text);
    Dialogs::MessageBox(text, Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconStop);
}

bool TFingerprintCommands::Exchange(quint16 command, const QByteArray& data, int waitMs, int expectLength)
{
    // The length is compared only after a successful send, so a length left by an earlier reply
    // cannot count. A true result is what allows callers to index ReplyData up to expectLength -
    // 1.
    return w_->SendCommand(command, data, waitMs) == 1 && w_->Link->ReplyDataLength == expectLength;
}

FingerReady TFingerprintCommands::btnCheckFingerClick()
{
    const FingerReady r = CheckFingerReady(*w_->Link);
    // "Not ready" is a valid answer of the reader and gets its own text; only a failed exchange is
    // shown as a command failure.
    if (r == FingerReady::NoAnswer) w_->ShowResult(0);
    else if (r == FingerReady::Ready) w_->ShowMessageText(1, QStringLiteral("Is Ready."));
    else w_->ShowMessageText(0, QStringLiteral("Not ready!"));
    return r;
}

void TFingerprintCommands::btnAddFingerClick()
{
    btnCheckFingerClick();
    WaitProcessing(100);
    // The request is built before the second wait, so it keeps the finger number and duress flag
    // of this moment. The number is recorded before the outcome is known, so a failed enrolment
    // counts as well.
    const QByteArray request = FingerRequest(FingerOp::Enrol, quint32(FingerNo()), DuressY());
    g_->lastEnrolledFinger = FingerNo();
    WaitProcessing(100);
    w_->ShowResult(Exchange(CmdFinger, request, 0, FingerReplySize(FingerOp::Enrol)));
}

void TFingerprintCommands::btnDelFingerClick()
{
    // With the port closed the handler ends without any message; otherwise the ready check below
    // would already try to send.
    if (!w_->Link->PortOpen) return;
    btnCheckFingerClick();
    WaitProcessing(500);
    w_->ShowResult(Exchange(CmdFinger, FingerRequest(FingerOp::DeleteOne, quint32(FingerNo()), 0), 0,
                            FingerReplySize(FingerOp::DeleteOne)));
}

void TFingerprintCommands::btnGetFingerIDClick()
{
    const bool ok =
        Exchange(CmdFinger, FingerRequest(FingerOp::ReadUid, quint32(FingerNo()), 0), 0, FingerReplySize(FingerOp::ReadUid));
    if (ok) {
        // ReadUid succeeds only with 16 bytes, so bytes 8 to 15 hold the whole UID, lowest byte
        // first, and byte 7 the duress flag. On failure both controls keep what they showed.
        g_->edFingerUID->setText(UidText(w_->Link->ReplyData + 8));
        g_->chkFingerDuress->setChecked(w_->Link->ReplyData[7] == FingerDuress);
    }
    w_->ShowResult(ok);
}

void TFingerprintCommands::btnSetFingerIDClick()
{
    w_->edCardMsg->clear();
    const QString uidText = g_->edFingerUID->text();
    const std::optional<QByteArray> uid = UidBytes(uidText);
    if (!uid) return Refuse(ModuleText(RowUidInvalid).arg(uidText));

    // The card fields make the record of the finger's card; a card the
    // database holds carries its own stored validity, else the start picker
    // and the end text give it.
    CardRecordInputs in = w_->gbCard->CardInputsFromFields(uidText, CardValidityFrom::Stored);
    // When the hook is not set or knows no such card, the whole input is built again from the
    // pickers, so nothing of the first attempt remains in it.
    if (!TakeStoredValidity || !TakeStoredValidity(in))
        in = w_->gbCard->CardInputsFromFields(uidText, CardValidityFrom::StartPickerEndText);
    const BuiltBytes card = CardWriteRequest(in);
    if (!card.ok()) return Refuse(ModuleText(RowNothingSentAfter).arg(card.error));

    // Both requests stand before the first goes out.
    const QByteArray link = FingerRequest(FingerOp::LinkUid, quint32(FingerNo()), DuressY(), *uid);
    bool stored = false;
    if (Exchange(CmdCardWrite, card.bytes, 0, CardVerdictReplySize)) {
        // A reply of the right length only shows that the device answered; its first byte tells
        // whether the card was stored, and only 1 means yes.
        stored = w_->Link->ReplyData[0] == 1;
        const QString text = stored ? QStringLiteral("Card Add OK") : QStringLiteral("Card Add ERROR");
        w_->edCardMsg->setText(text);
        if (ShowInDatabaseLabel) ShowInDatabaseLabel(text);
    }
    w_->ShowResult(stored);
    WaitProcessing(500);
    // The link request goes out whatever the card write gave, and its outcome is reported
    // separately from the card's.
    w_->ShowResult(Exchange(CmdFinger, link, 0, FingerReplySize(FingerOp::LinkUid)));

    // Does not depend on the two outcomes above: with the box checked, finger 5 is followed by a
    // proposal of 6.
    if (g_->chkPersist->isChecked()) g_->ProposeFingerAfter(FingerNo());
}

void TFingerprintCommands::btnFingerFacilityClick()
{
    const QString text = g_->edFingerFacility->text();
    const std::optional<QByteArray> code = UidBytes(text);
    if (!code) return Refuse(ModuleText(RowFacilityInvalid).arg(text));
    // The facility code has the same text form as a UID, so UidBytes converts it; 8 code bytes and
    // 8 zeros make the 16 bytes of a write.
    w_->ShowResult(Exchange(CmdFingerFacility, *code + QByteArray(8, '\0'), 0, FingerFacilitySize));
}

void TFingerprintCommands::btnGetFingerFacilityClick()
{
    // The same command code with no data is a read; the code is in the first 8 of the 16 reply
    // bytes.
    const bool ok = Exchange(CmdFingerFacility, QByteArray(), 0, FingerFacilitySize);
    if (ok) g_->edFingerFacility->setText(UidText(w_->Link->ReplyData));
    w_->ShowResult(ok);
}

void TFingerprintCommands::sbFingerNoChange() { g_->pnFingerNo->setText(QString::asprintf("%d", FingerNo())); }

void TFingerprintCommands::ShowTemplate(const TemplateEntry& e, bool showUid, bool showText)
{
    // This box also selects the record size in btnPutTemplateClick, so a 400-byte record that was
    // read and shown is written back as 400 bytes.
    g_->chkSFM->setChecked(e.sfm);
    if (showUid) g_->edFingerUID->setText(e.uid);
    g_->chkFingerDuress->setChecked(e.duress);
    if (showText) g_->moFingerTemp->setPlainText(e.templateText);
}

void TFingerprintCommands::btnGetTemplateClick()
{
    // Cleared before the exchange, so a failed read does not leave an earlier template standing as
    // if it were this finger's.
    g_->moFingerTemp->clear();
    ProcessMessages();
    std::optional<TemplateEntry> e;
    // Exchange accepts one length only, while here both 520 and 400 bytes are good;
    // DecodeTemplateRecord checks the length instead and leaves e empty for any other.
    if (w_->SendCommand(CmdFingerTemplate, TemplateReadRequest(quint32(FingerNo())), 1000) == 1)
        e = DecodeTemplateRecord(w_->Link->ReplyData, w_->Link->ReplyDataLength);
    if (e) ShowTemplate(*e);
    w_->ShowResult(e.has_value());
}

void TFingerprintCommands::btnPutTemplateClick()
{
    TemplateEntry e;
    e.finger = quint32(FingerNo());
    e.duress = g_->chkFingerDuress->isChecked();
    e.uid = g_->edFingerUID->text();
    e.templateText = g_->moFingerTemp->toPlainText();
    e.sfm = g_->chkSFM->isChecked();
    const std::optional<QByteArray> record = BuildTemplateRecord(e);
    // Only the UID can make the build fail; bad or missing template digits are written as zero
    // bytes.
    if (!record) return Refuse(ModuleText(RowUidInvalid).arg(e.uid));
    w_->ShowResult(Exchange(CmdFingerTemplate, *record, 1000, TemplateWriteReplySize));
}
