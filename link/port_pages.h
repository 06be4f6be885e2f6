#pragma once
// The port pages (pcPort): the serial page tsCom and the TCP page
// tsTcpServer, opening and closing the link of the page in front, and the
// device search that fills the TCP page's address box. The SOFTDB page is the
// database module's (it adds it after these two); the TCP page also carries
// the identity group's web page controls.
#include <QStringList>
#include <QTabWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QUdpSocket;
class TfrmModule;

class TPortPages : public QTabWidget {
public:
    TPortPages(TfrmModule* window, QWidget* parent);

    // Serial page.
    QWidget* tsCom = nullptr;
    QLabel* lblComPort = nullptr;
    QComboBox* cmbComPort = nullptr;
    QLabel* lblComSpeed = nullptr;
    QComboBox* cmbComBaud = nullptr;
    QComboBox* cmbComParity = nullptr;
    QComboBox* cmbComData = nullptr;
    QComboBox* cmbComStop = nullptr;
    QPushButton* btn19200 = nullptr;
    QPushButton* btn115200 = nullptr;
    QPushButton* btnComOpen = nullptr;
    QPushButton* btnCloseCOM = nullptr;

    // TCP page.
    QWidget* tsTcpServer = nullptr;
    QLabel* lblTcpServerIP = nullptr;
    QComboBox* cmbTcpServerIP = nullptr;
    QLabel* lblTcpServerPort = nullptr;
    QLineEdit* edTcpServerPort = nullptr;
    QPushButton* btnTcpServerConnect = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnSearch = nullptr;

    // Device search.
    QTimer* tmeSearch = nullptr;
    QStringList SearchIPList;
    QUdpSocket* SearchServer = nullptr;

    quint8 OpenPort();
    void ClosePort();

    // The endpoint the open link was made with: the TCP page's address and
    // port texts as they were when it connected, or the serial port's name.
    // The device on the link is this one, whatever the page's fields show
    // since. Empty texts while no link is open.
    struct OpenedLink {
        QString address;   // TCP: the address text; serial: the port's name
        QString port;      // TCP: the port text; serial: empty
        bool serial = false;
    };
    OpenedLink LinkOpenedWith() const { return opened_; }
    // What follows the link opening and closing (the log group's and the
    // identity group's part), set by the window so that the port pages need
    // not know them: LinkStateChanged when OpenPort succeeded (true) and as
    // ClosePort starts (false), before the port page changes; LinkOpened
    // after every attempt to open, and it runs the first commands;
    // TcpLinkClosing before the TCP link closes, with the address the link was
    // made with (with none open, the address field's text); LinkClosed after
    // either link closed.
    std::function<void(bool open)> LinkStateChanged;
    std::function<void()> LinkOpened;
    std::function<void(const QString& address)> TcpLinkClosing;
    std::function<void()> LinkClosed;
    // After a link the device closed (LinkLost), once the page has closed it:
    // what the window shows of that device goes.
    std::function<void()> DeviceLost;
    void btnComOpenClick();
    void btnTcpServerConnectClick();
    void btnCloseCOMClick();
    // The device closed the link or the port failed (the link has closed
    // itself): everything Close Port does, and the status field says so with
    // the system's reason.
    void LinkLost(bool tcp, const QString& reason);
    void btnCloseClick();
    void btn19200Click();
    void btn115200Click();

    // Device search (link/search.cpp).
    void btnSearchClick();
    void tmeSearchTimer();
    void SearchUDPRead();

private:
    TfrmModule* w_;
    OpenedLink opened_;
    // Close Port of the TCP page (tcp) or the serial page, without the busy check.
    void CloseLink(bool tcp);
    // The controls a port open disables and a port close enables again.
    QList<QWidget*> PortControls();
};
