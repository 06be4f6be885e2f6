// The port pages: opening and closing the serial port or the TCP connection.
#include "link/port_pages.h"

#include "app/form_helpers.h"
#include "app/globals.h"
#include "app/long_task.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "app/shape.h"
#include "link/link_state.h"
#include "link/mode_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace delk;

// How long a TCP connect may take before the open counts as failed.
constexpr int ConnectTimeoutMs = 3000;

TPortPages::TPortPages(TfrmModule* window, QWidget* parent) : QTabWidget(parent), w_(window)
{
    setObjectName(QStringLiteral("pcPort"));
    setGeometry(8, 2, 520, 172);
    tsCom = new QWidget;
    tsCom->setObjectName(QStringLiteral("tsCom"));
    tsTcpServer = new QWidget;
    tsTcpServer->setObjectName(QStringLiteral("tsTcpServer"));
    addTab(tsCom, QStringLiteral("COM"));
    addTab(tsTcpServer, QStringLiteral("NET"));

    lblComPort = Make<QLabel>(tsCom, "lblComPort", 8, 12, 60, 20);
    cmbComPort = Make<QComboBox>(tsCom, "cmbComPort", 70, 8, 150, 24);
    cmbComPort->setEditable(true);
    cmbComPort->setEditText(QStringLiteral("COM1"));
    lblComSpeed = Make<QLabel>(tsCom, "lblComSpeed", 8, 42, 60, 20);
    // The preset buttons select by position: 10 is "19200" and 14 is "115200". Inserting a speed
    // before them means changing btn19200Click and btn115200Click as well.
    cmbComBaud = MakeList(tsCom, "cmbComBaud",
                          {"300", "600", "1200", "1800", "2400", "3600", "4800", "7200", "9600", "14400", "19200",
                           "28800", "38400", "57600", "115200"},
                          10, 70, 38, 100);
    // The order in these three lists is what ModeTextFromIndexes expects: parity 0 none, 1 odd, 2
    // even; data 0 seven bits; stop 0 one bit.
    cmbComParity = MakeList(tsCom, "cmbComParity", {"No Parity", "Odd Parity", "Even Parity"}, 2, 175, 38, 110);
    cmbComData = MakeList(tsCom, "cmbComData", {"7 Data Bits", "8 Data Bits"}, 1, 290, 38, 100);
    cmbComStop = MakeList(tsCom, "cmbComStop", {"1 Stop Bits", "2 Stop Bits"}, 0, 395, 38, 100);
    btn19200 = MakeButton(tsCom, "btn19200", QStringLiteral("19200,E,8,1"), 70, 70, 120, 26);
    btn115200 = MakeButton(tsCom, "btn115200", QStringLiteral("115200,N,8,1"), 195, 70, 120, 26);
    btnComOpen = Make<QPushButton>(tsCom, "btnComOpen", 8, 104, 120, 30);
    btnCloseCOM = Make<QPushButton>(tsCom, "btnCloseCOM", 135, 104, 120, 30);

    lblTcpServerIP = MakeLabel(tsTcpServer, "lblTcpServerIP", QStringLiteral("IP:"), 8, 12, 60);
    cmbTcpServerIP = Make<QComboBox>(tsTcpServer, "cmbTcpServerIP", 70, 8, 160, 24);
    cmbTcpServerIP->setEditable(true);
    cmbTcpServerIP->setEditText(QStringLiteral("192.168.1.101"));
    lblTcpServerPort = Make<QLabel>(tsTcpServer, "lblTcpServerPort", 8, 42, 60, 20);
    edTcpServerPort = Make<QLineEdit>(tsTcpServer, "edTcpServerPort", 70, 38, 80, 24);
    edTcpServerPort->setText(QStringLiteral("5001"));
    btnTcpServerConnect = Make<QPushButton>(tsTcpServer, "btnTcpServerConnect", 8, 104, 120, 30);
    btnClose = Make<QPushButton>(tsTcpServer, "btnClose", 135, 104, 120, 30);
    btnSearch = Make<QPushButton>(tsTcpServer, "btnSearch", 240, 8, 110, 26);

    tmeSearch = new QTimer(this);
    tmeSearch->setObjectName(QStringLiteral("tmeSearch"));
    // Works as a single delay of 200 ms between the search click and the probe, since
    // tmeSearchTimer stops the timer first.
    tmeSearch->setInterval(200);
    OnTimeout(tmeSearch, [this] { tmeSearchTimer(); });

    OnClick(btnComOpen, [this] { btnComOpenClick(); });
    OnClick(btnCloseCOM, [this] { btnCloseCOMClick(); });
    OnClick(btnTcpServerConnect, [this] { btnTcpServerConnectClick(); });
    OnClick(btnClose, [this] { btnCloseClick(); });
    OnClick(btn19200, [this] { btn19200Click(); });
    OnClick(btn115200, [this] { btn115200Click(); });
    OnClick(btnSearch, [this] { btnSearchClick(); });
}

// OpenPort and ClosePort both walk this list, so a control added here is disabled and enabled
// again without further code.
QList<QWidget*> TPortPages::PortControls()
{
    return {this, btn19200, btn115200, btnComOpen, btnTcpServerConnect};
}

// Opens the link of the page in front and returns 1, or 0 on failure. It reads NetIP and NetPort
// or ComPortName and ComBaudRate, not the page's fields, so the click handlers fill those first.
// Any link still open is closed beforehand, and with another page in front nothing is opened and
// the result is 0.
quint8 TPortPages::OpenPort()
{
    ClosePort();
    quint8 result = 0;
    if (currentWidget() == tsTcpServer) {
        // The texts as they are now: the fields may change while it connects.
        const OpenedLink endpoint{NetIP, NetPort, false};
        // A port text that yields no number above 0 skips the connect and is reported like a
        // failed one.
        const int port = LeadingPortNumber(NetPort);
        bool connected = false;
        if (port > 0) {
            // A connect to an address that does not answer waits up to its limit.
            const LongTask connecting(*w_->Link);
            connected = w_->Link->OpenTcp(NetIP, quint16(port), ConnectTimeoutMs);
        }
        if (connected) {
            // Recorded only on success. ClosePort emptied opened_ above, so a failed attempt
            // leaves it empty.
            opened_ = endpoint;
            w_->edStatus->setText(ModuleText(59) + QLatin1Char(' ') + endpoint.address + QLatin1Char(':') + endpoint.port);
            result = 1;
        } else {
            w_->edStatus->setText(ModuleText(RowConnectFailed) + QLatin1Char(' ') + NetIP + QLatin1Char(':') + NetPort);
        }
    } else if (currentWidget() == tsCom) {
        if (w_->Link->OpenSerial(ComPortName, ComBaudRate)) {
            opened_ = {ComPortName, QString(), true};
            w_->edStatus->setText(ModuleText(58) + QLatin1Char(' ') + ComPortName + QLatin1Char(' ') + ComBaudRate);
            result = 1;
        } else {
            // The reason is fetched before ClosePort closes the link object again. The status text
            // has to follow ClosePort, which writes its own text into the same field.
            const QString reason = w_->Link->OpenError();
            ClosePort();
            // Said as a failed connect says it, with the system's reason.
            w_->edStatus->setText(ModuleText(RowPortOpenFailed) + QLatin1Char(' ') + ComPortName + QLatin1Char(' ') +
                                  ComBaudRate + (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')')));
        }
    }

    if (result) {
        if (LinkStateChanged) LinkStateChanged(true);
        for (QWidget* w : PortControls()) w->setEnabled(false);
        w_->SavePortSettings();
        SetGroundColor(w_->edMessage, BgrColor(ClGreen));
        w_->edMessage->setText(ModuleText(13));
    } else {
        SetGroundColor(w_->edMessage, BgrColor(ClYellow));
        w_->edMessage->setText(ModuleText(12));
    }
    // ClosePort has already started this timer; starting it again gives the new message the full
    // interval.
    w_->tmrMsgClear->start();
    return result;
}

// Also runs with no link open, as at the start of each OpenPort, so LinkStateChanged(false) can
// come without a true before it.
void TPortPages::ClosePort()
{
    if (LinkStateChanged) LinkStateChanged(false);
    opened_ = {};
    for (QWidget* w : PortControls()) w->setEnabled(true);
    // At this point opened_ is already empty and the port controls are enabled, but the link
    // itself is still open until Close below.
    ProcessMessages();
    ProcessMessages();
    w_->Link->Close();
    w_->edStatus->setText(ModuleText(57));
    w_->edMessage->setText(ModuleText(57));
    SetGroundColor(w_->edMessage, BgrColor(ClYellow));
    w_->tmrMsgClear->start();
}

void TPortPages::btnComOpenClick()
{
    // A click put off runs this handler again from the top, so the fields are read when the open
    // really happens, not when the button was pressed.
    if (w_->PutOffWhileBusy(btnComOpen, [this] { btnComOpenClick(); })) return;
    ComPortName = cmbComPort->currentText().trimmed();
    // List positions 10, 2, 1 and 0 become "19200,E,8,1", the form in which OpenSerial gets the
    // mode.
    ComBaudRate = ModeTextFromIndexes(cmbComBaud->currentText(), cmbComParity->currentIndex(),
                                      cmbComData->currentIndex(), cmbComStop->currentIndex());
    // The result is not used: LinkOpened runs and the button hides after a failed open too.
    // CloseLink shows the button again.
    OpenPort();
    if (LinkOpened) LinkOpened();
    btnComOpen->hide();
}

void TPortPages::btnTcpServerConnectClick()
{
    if (w_->PutOffWhileBusy(btnTcpServerConnect, [this] { btnTcpServerConnectClick(); })) return;
    // The address is taken as typed, while the serial page trims its port name.
    NetIP = cmbTcpServerIP->currentText();
    NetPort = edTcpServerPort->text();
    OpenPort();
    if (LinkOpened) LinkOpened();
    btnTcpServerConnect->hide();
}

void TPortPages::btnCloseClick()
{
    if (w_->PutOffWhileBusy(btnClose, [this] { btnCloseClick(); })) return;
    CloseLink(true);
}

void TPortPages::btnCloseCOMClick()
{
    if (w_->PutOffWhileBusy(btnCloseCOM, [this] { btnCloseCOMClick(); })) return;
    CloseLink(false);
}

// The flag selects the callback and the button to show again, not the link: ClosePort closes
// whichever one is open. TcpLinkClosing has to come first, while the link is open and opened_
// still holds its address.
void TPortPages::CloseLink(bool tcp)
{
    // The address the link was made with; with no TCP link open, the field's.
    if (tcp && TcpLinkClosing)
        TcpLinkClosing(!opened_.serial && !opened_.address.isEmpty() ? opened_.address : cmbTcpServerIP->currentText());
    ClosePort();
    if (LinkClosed) LinkClosed();
    (tcp ? btnTcpServerConnect : btnComOpen)->show();
}

// Skips the busy check the Close buttons make, so it closes the page's side at once even while a
// command waits.
void TPortPages::LinkLost(bool tcp, const QString& reason)
{
    // Built before CloseLink, because ClosePort empties opened_. With no endpoint recorded, the
    // texts of the last open attempt stand in; a serial link gives just its name, such as "COM1".
    const QString where = opened_.address.isEmpty() ? (tcp ? NetIP + QLatin1Char(':') + NetPort : ComPortName)
                          : opened_.serial        ? opened_.address
                                                  : opened_.address + QLatin1Char(':') + opened_.port;
    CloseLink(tcp);
    if (DeviceLost) DeviceLost();
    // Comes last, since ClosePort has put its closed text into this field and would overwrite the
    // reason.
    w_->edStatus->setText(ModuleText(RowLinkLost) + QLatin1Char(' ') + where +
                          (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')')));
}

// Only sets the lists, to 19200, even parity, 8 data bits and 1 stop bit; the mode takes effect at
// the next btnComOpenClick.
void TPortPages::btn19200Click()
{
    cmbComBaud->setCurrentIndex(10);
    cmbComParity->setCurrentIndex(2);
    cmbComData->setCurrentIndex(1);
    cmbComStop->setCurrentIndex(0);
}

void TPortPages::btn115200Click()
{
    // Position 14 is "115200" and parity 0 is none, so the next open uses "115200,N,8,1".
    cmbComBaud->setCurrentIndex(14);
    cmbComParity->setCurrentIndex(0);
    cmbComData->setCurrentIndex(1);
    cmbComStop->setCurrentIndex(0);
}
