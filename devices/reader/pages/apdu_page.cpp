/*
 * Builds two sheets of send and answer rows and exchanges card frames for them. The constructor
 * creates the widgets from tables and binds each button to its handler. Most handlers go through
 * PassThrough, which differs between them only in the command and the two edits; activating or
 * selecting a card has its own handler with a fixed reply length. Every handler that reaches its
 * end makes one Report, whatever the number of exchanges.
 */
#include "devices/reader/pages/apdu_page.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "link/command_codes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace reader {

namespace {
constexpr int UidPauseMs = 50;
} // namespace

QString SpacedHex(const QByteArray& bytes)
{
    QString s;
    // Without the quint8 cast a negative char would print as eight digits, FFFFFF90 instead of 90.
    // The bytes 90 00 give "90 00 ".
    for (char b : bytes) s += QString::asprintf("%02X ", quint8(b));
    return s;
}

ApduPage::ApduPage(TfrmModule* window) : SettingsPage(window, "tsAPDU", QStringLiteral("APDU"))
{
    pcAPUD1 = Make<QTabWidget>(this, "pcAPUD1", 4, 4, 916, 360);
    tsAPDU1 = new QWidget;
    tsAPDU1->setObjectName(QStringLiteral("tsAPDU1"));
    tsDesfire = new QWidget;
    tsDesfire->setObjectName(QStringLiteral("tsDesfire"));
    pcAPUD1->addTab(tsAPDU1, QStringLiteral("APDU"));
    pcAPUD1->addTab(tsDesfire, QStringLiteral("Desfire"));

    btnISO14443A_UID = MakeButton(tsAPDU1, "btnISO14443A_UID", QStringLiteral("Set ISO14443A+UID+Select"), 10, 10, 200);
    edISO14443A_UID = MakeValueEdit(tsAPDU1, "edISO14443A_UID", QString(), 32767, 220, 12, 300);
    edISO14443A_UID->setReadOnly(true);
    // One line of a sheet. The double pointers are the addresses of the page's own members, so
    // building a row also fills in the button and edit pointers that the handlers use later.
    struct Row {
        QPushButton** button;
        const char* buttonName;
        const char* caption;
        QLineEdit** send;
        const char* sendName;
        const char* text;
        QLineEdit** answer;
        const char* answerName;
    };
    // The texts are only starting values: they are converted when the button is pressed, so what
    // the user typed is what gets sent.
    const Row apdu[] = {
        {&btnSendRATS, "btnSendRATS", "Send APDU ( RATS ) ", &edRATS_SEND, "edRATS_SEND", "E0 00", &edRATS_DATA,
         "edRATS_DATA"},
        {&btnSendPPS, "btnSendPPS", "Send APDU ( PPS ) ", &edPPS_SEND, "edPPS_SEND", "D0 01", &edPPS_DATA,
         "edPPS_DATA"},
        {&btnAPDU_Cmd1, "btnAPDU_Cmd1", "Send APDU (First)", &edAPDU_Cmd1_SEND, "edAPDU_Cmd1_SEND",
         "0A 00 90 60 00 00 00", &edAPDU_Cmd1, "edAPDU_Cmd1"},
        {&btnAPDU_Cmd2, "btnAPDU_Cmd2", "Send APDU (Second)", &edAPDU_Cmd2_SEND, "edAPDU_Cmd2_SEND",
         "0B 00 90 AF 00 00 00", &edAPDU_Cmd2, "edAPDU_Cmd2"},
        {&btnAPDU_Cmd3, "btnAPDU_Cmd3", "Send APDU (Third)", &edAPDU_Cmd3_SEND, "edAPDU_Cmd3_SEND",
         "0A 00 90 AF 00 00 00", &edAPDU_Cmd3, "edAPDU_Cmd3"},
        {&btnSendAPDU, "btnSendAPDU", "Send APDU", &edAPDUSend, "edAPDUSend", "AB 00", &edAPDURecv, "edAPDURecv"},
    };
    const Row desfire[] = {
        {&btnReaderDesfireCmd1, "btnReaderDesfireCmd1", "Send APDU (First)", &edReaderDesfireCmd1,
         "edReaderDesfireCmd1", "90 5A 00 00 03 01 00 00 00", &edReaderDesfireRes1, "edReaderDesfireRes1"},
        {&btnReaderDesfireCmd2, "btnReaderDesfireCmd2", "Send APDU (Second)", &edReaderDesfireCmd2,
         "edReaderDesfireCmd2", "90 BD 00 00 07 01 00 00 00 10 00 00 00", &edReaderDesfireRes2, "edReaderDesfireRes2"},
        {&btnReaderDesfireCmd3, "btnReaderDesfireCmd3", "Send APDU (Third)", &edReaderDesfireCmd3,
         "edReaderDesfireCmd3", "90 BD 00 00 07 01 00 00 00 30 00 00 00", &edReaderDesfireRes3, "edReaderDesfireRes3"},
    };
    // Creates a row's three widgets and stores them through the row's pointers. The answer edit is
    // read-only because only a reply fills it.
    const auto place = [](QWidget* sheet, const Row& r, int top) {
        *r.button = MakeButton(sheet, r.buttonName, QString::fromLatin1(r.caption), 10, top, 160);
        *r.send = MakeValueEdit(sheet, r.sendName, QString::fromLatin1(r.text), 32767, 180, top + 2, 330);
        *r.answer = MakeValueEdit(sheet, r.answerName, QString(), 32767, 520, top + 2, 380);
        (*r.answer)->setReadOnly(true);
    };
    int top = 44;
    // The expression advances top but passes its old value, so the rows stand at 44, 78, 112 and
    // so on, the sixth at 214.
    for (const Row& r : apdu) place(tsAPDU1, r, (top += 34) - 34);
    btnReaderDesfireSelect =
        MakeButton(tsDesfire, "btnReaderDesfireSelect", QStringLiteral("Desfire Select+RATS+PPS"), 10, 10, 200);
    edDesfireSelect = MakeValueEdit(tsDesfire, "edDesfireSelect", QString(), 32767, 220, 12, 300);
    edDesfireSelect->setReadOnly(true);
    // Starts again at 44 because this sheet has its own coordinates, with the select button above
    // the first row.
    top = 44;
    for (const Row& r : desfire) place(tsDesfire, r, (top += 34) - 34);

    // The binding comes last because it passes the button pointers by value, and they are null
    // until the rows above have been placed.
    TfrmModule* w = Window();
    w->OnDeviceCommand(btnISO14443A_UID, [this] { btnISO14443A_UIDClick(); });
    w->OnDeviceCommand(btnReaderDesfireSelect, [this] { btnReaderDesfireSelectClick(); });
    w->OnDeviceCommand(btnSendRATS, [this] { btnSendRATSClick(); });
    w->OnDeviceCommand(btnSendPPS, [this] { btnSendPPSClick(); });
    w->OnDeviceCommand(btnAPDU_Cmd1, [this] { btnAPDU_Cmd1Click(); });
    w->OnDeviceCommand(btnAPDU_Cmd2, [this] { btnAPDU_Cmd2Click(); });
    w->OnDeviceCommand(btnAPDU_Cmd3, [this] { btnAPDU_Cmd3Click(); });
    w->OnDeviceCommand(btnSendAPDU, [this] { btnSendAPDUClick(); });
    w->OnDeviceCommand(btnReaderDesfireCmd1, [this] { btnReaderDesfireCmd1Click(); });
    w->OnDeviceCommand(btnReaderDesfireCmd2, [this] { btnReaderDesfireCmd2Click(); });
    w->OnDeviceCommand(btnReaderDesfireCmd3, [this] { btnReaderDesfireCmd3Click(); });
}

void ApduPage::PassThrough(quint16 command, QLineEdit* send, QLineEdit* answer)
{
    // Clearing first means a refused text or a failed exchange leaves the answer blank, not
    // showing the reply to an earlier command.
    answer->clear();
    const QByteArray bytes = ByteText(send->text());   // raises before anything is sent
    // The frame is preceded by its byte count: "E0 00" goes out as 02 E0 00.
    const bool ok = Exchange(command, char(bytes.size()) + bytes);
    if (ok) {
        const QByteArray r = Reply();
        // The first reply byte counts the bytes that follow, and anything beyond the count is
        // dropped: 02 90 00 FF shows "90 00 ". If the count exceeds the reply, mid() returns what
        // is there. An empty reply shows nothing but is still reported as a success.
        if (!r.isEmpty()) answer->setText(SpacedHex(r.mid(1, quint8(r[0]))));
    }
    Report(ok);
}

// Two exchanges make one result: the UID is requested only after the activation succeeded, and a
// UID reply of any length but 8 counts as a failure. In that case the edit keeps its former text.
void ApduPage::btnISO14443A_UIDClick()
{
    QByteArray activate(8, '\0');
    activate[0] = 1;
    bool ok = Exchange(delk::CmdIso14443Activate, activate);
    if (ok) {
        // Leaves 50 ms between the activation and the UID request.
        WaitProcessing(UidPauseMs);
        ProcessMessages();
        ok = Exchange(delk::CmdIso14443Uid, QByteArray()) && Reply().size() == 8;
        if (ok) edISO14443A_UID->setText(SpacedHex(Reply()));
    }
    Report(ok);
}

void ApduPage::btnReaderDesfireSelectClick()
{
    // Only an 8-byte reply counts as a selection; its first seven bytes are shown and the last is
    // left out.
    const bool ok = Exchange(delk::CmdDesfireSelect, QByteArray()) && Reply().size() == 8;
    if (ok) edDesfireSelect->setText(SpacedHex(Reply().left(7)));
    Report(ok);
}

} // namespace reader
