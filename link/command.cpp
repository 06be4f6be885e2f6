// The window's side of one device command: the hidden controls that hold its
// options and its request and response, what the link shows in the window
// while it works, the forwarding of SendCommand to the link, and the outcome
// report.
#include "app/form_helpers.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "link/device_link.h"
#include "link/frame.h"
#include "link/link_state.h"
#include "link/port_pages.h"
#include "platform/error_display.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace delk;

void TfrmModule::BuildLinkControls()
{
    pnStop = Make<QFrame>(pnlTop, "pnStop", 2, 2, 120, 40);
    btnStop = Make<QPushButton>(pnStop, "btnStop", 4, 4, 110, 30);
    pnStop->hide();

    // Frame options: the form's state never changes, so requests carry the
    // response-wanted flag and none of the optional fields.
    chkResponse = Make<QCheckBox>(pnFlags, "chkResponse", 0, 0, 80, 20);
    chkResponse->setChecked(true);
    chkDeviceID = Make<QCheckBox>(pnFlags, "chkDeviceID", 80, 0, 80, 20);
    edDeviceID = Make<QLineEdit>(pnFlags, "edDeviceID", 160, 0, 60, 20);
    chkSN = Make<QCheckBox>(pnFlags, "chkSN", 220, 0, 60, 20);
    edSN = Make<QLineEdit>(pnFlags, "edSN", 280, 0, 90, 20);
    chkPIN = Make<QCheckBox>(pnFlags, "chkPIN", 370, 0, 60, 20);
    edPIN = Make<QLineEdit>(pnFlags, "edPIN", 430, 0, 60, 20);
    chkCRC = Make<QCheckBox>(pnFlags, "chkCRC", 490, 0, 60, 20);
    chkAES = Make<QCheckBox>(pnFlags, "chkAES", 550, 0, 60, 20);

    edRequest = Make<QLineEdit>(pnResp, "edRequest", 0, 0, 900, 24);
    edResponse = Make<QLineEdit>(pnResp, "edResponse", 0, 28, 900, 24);
    edCardMsg = Make<QLineEdit>(centralWidget(), "edCardMsg", 0, 900, 200, 24);
    edCardMsg->hide();

    tmrMsgClear = new QTimer(this);
    tmrMsgClear->setObjectName(QStringLiteral("tmrMsgClear"));
    tmrMsgClear->setInterval(3000);
    tmrMsgClear->setSingleShot(true);
    OnTimeout(tmrMsgClear, [this] { tmrMsgClearTimer(); });
}

void TfrmModule::ConnectLinkView()
{
    LinkView& v = Link->view;
    // The request and response fields are never shown. Under a long task
    // their frames are kept and the fields get the last ones when it ends:
    // formatting and laying out hex text for each of thousands of exchanges
    // would cost more than the exchange.
    v.showRequest = [this](const QByteArray& frame) {
        if (Link->LongTaskRunning()) {
            lastRequest_ = frame;
            requestPending_ = true;
        } else {
            edRequest->setText(HexPairs(frame));
        }
    };
    v.showResponse = [this](const QByteArray& frame, const QString& note) {
        if (Link->LongTaskRunning()) {
            lastResponse_ = frame;
            lastResponseNote_ = note;
            responsePending_ = true;
        } else {
            edResponse->setText(ResponseText(frame, note));
        }
    };
    // While a command waits the port page is locked, and so are the command
    // pages unless a polling loop runs (its Stop button must stay usable);
    // the link keeps the user's input for later meanwhile. The pages are
    // disabled only once a wait has lasted (waitLasting): disabling and
    // enabling them lays out and repaints both pages and updates the
    // accessibility tree, which cost more than an exchange. A long task's own
    // guard holds what it must.
    v.waitStarted = [this](int timeoutMs) {
        if (timeoutMs > 0) {
            if (pbMain->isHidden()) pbMain->show();
            if (timeoutMs > 100) waitBarPending_ = Link->LongTaskRunning();
            pbMain->setValue(0);
            pbMain->setMaximum(timeoutMs / 100);
        }
    };
    v.waitLasting = [this] {
        pcPort->setEnabled(false);
        if (!Link->LoopRunning) pcCommand->setEnabled(false);
    };
    v.waitProgress = [this](int step) { pbMain->setValue(step); };
    v.waitEnded = [this](int timeoutMs) {
        if (Link->LongTaskRunning()) return;
        if (timeoutMs > 100) pbMain->hide();
        pcPort->setEnabled(true);
        pcCommand->setEnabled(true);
    };
    v.linkLost = [this](bool tcp, const QString& reason) { RunGuarded([&] { pcPort->LinkLost(tcp, reason); }); };
    v.longTaskEnded = [this] {
        if (requestPending_) edRequest->setText(HexPairs(lastRequest_));
        if (responsePending_) edResponse->setText(ResponseText(lastResponse_, lastResponseNote_));
        requestPending_ = responsePending_ = false;
        lastRequest_.clear();
        lastResponse_.clear();
        lastResponseNote_.clear();
        if (waitBarPending_) pbMain->hide();
        waitBarPending_ = false;
        pcPort->setEnabled(true);
        pcCommand->setEnabled(true);
    };
}

bool TfrmModule::RefuseWhileBusy() const { return Link && Link->Busy(); }

void TfrmModule::OnDeviceCommand(QAbstractButton* button, std::function<void()> handler)
{
    OnClick(button, [this, button, handler = std::move(handler)] {
        if (!PutOffWhileBusy(button, handler)) handler();
    });
}

quint8 TfrmModule::SendCommand(quint16 command, const quint8* data, int length, int timeoutMs)
{
    return Link->SendCommand(command, data, length, timeoutMs);
}

quint8 TfrmModule::SendCommand(quint16 command, const QByteArray& data, int timeoutMs)
{
    return Link->SendCommand(command, data, timeoutMs);
}

// The outcome text for a failure: row 16 with the suffix of the error code
// when the flags word is exactly that code.
static QString FailureText(quint16 flags)
{
    QString suffix;
    switch (flags) {
    case 0x1000: suffix = QStringLiteral("(Error CRC)"); break;
    case 0x2000: suffix = QStringLiteral("(Error Not Support)"); break;
    case 0x3000: suffix = QStringLiteral("(Error Command)"); break;
    case 0x4000: suffix = QStringLiteral("(Error Data)"); break;
    case 0x5000: suffix = QStringLiteral("(Error PIN)"); break;
    case 0x6000: suffix = QStringLiteral("(Error Encrypt)"); break;
    default: break;
    }
    return ModuleText(16) + suffix;
}

void TfrmModule::ShowResult(int ok)
{
    tmrMsgClear->stop();
    QString text;
    if (ok == 1) {
        SetGroundColor(edMessage, BgrColor(ClGreen));
        text = ModuleText(17);
    } else {
        SetGroundColor(edMessage, BgrColor(ClYellow));
        text = FailureText(Link->ReplyFlags);
    }
    edMessage->setText(text);
    edCardMsg->setText(text);
    ProcessMessages();
    tmrMsgClear->start();
    unsetCursor();
}

void TfrmModule::ShowMessageText(int ok, const QString& text)
{
    tmrMsgClear->stop();
    SetGroundColor(edMessage, BgrColor(ok == 1 ? ClGreen : ClYellow));
    edMessage->setText(text);
    ProcessMessages();
    tmrMsgClear->start();
    unsetCursor();
}

void TfrmModule::tmrMsgClearTimer()
{
    tmrMsgClear->stop();
    SetGroundColor(edMessage, ButtonFaceColor());
    edMessage->setText(QString());
}
